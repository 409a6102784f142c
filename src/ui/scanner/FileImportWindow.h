#pragma once

#include "scanner/BarcodeFile.h"

#include <QWidget>

class AppContext;
class ScannerFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// "Datei > Barcodes aus Datei importieren …": picks a barcode file and, when
// it can be read and was not imported before, shows the preview window. The
// preview is open when this returns (or nothing when the file was refused).
void ImportBarcodeFile(ScannerFrame &frame, QWidget &window, AppContext &context);

// frmImportFile: what a barcode file holds, before anything is stored. The
// first barcodes as they will be stored, how many there are, the lines that
// cannot be read and the barcodes that are changed; "Importieren" stores the
// readable ones as one batch, "Abbrechen" stores nothing.
class FileImportWindow : public QWidget
{
    Q_OBJECT
public:
    // How many barcodes the preview lists.
    static constexpr int PreviewRows = 20;

    FileImportWindow(ScannerFrame &frame, QWidget &window, AppContext &context, const QString &path, const QString &hash,
                     BarcodeFile::Content content);

    void Import();

    QLabel *labFile;
    QLabel *labSummary;
    QLabel *labLayout;
    QTreeWidget *lvwPreview;
    QLabel *labNotes;
    QPlainTextEdit *txtNotes;
    QPushButton *cmdImport;
    QPushButton *cmdCancel;

private:
    void buildUi();
    void fill();
    // After a stored import: offers to rename the file to "….importiert".
    void offerRename();
    // The file no longer holds what was stored (RENAMED: under that name).
    void tellChanged(const QString &renamed = QString());

    ScannerFrame &m_frame;
    QWidget &m_window;
    AppContext &m_context;
    QString m_path;
    QString m_hash;
    BarcodeFile::Content m_content;
};
