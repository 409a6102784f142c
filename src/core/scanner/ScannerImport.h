#pragma once

#include "core/app/Failure.h"
#include "core/app/Notice.h"
#include "core/scanner/ImportStep.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class AppContext;

// The barcode of a packet of LENGTH bytes (as csp2GetPacket delivers it): one
// blank, then packet bytes 2 … LENGTH - 5 as Windows-1252 characters.
QString PacketBarcodeText(const QByteArray &packet, int length);
// The code type id of a packet (byte 1), 0 for a packet too short to hold one.
int PacketCodeId(const QByteArray &packet, int length);

// What the scanner's memory gave, read completely before anything is stored.
struct ScannerReading
{
    QByteArray deviceId; // as csp2GetDeviceId gives it; empty when the scanner could not say
    int count = -1;      // barcodes held (csp2ReadData); -1 also when the scanner was not read
    int mode = 1;        // csp2GetASCIIMode; 1 = the packets hold characters
    QList<ScanRecord> records;
    QList<QByteArray> packets; // whole, for the upload's identity
    QString error;             // the driver's words for what failed

    // Nothing of a failed reading is stored and the scanner keeps its barcodes.
    bool failed() const { return count < 0 || (count > 0 && mode < 0); }
    bool holdsBarcodes() const { return count > 0 && mode == 1; }
};

// A message box the window shows.
using ImportMessage = Notice;

// What an import from the scanner came to, for the window to present in
// this order: the port closed unless KEEPPORT (when the import opened it or
// closing after each import is on), BATCH listed, FAILURE or MESSAGE shown,
// then the warnings about the stored barcodes.
struct ScannerImportResult
{
    ImportOutcome outcome;           // what was stored, or where it was stored before
    std::optional<Failure> failure;  // the positions could not be stored; then no MESSAGE
    ImportMessage message;
    qint64 batch = 0;                // the batch to list and choose; 0 = none
    bool keepPort = false;           // the port stays as it is (binary mode)
    bool warnAboutStored = false;    // the foreign-barcode warning and changed article numbers join the message
};

// How an erase of the scanner's memory ended.
enum class EraseResult {
    Erased,      // the memory is empty, and the import knows it
    Failed,      // the scanner did not confirm it: it may have erased or not
    NotRecorded, // not sent: the erase could not be noted beforehand
};

// Erases the scanner's memory with ERASE (csp2ClearData, or csp2SetDefaults,
// which empties it as well) and tells the exactly-once import in the same
// step, whoever erases: before the command goes out the last upload of the
// scanner DEVICEID (hex; asked of the scanner when empty) is marked as
// perhaps erased, afterwards as erased, or unmarked again when the scanner
// certainly did nothing. A program killed between the erase and its record
// leaves the mark, and the same labels read later are stored anew rather
// than taken for the old ones. When the mark cannot be written the erase is
// not sent (EraseResult::NotRecorded): the failure's cause says why.
// Otherwise Erased or Failed.
[[nodiscard]] Result<EraseResult> EraseRecorded(AppContext &context, const std::function<int()> &erase,
                                                QString deviceId = QString());

// The import from the scanner without any window: reading through the
// driver, storing through ImportStep, the erase and the event log entries.
// Protocol lines are told through LINE as they happen, so the window shows
// "Lese … Barcodes" while a long upload is still arriving.
class ScannerImport
{
public:
    using Line = std::function<void(const QString &text)>;

    ScannerImport(AppContext &context, Line line);

    // Step 1: everything from the scanner before anything is stored. The
    // device id first: the upload is remembered by it, and a scanner
    // unplugged right after the upload could not tell it any more. A scanner
    // that cannot say who it is is not read. PROGRESS hears how many barcodes
    // of a long upload have arrived so far.
    ScannerReading read(const std::function<void(int barcodes)> &progress = {});
    // The scanner's memory read as for an import, but without the protocol
    // line: what an erase would take.
    ScannerReading look(const std::function<void(int barcodes)> &progress = {});
    // The question asked before READING's memory is erased: how many
    // barcodes it holds and whether they are stored already (as which
    // batch), or that this is not known. None when the scanner is empty.
    std::optional<ImportMessage> EraseQuestion(const ScannerReading &reading);
    // Step 2: the new batch number and READING's positions in one
    // transaction (every import uses a number up, also one that stores
    // nothing, but an upload stored before is not stored again); then, when
    // ERASEAFTER, the scanner is erased, but only once its barcodes are stored.
    ScannerImportResult store(const ScannerReading &reading, bool eraseAfter);

    // Protocol line, the erase recorded for the exactly-once import
    // (EraseRecorded) of the scanner DEVICEID when known, protocol line on
    // failure.
    EraseResult erase(const QString &deviceId = QString());

private:
    ScannerReading readMemory(const std::function<void(int barcodes)> &progress, bool announce);
    ScannerImportResult storedBefore(ScannerImportResult result, const ScannerUpload &upload, bool eraseAfter);
    void log(const QString &remark);

    AppContext &m_context;
    Line m_line;
};
