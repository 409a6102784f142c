/*
 * Serves a listing of positions from the database in pages read on demand, so a long listing is
 * never read whole. list() resets the state and reads the first rows. fetchMore() raises the
 * number of rows offered to the view. data() finds or reads the page that holds a row, and at most
 * CachedPages pages are kept, the least recently used dropped first. While the view paints or
 * another database wait runs, data() only records the wanted pages, numbers or count and returns a
 * placeholder. readWanted() later reads them and emits dataChanged so the view asks again. The
 * first failure stops every read until retry().
 */
#include "ui/browser/PositionsModel.h"

#include "core/app/AppContext.h"
#include "core/db/DbWaiting.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// Indexed by column, so the order must match the Col constants.
const char *const headers[PositionsModel::ColumnCount] = {"Pos.", "ANR", "Import-Nr.", "Benutzer", "Datum"};

// A NULL column value shows as empty text, not as "0".
QString cell(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

PositionsModel::PositionsModel(AppContext &context, QObject *parent)
    : QAbstractTableModel(parent), m_context(context),
      m_icon(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
{
}

Outcome PositionsModel::showAll() { return list(Listing::All, QVariant()); }

Outcome PositionsModel::showBatch(qint64 scanId) { return list(Listing::Batch, scanId); }

Outcome PositionsModel::showArticle(const QString &articleNumber) { return list(Listing::Article, articleNumber); }

void PositionsModel::holdArticle(const QString &articleNumber)
{
    // Sets the listing without reading it. m_unread is set, so a later relist() reads it.
    std::ignore = list(Listing::Article, articleNumber, false);
}

Outcome PositionsModel::relist() { return list(m_listing, m_value); }

void PositionsModel::clear()
{
    // listing nothing reads nothing
    std::ignore = list(Listing::None, QVariant());
}

Outcome PositionsModel::setSorting(bool sorted, int column, Qt::SortOrder order)
{
    m_sorted = sorted;
    // Clamped so that a column outside the range, such as -1, still picks a valid sort key.
    m_sortColumn = std::clamp(column, 0, ColumnCount - 1);
    m_sortOrder = order;
    return relist();
}

// Clears pages, anchor and failure before reading, so load() starts empty. A failed or skipped
// read drops any partly read rows. m_listing and m_value stay, so relist() can read again.
Outcome PositionsModel::list(Listing listing, const QVariant &value, bool read)
{
    beginResetModel();
    m_listing = listing;
    m_value = value;
    m_rowCount = 0;
    m_offered = 0;
    m_pages.clear();
    m_pageUse.clear();
    m_anchorRow = -1;
    m_failed = false;
    m_unread = false;
    const Outcome loaded = read ? load() : Outcome();
    if (!loaded || !read) {
        // What is listed, and how it is sorted, stays for the next read.
        m_unread = listing != Listing::None;
        m_rowCount = 0;
        m_offered = 0;
        m_pages.clear();
        m_pageUse.clear();
    }
    endResetModel();
    return loaded;
}

void PositionsModel::prepareQuery() const
{
    // The connection string is taken again on every call, so a changed database is used from the
    // next read on.
    m_query.setTarget(m_context.GetConnectionString());
    switch (m_listing) {
    case Listing::All:
        m_query.setListing(PositionsQuery::Listing::All);
        break;
    case Listing::Batch:
        m_query.setListing(PositionsQuery::Listing::Batch, m_value);
        break;
    case Listing::Article:
        m_query.setListing(PositionsQuery::Listing::Article, m_value);
        break;
    case Listing::None:
        m_query.setListing(PositionsQuery::Listing::None);
        break;
    }
    // Sorting by "Pos." or "ANR", or not sorting at all, reads in ANR order.
    PositionsQuery::Key key = PositionsQuery::Key::Article; // "Pos." counts in ANR order
    if (m_sorted && m_sortColumn == ColImportNr)
        key = PositionsQuery::Key::Batch;
    else if (m_sorted && m_sortColumn == ColUser)
        key = PositionsQuery::Key::User;
    else if (m_sorted && m_sortColumn == ColDate)
        key = PositionsQuery::Key::Time;
    m_query.setKey(key);
}

Outcome PositionsModel::load()
{
    prepareQuery();
    if (m_listing == Listing::None)
        return {};
    // The first rows, and one more to learn whether there are more; the
    // count of a long listing is taken only when it is needed.
    const Result<QList<Row>> read = m_query.read(descending() ? Toward::Down : Toward::Up, FirstOffered + 1);
    if (!read)
        return read.failure();
    const QList<Row> &first = read.value();
    m_rowCount = first.size() > FirstOffered ? -1 : int(first.size());
    m_offered = std::min<int>(int(first.size()), FirstOffered);
    for (int page = 0; page * PageRows < m_offered; ++page) {
        m_pages.insert(page, Page{first.mid(page * PageRows, PageRows), {}, false});
        m_pageUse.append(page);
    }
    return {};
}

Result<int> PositionsModel::totalRows() const
{
    // The count is taken once, on first need. It is clamped to at least m_offered, so rows already
    // offered stay valid, and at most INT_MAX.
    if (m_rowCount < 0) {
        prepareQuery();
        const Result<qint64> counted = m_query.count();
        if (!counted)
            return counted.failure();
        m_rowCount = int(std::clamp<qint64>(counted.value(), m_offered, std::numeric_limits<int>::max()));
    }
    return m_rowCount;
}

// Under these sorts, "Pos." is each row's rank in ANR order, asked from the query, not its place
// in the list.
bool PositionsModel::numberedByRank() const
{
    return m_sorted && (m_sortColumn == ColImportNr || m_sortColumn == ColUser || m_sortColumn == ColDate);
}

// Tries the cheapest way first. It continues from the edge of a cached neighbour page, then reads
// around the anchor set by rowOfId(), and otherwise counts rows in from the nearer end of the
// listing.
Result<QList<PositionsModel::Row>> PositionsModel::readPage(int page) const
{
    prepareQuery();
    const int first = page * PageRows;
    const Toward forward = descending() ? Toward::Down : Toward::Up;
    const Toward backward = descending() ? Toward::Up : Toward::Down;
    const auto reversed = [](QList<Row> rows) {
        std::reverse(rows.begin(), rows.end());
        return rows;
    };

    // Next to a window already read: on from its edge.
    const auto before = m_pages.constFind(page - 1);
    // Only a full previous page has a known edge. A short one means the listing ends there.
    if (before != m_pages.constEnd() && before->rows.size() == PageRows)
        return m_query.next(before->rows.last().key, before->rows.last().id, forward, false, PageRows);
    const auto after = m_pages.constFind(page + 1);
    if (after != m_pages.constEnd() && !after->rows.isEmpty()) {
        Result<QList<Row>> rows =
            m_query.next(after->rows.first().key, after->rows.first().id, backward, false, PageRows);
        if (!rows)
            return rows;
        // The backward read arrives in reverse order. A short result means the page reaches the
        // start of the listing, so it is read another way.
        if (rows->size() == PageRows)
            return reversed(std::move(rows.value()));
    }
    // Around a row whose place is known.
    if (m_anchorRow >= first && m_anchorRow < first + PageRows) {
        const int ahead = m_anchorRow - first;
        Result<QList<Row>> earlier = m_query.next(m_anchor.key, m_anchor.id, backward, false, ahead);
        if (!earlier)
            return earlier;
        if (earlier->size() == ahead) {
            Result<QList<Row>> later = m_query.next(m_anchor.key, m_anchor.id, forward, true, PageRows - ahead);
            if (!later)
                return later;
            return reversed(std::move(earlier.value())) + later.value();
        }
    }
    // Elsewhere counted in from the nearer end of the listing.
    if (m_rowCount >= 0 && first > m_rowCount / 2) {
        const int count = std::min(PageRows, m_rowCount - first);
        Result<QList<Row>> rows = m_query.read(backward, count, m_rowCount - first - count);
        if (!rows)
            return rows;
        return reversed(std::move(rows.value()));
    }
    return m_query.read(forward, PageRows, first);
}

void PositionsModel::failed(const Failure &failure) const
{
    // Only the first failure is signalled until retry().
    if (m_failed)
        return;
    m_failed = true;
    Q_EMIT readFailed(failure.cause);
}

void PositionsModel::retry()
{
    if (!m_failed)
        return;
    m_failed = false;
    // the view asks again for what it shows
    if (m_offered > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_offered - 1, ColumnCount - 1));
}

bool PositionsModel::fetchPage(int page) const
{
    // After a failure nothing is read until the next look: the view asks
    // for every cell it paints.
    if (m_failed)
        return false;
    Result<QList<Row>> rows = readPage(page);
    if (!rows) {
        // Not kept: the next look reads the window again.
        failed(rows.failure());
        return false;
    }
    m_pages.insert(page, Page{std::move(rows.value()), {}, false});
    m_pageUse.removeOne(page);
    m_pageUse.append(page);
    // Evicts the least recently used pages, which sit at the front of m_pageUse.
    while (m_pageUse.size() > CachedPages)
        m_pages.remove(m_pageUse.takeFirst());
    return true;
}

// The pointer stays valid only until m_pages changes. Rows outside the offered range, or a page
// that fails to read, give nullptr.
PositionsModel::Page *PositionsModel::pageOf(int row) const
{
    if (row < 0 || row >= m_offered)
        return nullptr;
    const int page = row / PageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        if (!fetchPage(page))
            return nullptr;
        it = m_pages.find(page);
    } else if (m_pageUse.last() != page) {
        m_pageUse.removeOne(page);
        m_pageUse.append(page);
    }
    return &*it;
}

const PositionsModel::Row *PositionsModel::rowAt(int row) const
{
    const Page *page = pageOf(row);
    const int offset = row % PageRows;
    return page && offset < page->rows.size() ? &page->rows.at(offset) : nullptr;
}

void PositionsModel::numberPage(Page &page) const
{
    // An empty page needs no numbers. A failed request leaves numbered false, so the next look
    // asks again.
    if (page.rows.isEmpty()) {
        page.numbered = true;
        return;
    }
    if (m_failed)
        return;
    prepareQuery();
    Result<QHash<qint64, qint64>> numbers = m_query.numbers(page.rows);
    if (!numbers) {
        // shown without number; the next look asks again
        failed(numbers.failure());
        return;
    }
    page.numbers = std::move(numbers.value());
    page.numbered = true;
}

qint64 PositionsModel::idAt(int row) const
{
    const Row *r = rowAt(row);
    // 0 for a row that is not offered or could not be read.
    return r ? r->id : 0;
}

QString PositionsModel::articleAt(int row) const
{
    const Row *r = rowAt(row);
    return r ? cell(r->anr) : QString();
}

Result<int> PositionsModel::rowOfId(qint64 id) const
{
    // -1 while nothing is listed or the listing is still unread.
    if (m_listing == Listing::None || m_unread)
        return -1;
    prepareQuery();
    const Result<PositionsQuery::Place> place = m_query.placeOf(id, descending() ? Toward::Down : Toward::Up);
    if (!place)
        return place.failure();
    if (place->row < 0 || place->row > std::numeric_limits<int>::max())
        return -1;
    // The place found becomes the anchor, so readPage() can read the page holding it around the
    // id.
    m_anchorRow = int(place->row);
    m_anchor = Row{};
    m_anchor.id = id;
    m_anchor.key = place->key;
    return m_anchorRow;
}

QModelIndex PositionsModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only offered rows have indexes. Rows beyond m_offered exist for the view only after
    // fetchMore() or reveal().
    if (parent.isValid() || row < 0 || row >= m_offered || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

bool PositionsModel::hasChildren(const QModelIndex &parent) const { return !parent.isValid() && m_offered > 0; }

Qt::ItemFlags PositionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int PositionsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_offered; }

bool PositionsModel::canFetchMore(const QModelIndex &parent) const
{
    // More can be offered while the count is unknown or the offered rows fall short of it.
    return !parent.isValid() && (m_rowCount < 0 || m_offered < m_rowCount);
}

void PositionsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !canFetchMore(parent) || m_failed)
        return;
    // Doubling keeps the view's own work for a long scroll in proportion to
    // the rows scrolled through.
    const int target = int(std::min<qint64>(qint64(m_offered) * 2, std::numeric_limits<int>::max()));
    if (m_rowCount < 0) {
        // Not counted yet: the view asks for more as soon as it lays out its
        // rows, so only learn whether the listing reaches that far.
        prepareQuery();
        const Result<bool> reaches = m_query.reaches(target);
        if (!reaches) {
            failed(reaches.failure()); // the view keeps the rows it has
            return;
        }
        if (reaches.value()) {
            beginInsertRows(QModelIndex(), m_offered, target - 1);
            m_offered = target;
            endInsertRows();
            return;
        }
    }
    reveal(target - 1);
}

// Offers rows up to ROW, capped at the total. This needs the count, so a listing that is not yet
// counted is counted here.
void PositionsModel::reveal(int row)
{
    const Result<int> total = totalRows();
    if (!total) {
        failed(total.failure()); // the view keeps the rows it has
        return;
    }
    const int offered = std::min(row + 1, total.value());
    if (offered <= m_offered)
        return;
    beginInsertRows(QModelIndex(), m_offered, offered - 1);
    m_offered = offered;
    endInsertRows();
}

int PositionsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PositionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid())
        return {};
    if (role == Qt::DecorationRole)
        return index.column() == ColPos ? QVariant(m_icon) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // No database reads while the view paints or while another step waits on the database; the
    // needed work is queued instead.
    const bool held = paintingNow();
    const QVariant unread = role == Qt::DisplayRole ? QVariant(QString::fromUtf8(Unread)) : QVariant();
    // For an uncached page, DisplayRole shows the Unread placeholder and ToolTipRole shows nothing
    // until the queued read has run.
    if (held && !m_failed && !m_pages.contains(index.row() / PageRows)) {
        want(index.row() / PageRows, false);
        return unread;
    }
    Page *page = pageOf(index.row());
    const int offset = index.row() % PageRows;
    if (!page || offset >= page->rows.size())
        return {};
    const Row *row = &page->rows.at(offset);
    switch (index.column()) {
    case ColPos:
        // The rank numbers are read once per page, either at once or, while painting, through the
        // queue.
        if (numberedByRank()) {
            if (!page->numbered && held && !m_failed) {
                want(index.row() / PageRows, true);
                return unread;
            }
            if (!page->numbered)
                numberPage(*page);
            return page->numbered ? QString::number(page->numbers.value(row->id)) : QString();
        }
        // Ascending order counts from 1. Descending order counts down from the total, so with 500
        // rows, row 0 shows 500.
        if (!descending())
            return QString::number(qint64(index.row()) + 1);
        if (m_rowCount < 0 && m_failed)
            return QString();
        // The count is queued as m_wantedCount, with page -1, so only the read is scheduled.
        if (m_rowCount < 0 && held) {
            m_wantedCount = true;
            want(-1, false);
            return unread;
        }
        if (const Result<int> total = totalRows(); !total) {
            failed(total.failure());
            return QString();
        } else {
            return QString::number(qint64(total.value()) - index.row());
        }
    case ColAnr:
        return cell(row->anr);
    case ColImportNr:
        return cell(row->scanId);
    case ColUser:
        return cell(row->user);
    case ColDate:
        return cell(row->date);
    default:
        return {};
    }
}

bool PositionsModel::paintingNow() const
{
    // The viewport's paintingActive() tells whether data() is being called during a paint.
    return WaitingForDatabase() || (m_viewport && m_viewport->paintingActive());
}

// A single zero-delay timer collects every request made during the current paint, and m_readQueued
// keeps it to one pending read. A page of -1 only schedules the read.
void PositionsModel::want(int page, bool numbers) const
{
    QList<int> &wanted = numbers ? m_wantedNumbers : m_wantedPages;
    if (page >= 0 && !wanted.contains(page))
        wanted.append(page);
    if (m_readQueued)
        return;
    m_readQueued = true;
    QTimer::singleShot(0, const_cast<PositionsModel *>(this), &PositionsModel::readWanted);
}

void PositionsModel::readWanted()
{
    // Not in the middle of another step's wait: once it is over.
    if (WaitingForDatabase()) {
        // Tries again every 50 ms until the other wait is over. m_readQueued stays set meanwhile,
        // so no second timer is started.
        QTimer::singleShot(50, this, &PositionsModel::readWanted);
        return;
    }
    m_readQueued = false;
    const QList<int> pages = std::exchange(m_wantedPages, {});
    const QList<int> numbered = std::exchange(m_wantedNumbers, {});
    const bool count = std::exchange(m_wantedCount, false);
    // A failure or a reset to nothing drops the queued requests, because the next look asks again.
    if (m_failed || m_offered == 0)
        return;
    // The first page that fails to read stops the rest. fetchPage() has already flagged the
    // failure.
    for (const int page : pages) {
        if (!m_pages.contains(page) && !fetchPage(page))
            break;
    }
    for (const int page : numbered) {
        if (auto it = m_pages.find(page); it != m_pages.end() && !it->numbered)
            numberPage(*it);
    }
    if (count) {
        if (const Result<int> total = totalRows(); !total)
            failed(total.failure());
    }
    // the view asks again for what it shows
    Q_EMIT dataChanged(index(0, 0), index(m_offered - 1, ColumnCount - 1), {Qt::DisplayRole});
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers come from the table. Everything else is left to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
