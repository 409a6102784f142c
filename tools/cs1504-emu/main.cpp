// cs1504-emu: a CS1504 pocket scanner on a pseudo-terminal. It links the
// pseudo-terminal to a path (for example DIR/DATA/ports/COM1), so Tarvolo
// finds it like a scanner on a serial cable, and answers the scanner's wire
// protocol from barcodes loaded from a file. Its state (CTS line, barcode
// count, …) is written to PATH.state after every command, because a
// pseudo-terminal carries no modem lines.

#include <QtGlobal>

#ifndef Q_OS_UNIX
#include <cstdio>
// Without pseudo-terminals the emulator cannot run, so this build only prints a message and exits
// with status 2, the same status that die() uses.
int main()
{
    std::fprintf(stderr, "cs1504-emu: braucht Pseudo-Terminals (Linux, macOS)\n");
    return 2;
}
#else

#include "core/app/Cp1252.h"
#include "core/scanner/Cs1504Protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace Cs1504;

namespace {

// Set from the signal handler and polled by run() at least every 100 ms. A volatile sig_atomic_t
// is the type a handler may write to safely.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

// Every fatal error, from the command line, the barcode file or terminal setup, ends the process
// here with status 2 and no cleanup. An earlier link or state file is not removed.
[[noreturn]] void die(const QString &text)
{
    std::fprintf(stderr, "cs1504-emu: %s\n", text.toLocal8Bit().constData());
    std::exit(2);
}

// The parameter table that the scanner starts with and returns to on SetDefaults. The binary flag
// only changes the data-format entry.
QMap<quint8, QByteArray> defaultParameters(bool binary)
{
    return {
        {2, QByteArray(1, 3)},                          // volume high
        {4, QByteArray(1, 0)},                          // reject redundant barcodes off
        {8, QByteArray(1, 1)},                          // Code 128 on
        {15, QByteArray(1, 0)},                         // auto clear off
        {16, QByteArray(1, 0)},                         // transmit code id
        {21, QByteArray(1, 0)},                         // max code length
        {22, QByteArray(1, 0)},                         // min code length
        {31, QByteArray(1, 1)},                         // Code 39 on
        {32, QByteArray(1, 1)},                         // awake time, 20 s units
        {33, QByteArray(1, 3)},                         // delete enabled
        {34, QByteArray(1, 0)},                         // max barcode length
        {ParamStoreRealTimeClock, QByteArray(1, 1)},    // time stamps stored
        {ParamDataFormat, QByteArray(1, binary ? 0 : 1)} // 1 characters, 0 binary
    };
}

// Parameters that a scanner holding barcodes refuses to change.
bool needsEmptyMemory(quint8 parameter)
{
    return parameter == 16 || parameter == 21 || parameter == 22 || parameter == 34
           || parameter == ParamStoreRealTimeClock;
}

// Holds the command-line settings and the emulated scanner state. main() fills the public
// settings, then calls loadBarcodes, open, run and shutdown in that order. run() passes each
// complete frame to handle(), which builds the reply with answer() and emits it with send(). The
// state file is rewritten after each frame and before each reply leaves.
class Emulator
{
public:
    // settings from the command line
    QString link;
    // Zero means replies are written as fast as the terminal accepts them. A positive value paces
    // them in send().
    int baud = 0;
    QByteArray serial = QByteArray::fromHex("0102030405060708");
    QByteArray firmware = "NBRIKAAA";
    quint8 protocol = 0x31;
    quint8 systemStatus = 0;
    bool binary = false;
    QString ctsMode = QStringLiteral("auto");
    bool noAnswer = false;
    // -1 disables the fault. Otherwise the faulted reply is truncated to this many bytes.
    int cutAfter = -1;
    bool badCrc = false;
    int unplugAfter = -1;
    // Only the reply to this command number can carry the cut, bad-checksum or unplug faults.
    // main() always overwrites it from --fault-on, which defaults to 7.
    int faultCommand = Upload;
    // Counts down once per faulted reply. At 0 no more faults are injected. At -1 it never reaches
    // 0, so every matching reply is faulted.
    int faultsLeft = -1; // -1: every time
    // -1 matches no command byte, because command bytes are unsigned and so never -1. The same
    // holds for hangCommand.
    int refuseCommand = -1;
    int hangCommand = -1;
    bool refill = false;
    bool verbose = false;

    // the scanner's state
    QList<Record> barcodes;
    // The file's records with their original stamps. refillAfterClear copies from here, so the
    // minute offsets do not pile up across erases.
    QList<Record> loaded; // as the barcode file gave them
    QMap<quint8, QByteArray> parameters;
    // Seconds added to the system time to give the scanner's clock. --clock and SetTime set it, so
    // the emulated clock keeps running after it is set.
    qint64 clockOffsetSecs = 0;
    bool session = false;
    bool asleep = false;
    // Counts both ClearBarcodes and SetDefaults. refillAfterClear also uses it as the minute
    // offset.
    int clears = 0;
    qint64 received = 0;
    qint64 sent = 0;
    // The last command that passed the checksum and session checks. It stays -1 until the first
    // Interrogate.
    int lastCommand = -1;

    // File descriptors of the pseudo-terminal's two ends. Both are -1 before open() and after
    // shutdown().
    int master = -1;
    int slave = -1;

    QDateTime clockNow() const { return QDateTime::currentDateTime().addSecs(clockOffsetSecs); }

    void loadBarcodes(const QString &file);
    void open();
    void run();
    void shutdown(bool removeState);

private:
    void handle(const FrameReader &command);
    QByteArray answer(quint8 command, const QList<QByteArray> &strings);
    void send(QByteArray bytes, bool faultable, quint8 command);
    bool writeAll(const QByteArray &bytes);
    void writeState(bool unplugged = false);
    bool clockOff() const { return parameters.value(ParamStoreRealTimeClock) == QByteArray(1, 0); }
    void refillAfterClear();
    bool cts() const;
    void log(const QString &text) const
    {
        if (verbose)
            std::fprintf(stderr, "cs1504-emu: %s\n", text.toLocal8Bit().constData());
    }
};

// Must run after parameters and clockOffsetSecs are set, because each stamp depends on clockOff()
// and clockNow(). main() keeps that order. Any bad line ends the program through die().
void Emulator::loadBarcodes(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        die(QStringLiteral("Barcode-Datei %1 lässt sich nicht lesen").arg(file));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(in.readAll());
    int lineNo = 0;
    // Starts the size count with the part of one reply that the records do not fill, which
    // includes the serial. Each record then adds its string length plus one. The whole memory must
    // fit in a single reply of MaxResponseBytes.
    int total = 2 + SerialBytes + 1 + 2;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        QString line = rawLine;
        // Strips a trailing carriage return, so files with Windows line endings parse the same as
        // Unix ones.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2 || fields.size() > 3)
            die(QStringLiteral("Zeile %1: erwartet Symbologie<TAB>Text[<TAB>Zeit]").arg(lineNo));
        Record record;
        bool isHex = false;
        // A "0x" prefix gives the code number in hex, for example "0x0A" gives 10. Any other text
        // goes through codeTypeOf, and a negative result counts as an unknown symbology.
        int code = fields[0].startsWith(QStringLiteral("0x")) ? fields[0].mid(2).toInt(&isHex, 16)
                                                                : codeTypeOf(fields[0]);
        if (code < 0 || code > 255)
            die(QStringLiteral("Zeile %1: unbekannte Symbologie \"%2\"").arg(lineNo).arg(fields[0]));
        record.codeType = quint8(code);
        bool complete = false;
        record.data = Cp1252::encode(fields[1], &complete);
        if (!complete)
            die(QStringLiteral("Zeile %1: Zeichen außerhalb von Windows-1252").arg(lineNo));
        // A line without a time gets the scanner clock as it reads at load time.
        QDateTime time = clockNow();
        if (fields.size() == 3) {
            time = QDateTime::fromString(fields[2].trimmed(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            if (!time.isValid())
                die(QStringLiteral("Zeile %1: Zeit nicht im Format dd.MM.yyyy HH:mm:ss").arg(lineNo));
        }
        // with its clock off the scanner stores no time, only zeros
        record.stamp = clockOff() ? QByteArray(4, '\0') : encodeTimeStamp(time);
        if (record.data.size() > 245)
            die(QStringLiteral("Zeile %1: Barcode länger als 245 Zeichen").arg(lineNo));
        total += 1 + int(record.toString().size());
        if (total > MaxResponseBytes)
            die(QStringLiteral("Zeile %1: Speicher voll, mehr Barcodes passen nicht in eine Antwort "
                               "von %2 Bytes")
                    .arg(lineNo)
                    .arg(MaxResponseBytes));
        barcodes.append(record);
    }
    loaded = barcodes;
}

// The same labels scanned again after every erase, a minute later each time.
void Emulator::refillAfterClear()
{
    // When refill is off, an erase leaves the memory empty.
    if (!refill)
        return;
    barcodes = loaded;
    for (Record &record : barcodes) {
        const auto first = decodeTimeStamp(record.stamp);
        // Stamps that decode to no time, such as the zeros stored with the clock off, stay
        // unchanged. For example, a stamp of 10:00:00 after the second erase (clears=2) becomes
        // 10:02:00.
        if (first)
            record.stamp = encodeTimeStamp(first->addSecs(60 * clears));
    }
}

void Emulator::open()
{
    // Opens the master end and makes the matching slave device usable. The link points at that
    // slave's name.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        die(QStringLiteral("kein Pseudo-Terminal verfügbar"));
    const char *slaveName = ::ptsname(master);
    if (!slaveName)
        die(QStringLiteral("kein Pseudo-Terminal verfügbar"));
    // Holding the other end open keeps the terminal alive between the
    // program's connections, and it starts in raw mode.
    slave = ::open(slaveName, O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0)
        die(QStringLiteral("Pseudo-Terminal lässt sich nicht einstellen"));
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // An earlier symlink, for example one left behind by an unplug fault, is replaced. A real file
    // or directory at that path is never overwritten.
    const QFileInfo existing(link);
    if (existing.isSymLink())
        QFile::remove(link);
    else if (existing.exists())
        die(QStringLiteral("%1 besteht schon und ist keine Verknüpfung").arg(link));
    if (::symlink(slaveName, QFile::encodeName(link).constData()) != 0)
        die(QStringLiteral("Verknüpfung %1 lässt sich nicht anlegen").arg(link));
    // The state file exists before the link line is printed. The line is flushed at once, so a
    // parent process waiting for it on a pipe sees it immediately.
    writeState();
    std::printf("cs1504-emu: %s -> %s\n", QFile::encodeName(link).constData(), slaveName);
    std::fflush(stdout);
}

// Only a symlink at the path is removed. The state file is kept when removeState is false, so
// after an unplug its unplugged=1 entry stays readable.
void Emulator::shutdown(bool removeState)
{
    const QFileInfo info(link);
    if (info.isSymLink())
        QFile::remove(link);
    if (removeState)
        QFile::remove(link + QStringLiteral(".state"));
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    master = slave = -1;
}

bool Emulator::cts() const
{
    if (ctsMode == QLatin1String("on"))
        return true;
    if (ctsMode == QLatin1String("off"))
        return false;
    // "data ready": awake and holding barcodes
    return !asleep && !barcodes.isEmpty();
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader sees either the old
// or the new state, never a half-written one. If the file cannot be opened, the state is skipped
// without error. Each key sits on its own line as key=value, for example "barcodes=3".
void Emulator::writeState(bool unplugged)
{
    QSaveFile out(link + QStringLiteral(".state"));
    if (!out.open(QIODevice::WriteOnly))
        return;
    QTextStream s(&out);
    s << "cts=" << (cts() ? 1 : 0) << "\n"
      << "barcodes=" << barcodes.size() << "\n"
      << "session=" << (session ? 1 : 0) << "\n"
      << "asleep=" << (asleep ? 1 : 0) << "\n"
      << "clears=" << clears << "\n"
      << "received=" << received << "\n"
      << "sent=" << sent << "\n"
      << "unplugged=" << (unplugged ? 1 : 0) << "\n"
      << "last=" << lastCommand << "\n";
    s.flush();
    out.commit();
}

void Emulator::run()
{
    // A fresh reader is constructed after every finished or broken frame and after the
    // inter-character time-out, so no bytes from an earlier frame carry over.
    FrameReader reader(false, 0, MaxCommandBytes);
    auto lastByte = std::chrono::steady_clock::now();
    while (!stopRequested) {
        pollfd p{master, POLLIN, 0};
        // The 100 ms poll limit bounds how long a Ctrl+C or SIGTERM waits before the loop ends.
        const int ready = ::poll(&p, 1, 100);
        // A negative result here is assumed to be a signal interrupting poll; the loop then checks
        // stopRequested again.
        if (ready < 0)
            continue; // a signal
        if (ready == 0 || !(p.revents & POLLIN)) {
            // A command left unfinished for a while is dropped, as the
            // scanner's inter-character time-out does.
            if (!reader.frame().isEmpty()
                && std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(200))
                reader = FrameReader(false, 0, MaxCommandBytes);
            // Hangup or error flags can make poll return at once on each call. The short sleep
            // keeps the loop from spinning at full speed.
            if (p.revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        lastByte = std::chrono::steady_clock::now();
        received += n;
        QByteArray bytes(buffer, int(n));
        // One read can hold the end of one frame and the start of the next. feed() reports how
        // many bytes it took, and the rest is fed to the next reader.
        while (!bytes.isEmpty()) {
            const int used = reader.feed(bytes);
            bytes.remove(0, used);
            if (reader.state() == FrameReader::State::Incomplete)
                break;
            if (reader.state() == FrameReader::State::Complete) {
                handle(reader);
            } else if (session && !noAnswer) {
                log(QStringLiteral("unlesbarer Befehl: %1").arg(reader.malformedReason()));
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                send(QByteArray(1, char(StatusGeneralError)), false, 0);
            }
            reader = FrameReader(false, 0, MaxCommandBytes);
            writeState();
        }
    }
}

// The checks run in this order: no-answer mode, checksum, session, hang, refuse. So before any
// Interrogate, even a hung or refused command leaves lastCommand unchanged.
void Emulator::handle(const FrameReader &command)
{
    const quint8 cmd = command.first();
    log(QStringLiteral("Befehl %1: %2").arg(cmd).arg(QString::fromLatin1(command.frame().toHex(' '))));
    if (noAnswer)
        return;
    if (!command.crcOk()) {
        // Before a session the scanner reports nothing at all.
        if (session) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            send(QByteArray(1, char(StatusCrcError)), false, cmd);
        }
        return;
    }
    if (!session && cmd != Interrogate)
        return;
    lastCommand = cmd;
    // lastCommand is already set at this point, so the state file shows which command hung.
    if (cmd == hangCommand) {
        log(QStringLiteral("Befehl %1 bleibt liegen").arg(cmd));
        return;
    }
    if (cmd == refuseCommand) {
        // a general error: the command was not carried out
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        send(QByteArray(1, char(StatusGeneralError)), false, cmd);
        return;
    }
    // Only these full replies are open to injected faults. Status-only error bytes are sent with
    // faultable false.
    send(answer(cmd, command.strings()), true, cmd);
}

QByteArray Emulator::answer(quint8 command, const QList<QByteArray> &strings)
{
    switch (command) {
    // Opens the session and wakes the scanner. The reply carries the protocol byte, the system
    // status, the serial and the firmware, in that order.
    case Interrogate: {
        session = true;
        asleep = false;
        QByteArray fixed;
        fixed.append(char(protocol));
        fixed.append(char(systemStatus));
        fixed.append(serial);
        fixed.append(firmware);
        return okResponse(fixed);
    }
    case ClearBarcodes:
        barcodes.clear();
        ++clears;
        refillAfterClear();
        return okResponse({});
    case DownloadParameters: {
        QList<QByteArray> results;
        // Each string holds a parameter number followed by its value. The reply pairs each number
        // with 1 if stored or 0 if not. For example, {21, 5} while barcodes are held is refused
        // and answers {21, 0}. A string with a number but no value is also refused.
        for (const QByteArray &s : strings) {
            if (s.isEmpty())
                continue;
            const quint8 number = quint8(s.at(0));
            bool stored = s.size() > 1 && !(needsEmptyMemory(number) && !barcodes.isEmpty());
            if (stored)
                parameters[number] = s.mid(1);
            results.append(QByteArray(1, char(number)) + char(stored ? 1 : 0));
        }
        return okResponse({}, results);
    }
    case SetDefaults:
        // Resets the parameters and erases the memory the same way ClearBarcodes does, including
        // the refill and the clears count.
        parameters = defaultParameters(false);
        barcodes.clear();
        ++clears;
        refillAfterClear();
        return okResponse({}, {QByteArray("\x01\x01", 2)});
    case PowerDown:
        // answers first, then sleeps until the next Interrogate
        session = false;
        asleep = true;
        return okResponse({});
    case Upload: {
        QList<QByteArray> records;
        for (const Record &r : barcodes)
            records.append(r.toString());
        return okResponse(serial, records);
    }
    case UploadParameters: {
        QList<QByteArray> values;
        // The first string lists the wanted parameter numbers, one per byte. A number with no
        // stored value comes back as that number alone, because value() returns an empty array.
        const QByteArray wanted = strings.isEmpty() ? QByteArray() : strings.first();
        for (char c : wanted) {
            const quint8 number = quint8(c);
            values.append(char(number) + parameters.value(number));
        }
        return okResponse({}, values);
    }
    case SetTime: {
        // A malformed request is answered with a single 0xFF byte rather than an echo of the
        // clock.
        if (strings.size() != 1 || strings.first().size() != 6)
            return okResponse({}, {QByteArray(1, char(0xFF))});
        QByteArray clock = strings.first();
        const QList<bool> bad = badClockFields(clock);
        const auto time = decodeClock(clock);
        if (!bad.contains(true) && time) {
            // The offset is taken against the system time, so clockNow() later returns the set
            // time plus the time that has passed since.
            clockOffsetSecs = QDateTime::currentDateTime().secsTo(*time);
            return okResponse({}, {clock});
        }
        for (int i = 0; i < 6; ++i) {
            if (bad[i])
                clock[i] = char(0xFF);
        }
        // Here every field passed its own check, yet decodeClock rejected the whole date, so one
        // byte is still marked as invalid.
        if (!bad.contains(true))
            clock[3] = char(0xFF); // a day the month does not have
        return okResponse({}, {clock});
    }
    case GetTime:
        return okResponse({}, {encodeClock(clockNow())});
    default:
        return QByteArray(1, char(StatusUnsupported));
    }
}

bool Emulator::writeAll(const QByteArray &bytes)
{
    // Returns false if the master end is not writable within one second. Partial writes are
    // retried until every byte is out.
    qsizetype done = 0;
    while (done < bytes.size()) {
        pollfd p{master, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            // Nobody reads any more: drop the rest and what waits unread.
            ::tcflush(slave, TCIFLUSH);
            return false;
        }
        const ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
    }
    return true;
}

void Emulator::send(QByteArray bytes, bool faultable, quint8 command)
{
    int stopAfter = -1;
    bool unplug = false;
    // A fault needs all of these: a faultable reply to faultCommand, faults left to inject, and at
    // least one fault kind enabled. If both cut and unplug are set, unplug wins. For example,
    // --cut-after 5 --unplug-after 10 sends 10 bytes and then unplugs.
    if (faultable && command == faultCommand && faultsLeft != 0 && (badCrc || cutAfter >= 0 || unplugAfter >= 0)) {
        if (faultsLeft > 0)
            --faultsLeft;
        if (badCrc)
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x5A);
        if (cutAfter >= 0)
            stopAfter = cutAfter;
        if (unplugAfter >= 0) {
            stopAfter = unplugAfter;
            unplug = true;
        }
        log(QStringLiteral("Fehler eingespielt"));
    }
    if (stopAfter >= 0)
        bytes.truncate(stopAfter);
    // The state is on disk before the answer leaves, so whoever reads the
    // answer finds the state that goes with it.
    sent += bytes.size();
    writeState(unplug);

    if (baud <= 0) {
        writeAll(bytes);
    } else {
        // 11 bit times per byte (start, 8 data, parity, stop)
        const auto perByte = std::chrono::nanoseconds(11'000'000'000LL / baud);
        const auto start = std::chrono::steady_clock::now();
        // Writes in 8-byte chunks and sleeps until each chunk's end time, measured from the start.
        // This keeps rounding from building up. A 20-byte reply writes at offsets 0, 8 and 16, and
        // ends at about 20 × 1.146 ms ≈ 22.9 ms at 9600 baud. A failed write stops the rest.
        for (qsizetype at = 0; at < bytes.size(); at += 8) {
            if (!writeAll(bytes.mid(at, 8)))
                break;
            std::this_thread::sleep_until(start + perByte * qMin<qsizetype>(at + 8, bytes.size()));
        }
    }
    // The unplug fault ends the process with status 0. It removes the link but keeps the state
    // file with unplugged=1.
    if (unplug) {
        log(QStringLiteral("Kabel gezogen"));
        writeState(true);
        shutdown(false);
        std::exit(0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cs1504-emu"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Emuliert einen Symbol CS1504 Taschenscanner an einem Pseudo-Terminal.\n"
        "Das Terminal wird mit --link verknüpft, z.B. mit INSTALL/DATA/ports/COM1;\n"
        "Tarvolo öffnet es dann als COM1. Der Zustand (CTS-Leitung, Zahl der Barcodes,\n"
        "Löschungen, gesendete Bytes) steht nach jedem Befehl in LINK.state.\n"
        "Barcode-Datei (UTF-8): je Zeile Symbologie<TAB>Text[<TAB>dd.MM.yyyy HH:mm:ss],\n"
        "z.B. \"Code 39<TAB>4711-0815\"; Symbologien wie \"Code 39\", \"Code 128\", \"EAN-13\"\n"
        "oder 0xNN. Zeilen mit # am Anfang werden übersprungen.\n"
        "Läuft, bis es mit Strg+C oder SIGTERM beendet wird."));
    parser.addHelpOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Pfad der Verknüpfung auf das Terminal (Pflicht)."), QStringLiteral("PATH"));
    const QCommandLineOption barcodesOpt(QStringLiteral("barcodes"), QStringLiteral("Barcode-Datei; ohne sie ist der Speicher leer."), QStringLiteral("FILE"));
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Antworten im Takt dieser Leitungsgeschwindigkeit senden (z.B. 9600; 11 Bitzeiten je Byte). Ohne: so schnell wie möglich."), QStringLiteral("N"));
    const QCommandLineOption serialOpt(QStringLiteral("serial"), QStringLiteral("Geräte-ID, 8 Bytes hexadezimal (Standard 0102030405060708)."), QStringLiteral("HEX"));
    const QCommandLineOption firmwareOpt(QStringLiteral("firmware"), QStringLiteral("Firmware-Version, 8 Zeichen (Standard NBRIKAAA)."), QStringLiteral("TEXT"));
    const QCommandLineOption clockOpt(QStringLiteral("clock"), QStringLiteral("Uhr des Scanners beim Start, dd.MM.yyyy HH:mm:ss (Standard: Systemzeit)."), QStringLiteral("TIME"));
    const QCommandLineOption binaryOpt(QStringLiteral("binary"), QStringLiteral("Binärmodus statt ASCII-Modus."));
    const QCommandLineOption lowBatteryOpt(QStringLiteral("low-battery"), QStringLiteral("Systemstatus 22 (Batterie schwach) melden."));
    const QCommandLineOption ctsOpt(QStringLiteral("cts"), QStringLiteral("CTS-Leitung: auto (an, solange wach und Barcodes gespeichert), on, off."), QStringLiteral("MODE"), QStringLiteral("auto"));
    const QCommandLineOption paramOpt(QStringLiteral("param"), QStringLiteral("Parameter N auf den Wert V (0-255) setzen; mehrfach möglich."), QStringLiteral("N=V"));
    const QCommandLineOption noAnswerOpt(QStringLiteral("no-answer"), QStringLiteral("Fehler: auf nichts antworten."));
    const QCommandLineOption cutOpt(QStringLiteral("cut-after"), QStringLiteral("Fehler: die Antwort nach N Bytes abbrechen."), QStringLiteral("N"));
    const QCommandLineOption badCrcOpt(QStringLiteral("bad-crc"), QStringLiteral("Fehler: die Antwort mit falscher Prüfsumme senden."));
    const QCommandLineOption unplugOpt(QStringLiteral("unplug-after"), QStringLiteral("Fehler: nach N Bytes der Antwort verschwinden (Verknüpfung weg, Programm endet)."), QStringLiteral("N"));
    const QCommandLineOption faultOnOpt(QStringLiteral("fault-on"), QStringLiteral("Befehl, dessen Antwort die Fehler trifft (Standard 7 = Barcodes hochladen)."), QStringLiteral("CMD"), QStringLiteral("7"));
    const QCommandLineOption faultCountOpt(QStringLiteral("fault-count"), QStringLiteral("Nur die ersten N Antworten fehlerhaft senden (Standard: alle)."), QStringLiteral("N"));
    const QCommandLineOption refuseOpt(QStringLiteral("refuse"), QStringLiteral("Fehler: den Befehl CMD nicht ausführen und mit Status 9 (allgemeiner Fehler) beantworten, z.B. 2 = Barcodes löschen."), QStringLiteral("CMD"));
    const QCommandLineOption hangOpt(QStringLiteral("hang-on"), QStringLiteral("Fehler: den Befehl CMD weder ausführen noch beantworten (der Scanner hängt), z.B. 2 = Barcodes löschen."), QStringLiteral("CMD"));
    const QCommandLineOption refillOpt(QStringLiteral("refill-on-clear"), QStringLiteral("Nach jedem Löschen (auch dem Werks-Reset) dieselben Barcodes wieder im Speicher, je Löschung eine Minute später gescannt (wie neu gescannt)."));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"), QStringLiteral("Jeden Befehl auf stderr ausgeben."));
    parser.addOptions({linkOpt, barcodesOpt, baudOpt, serialOpt, firmwareOpt, clockOpt, binaryOpt, lowBatteryOpt,
                       ctsOpt, paramOpt, noAnswerOpt, cutOpt, badCrcOpt, unplugOpt, faultOnOpt, faultCountOpt,
                       refuseOpt, hangOpt, refillOpt, verboseOpt});
    parser.process(app);

    Emulator emu;
    if (!parser.isSet(linkOpt))
        die(QStringLiteral("--link fehlt (siehe --help)"));
    // An absolute path is stored, so the link and its ".state" file still resolve if the working
    // directory changes.
    emu.link = QFileInfo(parser.value(linkOpt)).absoluteFilePath();
    // Parses an integer option and dies unless it is at least low. For example, --baud 0 is
    // rejected because its minimum is 1.
    const auto number = [&](const QCommandLineOption &opt, int low) {
        bool ok = false;
        const int v = parser.value(opt).toInt(&ok);
        if (!ok || v < low)
            die(QStringLiteral("--%1: Zahl ab %2 erwartet").arg(opt.names().first()).arg(low));
        return v;
    };
    if (parser.isSet(baudOpt))
        emu.baud = number(baudOpt, 1);
    if (parser.isSet(serialOpt)) {
        // Only the decoded length is checked, so the result must come out as exactly SerialBytes
        // bytes.
        emu.serial = QByteArray::fromHex(parser.value(serialOpt).toLatin1());
        if (emu.serial.size() != SerialBytes)
            die(QStringLiteral("--serial: genau 8 Bytes hexadezimal erwartet"));
    }
    if (parser.isSet(firmwareOpt))
        emu.firmware = parser.value(firmwareOpt).toLatin1().left(FirmwareBytes).leftJustified(FirmwareBytes, ' ');
    if (parser.isSet(clockOpt)) {
        const QDateTime clock = QDateTime::fromString(parser.value(clockOpt), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!clock.isValid())
            die(QStringLiteral("--clock: dd.MM.yyyy HH:mm:ss erwartet"));
        // Stored as an offset from the system time, so the clock keeps running from the given
        // start.
        emu.clockOffsetSecs = QDateTime::currentDateTime().secsTo(clock);
    }
    emu.binary = parser.isSet(binaryOpt);
    emu.systemStatus = parser.isSet(lowBatteryOpt) ? 22 : 0;
    emu.ctsMode = parser.value(ctsOpt);
    if (emu.ctsMode != QLatin1String("auto") && emu.ctsMode != QLatin1String("on") && emu.ctsMode != QLatin1String("off"))
        die(QStringLiteral("--cts: auto, on oder off erwartet"));
    // Each --param applies on top of the defaults for the chosen data format. A later assignment
    // to the same number replaces an earlier one.
    emu.parameters = defaultParameters(emu.binary);
    for (const QString &assignment : parser.values(paramOpt)) {
        const QStringList parts = assignment.split(QLatin1Char('='));
        bool okN = false;
        bool okV = false;
        const int n = parts.value(0).toInt(&okN);
        const int v = parts.value(1).toInt(&okV);
        if (parts.size() != 2 || !okN || !okV || n < 0 || n > 255 || v < 0 || v > 255)
            die(QStringLiteral("--param: N=V mit Zahlen von 0 bis 255 erwartet"));
        emu.parameters[quint8(n)] = QByteArray(1, char(v));
    }
    emu.noAnswer = parser.isSet(noAnswerOpt);
    if (parser.isSet(cutOpt))
        emu.cutAfter = number(cutOpt, 0);
    emu.badCrc = parser.isSet(badCrcOpt);
    if (parser.isSet(unplugOpt))
        emu.unplugAfter = number(unplugOpt, 0);
    emu.faultCommand = number(faultOnOpt, 0);
    if (parser.isSet(faultCountOpt))
        emu.faultsLeft = number(faultCountOpt, 0);
    if (parser.isSet(refuseOpt))
        emu.refuseCommand = number(refuseOpt, 0);
    if (parser.isSet(hangOpt))
        emu.hangCommand = number(hangOpt, 0);
    emu.refill = parser.isSet(refillOpt);
    emu.verbose = parser.isSet(verboseOpt);
    // Runs after the clock and parameters are final, because the stamps depend on both.
    if (parser.isSet(barcodesOpt))
        emu.loadBarcodes(parser.value(barcodesOpt));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Ignoring SIGPIPE keeps a failed write from ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    emu.open();
    emu.run();
    // Reached after SIGINT or SIGTERM. The link and the state file are both removed.
    emu.shutdown(true);
    return 0;
}

#endif // Q_OS_UNIX
