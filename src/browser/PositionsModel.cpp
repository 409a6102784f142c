/*
 * Serves the positions list from db03_ArtikelScan without holding all of it. list() resets the
 * model, and load() then reads one of two things: for indexed orders, the first FirstOffered + 1
 * rows; for other orders, every matching ID in sort order. rowAt() reads rows in pages of PageRows
 * through fetchPage() and keeps the most recently used CachedPages pages. m_offered grows through
 * fetchMore() and reveal() as the view scrolls, and the full count is taken by totalRows() only
 * once it is needed. Every query filters through condition() and conditionValues(), so pages,
 * counts and row lookups all see the same listing.
 */
#include "browser/PositionsModel.h"

#include "db/Database.h"
#include "shell/AppContext.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace {

// Indexed by the Column enum, so the order here must follow that enum.
const char *const headers[PositionsModel::ColumnCount] = {"Pos.", "ANR", "Import-Nr.", "Benutzer", "Datum"};

// "dd.MM.yyyy HH:mm:ss" read as "yyyy-MM-dd HH:mm:ss", so that the text order
// is the order in time.
const char *const dateKey = "substr(Datum,7,4) || '-' || substr(Datum,4,2) || '-' || substr(Datum,1,2)"
                            " || substr(Datum,11)";

// The column order is the one load(), fetchPage() and position() read by index 0 to 4 into Row, so
// changing it means changing all of them.
const char *const columns = "SELECT ID, ANR, ScanID, Benutzer, Datum FROM db03_ArtikelScan";

// A NULL cell shows as empty text.
QString cell(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

// The style is asked once here, so a QApplication must already exist.
PositionsModel::PositionsModel(AppContext &context, QObject *parent)
    : QAbstractTableModel(parent), m_context(context),
      m_icon(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
{
}

void PositionsModel::showAll() { list(Listing::All, QVariant()); }

void PositionsModel::showBatch(qint64 scanId) { list(Listing::Batch, scanId); }

void PositionsModel::showArticle(const QString &articleNumber) { list(Listing::Article, articleNumber); }

void PositionsModel::clear() { list(Listing::None, QVariant()); }

void PositionsModel::setSorting(bool sorted, int column, Qt::SortOrder order)
{
    m_sorted = sorted;
    // An out-of-range column is pulled into range: 7 becomes ColDate and -1 becomes ColPos.
    m_sortColumn = std::clamp(column, 0, ColumnCount - 1);
    m_sortOrder = order;
    // Re-reads the same listing and value, now in the new order.
    list(m_listing, m_value);
}

void PositionsModel::list(Listing listing, const QVariant &value)
{
    // The view drops every row between begin and end, and m_positions is cleared because its
    // numbers belong to the old listing.
    beginResetModel();
    m_listing = listing;
    m_value = value;
    m_rowCount = 0;
    m_offered = 0;
    m_byIds = false;
    m_ids.clear();
    m_pages.clear();
    m_pageUse.clear();
    m_positions.clear();
    m_positionsLoaded = false;
    // If reading fails, the model becomes an empty None listing and the reset is still ended, so
    // the view stays consistent; the error then goes on to the caller.
    try {
        load();
    } catch (...) {
        m_listing = Listing::None;
        m_rowCount = 0;
        m_offered = 0;
        m_ids.clear();
        m_pages.clear();
        m_pageUse.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void PositionsModel::load()
{
    if (m_listing == Listing::None)
        return;
    DbConnection db(m_context.GetConnectionString());
    // For keys without an index (user, date), every matching ID is read once in order, and pages
    // are later fetched by ID.
    m_byIds = !sortKey().indexed;
    if (m_byIds) {
        DbRows rows = db.query(QStringLiteral("SELECT ID FROM db03_ArtikelScan") + condition() + orderBy(),
                               conditionValues());
        QSqlQuery &q = rows.query();
        while (q.next())
            m_ids.push_back(q.value(0).toLongLong());
        // The count is capped at the largest int, because the view counts rows in int.
        m_rowCount = int(std::min<size_t>(m_ids.size(), size_t(std::numeric_limits<int>::max())));
        m_offered = std::min(m_rowCount, FirstOffered);
        return;
    }
    // The first rows, and one more to learn whether there are more; the
    // count of a long listing is taken only when it is needed.
    QVariantList values = conditionValues();
    // LIMIT 257 OFFSET 0: 257 rows back means there are more and leaves the count unknown (-1);
    // 200 rows back means m_rowCount and m_offered are both 200.
    values << FirstOffered + 1 << 0;
    DbRows found = db.query(QString::fromLatin1(columns) + condition() + orderBy() + QStringLiteral(" LIMIT ? OFFSET ?"),
                            values);
    QSqlQuery &q = found.query();
    QList<Row> first;
    while (q.next())
        first << Row{q.value(0).toLongLong(), cell(q.value(1)), cell(q.value(2)), cell(q.value(3)), cell(q.value(4))};
    m_rowCount = first.size() > FirstOffered ? -1 : int(first.size());
    m_offered = std::min<int>(int(first.size()), FirstOffered);
    // The first rows are cut into pages: for 200 rows, page 0 gets 128 rows and page 1 gets 72,
    // marked as used in that order.
    for (int page = 0; page * PageRows < m_offered; ++page) {
        m_pages.insert(page, first.mid(page * PageRows, std::min(PageRows, m_offered - page * PageRows)));
        m_pageUse.append(page);
    }
}

int PositionsModel::totalRows() const
{
    // m_rowCount is mutable, so this count is taken at most once per listing. It is clamped to at
    // least m_offered, so the total never falls below the rows the view already has.
    if (m_rowCount < 0) {
        DbConnection db(m_context.GetConnectionString());
        const QString count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan") + condition(),
                                        conditionValues());
        m_rowCount = int(std::clamp<qint64>(count.toLongLong(), m_offered, std::numeric_limits<int>::max()));
    }
    return m_rowCount;
}

PositionsModel::SortKey PositionsModel::sortKey() const
{
    // The listing's own order is by ANR.
    if (!m_sorted)
        return {"ANR", true};
    switch (m_sortColumn) {
    case ColImportNr:
        return {"ScanID", true};
    case ColUser:
        return {"Benutzer", false};
    case ColDate:
        return {dateKey, false};
    default: // "Pos." counts in ANR order
        return {"ANR", true};
    }
}

QString PositionsModel::condition() const
{
    switch (m_listing) {
    case Listing::Batch:
        return QStringLiteral(" WHERE ScanID = ?");
    case Listing::Article:
        return QStringLiteral(" WHERE ANR = ?");
    default:
        return QString();
    }
}

QVariantList PositionsModel::conditionValues() const
{
    if (m_listing == Listing::Batch || m_listing == Listing::Article)
        return {m_value};
    return {};
}

QString PositionsModel::orderBy() const
{
    const QString direction = descending() ? QStringLiteral(" DESC") : QString();
    // ID breaks ties in the same direction, which gives a total order so that LIMIT/OFFSET pages
    // neither repeat nor skip rows; example: " ORDER BY ANR DESC, ID DESC".
    return QStringLiteral(" ORDER BY ") + QString::fromLatin1(sortKey().expression) + direction
           + QStringLiteral(", ID") + direction;
}

void PositionsModel::fetchPage(int page) const
{
    QList<Row> rows;
    try {
        DbConnection db(m_context.GetConnectionString());
        const int first = page * PageRows;
        if (m_byIds) {
            // The last page may be shorter than PageRows.
            const int last = std::min<int>(first + PageRows, int(m_ids.size()));
            QVariantList ids;
            QStringList marks;
            for (int i = first; i < last; ++i) {
                ids << m_ids[size_t(i)];
                marks << QStringLiteral("?");
            }
            // IN returns rows in no set order, so they are put back in m_ids order through this
            // hash.
            QHash<qint64, Row> byId;
            if (!ids.isEmpty()) {
                DbRows found = db.query(QString::fromLatin1(columns) + QStringLiteral(" WHERE ID IN (")
                                            + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                                        ids);
                QSqlQuery &q = found.query();
                while (q.next()) {
                    Row row{q.value(0).toLongLong(), cell(q.value(1)), cell(q.value(2)), cell(q.value(3)),
                            cell(q.value(4))};
                    byId.insert(row.id, row);
                }
            }
            // An ID whose row is not found still gets a row, with only its ID and empty cells.
            for (int i = first; i < last; ++i)
                rows << byId.value(m_ids[size_t(i)], Row{m_ids[size_t(i)], {}, {}, {}, {}});
        } else {
            QVariantList values = conditionValues();
            // For page 3 this is LIMIT 128 OFFSET 384.
            values << PageRows << first;
            DbRows found = db.query(QString::fromLatin1(columns) + condition() + orderBy()
                                        + QStringLiteral(" LIMIT ? OFFSET ?"),
                                    values);
            QSqlQuery &q = found.query();
            while (q.next())
                rows << Row{q.value(0).toLongLong(), cell(q.value(1)), cell(q.value(2)), cell(q.value(3)),
                            cell(q.value(4))};
        }
    } catch (const DbError &) {
        // The view asks while painting; a window that cannot be read shows
        // empty cells rather than ending the program.
    }
    // The page is stored even after a failed read, so a failed read stays an empty page until it
    // is evicted.
    m_pages.insert(page, rows);
    m_pageUse.removeOne(page);
    m_pageUse.append(page);
    // Least recently used pages are dropped beyond 64 pages, which is 8,192 rows.
    while (m_pageUse.size() > CachedPages)
        m_pages.remove(m_pageUse.takeFirst());
}

const PositionsModel::Row *PositionsModel::rowAt(int row) const
{
    // Rows beyond m_offered are not served, even when their page is cached.
    if (row < 0 || row >= m_offered)
        return nullptr;
    const int page = row / PageRows;
    auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd()) {
        fetchPage(page);
        it = m_pages.constFind(page);
    } else if (m_pageUse.last() != page) {
        m_pageUse.removeOne(page);
        m_pageUse.append(page);
    }
    const int offset = row % PageRows;
    // A short page, at the end of the listing or after a failed read, yields nullptr for the
    // missing offsets.
    return offset < it->size() ? &it->at(offset) : nullptr;
}

qint64 PositionsModel::position(int row, const Row &data) const
{
    // In the listing's own order, Pos. comes from the row index: ascending, row 0 is 1; descending
    // with 1,000 rows, row 0 is 1000 and row 999 is 1. If the count fails, Pos. is 0.
    if (!m_sorted || m_sortColumn == ColPos || m_sortColumn == ColAnr) {
        if (!descending())
            return qint64(row) + 1;
        try {
            return qint64(totalRows()) - row;
        } catch (const DbError &) {
            return 0;
        }
    }
    if (!m_positionsLoaded) {
        // The flag is set before the query, so a failed read is not retried for this listing, and
        // every number then shows as 0.
        m_positionsLoaded = true;
        try {
            DbConnection db(m_context.GetConnectionString());
            DbRows rows = db.query(QStringLiteral("SELECT ID FROM db03_ArtikelScan") + condition()
                                       + QStringLiteral(" ORDER BY ANR, ID"),
                                   conditionValues());
            QSqlQuery &q = rows.query();
            qint64 n = 0;
            // Numbers are handed out in ANR, ID order and then sorted by ID, so lower_bound can
            // search the table.
            while (q.next())
                m_positions.emplace_back(q.value(0).toLongLong(), ++n);
            std::sort(m_positions.begin(), m_positions.end());
        } catch (const DbError &) {
            m_positions.clear();
        }
    }
    // Numbers start at 1, so (id, 0) finds the first pair with that ID.
    const auto it = std::lower_bound(m_positions.begin(), m_positions.end(), std::make_pair(data.id, qint64(0)));
    return it != m_positions.end() && it->first == data.id ? it->second : 0;
}

qint64 PositionsModel::idAt(int row) const
{
    const Row *r = rowAt(row);
    return r ? r->id : 0;
}

QString PositionsModel::articleAt(int row) const
{
    const Row *r = rowAt(row);
    return r ? r->anr : QString();
}

int PositionsModel::rowOfId(qint64 id) const
{
    if (m_listing == Listing::None)
        return -1;
    if (m_byIds) {
        // With an ID list, the row is the ID's index, found by a linear search.
        const auto it = std::find(m_ids.begin(), m_ids.end(), id);
        return it == m_ids.end() ? -1 : int(it - m_ids.begin());
    }
    DbConnection db(m_context.GetConnectionString());
    const QString key = QString::fromLatin1(sortKey().expression);
    QVariantList values = conditionValues();
    // Reads the row's own sort key within the listing; if the ID is not in the listing, the result
    // is -1.
    DbRows own = db.query(QStringLiteral("SELECT ") + key + QStringLiteral(" AS SortKey FROM db03_ArtikelScan")
                              + (condition().isEmpty() ? QStringLiteral(" WHERE ") : condition() + QStringLiteral(" AND "))
                              + QStringLiteral("ID = ?"),
                          values + QVariantList{id});
    if (!own.next())
        return -1;
    const QVariant mine = own.value(QStringLiteral("SortKey"));
    // Rows before it in the order; NULL keys come first when ascending.
    QString before;
    // Counts the rows that come before it in ORDER BY key, ID. Example: ascending by ScanID with
    // its own key 5 and ID 40, it counts the NULL keys, the keys below 5, and the key-5 rows with
    // an ID below 40.
    if (mine.isNull()) {
        before = descending() ? QStringLiteral("(%1 IS NOT NULL OR ID > ?)").arg(key)
                              : QStringLiteral("(%1 IS NULL AND ID < ?)").arg(key);
        values << id;
    } else {
        before = descending() ? QStringLiteral("(%1 > ? OR (%1 = ? AND ID > ?))").arg(key)
                              : QStringLiteral("(%1 IS NULL OR %1 < ? OR (%1 = ? AND ID < ?))").arg(key);
        values << mine << mine << id;
    }
    const QString count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan")
                                        + (condition().isEmpty() ? QStringLiteral(" WHERE ")
                                                                 : condition() + QStringLiteral(" AND "))
                                        + before,
                                    values);
    // That count is the zero-based row.
    return count.toInt();
}

// The view sees only the offered rows, not the full listing.
int PositionsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_offered; }

bool PositionsModel::canFetchMore(const QModelIndex &parent) const
{
    // There is more to fetch while the listing is uncounted or the count exceeds the offered rows.
    return !parent.isValid() && (m_rowCount < 0 || m_offered < m_rowCount);
}

void PositionsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !canFetchMore(parent))
        return;
    // Doubling keeps the view's own work for a long scroll in proportion to
    // the rows scrolled through.
    const int target = int(std::min<qint64>(qint64(m_offered) * 2, std::numeric_limits<int>::max()));
    if (m_rowCount < 0) {
        // Not counted yet: the view asks for more as soon as it lays out its
        // rows, so only learn whether the listing reaches that far.
        bool reaches = false;
        try {
            DbConnection db(m_context.GetConnectionString());
            // Probes OFFSET target - 1 (511 for a target of 512) only to learn whether that row
            // exists; no order is needed for that.
            reaches = db.exists(QStringLiteral("SELECT ID FROM db03_ArtikelScan") + condition()
                                    + QStringLiteral(" LIMIT 1 OFFSET ?"),
                                conditionValues() + QVariantList{target - 1});
        } catch (const DbError &) {
            return; // the view keeps the rows it has
        }
        // If the listing reaches the target, exactly target rows are offered and counting is
        // avoided.
        if (reaches) {
            beginInsertRows(QModelIndex(), m_offered, target - 1);
            m_offered = target;
            endInsertRows();
            return;
        }
    }
    // Reached when the listing is counted, or is shorter than the target; reveal() counts it and
    // offers up to the total.
    reveal(target - 1);
}

void PositionsModel::reveal(int row)
{
    int total = 0;
    try {
        total = totalRows();
    } catch (const DbError &) {
        return; // the view keeps the rows it has
    }
    // Example: row 511 with a total of 300 offers 300 rows; nothing happens if that is no more
    // than the view already has.
    const int offered = std::min(row + 1, total);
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
    // Only the Pos. column has an icon.
    if (role == Qt::DecorationRole)
        return index.column() == ColPos ? QVariant(m_icon) : QVariant();
    // The tooltip shows the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Row *row = rowAt(index.row());
    if (!row)
        return {};
    switch (index.column()) {
    case ColPos:
        // Pos. is worked out again each time it is asked for, and is not stored in Row.
        return QString::number(position(index.row(), *row));
    case ColAnr:
        return row->anr;
    case ColImportNr:
        return row->scanId;
    case ColUser:
        return row->user;
    case ColDate:
        return row->date;
    default:
        return {};
    }
}

QVariant PositionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers come from the table; everything else uses the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
