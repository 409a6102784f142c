#include "ui/browser/ScanBrowser.h"

#include "ui/browser/BatchListModel.h"
#include "ui/browser/PositionsModel.h"
#include "core/db/BatchNotices.h"
#include "core/db/DbText.h"
#include "core/db/PositionsQuery.h"
#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {
// What the frame tells when the database could not be read; CAUSE is the engine's.
Failure unreadable(const QString &cause)
{
    return {QStringLiteral("Die gescannten Positionen konnten nicht gelesen werden."), cause};
}

// Column widths as parts of the list's width.
const double columnWidths[PositionsModel::ColumnCount] = {0.10, 0.25, 0.20, 0.12, 0.28};

// The "Pos." cells: every row is one line with the symbol, so the view lays
// out the rows measuring a stand-in number; the running number of a list
// sorted by another column is looked up only for the rows it shows.
class PositionCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        cell.index = index;
        cell.features |= QStyleOptionViewItem::HasDisplay;
        cell.text = QStringLiteral("0");
        cell.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!cell.icon.isNull())
            cell.features |= QStyleOptionViewItem::HasDecoration;
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view);
    }
};
} // namespace

ScanBrowser::ScanBrowser(QWidget &window, const Controls &controls, AppContext &context)
    : QObject(&window), m_window(window), m_controls(controls), m_context(context)
{
    m_positions = new PositionsModel(context, this);
    m_batches = new BatchListModel(context, this);
    m_notices = new BatchNotices(this);
    connect(m_notices, &BatchNotices::stored, this, &ScanBrowser::refreshBatches);

    QTreeView *list = m_controls.positionsList;
    list->setModel(m_positions);
    m_positions->paintsOn(list->viewport());
    list->setSortingEnabled(false); // sorting is done here, by the database
    list->setItemDelegateForColumn(PositionsModel::ColPos, new PositionCellDelegate(list));
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &ScanBrowser::ColumnClick);
    m_listViewport = list->viewport();
    m_listViewport->installEventFilter(this);
    connect(list, &QAbstractItemView::clicked, this, &ScanBrowser::rowChosen);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A mouse click reaches the article panel through clicked().
                if (!m_selectingFromCode && !m_mouseDown)
                    rowChosen(current);
            });

    QComboBox *selector = m_controls.batchBox;
    selector->setEditable(false);
    // Every entry is one line: the open list need not measure thousands of
    // entries each time it reads on.
    if (auto *entries = qobject_cast<QListView *>(selector->view()))
        entries->setUniformItemSizes(true);
    {
        const QSignalBlocker quiet(selector);
        selector->setModel(m_batches);
        selector->setCurrentIndex(0);
    }
    connect(selector, &QComboBox::currentIndexChanged, this, [this, selector](int index) {
        // Keys move through the entries read so far; read on before the end.
        if (index >= selector->count() - 2 && m_batches->canFetchMore(QModelIndex()))
            m_batches->fetchMore(QModelIndex());
        if (index >= 0)
            SelectScanBatch();
    });

    // A read for the view that failed is told once and tried again at the
    // next look: scrolling, a click or a key in the list.
    connect(m_positions, &PositionsModel::readFailed, this, &ScanBrowser::readFailed, Qt::QueuedConnection);
    connect(m_batches, &BatchListModel::readFailed, this, &ScanBrowser::readFailed, Qt::QueuedConnection);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScanBrowser::lookAgain);
    list->installEventFilter(this);
    m_selectorView = selector->view();
    m_selectorView->installEventFilter(this);

    connect(m_controls.filterButton, &QPushButton::clicked, this, &ScanBrowser::runFilter);
    connect(m_controls.showAllButton, &QPushButton::clicked, this, &ScanBrowser::showAll);
    m_controls.articleFilterEdit->installEventFilter(this);
}

void ScanBrowser::SetupListColumns()
{
    QTreeView *list = m_controls.positionsList;
    // A window not shown yet has not placed its controls; place them now so
    // the widths are parts of the real width.
    if (!m_window.isVisible()) {
        QList<QWidget *> chain;
        for (QWidget *w = list->parentWidget(); w; w = w == &m_window ? nullptr : w->parentWidget())
            chain.prepend(w);
        for (QWidget *w : chain) {
            if (w->layout()) {
                w->layout()->activate();
                w->layout()->setGeometry(w->rect());
            }
        }
    }
    const int width = list->width();
    QHeaderView *header = list->header();
    header->setSortIndicatorShown(m_positions->isSorted());
    for (int column = 0; column < PositionsModel::ColumnCount; ++column)
        header->resizeSection(column, int(width * columnWidths[column]));
}

void ScanBrowser::FillScanIdList()
{
    QComboBox *selector = m_controls.batchBox;
    Outcome read;
    {
        const QSignalBlocker quiet(selector);
        read = m_batches->reload();
        if (read) {
            selector->setCurrentIndex(-1);
            read = m_notices->listen(m_context.GetConnectionString());
        }
    }
    if (read) {
        // Choosing "alle" lists all positions.
        selector->setCurrentIndex(0);
        return;
    }
    // The database that failed is told once: "alle" lists what it can
    // without telling again.
    readFailed(read.failure().cause);
    {
        const QSignalBlocker quiet(selector);
        selector->setCurrentIndex(0);
    }
    std::ignore = listChosen();
}

void ScanBrowser::refreshBatches()
{
    if (const Outcome read = readNewBatches(); !read)
        showFailure(read.failure());
}

Outcome ScanBrowser::readNewBatches()
{
    QComboBox *selector = m_controls.batchBox;
    const int chosenRow = selector->currentIndex();
    const QString chosen = selector->currentText();
    const QVariant chosenBatch = selector->currentData(Qt::UserRole);
    {
        const QSignalBlocker quiet(selector);
        if (const Outcome refreshed = m_batches->refresh(); !refreshed)
            return unreadable(refreshed.failure().cause);
        const Result<int> row = chosenRow <= 0 ? Result<int>(chosenRow) : m_batches->rowOfEntry(chosen, chosenBatch);
        if (!row)
            return unreadable(row.failure().cause);
        selector->setCurrentIndex(row.value() < 0 ? 0 : row.value());
        if (row.value() >= 0 || chosenRow < 0)
            return {};
    }
    // The chosen entry is gone (never so while positions are only added):
    // "alle" lists all positions.
    SelectScanBatch();
    return {};
}

void ScanBrowser::windowActivated()
{
    // A failure is told once until a look succeeds again: closing the
    // message activates the window again.
    Outcome looked = m_notices->listen(m_context.GetConnectionString());
    if (looked)
        looked = readNewBatches();
    else
        looked = unreadable(looked.failure().cause);
    if (looked) {
        m_activationFailed = false;
    } else if (!m_activationFailed) {
        m_activationFailed = true;
        showFailure(looked.failure());
    }
}

void ScanBrowser::SelectBatch(qint64 scanId)
{
    const Result<int> row = m_batches->rowOfBatch(scanId);
    if (!row) {
        readFailed(row.failure().cause);
        return;
    }
    if (row.value() > 0)
        m_controls.batchBox->setCurrentIndex(row.value());
}

void ScanBrowser::ShowScanPositions(const QString &kind, const QString &value)
{
    if (const Outcome listed = listPositions(kind, value); !listed)
        readFailed(listed.failure().cause);
}

Outcome ScanBrowser::listPositions(const QString &kind, const QString &value)
{
    m_listedArticle = kind == QLatin1String("ANR") ? value : QString();
    Outcome listed;
    if (kind == QLatin1String("all")) {
        m_controls.articleFilterEdit->clear();
        listed = m_positions->showAll();
    } else if (kind == QLatin1String("ScanID")) {
        bool numeric = false;
        const qint64 scanId = value.trimmed().toLongLong(&numeric);
        if (numeric)
            listed = m_positions->showBatch(scanId);
        else
            m_positions->clear(); // no batch has such a number
    } else {
        listed = m_positions->showArticle(value);
    }
    if (!listed)
        return listed;
    if (m_positions->rowCount() > 0)
        selectFirstRow();
    return {};
}

void ScanBrowser::SelectScanBatch()
{
    if (const Outcome listed = listChosen(); !listed)
        readFailed(listed.failure().cause);
}

Outcome ScanBrowser::listChosen()
{
    m_controls.articleFilterEdit->clear();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_positions->clear();

    if (m_controls.batchBox->currentIndex() == 0) // "alle"
        return listPositions(QStringLiteral("all"));
    const QVariant batch = m_controls.batchBox->currentData(Qt::UserRole);
    if (!batch.isNull())
        return listPositions(QStringLiteral("ScanID"), batch.toString());
    m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Fehler"),
                              QStringLiteral("ScanID nicht gefunden!"), &m_window);
    return {};
}

void ScanBrowser::FilterByArticle(const QString &typed)
{
    // Searched as the export searches it, so the list shows what gets exported.
    const QString articleNumber = DbText::articleFilter(typed);
    m_positions->clear();
    const Result<bool> scanned = PositionsQuery::scanned(m_context.GetConnectionString(), articleNumber);
    if (!scanned) {
        m_positions->holdArticle(articleNumber); // listed at the next sort or look
        readFailed(scanned.failure().cause);
        return;
    }
    if (!scanned.value()) {
        m_listedArticle = articleNumber; // listed: nothing
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Fehler"),
                                  QStringLiteral("Artikel wurde bisher nicht gescannt!"), &m_window);
        return;
    }
    ShowScanPositions(QStringLiteral("ANR"), articleNumber);
}

void ScanBrowser::runFilter()
{
    const QString articleNumber = m_controls.articleFilterEdit->text();
    {
        // The filter lists by itself; listing all positions first would
        // only be thrown away (and look up their first article).
        const QSignalBlocker quiet(m_controls.batchBox);
        m_controls.batchBox->setCurrentIndex(0);
    }
    FilterByArticle(articleNumber);
    m_controls.articleFilterEdit->setText(articleNumber);
}

void ScanBrowser::ListTypedFilter()
{
    const QString typed = DbText::articleFilter(m_controls.articleFilterEdit->text());
    if (typed == m_listedArticle)
        return;
    if (typed.isEmpty())
        SelectScanBatch(); // the number was removed: the batch chosen, or all
    else
        runFilter();
}

void ScanBrowser::showAll()
{
    m_controls.articleFilterEdit->clear();
    {
        const QSignalBlocker quiet(m_controls.batchBox);
        m_controls.batchBox->setCurrentIndex(0);
    }
    ShowScanPositions(QStringLiteral("all"));
}

void ScanBrowser::ColumnClick(int column)
{
    bool sorted = m_positions->isSorted();
    Qt::SortOrder order = Qt::AscendingOrder;
    if (sorted && column == m_positions->sortColumn()) {
        order = m_positions->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sorted = true;
    }
    QTreeView *list = m_controls.positionsList;
    const QModelIndex current = list->currentIndex();
    const qint64 selectedId = current.isValid() ? m_positions->idAt(current.row()) : 0;
    // The list keeps the sorting also when it cannot be read now.
    QHeaderView *header = list->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    // A listing that could not be read is read now, as when it was chosen.
    const bool unread = m_positions->unread();
    // Sorting a long listing by a column without an index takes a moment.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (const Outcome sorting = m_positions->setSorting(sorted, column, order); !sorting) {
        readFailed(sorting.failure().cause);
        return;
    }
    if (unread && m_positions->rowCount() > 0) {
        selectFirstRow();
        return;
    }
    if (!selectedId)
        return;
    const Result<int> row = m_positions->rowOfId(selectedId);
    if (!row) {
        readFailed(row.failure().cause);
        return;
    }
    if (row.value() >= 0) {
        m_positions->reveal(row.value() + PositionsModel::PageRows);
        selectRow(row.value());
    }
}

void ScanBrowser::selectFirstRow()
{
    m_controls.positionsList->scrollToTop();
    selectRow(0);
    Q_EMIT articleChosen(m_positions->articleAt(0));
}

void ScanBrowser::selectRow(int row)
{
    QTreeView *list = m_controls.positionsList;
    const QModelIndex index = m_positions->index(row, 0);
    m_selectingFromCode = true;
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                       | QItemSelectionModel::Rows);
    m_selectingFromCode = false;
    list->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void ScanBrowser::rowChosen(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    Q_EMIT articleChosen(m_positions->articleAt(index.row()));
}

bool ScanBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.articleFilterEdit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter, the main key or the keypad's, filters; every letter types.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            runFilter();
    } else if (watched == m_listViewport) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_mouseDown = true;
            lookAgain();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_mouseDown = false;
        }
    } else if (watched == m_controls.positionsList && event->type() == QEvent::KeyPress) {
        lookAgain();
    } else if (watched == m_selectorView && event->type() == QEvent::Show) {
        m_batches->retry(); // the selector opened again reads on again
    }
    return QObject::eventFilter(watched, event);
}

void ScanBrowser::lookAgain()
{
    if (!m_positions->unread()) {
        m_positions->retry();
        return;
    }
    // The listing that could not be read is read once the press or key is
    // handled: a message must not open in the middle of it.
    if (m_relistQueued)
        return;
    m_relistQueued = true;
    QMetaObject::invokeMethod(this, &ScanBrowser::relist, Qt::QueuedConnection);
}

void ScanBrowser::relist()
{
    m_relistQueued = false;
    if (!m_positions->unread())
        return; // listed meanwhile
    if (const Outcome listed = m_positions->relist(); !listed) {
        readFailed(listed.failure().cause);
        return;
    }
    if (m_positions->rowCount() > 0)
        selectFirstRow();
}

void ScanBrowser::readFailed(const QString &cause) { showFailure(unreadable(cause)); }

void ScanBrowser::showFailure(const Failure &failure)
{
    ShowDatabaseError(m_context, &m_window, failure.message, failure.cause);
}
