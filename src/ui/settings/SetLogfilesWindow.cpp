/*
 * A support window with three parts: a command box whose input is hidden, the event log listed as
 * a sortable table, and buttons to clear the log or go back. The constructor builds the widgets,
 * wires them, fills the table and takes the current time as the reference shown next to the
 * command box. Each command is checked against that reference and the support code read from the
 * database. Debug and Undebug set the shared debug switch and announce the change, and CodeSet
 * stores a marker before turning on the foreign-barcode switch. Every database failure is shown
 * and ends the action.
 */
#include "ui/settings/SetLogfilesWindow.h"

#include "core/app/EventLogTable.h"
#include "ui/shell/HelpPicture.h"
#include "ui/settings/SupportConsole.h"
#include "core/settings/StoredSystemRecord.h"
#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "core/app/LocalNames.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/Windows.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column order of the log table; Number is last, so Number + 1 is the column count.
enum class LogColumn { Date, Operation, Computer, Success, Remark, User, Number };

// The titles in the order of LogColumn, one per column.
QStringList LogColumnTitles()
{
    return {QStringLiteral("Datum"), QStringLiteral("Vorgang"), QStringLiteral("Computer"),
            QStringLiteral("Erfolg"), QStringLiteral("Bemerkung"), QStringLiteral("Benutzer"), QStringLiteral("Nr.")};
}

// A cell of the log table that sorts by KEY (a time, a number) instead of
// its text.
class LogCell : public QTableWidgetItem
{
public:
    LogCell(const QString &text, QVariant key) : QTableWidgetItem(text), m_key(std::move(key)) {}

    // Two LogCells compare by their keys, and an equal or unordered pair counts as not less.
    // Against a plain item the comparison falls back to the text.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *that = dynamic_cast<const LogCell *>(&other);
        if (!that)
            return QTableWidgetItem::operator<(other);
        return QVariant::compare(m_key, that->m_key) == QPartialOrdering::Less;
    }

private:
    QVariant m_key;
};

// The F1 key and the help picture open this same topic.
const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a1");

// A sunken horizontal line that separates the header, the console and the log.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// buildUi must run before the connects, because it creates the widgets they use.
SetLogfilesWindow::SetLogfilesWindow(AppContext &context, QWidget *returnTo)
    : m_context(context), m_returnTo(returnTo)
{
    setObjectName(QStringLiteral("frmSetLogfiles"));
    setWindowTitle(QStringLiteral("Tarvolo - Erweiterte Einstellungen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildUi();
    // wider than the 623 pixels of old, so the log's columns can be read
    resize(860, 582);
    CenterForm(this);
    InstallHelpKey(m_context, this, helpTopic);
    InstallWindowKeys(this);

    connect(m_helpPicture, &HelpPicture::clicked, this, [this] { ShowHelpTopic(m_context, helpTopic); });
    connect(m_runCommandButton, &QPushButton::clicked, this, &SetLogfilesWindow::runCommand);
    // "start" is the window's default button: Enter in the command box presses it
    connect(m_command, &QLineEdit::returnPressed, m_runCommandButton, &QPushButton::click);
    connect(m_clearLogButton, &QPushButton::clicked, this, &SetLogfilesWindow::clearLog);
    connect(m_backButton, &QPushButton::clicked, this, &QWidget::close);

    listLog();
    // The reference is taken once, so every command typed while this window is open is checked
    // against the same time as the number shown.
    m_reference = m_context.now();
    m_referenceNumber->setText(SupportConsole::ReferenceNumber(m_reference));
    // a screen reader names the number together with what it is
    m_referenceNumber->setAccessibleName(QStringLiteral("Referenznummer ") + m_referenceNumber->text());
}

void SetLogfilesWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    m_title = new QLabel(QStringLiteral("Erweiterte Einstellungen"), this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    SetHeadingFont(m_title);
    m_helpPicture = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), this);
    header->addWidget(icon);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_helpPicture);
    root->addLayout(header);
    root->addWidget(rule(this));

    m_warning = new QLabel(QStringLiteral("Treffen Sie hier keine Einstellungen ohne Rücksprache mit unserem "
                                     "Support."),
                      this);
    m_warning->setObjectName(QStringLiteral("lab2"));
    m_warning->setWordWrap(true);
    root->addWidget(m_warning);

    auto *console = new QGridLayout;
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("txtKommando"));
    // the support code is a password: nobody reads it off the screen
    m_command->setEchoMode(QLineEdit::Password);
    m_commandLabel = new QLabel(QStringLiteral("Kommando"), this);
    m_commandLabel->setObjectName(QStringLiteral("Label2"));
    m_commandLabel->setBuddy(m_command);
    m_runCommandButton = new QPushButton(QStringLiteral("start"), this);
    m_runCommandButton->setObjectName(QStringLiteral("cmdKommando"));
    m_referenceNumber = new QLabel(this);
    m_referenceNumber->setObjectName(QStringLiteral("Label3"));
    m_referenceNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    console->addWidget(m_commandLabel, 0, 0);
    console->addWidget(m_command, 0, 1);
    console->addWidget(m_runCommandButton, 0, 2);
    console->addWidget(m_referenceNumber, 0, 3);
    console->setColumnStretch(1, 1);
    root->addLayout(console);
    root->addWidget(rule(this));

    // Fixed columns and no rows; listLog sets the row count each time it fills the table.
    m_log = new QTableWidget(0, int(LogColumn::Number) + 1, this);
    m_log->setObjectName(QStringLiteral("txtVerlauf"));
    m_log->setAccessibleName(QStringLiteral("Verlauf"));
    m_log->verticalHeader()->setVisible(false);
    // a row is as high as its remark, wrapped at the column's width
    m_log->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_log->setShowGrid(false);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->setAlternatingRowColors(true);
    // long remarks wrap inside their column instead of running off the right
    m_log->setWordWrap(true);
    m_log->setTextElideMode(Qt::ElideNone);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_log->setHorizontalHeaderLabels(LogColumnTitles());
    QHeaderView *columns = m_log->horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // Only the remark column takes the spare width; the others stay resizable by hand and are
    // sized in listLog.
    columns->setSectionResizeMode(int(LogColumn::Remark), QHeaderView::Stretch);
    columns->setMinimumSectionSize(40);
    columns->setSortIndicatorShown(true);
    m_log->setSortingEnabled(true);
    // Shown in place of the table when the log has no entries.
    m_noLogNotice = new QLabel(QString::fromLatin1(SupportConsole::EmptyLogText), this);
    m_noLogNotice->setObjectName(QStringLiteral("labNoLog"));
    m_noLogNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noLogNotice->setVisible(false);
    m_logLabel = new QLabel(QStringLiteral("Verlauf"), this);
    m_logLabel->setObjectName(QStringLiteral("Label1"));
    m_logLabel->setBuddy(m_log);
    root->addWidget(m_logLabel);
    // The table and the notice both stretch, and listLog keeps exactly one of them visible.
    root->addWidget(m_log, 1);
    root->addWidget(m_noLogNotice, 1);

    auto *buttons = new QHBoxLayout;
    m_clearLogButton = new QPushButton(QStringLiteral("Logfile löschen"), this);
    m_clearLogButton->setObjectName(QStringLiteral("cmdLogdel"));
    m_backButton = new QPushButton(QStringLiteral("Zurück"), this);
    m_backButton->setObjectName(QStringLiteral("cmdOK"));
    buttons->addWidget(m_clearLogButton);
    buttons->addStretch(1);
    buttons->addWidget(m_backButton);
    root->addLayout(buttons);
}

void SetLogfilesWindow::runCommand()
{
    // The text is read and cleared before the database lookup, so the box is empty even when the
    // lookup fails.
    const QString typed = m_command->text();
    m_command->clear();
    // The support code is read fresh from the database on each run, so a code changed there takes
    // effect without reopening the window.
    const Result<QString> accessCode = StoredSystemRecord(m_context.GetConnectionString()).supportCode();
    if (!accessCode) {
        showDatabaseError(accessCode.failure().cause);
        return;
    }

    const QString title = QString::fromLatin1(AppTitle);
    // MapCommand decides from the typed text, the reference and the code. None covers anything it
    // does not accept and shows nothing.
    switch (SupportConsole::MapCommand(typed, m_reference, accessCode.value())) {
    case SupportConsole::Command::None:
        break;
    case SupportConsole::Command::Debug:
        setDebugMode(true);
        m_context.dialogs.message(Dialogs::Icon::Critical, title, QStringLiteral("Debugmodus wurde aktiviert"),
                                  this);
        break;
    case SupportConsole::Command::Undebug:
        setDebugMode(false);
        m_context.dialogs.message(Dialogs::Icon::Critical, title,
                                  QStringLiteral("Debugmodus wurde DE-aktiviert"), this);
        break;
    case SupportConsole::Command::CodeSet:
        // The marker must be stored first; if storing fails, the switch stays off and no message
        // appears.
        if (const Outcome stored = StoredSystemRecord(m_context.GetConnectionString()).storeForeignBarcodeMarker();
            !stored) {
            showDatabaseError(stored.failure().cause);
            return;
        }
        m_context.dialogs.message(Dialogs::Icon::Information, title,
                                  QStringLiteral("Scannen von Barcodes außer Code-39 und Code-128 wurde "
                                                 "freigeschalten"),
                                  this);
        m_context.switches.ForeignBarcodeMode = true;
        break;
    }
}

void SetLogfilesWindow::setDebugMode(bool on)
{
    // The switch is set before the signal, so receivers read the new value.
    m_context.switches.DebugMode = on;
    Q_EMIT m_context.events.debugModeChanged(on);
}

void SetLogfilesWindow::clearLog()
{
    // clearing() reports how many entries would go and whether the log is shared with another
    // computer, and that picks the question asked.
    const EventLogTable log(m_context.GetConnectionString());
    // every computer writes to a server's log: only this one's entries go
    const Result<EventLogTable::Clearing> clearing = log.clearing(LocalComputerName());
    if (!clearing) {
        showDatabaseError(clearing.failure().cause);
        return;
    }
    // an empty log loses nothing; else the user is asked first
    if (clearing->entries > 0
        && !m_context.dialogs.question(Dialogs::Icon::Warning, QStringLiteral("Logfile löschen"),
                                       clearing->shared
                                           ? SupportConsole::SharedLogQuestion(clearing->computer, clearing->entries)
                                           : SupportConsole::ClearLogQuestion(clearing->entries),
                                       this))
        return;
    // The clearing described earlier is handed back, so the entries removed are the ones the user
    // was asked about.
    if (const Outcome cleared = log.clear(clearing.value()); !cleared) {
        showDatabaseError(cleared.failure().cause);
        return;
    }
    listLog();
}

void SetLogfilesWindow::listLog()
{
    // If reading fails, the error is shown and the table is still redrawn empty, so the notice
    // appears.
    Result<QList<EventLogTable::Entry>> read = EventLogTable(m_context.GetConnectionString()).entries();
    if (!read)
        showDatabaseError(read.failure().cause);
    const QList<EventLogTable::Entry> entries = read ? std::move(read.value()) : QList<EventLogTable::Entry>();
    // Sorting is off while filling; with it on, each setItem could re-sort the rows during the
    // fill and scatter a row's cells.
    m_log->setSortingEnabled(false);
    m_log->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const EventLogTable::Entry &entry = entries[row];
        // An id that is not a number gives 0.
        const qint64 number = entry.id.toLongLong();
        // entries of the same second keep the order they were written in
        const QDateTime time = QDateTime::fromString(entry.date, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // The date cell sorts by a key of 14 digits of seconds followed by 12 digits of entry
        // number. For example, 5000 seconds and number 42 give "00000000005000000000000042", so
        // text order follows time and then number. A date that does not parse counts as 0 seconds
        // and sorts as the oldest.
        m_log->setItem(row, int(LogColumn::Date),
                            new LogCell(entry.date, QString::number(time.isValid() ? time.toSecsSinceEpoch() : 0)
                                                        .rightJustified(14, QLatin1Char('0'))
                                                        + QString::number(number).rightJustified(12, QLatin1Char('0'))));
        m_log->setItem(row, int(LogColumn::Operation), new QTableWidgetItem(entry.operation));
        m_log->setItem(row, int(LogColumn::Computer), new QTableWidgetItem(entry.reference));
        // "1" shows as "ja", "0" as "nein", and any other value is shown unchanged.
        const QString success = entry.success == QLatin1String("1")   ? QStringLiteral("ja")
                                : entry.success == QLatin1String("0") ? QStringLiteral("nein")
                                                                      : entry.success;
        m_log->setItem(row, int(LogColumn::Success), new QTableWidgetItem(success));
        auto *remark = new QTableWidgetItem(entry.remark);
        // The tooltip shows the whole remark even when the cell is narrow.
        remark->setToolTip(entry.remark);
        m_log->setItem(row, int(LogColumn::Remark), remark);
        m_log->setItem(row, int(LogColumn::User), new QTableWidgetItem(entry.user));
        // The number column sorts by value, so 9 comes before 10.
        auto *id = new LogCell(entry.id, number);
        id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_log->setItem(row, int(LogColumn::Number), id);
    }
    // newest first, as the log is read; a click on a title sorts by it
    m_log->setSortingEnabled(true);
    // Turning sorting back on does not re-sort by itself; this puts the newest entries at the top.
    m_log->sortByColumn(int(LogColumn::Date), Qt::DescendingOrder);
    // every column but the remark as wide as its content, within reason
    for (int column = 0; column < m_log->columnCount(); ++column)
        if (column != int(LogColumn::Remark)) {
            m_log->resizeColumnToContents(column);
            // Columns with long content are capped at 220 pixels; wider text is cut off in the
            // cell.
            m_log->setColumnWidth(column, std::min(m_log->columnWidth(column), 220));
        }
    m_log->setVisible(!entries.isEmpty());
    m_noLogNotice->setVisible(entries.isEmpty());
}

// Every database failure in this window uses the same headline, with the cause below it.
void SetLogfilesWindow::showDatabaseError(const QString &cause) { ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), cause); }

// The window is deleted after closing because of WA_DeleteOnClose. Control goes back to the window
// that opened it, or to the setup window when there is none.
void SetLogfilesWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_returnTo) {
        m_returnTo->show();
        m_returnTo->raise();
    } else {
        OpenSetSetup(m_context);
    }
}

// The window is not modal and deletes itself when closed.
QWidget *OpenSetLogfiles(AppContext &context, QWidget *returnTo)
{
    auto *window = new SetLogfilesWindow(context, returnTo);
    window->show();
    return window;
}
