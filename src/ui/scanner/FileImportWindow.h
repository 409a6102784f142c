#pragma once

#include "core/scanner/BarcodeFile.h"

#include <QWidget>

#include <optional>

class AppContext;
class ScannerFrame;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// "Datei > Barcodes aus Datei importieren …": picks a barcode file and, when
// it can be read (and was not imported before, or the user wants it again),
// shows the preview window. The preview is open when this returns (or
// nothing when the file was refused).
void ImportBarcodeFile(ScannerFrame &frame, QWidget &window, AppContext &context);

// frmImportFile: what a barcode file holds, before anything is stored. How
// its lines are split and what each column is used for (the user may change
// both, the rows follow at once), the first barcodes as they will be stored
// with their quantities, how many positions that makes, the lines that
// cannot be read and the barcodes that are changed; "Importieren" stores the
// readable ones as one batch, "Abbrechen" stores nothing.
class FileImportWindow : public QWidget
{
    Q_OBJECT
public:
    // How many barcodes the preview lists.
    static constexpr int PreviewRows = 20;

    // BYTES as read once from PATH; AGAIN names the import that holds them
    // already when the user wants them a second time.
    FileImportWindow(ScannerFrame &frame, QWidget &window, AppContext &context, const QString &path,
                     const QByteArray &bytes, const std::optional<EarlierImport> &again = std::nullopt);

    void Import();
    // What the user chooses above the preview: the role of COLUMN (from 0),
    // the separator (a null character: one barcode a line), whether the
    // first line names the columns.
    void ChooseRole(int column, BarcodeFile::Column role);
    void ChooseSeparator(QChar separator);
    void ChooseHeader(bool header);

    const BarcodeFile::Content &content() const { return m_content; }

private:
    void buildUi();
    void reread(const BarcodeFile::Choice &choice);
    void fillColumns();
    void fill();
    // After a stored import: offers to rename the file to "….importiert".
    void offerRename();
    // The file no longer holds what was stored (RENAMED: under that name).
    void tellChanged(const QString &renamed = QString());

    ScannerFrame &m_frame;
    QWidget &m_window;
    AppContext &m_context;
    QString m_path;
    QByteArray m_bytes;
    QString m_hash;
    std::optional<EarlierImport> m_again;
    BarcodeFile::Content m_content;

    QLabel *m_fileName;
    QLabel *m_summary;
    QLabel *m_layoutText;
    QComboBox *m_separatorBox;
    QCheckBox *m_headerCheck;
    QTableWidget *m_columns; // one row per column of the file: name, example, role
    QList<QComboBox *> m_roleBoxes;
    QTreeWidget *m_preview;
    QLabel *m_notesLabel;
    QPlainTextEdit *m_notes;
    QPushButton *m_importButton;
    QPushButton *m_cancelButton;
};
