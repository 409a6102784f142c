/*
 * Reads a barcode file the user picks and checks its content hash against earlier imports. It then
 * shows the file in a preview where the separator, the header line and each column's use can be
 * changed before storing. ImportBarcodeFile does the pick, the size and read checks, the repeat
 * question and the empty-file check, and keeps one FileImportWindow open at a time. Every layout
 * change rereads the kept bytes into m_content and refills the column table and preview from it,
 * so the controls always show m_content. Import stores the positions as one new import, passes the
 * result to the scanner frame, and offers a rename only while the file still holds the stored
 * content.
 */
#include "ui/scanner/FileImportWindow.h"

#include "core/scanner/ImportStep.h"
#include "ui/scanner/ScannerFrame.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "core/app/FileErrors.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/Widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The operation name under which this file's import events are logged.
const QString FileOperation = QStringLiteral("ImportScan_ReadFile");
const QString Title = QStringLiteral("Barcodes aus Datei importieren");
const QString RenamedSuffix = QStringLiteral(".importiert");
const QString HelpTopic = QStringLiteral("Sourcecode/def/3datei.htm");

// The folder the last file came from, for the next pick.
QString &lastFolder()
{
    // A function-local static: it lives for the whole run, is shared by every import, and stays
    // empty until the first pick.
    static QString folder;
    return folder;
}

QString shownName(const QString &path) { return QDir::toNativeSeparators(path); }

// The shared start of the two already-imported texts; EarlierImport supplies the earlier import
// number, its date and its file name.
QString earlierText(const QString &path, const EarlierImport &earlier)
{
    return QStringLiteral("Die Datei \"%1\" wurde bereits eingelesen: ihre Barcodes stehen schon in Import-Nr. %2 "
                          "(eingelesen am %3 aus \"%4\").")
        .arg(shownName(path))
        .arg(earlier.scanId)
        .arg(earlier.date, earlier.fileName);
}

QString alreadyImportedText(const QString &path, const EarlierImport &earlier)
{
    return earlierText(path, earlier) + QStringLiteral("\r\n\r\nSie wird nicht noch einmal gespeichert.");
}

// Chooses the singular or the plural text: 1 gives "1 Position", 3 gives "3 Positionen"; linesText
// and barcodesText work the same way.
QString positionsText(int count)
{
    return count == 1 ? QStringLiteral("1 Position") : QStringLiteral("%1 Positionen").arg(count);
}

// One entry of the separator box. Separators lists the entries in the box's item order, so an item
// index picks its entry directly.
struct Separator
{
    QChar character;
    const char *name;
};
// The null QChar stands for "no separator", one barcode per line; fillColumns selects the item
// whose character equals the layout's separator.
const Separator Separators[] = {{QChar(u'\t'), "Tabulator"},
                                {QChar(u';'), "Semikolon"},
                                {QChar(u','), "Komma"},
                                {QChar(), "keins (ein Barcode je Zeile)"}};

// The uses offered in each column's role box, in this order; each item keeps its enum value as
// item data.
const BarcodeFile::Column Roles[] = {BarcodeFile::Column::Barcode, BarcodeFile::Column::Quantity,
                                     BarcodeFile::Column::Stamp, BarcodeFile::Column::CodeType,
                                     BarcodeFile::Column::Unused};

// The name the file gets after its import: "scans.txt.importiert", or with
// a number when that name is taken.
QString renamedPath(const QString &path)
{
    // For "scans.txt" the first try is "scans.txt.importiert". When that exists,
    // "scans.txt.2.importiert", then ".3.importiert", and so on until a free name is found.
    QString target = path + RenamedSuffix;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".%1").arg(n) + RenamedSuffix;
    return target;
}

QString linesText(int count)
{
    return count == 1 ? QStringLiteral("1 Zeile") : QStringLiteral("%1 Zeilen").arg(count);
}

// What the preview below the summary lists: all barcodes, or the first ones.
QString previewText(int records)
{
    // With more records than PreviewRows the text says that only the first PreviewRows are listed,
    // which matches the row limit in fill.
    return records <= FileImportWindow::PreviewRows
               ? QStringLiteral("Vorschau:")
               : QStringLiteral("Die ersten %1:").arg(int(FileImportWindow::PreviewRows));
}

QString barcodesText(int count)
{
    return count == 1 ? QStringLiteral("1 Barcode") : QStringLiteral("%1 Barcodes").arg(count);
}

} // namespace

void ImportBarcodeFile(ScannerFrame &scannerFrame, QWidget &window, AppContext &context)
{
    // one import at a time: a second click while the preview is up shows it
    static QPointer<FileImportWindow> open;
    // QPointer turns null once the window is deleted, so a closed preview no longer blocks a new
    // pick.
    if (open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The dialog opens in the folder of the previous file; an empty path means the pick was
    // cancelled.
    const QString path = context.dialogs.pickFile(
        Title, lastFolder(), QStringLiteral("Barcode-Dateien (*.txt *.csv *.dat *.log);;Alle Dateien (*)"), &window);
    if (path.isEmpty())
        return;
    lastFolder() = QFileInfo(path).absolutePath();
    ScannerFrame *frame = &scannerFrame;

    QFile file(path);
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    // Oversized files are refused before reading. The size is shown in whole mebibytes rounded
    // down, so 5.5 × 1024 × 1024 bytes reads as "5 MB".
    if (read && file.size() > BarcodeFile::MaxSize) {
        context.dialogs.message(Dialogs::Icon::Critical, Title,
                                QStringLiteral("Die Datei \"%1\" ist mit %2 MB zu groß für eine Barcode-Datei. "
                                               "Es wurde nichts gespeichert.")
                                    .arg(shownName(path))
                                    .arg(file.size() / (1024 * 1024)),
                                &window);
        return;
    }
    // read turns false when opening failed or readAll left an error; both cases share the log
    // entry and the message below.
    if (read) {
        bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        const QString cause = FileErrorText(file);
        frame->LogImportEvent(FileOperation,
                              QStringLiteral("Datei nicht lesbar: %1: %2").arg(shownName(path), cause));
        context.dialogs.message(Dialogs::Icon::Critical, Title,
                                QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden.\r\n\r\n%2")
                                    .arg(shownName(path), cause),
                                &window);
        return;
    }

    // The hash is taken from the raw bytes, so a copy of the same content under another name is
    // found too.
    const QString hash = ImportStep::FileHash(bytes);
    const Result<std::optional<EarlierImport>> found = ImportStep::FindImportedFile(context, hash);
    // Without an answer from the lookup, nothing is stored and no preview opens.
    if (!found) {
        ShowDatabaseError(context, &window,
                          QStringLiteral("Es ließ sich nicht prüfen, ob die Datei schon eingelesen wurde. Es wurde "
                                         "nichts gespeichert."),
                          found.failure().cause);
        return;
    }
    const std::optional<EarlierImport> &again = found.value();
    // the same content a second time only when the user says so
    if (again && !context.dialogs.question(
                     Dialogs::Icon::Question, QStringLiteral("Datei bereits importiert"),
                     earlierText(path, *again) +
                         QStringLiteral("\r\n\r\nTrotzdem noch einmal importieren? Dann stehen ihre Barcodes ein "
                                        "zweites Mal in der Liste."),
                     &window)) {
        // Declining is logged with the earlier import number. Accepting goes on with again set,
        // which the preview's summary and the stored import both keep.
        frame->LogImportEvent(FileOperation, QStringLiteral("Datei bereits als Import-Nr. %1 eingelesen: %2")
                                                 .arg(again->scanId)
                                                 .arg(shownName(path)));
        return;
    }

    // Only a file without any lines is refused here. A file whose lines hold no readable barcode
    // still opens the preview, and fill then says so.
    if (BarcodeFile::Read(bytes).lines == 0) {
        context.dialogs.message(Dialogs::Icon::Warning, Title,
                                QStringLiteral("Die Datei \"%1\" enthält keine Barcodes. Es wurde nichts gespeichert.")
                                    .arg(shownName(path)),
                                &window);
        return;
    }
    // The window gets the bytes and the earlier import, and it rereads and stores from these
    // bytes, not from the file on disk.
    auto *preview = new FileImportWindow(scannerFrame, window, context, path, bytes, again);
    open = preview;
    preview->show();
    preview->activateWindow();
}

// m_content is parsed once with the layout that BarcodeFile::Read chooses by itself; the hash is
// taken again from the same bytes, so it matches the one looked up.
FileImportWindow::FileImportWindow(ScannerFrame &frame, QWidget &window, AppContext &context, const QString &path,
                                   const QByteArray &bytes, const std::optional<EarlierImport> &again)
    : QWidget(&window, Qt::Window), m_frame(frame), m_window(window), m_context(context), m_path(path), m_bytes(bytes),
      m_hash(ImportStep::FileHash(bytes)), m_again(again), m_content(BarcodeFile::Read(bytes))
{
    setObjectName(QStringLiteral("frmImportFile"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);
    // the main window waits until the file is stored or left
    setWindowModality(Qt::ApplicationModal);
    // buildUi must come before fillColumns and fill, which write into its controls.
    buildUi();
    fillColumns();
    fill();
    CenterForm(this);
    connect(m_importButton, &QPushButton::clicked, this, &FileImportWindow::Import);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void FileImportWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    const WindowHeader header = MakeWindowHeader(m_context, this, Title, HelpTopic);
    InstallHelpKey(m_context, this, HelpTopic);
    root->addLayout(header.layout);

    m_fileName = named(new QLabel(this), "labFile");
    // Plain text, so characters in a file name are never read as markup.
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setWordWrap(true);
    m_summary = named(new QLabel(this), "labSummary");
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    m_layoutText = named(new QLabel(this), "labLayout");
    m_layoutText->setTextFormat(Qt::PlainText);
    m_layoutText->setWordWrap(true);
    root->addWidget(m_fileName);
    root->addWidget(m_layoutText);

    // how the lines are split and what each column is
    auto *split = new QHBoxLayout;
    m_separatorBox = named(new QComboBox(this), "cboSeparator");
    for (const Separator &separator : Separators)
        m_separatorBox->addItem(QString::fromUtf8(separator.name));
    auto *separatorLabel = new QLabel(QStringLiteral("&Trennzeichen:"), this);
    separatorLabel->setBuddy(m_separatorBox);
    m_headerCheck = named(new QCheckBox(QStringLiteral("&Erste Zeile enthält Spaltennamen"), this), "chkHeader");
    split->addWidget(separatorLabel);
    split->addWidget(m_separatorBox);
    split->addSpacing(16);
    split->addWidget(m_headerCheck);
    split->addStretch(1);
    root->addLayout(split);
    m_columns = named(new QTableWidget(this), "lvwColumns");
    m_columns->setColumnCount(3);
    m_columns->setHorizontalHeaderLabels(
        {QStringLiteral("Spalte in der Datei"), QStringLiteral("Erste Zeile"), QStringLiteral("Verwendung")});
    m_columns->verticalHeader()->hide();
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_columns->setSelectionMode(QAbstractItemView::NoSelection);
    m_columns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_columns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_columns->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    auto *columnsLabel = new QLabel(QStringLiteral("&Spalten (die Verwendung lässt sich ändern):"), this);
    columnsLabel->setBuddy(m_columns);
    // The accessible name is the label's text without its mnemonic ampersand.
    m_columns->setAccessibleName(QString(columnsLabel->text()).remove(QLatin1Char('&')));
    root->addWidget(columnsLabel);
    root->addWidget(m_columns, 3);
    root->addWidget(m_summary);
    // activated fires only on a user's choice, so the selection fillColumns sets after a reread
    // starts no further reread. The item index maps straight into Separators.
    connect(m_separatorBox, &QComboBox::activated, this,
            [this](int index) { ChooseSeparator(Separators[index].character); });
    connect(m_headerCheck, &QCheckBox::clicked, this, &FileImportWindow::ChooseHeader);

    m_preview = named(new QTreeWidget(this), "lvwPreview");
    m_preview->setRootIsDecorated(false);
    m_preview->setUniformRowHeights(true);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setHeaderLabels({QStringLiteral("Zeile"), QStringLiteral("Artikel-Nr. (wird gespeichert)"),
                                 QStringLiteral("Menge"), QStringLiteral("Code-Typ"), QStringLiteral("Gescannt (nur angezeigt)"),
                                 QStringLiteral("Hinweis")});
    m_preview->setAccessibleName(QStringLiteral("Vorschau der ersten Barcodes"));
    root->addWidget(m_preview, 3);

    m_notes = named(new QPlainTextEdit(this), "txtNotes");
    m_notes->setReadOnly(true);
    m_notesLabel = named(new QLabel(QStringLiteral("Hinweise:"), this), "labNotes");
    m_notesLabel->setBuddy(m_notes);
    root->addWidget(m_notesLabel);
    root->addWidget(m_notes, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_importButton = named(new QPushButton(QStringLiteral("&Importieren"), this), "cmdImport");
    m_cancelButton = named(new QPushButton(QStringLiteral("&Abbrechen"), this), "cmdCancel");
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_cancelButton);
    root->addLayout(buttons);
    // Enter imports, Esc leaves without storing, Tab goes on past the tables
    InstallWindowKeys(this, m_importButton);
    resize(760, 640);
}

// Every layout change goes through here: the kept bytes are parsed again with CHOICE, then both
// the column table and the preview are refilled.
void FileImportWindow::reread(const BarcodeFile::Choice &choice)
{
    m_content = BarcodeFile::Read(m_bytes, choice);
    fillColumns();
    fill();
}

void FileImportWindow::ChooseSeparator(QChar separator)
{
    // Only the separator is set; the header flag and the column uses are not passed on in CHOICE.
    BarcodeFile::Choice choice;
    choice.separator = separator;
    reread(choice);
}

void FileImportWindow::ChooseHeader(bool header)
{
    // Keeps the current separator and sets the header flag; the column uses are not passed on.
    BarcodeFile::Choice choice;
    choice.separator = m_content.layout.separator;
    choice.header = header;
    reread(choice);
}

void FileImportWindow::ChooseRole(int column, BarcodeFile::Column role)
{
    QList<BarcodeFile::Column> columns = m_content.layout.columns;
    // A column index outside the layout's columns is ignored.
    if (column < 0 || column >= columns.size())
        return;
    // one barcode, one quantity and one code type; date and time may be two
    if (role != BarcodeFile::Column::Stamp && role != BarcodeFile::Column::Unused) {
        for (BarcodeFile::Column &other : columns) {
            if (other == role)
                other = BarcodeFile::Column::Unused;
        }
    }
    // Example: with uses Barcode, Quantity, Unused, choosing Barcode for the third column turns
    // the first to Unused and gives Unused, Quantity, Barcode.
    columns[column] = role;
    // Separator, header and every use go into CHOICE, so the reread keeps the whole layout apart
    // from the one change.
    BarcodeFile::Choice choice;
    choice.separator = m_content.layout.separator;
    choice.header = m_content.layout.header;
    choice.columns = columns;
    reread(choice);
}

void FileImportWindow::fillColumns()
{
    const BarcodeFile::Content &content = m_content;
    // A separator that is not in Separators leaves the box's selection as it was.
    for (int i = 0; i < int(std::size(Separators)); ++i) {
        if (Separators[i].character == content.layout.separator)
            m_separatorBox->setCurrentIndex(i);
    }
    m_headerCheck->setChecked(content.layout.header);
    const int count = int(content.layout.columns.size());
    // The role boxes are rebuilt only when the number of columns changes. setRowCount drops rows
    // with their cell widgets, and setCellWidget hands each new box to the table.
    if (m_columns->rowCount() != count) {
        m_columns->setRowCount(count);
        m_roleBoxes.clear();
        for (int c = 0; c < count; ++c) {
            auto *role = new QComboBox;
            role->setObjectName(QStringLiteral("cboRole%1").arg(c + 1));
            for (const BarcodeFile::Column kind : Roles)
                role->addItem(BarcodeFile::RoleName(kind), int(kind));
            role->setAccessibleName(QStringLiteral("Verwendung von Spalte %1").arg(c + 1));
            // c and role are captured by value, so each box reports its own column; the item data
            // turns back into the enum.
            connect(role, &QComboBox::activated, this, [this, c, role](int index) {
                ChooseRole(c, BarcodeFile::Column(role->itemData(index).toInt()));
            });
            m_columns->setCellWidget(c, 2, role);
            m_roleBoxes << role;
        }
    }
    for (int c = 0; c < count; ++c) {
        // value(c) gives an empty text where the content holds fewer names or examples than there
        // are columns.
        m_columns->setItem(c, 0, new QTableWidgetItem(content.columnNames.value(c)));
        m_columns->setItem(c, 1, new QTableWidgetItem(content.examples.value(c)));
        // The blocker stops this programmatic selection from sending the box's signals while the
        // refill runs.
        const QSignalBlocker quiet(m_roleBoxes.at(c));
        m_roleBoxes.at(c)->setCurrentIndex(m_roleBoxes.at(c)->findData(int(content.layout.columns.at(c))));
    }
    m_columns->resizeColumnToContents(0);
}

void FileImportWindow::fill()
{
    const BarcodeFile::Content &content = m_content;
    const int records = int(content.records.size());
    const bool quantities = content.layout.columns.contains(BarcodeFile::Column::Quantity);
    m_fileName->setText(QStringLiteral("Datei: %1").arg(shownName(m_path)));
    // The cases are tried in this order. An unsure barcode column is reported before quantities
    // over the limit, and those before a file with no readable barcode.
    if (!content.certain) {
        m_summary->setText(QStringLiteral("Welche Spalte ist der Barcode? %1 Wählen Sie oben unter „Verwendung“, "
                                           "wofür die Spalten stehen; vorher wird nichts importiert.")
                                .arg(content.whyUncertain));
    } else if (!content.overLimit.isEmpty()) {
        const BarcodeFile::BadLine &first = content.overLimit.first();
        m_summary->setText(QStringLiteral("Zeile %1: %2. Es wird nichts gespeichert: prüfen Sie die Datei, oder "
                                           "stellen Sie die Spalte „Menge“ auf „nicht verwendet“.")
                                .arg(first.line)
                                .arg(first.reason));
    } else if (records == 0) {
        m_summary->setText(QStringLiteral("Keine der %1 kann als Barcode gelesen werden; es gibt nichts zu "
                                           "importieren.")
                                .arg(linesText(content.lines)));
    } else if (quantities) {
        m_summary->setText(QStringLiteral("%1 aus %2 mit zusammen %3 werden als eine neue Import-Nr. gespeichert: "
                                           "je Barcode seine Artikel-Nr., so oft wie die Menge. %4")
                                .arg(barcodesText(records), linesText(content.lines),
                                     positionsText(content.positionCount()), previewText(records)));
    } else {
        m_summary->setText(QStringLiteral("%1 aus %2 werden als eine neue Import-Nr. gespeichert: je "
                                           "Barcode seine Artikel-Nr. %3")
                                .arg(barcodesText(records), linesText(content.lines), previewText(records)));
    }
    // A chosen repeat adds its note to whichever summary was set above.
    if (m_again)
        m_summary->setText(m_summary->text() +
                            QStringLiteral(" Die Barcodes stehen schon in Import-Nr. %1 und kommen ein zweites Mal "
                                           "in die Liste.")
                                .arg(m_again->scanId));
    m_layoutText->setText(QStringLiteral("Erkannter Aufbau: %1").arg(content.layoutText()));

    m_preview->clear();
    // The quantity column is shown only when some file column is used as the quantity.
    m_preview->setColumnHidden(2, !quantities);
    const QList<ChangedBarcode> changed = ImportStep::Changes(content.records);
    // Maps a record index to its change. The pointers point into changed, which lives until fill
    // returns.
    QHash<int, const ChangedBarcode *> changeOf;
    for (const ChangedBarcode &change : changed)
        changeOf.insert(change.index, &change);
    // Only the first PreviewRows records are listed, matching previewText.
    for (int i = 0; i < records && i < PreviewRows; ++i) {
        const ScanRecord &record = content.records.at(i);
        QStringList notes;
        if (const ChangedBarcode *change = changeOf.value(i)) {
            if (change->cut)
                notes << QStringLiteral("gekürzt");
            if (change->replaced)
                notes << QStringLiteral("Zeichen ersetzt");
        }
        if (ImportStep::IsForeign(record))
            notes << QStringLiteral("kein Quarnholt-Barcode");
        // The first column is the record's line in the file. The second shows the article number
        // that will be stored, not the raw barcode.
        auto *item = new QTreeWidgetItem(m_preview, {QString::number(content.recordLines.at(i)),
                                                      ImportStep::ArticleNumber(record.barcode),
                                                      QString::number(content.quantities.at(i)), record.codeType,
                                                      record.timeStamp, notes.join(QStringLiteral(", "))});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_preview->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    QStringList notes;
    // Lists at most 200 bad lines and then a count of the rest: 250 bad lines give 200 entries and
    // "… und 50 weitere".
    const auto listLines = [&notes](const QList<BarcodeFile::BadLine> &lines) {
        const qsizetype shown = std::min<qsizetype>(lines.size(), 200);
        for (qsizetype i = 0; i < shown; ++i) {
            const BarcodeFile::BadLine &bad = lines.at(i);
            notes << QStringLiteral("Zeile %1: %2 – \"%3\"").arg(bad.line).arg(bad.reason, bad.text);
        }
        if (lines.size() > shown)
            notes << QStringLiteral("… und %1 weitere").arg(lines.size() - shown);
    };
    if (!content.overLimit.isEmpty()) {
        notes << QStringLiteral("Mengen über %1 (so viele Etiketten scannt niemand; eher ein Preis oder eine "
                                "Nummer):")
                     .arg(BarcodeFile::MaxQuantity);
        listLines(content.overLimit);
    }
    if (!content.unreadable.isEmpty()) {
        // An empty entry separates the note sections, but only after a section that came before.
        if (!notes.isEmpty())
            notes << QString();
        notes << (content.unreadable.size() == 1
                      ? QStringLiteral("1 Zeile kann nicht gelesen werden und wird nicht übernommen:")
                      : QStringLiteral("%1 Zeilen können nicht gelesen werden und werden nicht übernommen:")
                            .arg(content.unreadable.size()));
        listLines(content.unreadable);
        // The hint that the other barcodes will be stored appears only when the content can still
        // be imported.
        if (content.importable())
            notes << QStringLiteral("Mit \"Importieren\" werden die übrigen %1 gespeichert.").arg(barcodesText(records));
    }
    if (!changed.isEmpty()) {
        if (!notes.isEmpty())
            notes << QString();
        notes << ImportStep::ChangesText(changed, content.recordLines);
    }
    // With no other note, the text says either that every line was read or that no column is
    // chosen as the barcode yet.
    if (notes.isEmpty())
        notes << (content.hasBarcodeColumn() ? QStringLiteral("Alle Zeilen wurden gelesen.")
                                             : QStringLiteral("Noch ist keine Spalte als Barcode gewählt."));
    m_notes->setPlainText(notes.join(QLatin1Char('\n')));
    // The button follows importable(); Import checks it again because Enter can reach Import too.
    m_importButton->setEnabled(content.importable());
}

void FileImportWindow::Import()
{
    // Returns at once while a store is running or when the content cannot be imported.
    if (BusyGuard::holds(m_importButton) || !m_content.importable())
        return;
    QList<int> lines;
    // lines receives the file lines that belong to the positions, and is passed on to TellStored.
    const QList<ScanRecord> positions = m_content.positions(&lines);
    ScannerFrame *frame = &m_frame;
    // Declared outside the block, so the result outlives the guard, which is released before any
    // message opens.
    std::optional<Result<ImportOutcome>> stored;
    {
        // one click, one import: clicks and keys made meanwhile are dropped
        const BusyGuard busy{m_importButton, m_cancelButton};
        m_frame.WriteToLog(QStringLiteral("Barcode-Datei %1").arg(shownName(m_path)));
        frame->LogReading(int(positions.size()));
        // Stored with the file's hash, its bare name, and whether this was a chosen repeat.
        stored = ImportStep::Store(m_context, positions,
                                   ImportedFile{m_hash, QFileInfo(m_path).fileName(), m_again.has_value()});
    }
    if (!*stored) {
        // nothing of the file is stored; the preview stays for another try
        m_frame.WriteToLog(QStringLiteral("Barcodes konnten nicht gespeichert werden!"));
        ShowDatabaseError(m_context, this,
                          QStringLiteral("Die Barcodes konnten nicht gespeichert werden; es wurde nichts von der "
                                         "Datei gespeichert."),
                          stored->failure().cause);
        return;
    }
    const ImportOutcome &outcome = stored->value();
    if (outcome.earlier) {
        // another computer imported the same file meanwhile
        frame->LogImportEvent(FileOperation, QStringLiteral("Datei bereits als Import-Nr. %1 eingelesen: %2")
                                                 .arg(outcome.earlier->scanId)
                                                 .arg(shownName(m_path)));
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Datei bereits importiert"),
                                  alreadyImportedText(m_path, *outcome.earlier), this);
        close(); // last: the window goes away with it
        return;
    }

    // A chosen repeat is logged with both the new and the earlier import number.
    if (m_again)
        frame->LogImportEvent(FileOperation,
                              QStringLiteral("Datei auf Wunsch noch einmal eingelesen als Import-Nr. %1 (stand schon "
                                             "in Import-Nr. %2): %3")
                                  .arg(outcome.scanId)
                                  .arg(m_again->scanId)
                                  .arg(shownName(m_path)));
    // Hidden before the stored batch is listed and the success notice opens over the main window.
    hide();
    frame->ListStoredBatch(outcome.scanId);
    frame->TellStored({Notice::Icon::Information, QStringLiteral("Erfolgreich"),
                       ImportStep::StoredText(outcome.stored) + QLatin1Char('.')},
                      outcome, &m_window, lines);
    // Offered only after a successful store. Its questions and messages have the main window as
    // parent, since this window is hidden.
    offerRename();
    close(); // last: the window goes away with it
}

namespace {

// Whether the file at PATH still holds the content with HASH; false also
// when it cannot be read. A missing file is NOTFOUND.
bool stillTheSame(const QString &path, const QString &hash, bool *notFound = nullptr)
{
    // NOTFOUND is set before opening, so a missing file reports true there and returns false. A
    // file grown past MaxSize counts as changed without being read.
    QFile file(path);
    if (notFound)
        *notFound = !file.exists();
    if (!file.open(QIODevice::ReadOnly) || file.size() > BarcodeFile::MaxSize)
        return false;
    const QByteArray bytes = file.readAll();
    return file.error() == QFileDevice::NoError && ImportStep::FileHash(bytes) == hash;
}

} // namespace

void FileImportWindow::offerRename()
{
    // Only the content that was stored may get the name that says so: a
    // file that a scanner tool still writes keeps its name with the new lines.
    bool notFound = false;
    // Goes on to the question when the content is unchanged or the file is gone. A file that
    // exists but differs, or cannot be read, gets the change message and keeps its name.
    if (!stillTheSame(m_path, m_hash, &notFound) && !notFound) {
        tellChanged();
        return;
    }
    const QString target = renamedPath(m_path);
    const bool rename = m_context.dialogs.question(
        Dialogs::Icon::Question, Title,
        QStringLiteral("Die Datei umbenennen in \"%1\", damit sie nicht noch einmal eingelesen wird?")
            .arg(QFileInfo(target).fileName()),
        &m_window);
    if (!rename)
        return;
    QFile file(m_path);
    // A failed rename only warns, because the barcodes are already stored.
    if (!file.rename(target)) {
        m_context.dialogs.message(Dialogs::Icon::Warning, Title,
                                  QStringLiteral("Die Datei \"%1\" konnte nicht umbenannt werden; ihre Barcodes sind "
                                                 "gespeichert.\r\n\r\n%2")
                                      .arg(shownName(m_path), FileErrorText(file)),
                                  &m_window);
        return;
    }
    // written to while the question was open: the name goes back
    if (!stillTheSame(target, m_hash)) {
        // The old name comes back only when nothing has taken it meanwhile. Otherwise the file
        // keeps the new name, which is logged and named in the message.
        if (!QFileInfo::exists(m_path) && QFile::rename(target, m_path)) {
            tellChanged();
            return;
        }
        m_frame.WriteToLog(QStringLiteral("Datei umbenannt in %1").arg(shownName(target)));
        tellChanged(target);
        return;
    }
    m_frame.WriteToLog(QStringLiteral("Datei umbenannt in %1").arg(shownName(target)));
}

void FileImportWindow::tellChanged(const QString &renamed)
{
    // Without RENAMED the message names the original path and says the file keeps its name; with
    // it, the message names the new path and says the file keeps that name.
    const QString where = renamed.isEmpty() ? m_path : renamed;
    m_frame.LogImportEvent(FileOperation, QStringLiteral("Datei nach der Vorschau geändert, Name bleibt: %1")
                                              .arg(shownName(where)));
    m_context.dialogs.message(
        Dialogs::Icon::Warning, QStringLiteral("Datei geändert"),
        QStringLiteral("Die Datei \"%1\" hat sich seit der Vorschau geändert (schreibt ein Programm noch hinein?). "
                       "Gespeichert sind die Barcodes der Vorschau; die Datei behält %2.\r\n\r\n"
                       "Wird sie noch einmal eingelesen, kommen auch die schon gespeicherten Barcodes noch einmal "
                       "in die Liste.")
            .arg(shownName(where), renamed.isEmpty() ? QStringLiteral("ihren Namen") : QStringLiteral("diesen Namen")),
        &m_window);
}
