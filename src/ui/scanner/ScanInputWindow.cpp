/*
 * Collects scanned or typed barcodes in one application-modal window and stores them as a single
 * batch. An event filter on the input line handles the keys: Enter or Tab takes the line, Escape
 * cancels, and Delete removes the selected rows. m_records and the rows of m_barcodeList stay
 * aligned index by index, so every addition or removal touches both, and renumber rewrites the row
 * texts afterwards. Finish stores a snapshot of the list under a BusyGuard and removes only that
 * stored prefix. It keeps the window open if more input arrived meanwhile and otherwise closes it.
 * closeEvent asks before discarding unstored barcodes unless m_closeAsked says the close was
 * already settled.
 */
#include "ui/scanner/ScanInputWindow.h"

#include "core/db/DbText.h"
#include "ui/scanner/ScannerFrame.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QString Title = QStringLiteral("Scannen");
const QString HelpTopic = QStringLiteral("Sourcecode/def/3scannen.htm");
const QString InputStyle = QStringLiteral("QLineEdit { font-size: 16pt; padding: 4px; }");
const QString TakenStyle = QStringLiteral("QLineEdit { font-size: 16pt; padding: 4px; background: #7CDB7C; }");

} // namespace

// A static QPointer remembers the window and becomes null once the window deletes itself on close.
// In that case, or while the remembered window is hidden, a new window is built. Either way the
// returned window is raised, activated and has its input line focused.
ScanInputWindow *ScanInputWindow::Open(ScannerFrame &frame, QWidget &window, AppContext &context)
{
    static QPointer<ScanInputWindow> open;
    if (!open || !open->isVisible()) {
        open = new ScanInputWindow(frame, window, context);
        open->show();
    }
    open->raise();
    open->activateWindow();
    open->m_barcodeEdit->setFocus();
    return open;
}

ScanInputWindow::ScanInputWindow(ScannerFrame &frame, QWidget &window, AppContext &context)
    : QWidget(&window, Qt::Window), m_frame(frame), m_window(window), m_context(context)
{
    setObjectName(QStringLiteral("frmScanInput"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else takes input while scanning: a scanner's Enter must never
    // reach a button of the main window.
    setWindowModality(Qt::ApplicationModal);
    buildUi();
    CenterForm(this);
    // Single-shot timer that ends the green flash: 350 ms after the last flash() the line gets
    // InputStyle back. A new scan within that time restarts the timer, so the line stays green.
    m_flashEnd = new QTimer(this);
    m_flashEnd->setSingleShot(true);
    m_flashEnd->setInterval(350);
    connect(m_flashEnd, &QTimer::timeout, this, [this] { m_barcodeEdit->setStyleSheet(InputStyle); });
    connect(m_removeLastButton, &QPushButton::clicked, this, &ScanInputWindow::RemoveLast);
    connect(m_removeSelectedButton, &QPushButton::clicked, this, &ScanInputWindow::RemoveSelected);
    connect(m_barcodeList, &QListWidget::itemSelectionChanged, this, &ScanInputWindow::showCount);
    connect(m_doneButton, &QPushButton::clicked, this, &ScanInputWindow::Finish);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScanInputWindow::Cancel);
    // The filter on the line sees each key before the QLineEdit does, so Enter, Tab and Escape
    // never reach the line's own handling.
    m_barcodeEdit->installEventFilter(this);
    showCount();
}

void ScanInputWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    const WindowHeader header = MakeWindowHeader(m_context, this, QStringLiteral("Barcodes scannen"), HelpTopic);
    InstallHelpKey(m_context, this, HelpTopic);
    root->addLayout(header.layout);

    m_barcodeEdit = named(new QLineEdit(this), "txtBarcode");
    m_barcodeEdit->setStyleSheet(InputStyle);
    auto *prompt = new QLabel(QStringLiteral("Barcode scannen oder eintippen und mit Enter übernehmen:"), this);
    prompt->setBuddy(m_barcodeEdit);
    root->addWidget(prompt);
    root->addWidget(m_barcodeEdit);

    m_stored = named(new QLabel(this), "labStatus");
    m_stored->setTextFormat(Qt::PlainText);
    m_stored->setWordWrap(true);
    m_stored->hide();
    root->addWidget(m_stored);

    m_count = named(new QLabel(this), "labCount");
    QFont big = m_count->font();
    big.setPointSize(12);
    big.setBold(true);
    m_count->setFont(big);
    root->addWidget(m_count);

    m_barcodeList = named(new QListWidget(this), "lstBarcodes");
    m_barcodeList->setAccessibleName(QStringLiteral("erfasste Barcodes"));
    // chosen with the mouse; the keyboard stays with the input line
    m_barcodeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    root->addWidget(m_barcodeList, 1);

    auto *buttons = new QHBoxLayout;
    m_removeLastButton = named(new QPushButton(QStringLiteral("&Letzten entfernen"), this), "cmdRemoveLast");
    m_removeSelectedButton = named(new QPushButton(QStringLiteral("Markierte e&ntfernen"), this), "cmdRemoveSelected");
    m_removeSelectedButton->setToolTip(QStringLiteral("Die in der Liste gewählten Barcodes entfernen (Entf)"));
    m_doneButton = named(new QPushButton(QStringLiteral("&Fertig"), this), "cmdDone");
    m_cancelButton = named(new QPushButton(QStringLiteral("&Abbrechen"), this), "cmdCancel");
    buttons->addWidget(m_removeLastButton);
    buttons->addWidget(m_removeSelectedButton);
    buttons->addStretch(1);
    buttons->addWidget(m_doneButton);
    buttons->addWidget(m_cancelButton);
    root->addLayout(buttons);

    // Only the input line takes the keyboard, so the scanner's keys always
    // land there, whatever was clicked.
    for (QWidget *other :
         std::initializer_list<QWidget *>{m_barcodeList, m_removeLastButton, m_removeSelectedButton, m_doneButton, m_cancelButton})
        other->setFocusPolicy(Qt::NoFocus);
    resize(460, 480);
}

// Focus is set again on every show, because a window shown a second time would not otherwise give
// the scanner's keys to the line.
void ScanInputWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_barcodeEdit->setFocus();
}

bool ScanInputWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_barcodeEdit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Alt with a letter is an access key or nothing, never text (Alt Gr,
        // which is Ctrl+Alt on Windows, still types "@" and "€")
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier))
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:     // scanners set to end a barcode with a tab
        case Qt::Key_Backtab:
            TakeBarcode();
            return true;
        case Qt::Key_Escape:
            Cancel();
            return true;
        case Qt::Key_Delete:
            // With no row selected, Delete falls through to the QLineEdit and deletes a character
            // there.
            if (m_barcodeList->selectedItems().isEmpty())
                break; // deletes in the line
            RemoveSelected();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The text is taken untrimmed, as the scanner sent it; only the emptiness test trims. The line is
// cleared before anything else, so the next scan starts on an empty line.
void ScanInputWindow::TakeBarcode()
{
    const QString typed = m_barcodeEdit->text();
    m_barcodeEdit->clear();
    // a lone Enter (some scanners send CR LF as two keys) adds nothing
    if (typed.trimmed().isEmpty())
        return;
    // Each record carries the raw barcode, an empty second field and the time it was taken.
    const ScanRecord record{typed, QString(), DbText::fromDateTime(m_context.now())};
    m_records.append(record);
    const QString stored = ImportStep::ArticleNumber(typed);
    const QList<ChangedBarcode> change = ImportStep::Changes({record});
    // The new row is created at index size()-1 right after the append, which keeps row N matching
    // m_records[N].
    auto *item = new QListWidgetItem(entryText(int(m_records.size()) - 1), m_barcodeList);
    // A non-empty change list means ImportStep altered the barcode; the tooltip then keeps the raw
    // scanned text next to the stored form shown in the row.
    if (!change.isEmpty())
        item->setToolTip(QStringLiteral("Gescannt: %1").arg(change.first().barcode));
    m_barcodeList->scrollToItem(item);
    showCount();
    flash();
    Q_EMIT barcodeTaken(stored);
}

// Builds the row text from the record at INDEX. For example, index 0 whose barcode was cut gives
// "1.  <stored form>   (gekürzt)"; both notes, when present, are joined with ", ".
QString ScanInputWindow::entryText(int index) const
{
    const ScanRecord &record = m_records.at(index);
    QString entry = QStringLiteral("%1.  %2").arg(index + 1).arg(ImportStep::ArticleNumber(record.barcode));
    const QList<ChangedBarcode> change = ImportStep::Changes({record});
    if (!change.isEmpty()) {
        QStringList what;
        if (change.first().cut)
            what << QStringLiteral("gekürzt");
        if (change.first().replaced)
            what << QStringLiteral("Zeichen ersetzt");
        entry += QStringLiteral("   (%1)").arg(what.join(QStringLiteral(", ")));
    }
    return entry;
}

void ScanInputWindow::flash()
{
    // The beep and the green background confirm to the user that the line was taken, without
    // moving focus anywhere.
    QApplication::beep();
    m_barcodeEdit->setStyleSheet(TakenStyle);
    m_flashEnd->start();
}

void ScanInputWindow::RemoveLast()
{
    // An empty list leaves everything unchanged. Otherwise the last record and the last row go
    // together, so the alignment holds.
    if (m_records.isEmpty())
        return;
    m_records.removeLast();
    delete m_barcodeList->takeItem(m_barcodeList->count() - 1);
    showCount();
    m_barcodeEdit->setFocus();
}

void ScanInputWindow::RemoveSelected()
{
    // While Finish holds the BusyGuard, removing rows would shift the snapshot being stored, so
    // the call does nothing.
    if (BusyGuard::holds(m_doneButton))
        return;
    QList<int> rows;
    for (const QListWidgetItem *item : m_barcodeList->selectedItems())
        rows << m_barcodeList->row(item);
    // Rows are removed from the highest down so earlier indices stay valid. With rows 1 and 3
    // selected, 3 goes first and then 1; in ascending order, removing 1 would move the old row 3
    // to index 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        m_records.removeAt(row);
        delete m_barcodeList->takeItem(row);
    }
    renumber();
    showCount();
    m_barcodeEdit->setFocus();
}

void ScanInputWindow::showCount()
{
    // Singular and plural texts differ; the remove buttons are enabled only when there is
    // something to remove.
    m_count->setText(m_records.size() == 1 ? QStringLiteral("1 Barcode erfasst")
                                            : QStringLiteral("%1 Barcodes erfasst").arg(m_records.size()));
    m_removeLastButton->setEnabled(!m_records.isEmpty());
    m_removeSelectedButton->setEnabled(!m_barcodeList->selectedItems().isEmpty());
}

void ScanInputWindow::Finish()
{
    if (BusyGuard::holds(m_doneButton))
        return;
    // Only whole barcodes: what was typed since the last Enter may be a
    // barcode the scanner is still sending, and stays in the line.
    if (m_records.isEmpty()) {
        m_context.dialogs.message(Dialogs::Icon::Information, Title,
                                  m_barcodeEdit->text().trimmed().isEmpty()
                                      ? QStringLiteral("Es wurde noch kein Barcode erfasst.")
                                      : QStringLiteral("Es wurde noch kein Barcode erfasst. Ein Barcode kommt mit "
                                                       "Enter in die Liste."),
                                  this);
        m_barcodeEdit->setFocus();
        return;
    }
    // A copy of the list is taken as the snapshot. Scans that arrive while storing are appended
    // after it, so the first taken.size() records are exactly what was stored.
    const QList<ScanRecord> taken = m_records;
    ScannerFrame *frame = &m_frame;
    // Held in an optional so the result can be assigned inside the guard's scope and read after
    // the guard is released.
    std::optional<Result<ImportOutcome>> saved;
    {
        // One click, one batch: clicks made meanwhile are dropped. What the
        // scanner types meanwhile still goes into the line and the list.
        const BusyGuard busy({m_doneButton, m_cancelButton, m_removeLastButton, m_removeSelectedButton}, m_barcodeEdit);
        frame->LogReading(int(taken.size()));
        saved = ImportStep::Store(m_context, taken);
    }
    // On failure m_records and the rows are left as they were, so "Fertig" can retry the same
    // list.
    if (!*saved) {
        m_frame.WriteToLog(QStringLiteral("Barcodes konnten nicht gespeichert werden!"));
        ShowDatabaseError(m_context, this,
                          QStringLiteral("Die Barcodes konnten nicht gespeichert werden; die Liste bleibt in diesem "
                                         "Fenster, \"Fertig\" versucht es noch einmal."),
                          saved->failure().cause);
        m_barcodeEdit->setFocus();
        return;
    }
    const ImportOutcome &outcome = saved->value();
    // the stored ones leave the list; what came in meanwhile stays
    m_records.remove(0, taken.size());
    for (qsizetype i = 0; i < taken.size(); ++i)
        delete m_barcodeList->takeItem(0);
    renumber();
    showCount();
    frame->ListStoredBatch(outcome.scanId);
    const QString stored = ImportStep::StoredText(outcome.stored) +
                           QStringLiteral(" (Import-Nr. %1).").arg(outcome.scanId);
    // New rows or an unfinished line mean scanning goes on. The result is then shown in m_stored,
    // and TellStored gets an empty notice, so no dialog takes the keyboard from the line.
    if (!m_records.isEmpty() || !m_barcodeEdit->text().trimmed().isEmpty()) {
        // Scanning goes on: no box takes the keyboard from the input line.
        QStringList left;
        if (m_records.size() == 1)
            left << QStringLiteral("1 Barcode kam während des Speicherns dazu und steht noch in der Liste.");
        else if (!m_records.isEmpty())
            left << QStringLiteral("%1 Barcodes kamen während des Speicherns dazu und stehen noch in der Liste.")
                        .arg(m_records.size());
        if (!m_barcodeEdit->text().trimmed().isEmpty())
            left << QStringLiteral("Der Text in der Eingabezeile ist noch nicht mit Enter übernommen.");
        m_stored->setText(stored + QLatin1Char(' ') + left.join(QLatin1Char(' ')));
        m_stored->show();
        m_frame.WriteToLog(stored);
        frame->TellStored({}, outcome, this);
        m_barcodeEdit->setFocus();
        return;
    }
    // m_closeAsked lets closeEvent close without asking. The window is hidden first so the success
    // notice appears over the main window instead.
    m_closeAsked = true;
    hide();
    frame->TellStored({Notice::Icon::Information, QStringLiteral("Erfolgreich"),
                       ImportStep::StoredText(outcome.stored) + QLatin1Char('.')},
                      outcome, &m_window);
    close(); // last: the window goes away with it
}

// Row texts include their position, so after any removal every row is rebuilt from its current
// index.
void ScanInputWindow::renumber()
{
    for (int row = 0; row < m_barcodeList->count(); ++row)
        m_barcodeList->item(row)->setText(entryText(row));
}

// Closing goes through closeEvent, which asks before discarding any unstored barcodes.
void ScanInputWindow::Cancel()
{
    // Escape from the scanner while "Fertig" stores the list waits its turn
    if (BusyGuard::holds(m_doneButton))
        return;
    close();
}

void ScanInputWindow::closeEvent(QCloseEvent *event)
{
    // The question is asked only when unstored barcodes remain and no close was already settled.
    // Answering no ignores the event, and the window stays open with focus back on the line.
    if (!m_closeAsked && !m_records.isEmpty()) {
        const bool drop = m_context.dialogs.question(
            Dialogs::Icon::Question, QStringLiteral("Scannen abbrechen"),
            m_records.size() == 1
                ? QStringLiteral("Den erfassten Barcode verwerfen? Er wird nicht gespeichert.")
                : QStringLiteral("Die %1 erfassten Barcodes verwerfen? Sie werden nicht gespeichert.")
                      .arg(m_records.size()),
            this);
        if (!drop) {
            event->ignore();
            m_barcodeEdit->setFocus();
            return;
        }
    }
    m_closeAsked = true;
    event->accept();
}
