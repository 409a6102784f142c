/*
 * Shows the order journal in two read-only tables. The upper table lists each order from
 * OrderJournal::List. The lower table shows the lines of the current order, read again from
 * OrderJournal::Lines whenever the current row moves. reload fills m_list and the upper table in
 * the same row order, so a table row number indexes m_list directly; showLines and the again
 * button both rely on that. The constructor leaves the first reload to the event loop. The again
 * button passes the chosen order's id to the callback, then reloads and takes the focus back.
 */
#include "ui/export/OrdersWindow.h"

#include "core/app/AppContext.h"
#include "core/export/OrderRepair.h"
#include "ui/shell/CommonServices.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds a read-only table with one column per heading and whole-row single selection, starting
// with no rows. Row height is the font's line height plus 6 pixels, so a 16-pixel line gives
// 22-pixel rows.
QTableWidget *makeTable(QWidget *parent, const QStringList &headings, const char *name)
{
    auto *table = new QTableWidget(0, int(headings.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Wraps TEXT in a new item that the table takes over through setItem. Numbers are right-aligned so
// their digits line up.
QTableWidgetItem *cell(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

OrdersWindow::OrdersWindow(AppContext &context, std::function<void(qint64)> orderAgain, QWidget *parent)
    : QDialog(parent), m_context(context), m_orderAgain(std::move(orderAgain))
{
    setObjectName(QStringLiteral("frmBestellungen"));
    setWindowTitle(QStringLiteral("Tarvolo - Bestellungen"));
    resize(1000, 620);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Bestellungen"), this);
    SetHeadingFont(title);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Jeder Export mit seinen Zeilen und dem, was aus jedem Ziel wurde, "
                                                "die neuesten zuerst."),
                                 this));

    m_orders = makeTable(this,
                         {QStringLiteral("Datum"), QStringLiteral("Computer"), QStringLiteral("Import-Nr."),
                          QStringLiteral("Zeilen"), QStringLiteral("Pakete"), QStringLiteral("Ziele"),
                          QStringLiteral("Ergebnis"), QStringLiteral("Code")},
                         "lvwBestellungen");
    // the outcome takes the room there is; the code beside it stays in view
    const int widths[] = {140, 100, 80, 55, 55, 150, 300, 60};
    // Widths are applied by index with a literal bound, so each widths array must have as many
    // entries as there are headings: 8 here and 6 for the lines table.
    QHeaderView *header = m_orders->horizontalHeader();
    for (int column = 0; column < 8; ++column)
        header->resizeSection(column, widths[column]);
    // makeTable turned on last-section stretching; it is turned off here so only column 6 takes
    // spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(6, QHeaderView::Stretch);
    m_orders->setAccessibleName(QStringLiteral("Bestellungen"));
    layout->addWidget(m_orders, 3);

    auto *linesLabel = new QLabel(QStringLiteral("&Zeilen der gewählten Bestellung:"), this);
    layout->addWidget(linesLabel);
    m_lines = makeTable(this,
                        {QStringLiteral("Artikel-Nr."), QStringLiteral("Import-Nr."), QStringLiteral("Benutzer"),
                         QStringLiteral("Datum"), QStringLiteral("gescannt"), QStringLiteral("Pakete")},
                        "lvwZeilen");
    const int lineWidths[] = {180, 90, 120, 100, 80, 80};
    for (int column = 0; column < 6; ++column)
        m_lines->horizontalHeader()->resizeSection(column, lineWidths[column]);
    m_lines->horizontalHeader()->setStretchLastSection(false);
    m_lines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The label's &Z mnemonic (Alt+Z) moves focus to the lines table.
    linesLabel->setBuddy(m_lines);
    layout->addWidget(m_lines, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_again = new QPushButton(QStringLiteral("&Noch einmal bestellen"), this);
    m_again->setObjectName(QStringLiteral("cmdNochmal"));
    // With auto-default off, neither button becomes the one Enter presses.
    m_again->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("&Schließen"), this);
    close->setObjectName(QStringLiteral("cmdSchliessen"));
    close->setAutoDefault(false);
    buttons->addWidget(m_again);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_orders, &QTableWidget::currentCellChanged, this, [this] { showLines(); });
    connect(m_again, &QPushButton::clicked, this, [this] {
        // Returns silently in three cases: no row is current (-1), the row lies outside m_list, or
        // no callback was given.
        const int row = m_orders->currentRow();
        if (row < 0 || row >= m_list.size() || !m_orderAgain)
            return;
        m_orderAgain(m_list.at(row).id);
        // The callback may have stored a new order, so the journal is read again and row 0 becomes
        // current.
        reload();
        // back from the run's questions and windows: the user goes on here
        raise();
        activateWindow();
        m_again->setFocus(Qt::OtherFocusReason);
    });
    InstallHelpKey(m_context, this, QStringLiteral("Sourcecode/def/5bestell.htm#a2"));
    // Esc closes (the dialog's own); Tab leaves the tables
    InstallWindowKeys(this, nullptr, false);
    CenterForm(this);
    // read once the window is there: it stays painted while the journal is read
    QTimer::singleShot(0, this, &OrdersWindow::reload);
}

void OrdersWindow::reload()
{
    // orders left without an outcome are shown in their true state; a
    // database that refuses is told by the reading below
    std::ignore = OrderRepair::run(m_context);
    // On a failed read the list is emptied so the table shows no orders from an earlier read, and
    // the error is shown.
    Result<QList<OrderJournal::OrderSummary>> read = OrderJournal::List(m_context.GetConnectionString());
    if (read) {
        m_list = std::move(read.value());
    } else {
        m_list.clear();
        ShowDatabaseError(m_context, this, QStringLiteral("Die Bestellungen konnten nicht gelesen werden."),
                          read.failure().cause);
    }
    // The table's signals stay blocked while rows are rebuilt, so setCurrentCell below does not
    // reach showLines. showLines runs once, explicitly, at the end.
    const QSignalBlocker quiet(m_orders);
    m_orders->setRowCount(int(m_list.size()));
    for (int row = 0; row < m_list.size(); ++row) {
        const OrderJournal::OrderSummary &order = m_list.at(row);
        QStringList targets;
        // One name per target outcome, in the journal's order, joined by ", ".
        for (const OrderJournal::TargetOutcome &target : order.targets)
            targets << OrderJournal::TargetName(target.key);
        m_orders->setItem(row, 0, cell(order.date));
        m_orders->setItem(row, 1, cell(order.computer));
        m_orders->setItem(row, 2, cell(order.batches));
        m_orders->setItem(row, 3, cell(QString::number(order.lineCount), true));
        m_orders->setItem(row, 4, cell(QString::number(order.packages), true));
        m_orders->setItem(row, 5, cell(targets.join(QStringLiteral(", "))));
        m_orders->setItem(row, 6, cell(order.outcomeText()));
        m_orders->setItem(row, 7, cell(order.code()));
        // Tooltips carry the full text for the columns that may be too narrow to show it.
        m_orders->item(row, 2)->setToolTip(order.batches);
        m_orders->item(row, 6)->setToolTip(order.outcomeText());
    }
    // An empty journal leaves no current row, so showLines disables the again button and leaves
    // the lines table empty.
    if (!m_list.isEmpty())
        m_orders->setCurrentCell(0, 0);
    showLines();
}

void OrdersWindow::showLines()
{
    const int row = m_orders->currentRow();
    // The again button is enabled only while a row inside m_list is current.
    m_again->setEnabled(row >= 0 && row < m_list.size());
    // The previous order's lines are cleared first, so an invalid row or a failed read leaves the
    // table empty.
    m_lines->setRowCount(0);
    if (row < 0 || row >= m_list.size())
        return;
    QList<OrderLine> lines;
    // On a failed read the error is shown and the table stays at zero rows.
    if (Result<QList<OrderLine>> read = OrderJournal::Lines(m_context.GetConnectionString(), m_list.at(row).id))
        lines = std::move(read.value());
    else
        ShowDatabaseError(m_context, this, QStringLiteral("Die Zeilen der Bestellung konnten nicht gelesen werden."),
                          read.failure().cause);
    m_lines->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const OrderLine &line = lines.at(i);
        m_lines->setItem(i, 0, cell(line.ANR));
        m_lines->setItem(i, 1, cell(line.ScanID, true));
        m_lines->setItem(i, 2, cell(line.Benutzer));
        m_lines->setItem(i, 3, cell(line.DatumA));
        m_lines->setItem(i, 4, cell(QString::number(line.scanned), true));
        m_lines->setItem(i, 5, cell(QString::number(line.packages), true));
    }
}
