#pragma once

#include "core/scanner/ImportStep.h"

#include <QWidget>

class AppContext;
class ScannerFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// frmScanInput, opened by "Scannen": for scanners that type each barcode
// like a keyboard followed by Enter (or Tab), and for typing by hand. The
// input line keeps the focus; every Enter takes its text into the list with
// a sound and a green flash. Entries can be chosen with the mouse and
// removed (Entf). "Fertig" stores the list as one batch, "Abbrechen" (or
// closing the window) asks before the list is dropped.
class ScanInputWindow : public QWidget
{
    Q_OBJECT
public:
    ScanInputWindow(ScannerFrame &frame, QWidget &window, AppContext &context);

    // Opens the window, or brings the open one to the front.
    static ScanInputWindow *Open(ScannerFrame &frame, QWidget &window, AppContext &context);

    // The barcodes taken so far, in scanning order.
    const QList<ScanRecord> &barcodes() const { return m_records; }

    void TakeBarcode();
    void RemoveLast();
    // Removes the entries chosen in the list.
    void RemoveSelected();
    void Finish();
    void Cancel();

Q_SIGNALS:
    // A barcode went into the list (the sound and flash go with it).
    void barcodeTaken(const QString &articleNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void showCount();
    // "3.  AB-12" for the entry at INDEX of the list
    QString entryText(int index) const;
    void renumber();
    void flash();

    ScannerFrame &m_frame;
    QWidget &m_window;
    AppContext &m_context;
    QList<ScanRecord> m_records;
    QTimer *m_flashEnd = nullptr;
    bool m_closeAsked = false; // the list may go without another question

    QLineEdit *m_barcodeEdit;
    QListWidget *m_barcodeList;
    QLabel *m_count;
    QLabel *m_stored; // what "Fertig" stored while scanning goes on
    QPushButton *m_removeLastButton;
    QPushButton *m_removeSelectedButton;
    QPushButton *m_doneButton;
    QPushButton *m_cancelButton;
};
