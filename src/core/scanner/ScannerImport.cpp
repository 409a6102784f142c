/*
 * Reads a scanner's memory through ScannerDriver, stores its barcodes with ImportStep::Store and,
 * when asked, erases the scanner afterwards. readMemory gathers the device id, the raw packets and
 * one ScanRecord per packet into a ScannerReading. store then hands that reading to the database
 * and picks the message for the window from the outcome. Every erase goes through EraseRecorded,
 * which notes the erase in the database before the command and again after it. This is how an
 * upload without time stamps, read after an erase, is still told apart from the same memory read
 * again.
 */
#include "core/scanner/ScannerImport.h"

#include "core/app/AppContext.h"
#include "core/app/Cp1252.h"
#include "core/app/EventLog.h"
#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/scanner/ScannerDriver.h"

#include <QScopeGuard>

namespace {

const QString ImportOperation = QStringLiteral("ImportScan_ReadBarCode");

} // namespace

// Drops byte 0 (the count byte), byte 1 (the code type) and the last four time stamp bytes. For
// length 10 it keeps bytes 2 to 5. Packets of 6 bytes or fewer give no characters. The leading
// blank added here is removed again by ImportStep::ArticleNumber.
QString PacketBarcodeText(const QByteArray &packet, int length)
{
    const QByteArray characters = length > 6 ? packet.left(length).mid(2, length - 6) : QByteArray();
    return QLatin1Char(' ') + Cp1252::decode(characters);
}

// Byte 1 read as unsigned, so ids above 127 stay positive. A packet too short to hold it gives id
// 0.
int PacketCodeId(const QByteArray &packet, int length)
{
    return length > 1 && packet.size() > 1 ? quint8(packet.at(1)) : 0;
}

ScannerImport::ScannerImport(AppContext &context, Line line) : m_context(context), m_line(std::move(line)) {}

ScannerReading ScannerImport::read(const std::function<void(int barcodes)> &progress)
{
    return readMemory(progress, true);
}

ScannerReading ScannerImport::look(const std::function<void(int barcodes)> &progress)
{
    return readMemory(progress, false);
}

// ANNOUNCE writes the "Lese … Barcodes" protocol line; look passes false so that a preview for the
// erase question leaves no line. The scope guard clears the progress handler on every return, so
// later driver calls do not report to a finished caller.
ScannerReading ScannerImport::readMemory(const std::function<void(int barcodes)> &progress, bool announce)
{
    ScannerDriver &scanner = m_context.scanner;
    scanner.setProgressHandler(progress);
    const auto done = qScopeGuard([&scanner] { scanner.setProgressHandler({}); });

    ScannerReading reading;
    QByteArray deviceId;
    // The device id is asked first. Without it the memory is not read at all, so the reading keeps
    // no count and no upload identity can be built.
    const int idLength = scanner.csp2GetDeviceId(deviceId);
    if (idLength > 0) {
        reading.deviceId = deviceId.left(idLength);
        reading.count = scanner.csp2ReadData();
    }
    if (reading.count > 0) {
        if (announce)
            m_line(ImportStep::ReadingText(reading.count, m_context.now()));
        reading.mode = scanner.csp2GetASCIIMode();
        if (reading.mode == 1) {
            for (int j = 0; j < reading.count; ++j) {
                QByteArray packet;
                // the whole packet for the upload's identity, its first 100
                // bytes for the barcode
                const int whole = scanner.csp2GetPacket(packet, j, 256);
                // Packets the driver reports as empty are skipped. reading.packets and
                // reading.records can therefore hold fewer entries than reading.count, but they
                // always hold the same number as each other.
                if (whole <= 0)
                    continue;
                reading.packets.append(packet.left(whole));
                // The barcode is cut from at most the first 100 bytes, the driver's default packet
                // limit. The identity, by contrast, uses all 256.
                const int n = qMin(whole, 100);
                reading.records.append(
                    {PacketBarcodeText(packet, n), scanner.csp2GetCodeType(PacketCodeId(packet, n)), {}});
            }
        }
    }
    // Taken after every driver call, so it describes whichever operation failed last, the device
    // id or the packet reads.
    reading.error = scanner.lastError();
    return reading;
}

// Store runs before the reading is judged. When the reading holds no barcodes, it gets no records
// and no upload. The scanner is erased only after a successful store, so no barcode is erased
// before it is kept.
ScannerImportResult ScannerImport::store(const ScannerReading &reading, bool eraseAfter)
{
    ScannerImportResult result;
    std::optional<ScannerUpload> upload;
    if (reading.holdsBarcodes())
        upload = ImportStep::UploadIdentity(reading.deviceId, reading.packets);
    Result<ImportOutcome> saved = ImportStep::Store(
        m_context, reading.holdsBarcodes() ? reading.records : QList<ScanRecord>(), std::nullopt, upload);
    // A failure that brings its own message keeps it, since that step knows whether anything
    // happened. Otherwise the user is told the scanner was not erased, which holds because no
    // erase was tried yet.
    if (!saved) {
        m_line(QStringLiteral("Barcodes konnten nicht gespeichert werden!"));
        // a step whose outcome is unknown says so itself
        result.failure = Failure{saved.failure().message.isEmpty()
                                     ? QStringLiteral("Die Barcodes konnten nicht gespeichert werden; der Scanner "
                                                      "wurde nicht gelöscht.")
                                     : saved.failure().message,
                                 saved.failure().cause};
        return result;
    }
    result.outcome = std::move(saved.value());

    if (reading.failed()) {
        // Nothing of this import is stored and the scanner keeps its barcodes.
        const QString failed = QStringLiteral("Auslesen fehlgeschlagen: %1").arg(reading.error);
        m_line(failed);
        log(failed);
        result.message = {Notice::Icon::Critical, QStringLiteral("Fehler"),
                          QStringLiteral("Die Barcodes konnten nicht vom Scanner gelesen werden: %1.\r\n\r\n"
                                         "Es wurde nichts gespeichert und nichts vom Scanner gelöscht. Prüfen Sie "
                                         "Kabel und Scanner und lesen Sie den Scanner noch einmal aus.")
                              .arg(reading.error)};
        return result;
    }
    if (reading.count <= 0) {
        const QString none = QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!");
        m_line(none);
        result.message = {Notice::Icon::Critical, QStringLiteral("Fehler"), none};
        return result;
    }
    if (reading.mode != 1) {
        // Nothing stored, nothing erased, and the port stays as it is.
        log(QStringLiteral("Binärmodus Scanner aktiv [err-K011]"));
        result.message = {Notice::Icon::Critical, QStringLiteral("Fehler"),
                          QStringLiteral("Binärmodus am Scanner aktiv [#err-K011]")};
        // keepPort asks the caller to leave the port open.
        result.keepPort = true;
        return result;
    }
    // The same upload was stored before. It is not stored again, but the missing erase may still
    // follow.
    if (result.outcome.earlier)
        return storedBefore(std::move(result), *upload, eraseAfter);

    // Stored: now the scanner may be erased.
    const bool erased = eraseAfter && erase(upload->deviceId) == EraseResult::Erased;
    result.batch = result.outcome.scanId;
    const QString stored = ImportStep::StoredText(reading.count);
    if (!eraseAfter)
        result.message = {Notice::Icon::Information, QStringLiteral("Erfolgreich"), stored + QLatin1Char('.')};
    else if (erased)
        result.message = {Notice::Icon::Information, QStringLiteral("Erfolgreich"),
                          stored + QStringLiteral("; Scanner-Speicher wurde gelöscht.")};
    else
        result.message = {Notice::Icon::Warning, QStringLiteral("Erfolgreich"),
                          stored + QStringLiteral("; Scanner-Speicher konnte nicht gelöscht werden!")};
    // A possible repeat turns even an Information message into a Warning, and both batch numbers
    // are named so the user can compare them.
    if (const auto &repeated = result.outcome.mayRepeat) {
        const QString note = QStringLiteral("Möglicherweise dieselben Barcodes wie Import-Nr. %1 (als Import-Nr. %2 "
                                            "gespeichert)")
                                 .arg(repeated->scanId)
                                 .arg(result.outcome.scanId);
        m_line(note);
        log(note);
        result.message.icon = Notice::Icon::Warning;
        result.message.text +=
            QStringLiteral("\r\n\r\nAchtung: Diese Barcodes sind möglicherweise dieselben wie in Import-Nr. %1. "
                           "Der Scanner speichert keine Uhrzeit, und ob er nach jenem Import gelöscht wurde, ist "
                           "nicht sicher bekannt; deshalb wurden sie als neuer Import Nr. %2 gespeichert. Prüfen "
                           "Sie bitte beide Importe, bevor Sie exportieren, damit nichts doppelt bestellt wird.")
                .arg(repeated->scanId)
                .arg(result.outcome.scanId);
    }
    result.warnAboutStored = true;
    return result;
}

// Read again after its batch was stored (the program ended or the scanner
// went away before the erase): nothing new is stored, and the erase that was
// missing follows now.
ScannerImportResult ScannerImport::storedBefore(ScannerImportResult result, const ScannerUpload &upload,
                                                bool eraseAfter)
{
    // The earlier batch stands in for the new one: result.batch points the window at it.
    const QString text = QStringLiteral("Diese Barcodes wurden bereits als Import-Nr. %1 gespeichert.")
                             .arg(result.outcome.earlier->scanId);
    m_line(text);
    log(text);
    const bool erased = eraseAfter && erase(upload.deviceId) == EraseResult::Erased;
    result.batch = result.outcome.earlier->scanId;
    const QString title = QStringLiteral("Bereits gespeichert");
    if (!eraseAfter)
        result.message = {Notice::Icon::Information, title, text};
    else if (erased)
        result.message = {Notice::Icon::Information, title,
                          text + QStringLiteral("\r\n\r\nScanner-Speicher wurde gelöscht.")};
    else
        result.message = {Notice::Icon::Warning, title,
                          text + QStringLiteral("\r\n\r\nScanner-Speicher konnte nicht gelöscht werden!")};
    return result;
}

// Builds the question asked before a plain erase, or none when the scanner is empty. A count below
// zero marks a reading that failed. The check uses the same upload identity as store, so "already
// stored" here means the same as in store.
std::optional<ImportMessage> ScannerImport::EraseQuestion(const ScannerReading &reading)
{
    const QString title = QStringLiteral("Scanner löschen");
    const QString anyway = QStringLiteral("\r\n\r\nScanner-Speicher trotzdem löschen?");
    if (reading.count < 0)
        return ImportMessage{Notice::Icon::Warning, title,
                             QStringLiteral("Der Inhalt des Scanners konnte nicht gelesen werden: %1. Ob seine "
                                            "Barcodes bereits gespeichert sind, ist nicht bekannt.")
                                     .arg(reading.error)
                                 + anyway};
    if (reading.count == 0)
        return std::nullopt;
    const bool one = reading.count == 1;
    const QString holds = one ? QStringLiteral("Der Scanner hält 1 Barcode. ")
                              : QStringLiteral("Der Scanner hält %1 Barcodes. ").arg(reading.count);
    const QString whether = one ? QStringLiteral("Ob er bereits gespeichert ist, ")
                                : QStringLiteral("Ob sie bereits gespeichert sind, ");
    if (!reading.holdsBarcodes())
        return ImportMessage{Notice::Icon::Warning, title,
                             holds + whether
                                 + QStringLiteral("ist nicht bekannt: der Scanner ist im Binärmodus.") + anyway};
    const Result<std::optional<EarlierImport>> found =
        ImportStep::FindUpload(m_context, ImportStep::UploadIdentity(reading.deviceId, reading.packets));
    // A database failure is shown, not hidden: the erase can still be chosen, but only after a
    // warning.
    if (!found)
        return ImportMessage{Notice::Icon::Warning, title,
                             holds + whether
                                 + QStringLiteral("konnte nicht geprüft werden: %1").arg(found.failure().cause)
                                 + anyway};
    const std::optional<EarlierImport> &stored = found.value();
    if (stored)
        return ImportMessage{Notice::Icon::Question, title,
                             holds
                                 + (one ? QStringLiteral("Er ist bereits als Import-Nr. %1 gespeichert.")
                                        : QStringLiteral("Sie sind bereits als Import-Nr. %1 gespeichert."))
                                       .arg(stored->scanId)
                                 + QStringLiteral("\r\n\r\nScanner-Speicher löschen?")};
    return ImportMessage{Notice::Icon::Warning, title,
                         holds
                             + (one ? QStringLiteral("Er ist noch nicht gespeichert und geht beim Löschen verloren; "
                                                     "„Auslesen“ speichert ihn.")
                                    : QStringLiteral("Sie sind noch nicht gespeichert und gehen beim Löschen "
                                                     "verloren; „Auslesen“ speichert sie."))
                             + anyway};
}

// ERASE is the command itself; it returns 0 when the memory was erased. An empty DEVICEID is asked
// of the scanner and written as hex, the form ScannerUpload keeps. If the scanner cannot say who
// it is, it stays empty, and EraseBegins then marks the last upload of every device.
Result<EraseResult> EraseRecorded(AppContext &context, const std::function<int()> &erase, QString deviceId)
{
    ScannerDriver &scanner = context.scanner;
    if (deviceId.isEmpty()) {
        QByteArray id;
        const int length = scanner.csp2GetDeviceId(id);
        if (length > 0)
            deviceId = QString::fromLatin1(id.left(length).toHex());
    }
    const Result<ImportStep::EraseRecord> record = ImportStep::EraseBegins(context, deviceId);
    if (!record) {
        // Erased unnoted, the same labels scanned again on a scanner without
        // clock would be taken for the old ones and never stored.
        return Failure{QStringLiteral("Der Scanner wurde nicht gelöscht."),
                       QStringLiteral("Das Löschen kann nicht in der Datenbank vermerkt werden: %1")
                           .arg(record.failure().cause)};
    }
    // A failed command ends as Uncertain unless the driver is sure the scanner did nothing. This
    // keeps the perhaps-erased marks whenever the memory may be gone.
    const bool erased = erase() == 0;
    const ImportStep::EraseEnd end = erased                    ? ImportStep::EraseEnd::Erased
                                     : scanner.mayHaveActed() ? ImportStep::EraseEnd::Uncertain
                                                              : ImportStep::EraseEnd::NotDone;
    // Should this fail, the mark "perhaps erased" stays: a reading of the
    // same labels is stored anew, with a word to the user.
    std::ignore = ImportStep::EraseEnded(context, record.value(), end);
    return erased ? EraseResult::Erased : EraseResult::Failed;
}

// NotRecorded means the erase command was never sent, because the database could not note it.
EraseResult ScannerImport::erase(const QString &deviceId)
{
    m_line(QStringLiteral("Lösche Barcodes vom Scanner"));
    const Result<EraseResult> result = EraseRecorded(
        m_context, [this] { return m_context.scanner.csp2ClearData(); }, deviceId);
    if (!result) {
        m_line(QStringLiteral("Nicht gelöscht: %1").arg(result.failure().cause));
        return EraseResult::NotRecorded;
    }
    if (result.value() == EraseResult::Failed)
        m_line(QStringLiteral("Löschen schlug fehl!"));
    return result.value();
}

// The result is ignored.
void ScannerImport::log(const QString &remark)
{
    // the message box tells the user already; the log lives in the same database
    std::ignore = LogEvent(m_context, ImportOperation, LocalComputerName(), remark);
}
