/*
 * Drives a barcode scanner over a serial line and offers its operations as csp2* calls that return
 * 0 or a count on success and negative numbers on failure, with German error text left in
 * m_lastError. csp2Init opens the line (portDevice picks the device) and must come first, or every
 * command fails in failNotOpen. Each command goes through exchange, which retries, sends an
 * Interrogate first whenever no session is open, and calls transact. Transact writes the frame and
 * collects the answer in a FrameReader. The Interrogate answer fills m_serial, m_firmware,
 * m_protocol and m_systemStatus, which later calls read back.
 */
#include "core/scanner/Cs1504Driver.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

// With QtWarningMsg as the default level, the debug lines written under m_debug appear only once
// logging rules enable debug output for this category.
Q_LOGGING_CATEGORY(lcCs1504, "tarvolo.scanner", QtWarningMsg)

using namespace Cs1504;

namespace {

// The scanner starts its answer within 2 s; between two bytes of one answer
// it pauses far less, but USB adapters and the system's buffering make longer
// gaps appear here.
constexpr int FirstByteMs = 2000;
// Interrogate waits only 1 s for its first byte, so a sleeping scanner uses up an attempt sooner
// than the 2 s other commands wait.
constexpr int InterrogateMs = 1000;
// Once the first bytes have arrived, each further read waits only this long; a longer silence ends
// the answer as cut off.
constexpr int GapMs = 500;
// The pause that exchange puts before every attempt after the first.
constexpr int RetryPauseMs = 200;

// Bytes 0x01 and 0xAB become "01 ab", for the debug log.
QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

} // namespace

// A test can hand in its own line; without one a QSerialPortLine is used.
Cs1504Driver::Cs1504Driver(QString programFolder, std::unique_ptr<SerialLine> line)
    : m_programFolder(std::move(programFolder)), m_line(std::move(line))
{
    if (!m_line)
        m_line = std::make_unique<QSerialPortLine>();
}

// Closes the line without calling portChanged, unlike csp2Restore.
Cs1504Driver::~Cs1504Driver() { m_line->close(); }

// PORT counts from 0, so port 0 is COM1. Off Windows, an entry DATA/ports/COM1 in the program
// folder (a link or file) wins; otherwise it is /dev/ttyUSB0.
QString Cs1504Driver::portDevice(const QString &programFolder, int port)
{
    const QString name = QStringLiteral("COM%1").arg(port + 1);
#ifdef Q_OS_WIN
    Q_UNUSED(programFolder);
    return name;
#else
    const QFileInfo link(QDir(programFolder).filePath(QStringLiteral("DATA/ports/") + name));
    if (link.isSymLink() || link.exists())
        return link.absoluteFilePath();
    return QStringLiteral("/dev/ttyUSB%1").arg(port);
#endif
}

void Cs1504Driver::setProgressHandler(std::function<void(int)> handler) { m_progress = std::move(handler); }

// --- the wire ---------------------------------------------------------------

void Cs1504Driver::setError(Outcome outcome, const FrameReader *reader)
{
    // Ok clears the error. A null READER gives an empty reason for Malformed and status 0 for
    // ErrorStatus.
    switch (outcome) {
    case Outcome::Ok:
        m_lastError.clear();
        break;
    case Outcome::NoAnswer:
        m_lastError = QStringLiteral("Der Scanner antwortet nicht");
        break;
    case Outcome::Cut:
        m_lastError = QStringLiteral("Die Antwort des Scanners brach ab");
        break;
    case Outcome::Malformed:
        m_lastError = QStringLiteral("Die Antwort des Scanners ist unlesbar (%1)")
                          .arg(reader ? reader->malformedReason() : QString());
        break;
    case Outcome::BadCrc:
        m_lastError = QStringLiteral("Die Antwort des Scanners ist beschädigt (Prüfsumme falsch)");
        break;
    case Outcome::ErrorStatus:
        m_lastError = QStringLiteral("Der Scanner meldet den Fehler %1").arg(reader ? reader->first() : 0);
        break;
    case Outcome::Broken:
        m_lastError = QStringLiteral("Die Verbindung zum Scanner wurde unterbrochen");
        break;
    }
}

// Returns true and sets the error when no command can be sent. A line that broke after opening is
// told apart from one that was never opened.
bool Cs1504Driver::failNotOpen()
{
    if (m_open && m_line->isOpen() && !m_line->broken())
        return false;
    m_lastError = m_open && m_line->broken() ? QStringLiteral("Die Verbindung zum Scanner wurde unterbrochen")
                                             : QStringLiteral("Kein COM-Port geöffnet");
    return true;
}

Cs1504Driver::Outcome Cs1504Driver::transact(quint8 command, const QList<QByteArray> &strings,
                                             int firstByteMs, FrameReader &reader)
{
    const QByteArray frame = commandFrame(command, strings);
    // Leftover bytes from an earlier answer or a wake-up would otherwise be read as the start of
    // this answer.
    m_line->discardInput();
    if (m_debug)
        qCDebug(lcCs1504) << "->" << hex(frame);
    // Tells exchange whether the command reached the line, which decides m_mayHaveActed.
    m_written = false;
    if (!m_line->write(frame))
        return m_line->broken() ? Outcome::Broken : Outcome::NoAnswer;
    m_written = true;

    int timeout = firstByteMs;
    int reported = 0;
    while (reader.state() == FrameReader::State::Incomplete) {
        const QByteArray chunk = m_line->read(timeout);
        if (chunk.isEmpty()) {
            if (m_line->broken())
                return Outcome::Broken;
            // Silence with nothing received is NoAnswer; silence after part of a frame is Cut.
            return reader.frame().isEmpty() ? Outcome::NoAnswer : Outcome::Cut;
        }
        reader.feed(chunk); // bytes after the end belong to nothing and are dropped
        timeout = GapMs;
        // Only Upload reports progress, and only when the count of strings read has grown since
        // the last report.
        if (m_progress && command == Upload && reader.stringsSoFar() != reported) {
            reported = reader.stringsSoFar();
            m_progress(reported);
        }
    }
    if (m_debug)
        qCDebug(lcCs1504) << "<-" << hex(reader.frame());
    // The order of these checks decides which outcome wins: a frame that is both an error status
    // and fails its CRC yields ErrorStatus.
    if (reader.state() == FrameReader::State::Malformed)
        return Outcome::Malformed;
    if (reader.isErrorStatus())
        return Outcome::ErrorStatus;
    if (!reader.crcOk())
        return Outcome::BadCrc;
    return Outcome::Ok;
}

// The fixed part holds the protocol byte, the status byte, SerialBytes of serial, then
// FirmwareBytes of firmware. Setting m_session lets exchange skip the Interrogate before later
// commands.
void Cs1504Driver::takeInterrogateAnswer(const FrameReader &reader)
{
    const QByteArray fixed = reader.fixed();
    m_protocol = quint8(fixed.at(0));
    m_systemStatus = quint8(fixed.at(1));
    m_serial = fixed.mid(2, SerialBytes);
    m_firmware = fixed.mid(2 + SerialBytes, FirmwareBytes);
    m_session = true;
}

// One attempt with no retry; exchange calls it inside its own retry loop.
bool Cs1504Driver::interrogate()
{
    FrameReader reader(true, fixedResponseBytes(Interrogate), MaxResponseBytes);
    const Outcome outcome = transact(Interrogate, {}, InterrogateMs, reader);
    setError(outcome, &reader);
    if (outcome != Outcome::Ok)
        return false;
    takeInterrogateAnswer(reader);
    return true;
}

// Returns the accepted answer or nullopt with m_lastError set. ACCEPT may reject a well-formed
// answer. m_mayHaveActed is reset for each call and tells callers whether a failed command might
// still have been carried out.
std::optional<FrameReader> Cs1504Driver::exchange(quint8 command, const QList<QByteArray> &strings,
                                                  const std::function<bool(const FrameReader &)> &accept)
{
    m_mayHaveActed = false;
    if (failNotOpen())
        return std::nullopt;
    // There are m_retryCount + 1 attempts: with a count of 2, up to three tries, with 200 ms
    // before the second and the third.
    for (int attempt = 0; attempt <= m_retryCount; ++attempt) {
        if (attempt > 0)
            QThread::msleep(RetryPauseMs);
        if (m_line->broken()) {
            setError(Outcome::Broken);
            return std::nullopt;
        }
        // Until the scanner answered an Interrogate it ignores everything else.
        if (command != Interrogate && !m_session && !interrogate()) {
            if (m_line->broken())
                return std::nullopt;
            // A failed Interrogate uses up one attempt of the command.
            continue;
        }
        FrameReader reader(true, fixedResponseBytes(command), MaxResponseBytes);
        const Outcome outcome = transact(command, strings, command == Interrogate ? InterrogateMs : FirstByteMs,
                                         reader);
        setError(outcome, &reader);
        // an error status says the command was not carried out; silence,
        // a cut-off or garbled answer do not
        if (m_written && outcome != Outcome::ErrorStatus)
            m_mayHaveActed = true;
        // An answer that ACCEPT rejects counts as a failed attempt and also drops the session.
        if (outcome == Outcome::Ok) {
            if (command == Interrogate)
                takeInterrogateAnswer(reader);
            if (!accept || accept(reader))
                return reader;
            m_lastError = QStringLiteral("Die Antwort des Scanners passt nicht zum Gerät");
            m_session = false;
            continue;
        }
        if (outcome == Outcome::Broken)
            return std::nullopt;
        // An unsupported command ends the loop at once; other error statuses keep the session and
        // are tried again.
        if (outcome == Outcome::ErrorStatus && reader.first() == StatusUnsupported)
            return std::nullopt; // repeating does not help
        if (outcome != Outcome::ErrorStatus)
            m_session = false; // it may have gone to sleep or lost track: interrogate again
    }
    return std::nullopt;
}

// Returns 0 with VALUE set, 1 when the scanner answers but lists the parameter without value bytes
// or not at all, and -1 when the exchange failed. Each answer string is the parameter number
// followed by its value.
int Cs1504Driver::readParameter(quint8 parameter, QByteArray &value)
{
    const auto reply = exchange(UploadParameters, {QByteArray(1, char(parameter))});
    if (!reply)
        return -1;
    for (const QByteArray &s : reply->strings()) {
        if (!s.isEmpty() && quint8(s.at(0)) == parameter) {
            if (s.size() == 1)
                return 1;
            value = s.mid(1);
            return 0;
        }
    }
    return 1;
}

// --- the operations ---------------------------------------------------------

int Cs1504Driver::csp2Init(int port)
{
    // Listeners hear only the state the call leaves behind, not the release
    // on the way from one port to the next.
    const int before = m_port;
    // Closing first sets m_port to -1, so the fail lambda reports -1 only when a port had been
    // open before the call.
    closeLine();
    const auto fail = [this, before](const QString &error) {
        m_lastError = error;
        if (before >= 0)
            portChanged(-1);
        return -1;
    };
    if (port < 0)
        return fail(QStringLiteral("Ungültiger COM-Port"));
    const QString device = portDevice(m_programFolder, port);
    if (!m_line->open(device)) {
        const QString why = m_line->openError();
        return fail(why.isEmpty() ? QStringLiteral("COM%1 (%2) lässt sich nicht öffnen").arg(port + 1).arg(device) : why);
    }
    // DTR is the scanner's wake line; a pseudo-terminal has none, which is fine.
    m_line->setDtr(true);
    m_open = true;
    m_port = port;
    m_lastError.clear();
    // Reopening the same port notifies nobody.
    if (before != port)
        portChanged(port);
    return 0;
}

// Notifies -1 only when a port was open.
int Cs1504Driver::csp2Restore()
{
    const bool wasOpen = m_port >= 0;
    closeLine();
    if (wasOpen)
        portChanged(-1);
    return 0;
}

// Clearing the session makes the next command begin with an Interrogate.
void Cs1504Driver::closeLine()
{
    m_line->close();
    m_open = false;
    m_session = false;
    m_port = -1;
}

// Each packet is the record preceded by one byte holding its length: "ABC" becomes "\x03ABC". The
// upload's fixed part must equal the serial from the last Interrogate. Returns the packet count,
// or -1 with the packets left empty.
int Cs1504Driver::csp2ReadData()
{
    m_packets.clear();
    const auto reply = exchange(Upload, {}, [this](const FrameReader &r) {
        // the upload names the device; another one's data is a garbled reply
        return r.fixed() == m_serial;
    });
    if (!reply)
        return -1;
    for (const QByteArray &record : reply->strings())
        m_packets.append(char(quint8(record.size())) + record);
    return int(m_packets.size());
}

// The packet is cut to MAXLENGTH; the return value is its size after the cut.
int Cs1504Driver::csp2GetPacket(QByteArray &packet, int index, int maxLength)
{
    if (index < 0 || index >= m_packets.size() || maxLength <= 0) {
        packet.clear();
        return -1;
    }
    packet = m_packets.at(index).left(maxLength);
    return int(packet.size());
}

QString Cs1504Driver::csp2GetCodeType(int codeId) { return codeTypeName(codeId); }

// A stamp that cannot be decoded gives the question-mark pattern instead of a date.
QString Cs1504Driver::csp2TimeStamp2Str(const QByteArray &stamp)
{
    const auto time = decodeTimeStamp(stamp);
    if (!time)
        return QStringLiteral("??.??.???? ??:??:??");
    return time->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The answer is 1 when the value is empty, its first byte is nonzero, or the scanner lacks the
// parameter; 0 when the first byte is zero; -1 on failure.
int Cs1504Driver::csp2GetASCIIMode()
{
    QByteArray value;
    switch (readParameter(ParamDataFormat, value)) {
    case 0:
        return value.isEmpty() || quint8(value.at(0)) != 0 ? 1 : 0;
    case 1:
        return 1; // a scanner without the setting stores characters
    default:
        return -1;
    }
}

int Cs1504Driver::csp2ClearData() { return exchange(ClearBarcodes) ? 0 : -1; }

// The clock is zeroed first, so a failed call leaves six zero bytes: -1 when the exchange failed,
// -2 when the reply is not six bytes.
int Cs1504Driver::csp2GetTime(QByteArray &clock)
{
    clock = QByteArray(6, '\0');
    const auto reply = exchange(GetTime);
    if (!reply)
        return -1;
    const QList<QByteArray> strings = reply->strings();
    if (strings.isEmpty() || strings.first().size() != 6) {
        m_lastError = QStringLiteral("Die Uhrzeit des Scanners ist unlesbar");
        return -2;
    }
    clock = strings.first();
    return 0;
}

// The scanner answers with the clock it took; any difference counts as a refusal and returns -2.
int Cs1504Driver::csp2SetTime(const QByteArray &clock)
{
    if (clock.size() != 6) {
        m_lastError = QStringLiteral("Die Uhrzeit braucht sechs Bytes");
        return -1;
    }
    const auto reply = exchange(SetTime, {clock});
    if (!reply)
        return -1;
    const QList<QByteArray> strings = reply->strings();
    if (strings.isEmpty() || strings.first() != clock) {
        m_lastError = QStringLiteral("Der Scanner hat die Uhrzeit abgelehnt");
        return -2;
    }
    return 0;
}

// Returns the CTS state of the line; no command is sent.
int Cs1504Driver::csp2GetCTS()
{
    if (failNotOpen())
        return -1;
    return m_line->cts();
}

// readParameter's 1 (unknown parameter) becomes -2, its -1 stays -1; the value is cut to
// MAXLENGTH.
int Cs1504Driver::csp2GetParam(int parameter, QByteArray &value, int maxLength)
{
    if (parameter < 0 || parameter > 255 || maxLength <= 0) {
        m_lastError = QStringLiteral("Ungültige Parameternummer");
        return -1;
    }
    QByteArray bytes;
    const int result = readParameter(quint8(parameter), bytes);
    if (result == 1)
        m_lastError = QStringLiteral("Der Scanner kennt den Parameter %1 nicht").arg(parameter);
    if (result != 0)
        return result == 1 ? -2 : -1;
    value = bytes.left(maxLength);
    return 0;
}

// Success needs an answer string for this parameter whose second byte is nonzero; anything else
// returns -2.
int Cs1504Driver::csp2SetParam(int parameter, const QByteArray &value)
{
    // one counted string of number and value inside a command of at most 70 bytes
    if (parameter < 0 || parameter > 255 || value.isEmpty() || value.size() > MaxCommandBytes - 8) {
        m_lastError = QStringLiteral("Ungültiger Parameter");
        return -1;
    }
    const auto reply = exchange(DownloadParameters, {char(quint8(parameter)) + value});
    if (!reply)
        return -1;
    for (const QByteArray &s : reply->strings()) {
        if (s.size() >= 2 && quint8(s.at(0)) == parameter && s.at(1) != 0)
            return 0;
    }
    m_lastError = QStringLiteral("Der Scanner hat den Parameter %1 nicht gespeichert").arg(parameter);
    return -2;
}

int Cs1504Driver::csp2GetRetryCount() { return m_retryCount; }

// Outside 0 to MaxRetryCount the count stays as it was.
int Cs1504Driver::csp2SetRetryCount(int count)
{
    if (count < 0 || count > MaxRetryCount) {
        m_lastError = QStringLiteral("Der Wiederholungs-Zähler muss zwischen 0 und %1 liegen").arg(MaxRetryCount);
        return -1;
    }
    m_retryCount = count;
    return 0;
}

// Sends a fresh Interrogate. On failure, or when MAXLENGTH is smaller than SerialBytes, ID becomes
// MAXLENGTH zeros (none when MAXLENGTH is negative).
int Cs1504Driver::csp2GetDeviceId(QByteArray &id, int maxLength)
{
    if (maxLength < SerialBytes || !exchange(Interrogate)) {
        id = QByteArray(qMax(maxLength, 0), '\0');
        return -1;
    }
    // the identifier, then zeros up to the buffer's size
    id = m_serial + QByteArray(maxLength - SerialBytes, '\0');
    return SerialBytes;
}

// Each call sends a fresh Interrogate instead of returning the value kept from earlier.
int Cs1504Driver::csp2GetProtocol() { return exchange(Interrogate) ? m_protocol : -1; }

int Cs1504Driver::csp2GetSystemStatus() { return exchange(Interrogate) ? m_systemStatus : -1; }

int Cs1504Driver::csp2GetRTCMode()
{
    QByteArray value;
    const int result = readParameter(ParamStoreRealTimeClock, value);
    if (result != 0 || value.isEmpty())
        return -1;
    return quint8(value.at(0));
}

// The firmware bytes are read as Latin-1 with blanks trimmed; failure gives an empty string.
QString Cs1504Driver::csp2GetSwVersion()
{
    if (!exchange(Interrogate))
        return QString();
    return QString::fromLatin1(m_firmware).trimmed();
}

// TARVOLO_VERSION is a string literal joined to the name when compiled.
QString Cs1504Driver::csp2GetDllVersion() { return QStringLiteral("Tarvolo CS1504 " TARVOLO_VERSION); }

// Pulses DTR low for 175 ms, then waits 100 ms after raising it, and only when the line accepted
// the change. The session is dropped so that only a successful Interrogate restores it.
int Cs1504Driver::csp2WakeUp()
{
    if (failNotOpen())
        return -1;
    // A change of DTR wakes a sleeping scanner.
    if (m_line->setDtr(false)) {
        QThread::msleep(175);
        m_line->setDtr(true);
        QThread::msleep(100);
    }
    m_session = false;
    return exchange(Interrogate) ? 0 : -1;
}

// The session is dropped even when the command failed, since the scanner may have gone to sleep
// anyway.
int Cs1504Driver::csp2PowerDown()
{
    const bool done = exchange(PowerDown).has_value();
    m_session = false; // the scanner sleeps and needs a new Interrogate
    return done ? 0 : -1;
}

// Sends the single byte 0x01 as the command's one string.
int Cs1504Driver::csp2SetDefaults() { return exchange(SetDefaults, {QByteArray(1, '\x01')}) ? 0 : -1; }

// Any nonzero ON logs each frame sent and received as hex.
void Cs1504Driver::csp2SetDebugMode(int on) { m_debug = on != 0; }
