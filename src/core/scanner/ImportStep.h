#pragma once

#include "core/app/Failure.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppContext;

// One barcode as a source delivers it: the scanner's memory, a barcode file
// or the scanning window.
struct ScanRecord
{
    QString barcode;   // as read, blanks and all
    QString codeType;  // symbology name; empty when the source does not tell
    QString timeStamp; // when it was scanned, as far as the source tells; shown, not stored
};

// A barcode whose article number is not the barcode itself.
struct ChangedBarcode
{
    int index = 0;   // position in the records handed to the step
    QString barcode; // blanks at either end removed
    QString stored;  // the article number kept
    bool cut = false;      // longer than the column
    bool replaced = false; // held characters the code page lacks
};

// A file whose barcodes were imported, remembered by its content.
struct ImportedFile
{
    QString hash;     // ImportStep::FileHash of the bytes
    QString fileName; // shown when the same content is offered again
    bool again = false; // the user wants it stored although it was before
};

// What tells one upload of a scanner's memory from another: the device id,
// the number of records and every record's bytes (code type, characters,
// time stamp). Reading the same memory again gives the same identity.
struct ScannerUpload
{
    QString hash;     // ImportStep::UploadHash
    QString deviceId; // in hex
    int count = 0;
    // At least one record carries a valid time stamp. Without any (the
    // scanner's clock is off) labels scanned again in the same order cannot
    // be told from the same memory read again.
    bool timed = false;
};

// Where a file's content or a scanner's upload was imported before.
struct EarlierImport
{
    qint64 scanId = 0;
    QString fileName;
    QString date;
};

struct ImportOutcome
{
    qint64 scanId = 0;      // the new batch; 0 when nothing was stored
    std::optional<EarlierImport> earlier; // the file or upload was stored before: nothing stored
    // An upload without time stamps the same as the scanner's last one, but
    // the scanner may have been erased since (the erase and its record are
    // not known to have both happened): stored as a new batch all the same,
    // and the user is told it may repeat this one.
    std::optional<EarlierImport> mayRepeat;
    int stored = 0;
    int foreign = 0;
    QList<ChangedBarcode> changed;
};

// The storing half of every import. No window in here: the callers show the
// protocol lines, messages and the new batch.
namespace ImportStep {

inline constexpr int ArticleNumberLength = 50;

// The article number stored for a barcode, the same for every source: the
// barcode's characters as the scanner's 8-bit code page (Windows-1252)
// carries them, a character it lacks becoming "?", leading and trailing
// blanks removed, cut to the column's 50 characters.
QString ArticleNumber(const QString &barcode);
// The barcodes among RECORDS whose article number differs from the barcode
// by more than the blanks at either end.
QList<ChangedBarcode> Changes(const QList<ScanRecord> &records);

// The changed barcodes, one a line ("Zeile 7: " before each when
// LINENUMBERS gives the file line of every record), at most 20 of them.
QString ChangesText(const QList<ChangedBarcode> &changed, const QList<int> &lineNumbers = {});

// The protocol line of every import before its barcodes are stored:
// "Lese COUNT Barcodes um HH:mm:ss" ("1 Barcode") with the time AT.
QString ReadingText(int count, const QDateTime &at);
// "1 Barcode gespeichert" / "N Barcodes gespeichert" (no full stop).
QString StoredText(int count);

// A barcode of another symbology than Code 128 or Code 39 is no label of the
// supplier. Names are compared without case, blanks, "-" and "_", so
// "CODE_128" of a file is "Code 128" of the scanner. An empty name (the
// source does not tell) is not counted.
bool IsForeignCodeType(const QString &codeType);
// A barcode that is no label of the supplier: by its code type, or, where
// the source tells none (plain files, the scanning window), by its content:
// 8, 12, 13 or 14 digits with a valid GS1 check digit (EAN, UPC, GTIN).
bool IsForeign(const ScanRecord &record);
bool IsGs1Number(const QString &text);
// The warning shown when FOREIGN barcodes were stored.
QString ForeignWarning(int foreign);

// SHA-256 of a file's bytes, in hex.
QString FileHash(const QByteArray &content);
// The batch that holds a file with content HASH, if any; or the database's
// failure.
Result<std::optional<EarlierImport>> FindImportedFile(AppContext &context, const QString &hash);

// The batch that holds UPLOAD, if it was stored before (as Store decides);
// or the database's failure.
Result<std::optional<EarlierImport>> FindUpload(AppContext &context, const ScannerUpload &upload);

// The identity of an upload of DEVICEID (as csp2GetDeviceId gives it) made
// of PACKETS (as csp2GetPacket gives them, count byte first, time stamp last).
ScannerUpload UploadIdentity(const QByteArray &deviceId, const QList<QByteArray> &packets);

// One transaction: reads and raises the batch counter, appends one position
// per record (ANR the article number, Benutzer "default", Datum the time of
// the import, Status "n") and, for FILE, remembers its content, for UPLOAD
// its identity. A file imported before (unless FILE says again), or an
// upload stored before, stores nothing and uses up no number (outcome.earlier). An upload is stored
// before when an upload with the same identity was; one without time stamps
// only when that is the last upload stored from its device and the device
// is known not to have been erased since (nothing else can have been
// scanned in between). When an erase may have happened unrecorded, the
// upload is stored (outcome.mayRepeat). A counter that holds no number that
// can be raised, or one below the highest batch stored, is a database
// error: the import would join an earlier batch.
// A failure of the database comes back instead of the outcome; then nothing
// of the import is kept.
Result<ImportOutcome> Store(AppContext &context, const QList<ScanRecord> &records,
                            const std::optional<ImportedFile> &file = std::nullopt,
                            const std::optional<ScannerUpload> &upload = std::nullopt);

// An erase of a scanner's memory as the exactly-once import records it. An
// upload without time stamps read after an erase is new scanning, even with
// the same labels; so every erase is noted in two steps around the command.
struct EraseRecord
{
    QString deviceId;     // hex; empty: the scanner could not say who it is
    QList<qint64> marked; // the uploads this erase marked as perhaps erased
};
enum class EraseEnd {
    Erased,   // the scanner confirmed the erase
    NotDone,  // the scanner certainly did not erase
    Uncertain // no confirmation: the memory may be erased or not
};
// Before the erase command goes out: the last upload of DEVICEID (of every
// device when DEVICEID is empty) is marked as perhaps erased, so a program
// killed between the erase and its record leaves the mark. On the
// database's failure the erase must not be sent.
Result<EraseRecord> EraseBegins(AppContext &context, const QString &deviceId);
// After the erase command: ERASED marks every upload of the device as
// erased, NOTDONE takes back the marks of RECORD, UNCERTAIN leaves them.
// On the database's failure the marks stay.
Outcome EraseEnded(AppContext &context, const EraseRecord &record, EraseEnd end);

} // namespace ImportStep
