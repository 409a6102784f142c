#pragma once

#include "core/scanner/ScannerImport.h"

#include <QList>
#include <QObject>
#include <QString>

class AppContext;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// Frames "(1) Kabelverbindung " and "(2) Scanner auslesen " of the main
// window: opening and closing the port, the import and the erase, and the
// two options stored per computer.
class ScannerFrame : public QObject
{
    Q_OBJECT
public:
    // The controls of the two frames and the menu item the frame works.
    struct Controls
    {
        QComboBox *portBox;
        QLineEdit *deviceStateField;
        QPushButton *openPortButton;
        QPushButton *closePortButton;
        QPushButton *readButton;
        QPushButton *eraseButton;
        QPushButton *scanButton;
        QCheckBox *eraseAfterReadCheck;
        QCheckBox *closeAfterReadCheck;
        QAction *importFileAction;
    };

    // WINDOW owns the frame and its messages.
    ScannerFrame(QWidget &window, const Controls &controls, AppContext &context);
    ~ScannerFrame() override;

    void OpenScannerPort();
    void CloseScannerPort();
    // While the import or the erase runs, both buttons are disabled and
    // clicks made meanwhile are dropped.
    // Click of "Auslesen": reads every barcode into one new scan batch
    // (ScannerImport) and shows what came of it.
    void ImportBarcodes();
    // Click of "Löschen": erases the scanner's memory once the user, told how
    // many barcodes it holds and whether they are stored, has said "Ja".
    void EraseScanner();
    // Protocol line, erase (recorded for the exactly-once import), protocol
    // line on failure.
    EraseResult ClearScannerMemory();
    // Click of "Scannen": the scanning window for scanners that type.
    void ScanByKeyboard();
    // "Datei > Barcodes aus Datei importieren …".
    void ImportBarcodeFile();

    // The window counts as connected exactly when its state box says so.
    bool connected() const;

    // What every way of importing shows around the import step, whether the
    // barcodes come from the scanner, a barcode file or the scanning window:
    // the protocol line "Lese … Barcodes um …",
    void LogReading(int count);
    // the stored batch listed and chosen in the batch selector,
    void ListStoredBatch(qint64 scanId);
    // one box that ends it: MESSAGE (how many were stored, the erase) with
    // the foreign-barcode warning and the article numbers that differ from
    // their barcodes (by file line when given) in it; an empty MESSAGE shows
    // a box only for those,
    void TellStored(Notice message, const ImportOutcome &outcome, QWidget *parent,
                    const QList<int> &lineNumbers = {});
    // and an event log entry for a failure.
    void LogImportEvent(const QString &operation, const QString &remark);
    // A line for the protocol box.
    void WriteToLog(const QString &text) { Q_EMIT protocolLine(text); }

Q_SIGNALS:
    // A line for the protocol box (frame "Scanner-Protokoll  ").
    void protocolLine(const QString &text);
    // Batch SCANID was stored: its positions listed and the batch chosen in
    // the batch selector.
    void batchStored(qint64 scanId);

private:
    void storeOption(QCheckBox *box, const char *column);
    // The end of an import from the scanner: the port, the batch, the messages.
    void presentImport(const ScannerImportResult &result, bool selfOpened);
    // Status box, buttons and a protocol line for the zero-based PORT now
    // open, or -1 when none is; nothing when the window shows that already.
    void showPortState(int port);
    void applyPortState(int port);

    QWidget &m_window;
    Controls m_controls;
    AppContext &m_context;
    ScannerImport m_import;
    int m_portListener = 0;
};
