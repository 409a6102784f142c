/*
 * Shows an order before it is exported or sent and lets the user change the number of packages per
 * line. OrderReviewModel presents the lines of the window's working copy, m_edited, with marks
 * worked out once at construction; it refuses text that is not a valid number and keeps the reason
 * in the cell instead of changing the line. Each change of the model updates the total and the
 * text file hint. Confirm copies the edited lines back into the caller's review, and only when at
 * least one line is still ordered; cancelling leaves the review's lines as they were. When the
 * internet switch is on, missing names are fetched from the shop after the window has opened.
 */
#include "ui/export/OrderReviewWindow.h"


#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "core/shop/ArticleLookup.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Background of marked rows and of the box that lists earlier orders.
const QColor markColour(255, 224, 178);

// Text colour of a Pakete cell that shows why an entry was refused.
const QColor refusedColour(176, 0, 32);

// The cell editor of Pakete takes what is typed as it is: the model refuses
// what it cannot take and says why in the cell, nothing is changed silently.
class PackagesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // A plain line edit instead of a number editor, so negative, fractional or overlong input
        // reaches setData and gets its reason shown rather than being clamped.
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignRight);
        return editor;
    }
};

// Why TEXT is no number of packages; "" when it is one.
QString packagesRefusal(const QString &text, int *packages)
{
    // Compiled once and shared by every call.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // "-3" gets "nicht unter 0"; "-" and "-x" fall through to "nur ganze Zahlen", as do "", "2.5"
    // and "abc".
    if (text.startsWith(QLatin1Char('-')) && digits.match(text.mid(1)).hasMatch())
        return QStringLiteral("nicht unter 0");
    if (!digits.match(text).hasMatch())
        return QStringLiteral("nur ganze Zahlen");
    bool number = false;
    *packages = text.toInt(&number);
    if (!number || *packages > OrderLines::MaxPackages)
        return QStringLiteral("höchstens %1").arg(OrderLines::MaxPackages);
    return QString();
}

} // namespace

OrderReviewModel::OrderReviewModel(OrderReview &review, QObject *parent) : QAbstractTableModel(parent), m_review(review)
{
    // Marks are computed once per line here; changing packages later does not recompute them.
    m_marks.reserve(review.lines.size());
    for (const OrderLine &line : std::as_const(review.lines))
        m_marks << review.mark(line);
}

int OrderReviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_review.lines.size());
}

int OrderReviewModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant OrderReviewModel::data(const QModelIndex &index, int role) const
{
    // Row bounds are checked, since a view may ask for a row that no longer exists.
    if (!index.isValid() || index.row() >= m_review.lines.size())
        return {};
    const OrderLine &line = m_review.lines.at(index.row());
    const QString &mark = m_marks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case Article:
            return line.ANR;
        case Designation:
            return m_review.designation(line);
        case Batch:
            return line.ScanID;
        case Scanned:
            return line.scanned;
        case Packages:
            // A refused entry shows its reason in place of the count, while EditRole still yields
            // the stored count, so the editor opens on the number in force.
            if (role == Qt::DisplayRole && m_refused.contains(index.row()))
                return m_refused.value(index.row());
            // EditRole gives text for the line edit; DisplayRole gives the number.
            return role == Qt::EditRole ? QVariant(QString::number(line.packages)) : QVariant(line.packages);
        case Mark:
            return mark;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Batch || index.column() == Scanned || index.column() == Packages)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (!mark.isEmpty())
            return QBrush(markColour);
        return {};
    case Qt::ForegroundRole:
        if (index.column() == Packages && m_refused.contains(index.row()))
            return QBrush(refusedColour);
        return {};
    case Qt::ToolTipRole:
        // For example, typing "abc" on a line with 3 packages gives the tooltip that "abc" was not
        // taken because only whole numbers are allowed, and that the line stays at 3.
        if (index.column() == Packages && m_refused.contains(index.row()))
            return QStringLiteral("„%1“ nicht übernommen: %2. Die Zeile bleibt bei %3 Paketen.")
                .arg(m_refusedText.value(index.row()), m_refused.value(index.row()))
                .arg(line.packages);
        // Every other cell shows the line's mark as its tooltip, if it has one.
        return mark.isEmpty() ? QVariant() : QVariant(mark);
    case Qt::FontRole:
        // Scanned 4 but packages set to 2: the count is bold.
        if (index.column() == Packages && line.packages != line.scanned) {
            // a quantity the user changed stands out
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant OrderReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows and other roles get the default header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const names[] = {"Artikel-Nr.", "Bezeichnung", "Import-Nr.", "gescannt", "Pakete", "Hinweis"};
    // One name per column, taken by section number.
    return QString::fromUtf8(names[section]);
}

Qt::ItemFlags OrderReviewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the packages count can be edited.
    if (index.column() == Packages)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool OrderReviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != Packages || index.row() >= m_review.lines.size())
        return false;
    const QString text = value.toString().trimmed();
    int packages = 0;
    const QString refused = packagesRefusal(text, &packages);
    // Refused: the reason and the typed text are kept per row, the line's count is untouched, and
    // dataChanged makes the cell repaint with the reason.
    if (!refused.isEmpty()) {
        m_refused.insert(index.row(), refused);
        m_refusedText.insert(index.row(), text);
        Q_EMIT dataChanged(index, index);
        return false;
    }
    // An accepted value clears any earlier refusal of that row.
    m_refused.remove(index.row());
    m_refusedText.remove(index.row());
    // Zero is accepted; confirm only requires at least one ordered line in the whole order.
    m_review.lines[index.row()].packages = packages;
    Q_EMIT dataChanged(index, index);
    return true;
}

void OrderReviewModel::setDesignation(const QString &article, const QString &name)
{
    // Every row with this article number is told, since the same article can appear in more than
    // one line.
    m_review.designations.insert(article, name);
    for (int row = 0; row < m_review.lines.size(); ++row) {
        if (m_review.lines.at(row).ANR == article)
            Q_EMIT dataChanged(index(row, Designation), index(row, Designation));
    }
}

OrderReviewWindow::OrderReviewWindow(OrderReview &review, QWidget *parent, AppContext *context)
    : QDialog(parent), m_review(review), m_context(context), m_edited(review)
{
    setObjectName(QStringLiteral("frmBestellungPruefen"));
    setWindowTitle(QStringLiteral("Tarvolo - Bestellung prüfen"));
    resize(860, 560);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Bestellung prüfen"), this);
    SetHeadingFont(title);
    layout->addWidget(title);

    auto *selection = new QLabel(review.selectionText(), this);
    selection->setObjectName(QStringLiteral("labAuswahl"));
    layout->addWidget(selection);
    auto *targets = new QLabel(QStringLiteral("Ziele: ") + review.targetsText(), this);
    targets->setObjectName(QStringLiteral("labZiele"));
    layout->addWidget(targets);
    // At most six lines: 9 earlier imports give the first 5 and "… und 4 weitere Importe.";
    // exactly 6 are all shown.
    if (!review.earlier.isEmpty()) {
        QStringList sentences;
        for (const OrderJournal::EarlierOrder &earlier : std::as_const(review.earlier))
            sentences << OrderJournal::EarlierOrderText(earlier);
        if (sentences.size() > 6) {
            const qsizetype more = sentences.size() - 5;
            sentences = sentences.mid(0, 5);
            sentences << QStringLiteral("… und %1 weitere Importe.").arg(more);
        }
        auto *ordered = new QLabel(QStringLiteral("Bereits beim Webshop bestellt:\n") + sentences.join(QLatin1Char('\n')),
                                   this);
        ordered->setObjectName(QStringLiteral("labBestellt"));
        // Plain text, so the order sentences are never read as rich text.
        ordered->setTextFormat(Qt::PlainText);
        ordered->setAutoFillBackground(true);
        QPalette palette = ordered->palette();
        palette.setColor(QPalette::Window, markColour);
        ordered->setPalette(palette);
        ordered->setMargin(4);
        layout->addWidget(ordered);
    }

    m_model = new OrderReviewModel(m_edited, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("lvwBestellung"));
    m_table->setAccessibleName(QStringLiteral("Bestellzeilen"));
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(OrderReviewModel::Packages, new PackagesDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a typed digit start editing the current cell at once.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    QHeaderView *header = m_table->horizontalHeader();
    // One width per column; the last section then stretches to fill the window.
    const int widths[] = {150, 240, 80, 75, 70, 200};
    for (int column = 0; column < OrderReviewModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    header->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("labSumme"));
    m_total->setWordWrap(true);
    layout->addWidget(m_total);
    m_textHint = new QLabel(this);
    m_textHint->setObjectName(QStringLiteral("labTextdatei"));
    m_textHint->setWordWrap(true);
    m_textHint->setVisible(false);
    layout->addWidget(m_textHint);

    auto *buttons = new QHBoxLayout;
    auto *hint = new QLabel(QStringLiteral("Pakete ändern: Zahl von 0 bis %1 eintippen; 0 lässt die Zeile weg.")
                                .arg(OrderLines::MaxPackages),
                            this);
    buttons->addWidget(hint, 1);
    m_ok = new QPushButton(review.sends() ? QStringLiteral("&Senden") : QStringLiteral("&Exportieren"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cmdAbbruch"));
    // Enter never sends an order by itself: no button is pressed by Enter
    // unless it has the focus.
    for (QPushButton *button : {m_ok, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &OrderReviewWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit, refusal or new name refreshes the total and the text file hint.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &OrderReviewWindow::updateTotal);
    updateTotal();
    if (context && context->switches.InternetFixOn) {
        // names the cache lacks come from the shop while the window is open
        QStringList unnamed;
        QSet<QString> seen;
        for (const OrderLine &line : std::as_const(m_edited.lines)) {
            // Each article number is asked for once, skipping those already named and foreign
            // barcodes, and at most 500 distinct numbers per window.
            if (!m_edited.designations.contains(line.ANR) && !seen.contains(line.ANR)
                && !OrderLines::IsForeignBarcode(line.ANR) && unnamed.size() < 500) {
                seen.insert(line.ANR);
                unnamed << line.ANR;
            }
        }
        if (!unnamed.isEmpty()) {
            auto *lookup = new ArticleLookup(*context, unnamed, this);
            connect(lookup, &ArticleLookup::found, m_model, &OrderReviewModel::setDesignation);
            // Started from the event loop, after the constructor returns; the lookup is a child of
            // the window and goes away with it.
            QTimer::singleShot(0, lookup, &ArticleLookup::start);
        }
    }
    if (context)
        InstallHelpKey(*context, this, QStringLiteral("Sourcecode/def/5bestell.htm#a1"));
    // Esc cancels (the dialog's own); Tab leaves the table for the buttons
    InstallWindowKeys(this, nullptr, false);
    m_table->setFocus();
    // Focus starts on the packages cell of the first line, so typing a number edits it straight
    // away.
    if (m_model->rowCount() > 0)
        m_table->setCurrentIndex(m_model->index(0, OrderReviewModel::Packages));
    CenterForm(this);
}

void OrderReviewWindow::updateTotal()
{
    m_total->setText(m_edited.totalText());
    const QString hint = m_edited.textFileHint();
    m_textHint->setText(hint);
    m_textHint->setVisible(!hint.isEmpty());
}

void OrderReviewWindow::confirm()
{
    // With every line at 0 packages the dialog stays open and nothing is written back.
    if (m_edited.orderedLines() == 0) {
        // an empty order is no order: the user learns why and can put lines back in
        if (m_context)
            m_context->tell({Notice::Icon::Information, QStringLiteral("Nichts zu bestellen"),
                             QStringLiteral("Es ist nichts zu bestellen: alle Zeilen haben 0 Pakete.\r\n\r\n"
                                            "Tragen Sie bei den Zeilen, die bestellt werden sollen, die Pakete ein.")},
                            this);
        return;
    }
    // Only here do the caller's lines take the edits; Abbrechen skips this.
    m_review.lines = m_edited.lines;
    accept();
}

void OrderReviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter is swallowed unless a button has the focus, so pressing Enter while the table has the
    // focus neither accepts the dialog nor sends the order.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // only the focused button answers Enter
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
