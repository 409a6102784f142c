#include "browser/PositionsModel.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "app/AppContext.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace {

const char *const headers[PositionsModel::ColumnCount] = {"Pos.", "ANR", "Import-Nr.", "Benutzer", "Datum"};

const char *const columns = "SELECT ID, ANR, ScanID, Benutzer, Datum, %1 AS SortKey FROM db03_ArtikelScan";

QString cell(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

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
    m_sortColumn = std::clamp(column, 0, ColumnCount - 1);
    m_sortOrder = order;
    list(m_listing, m_value);
}

void PositionsModel::list(Listing listing, const QVariant &value)
{
    beginResetModel();
    m_listing = listing;
    m_value = value;
    m_rowCount = 0;
    m_offered = 0;
    m_pages.clear();
    m_pageUse.clear();
    m_anchorRow = -1;
    m_articlesChecked = false;
    try {
        load();
    } catch (...) {
        m_listing = Listing::None;
        m_rowCount = 0;
        m_offered = 0;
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
    // The first rows, and one more to learn whether there are more; the
    // count of a long listing is taken only when it is needed.
    const QList<Row> first = read(QString(), {}, descending() ? Toward::Down : Toward::Up, FirstOffered + 1);
    m_rowCount = first.size() > FirstOffered ? -1 : int(first.size());
    m_offered = std::min<int>(int(first.size()), FirstOffered);
    for (int page = 0; page * PageRows < m_offered; ++page) {
        m_pages.insert(page, Page{first.mid(page * PageRows, PageRows), false});
        m_pageUse.append(page);
    }
}

int PositionsModel::totalRows() const
{
    if (m_rowCount < 0) {
        DbConnection db(m_context.GetConnectionString());
        // Counting a long listing walks its index; a listing counted before
        // with the same highest ID (positions are only ever added) has the
        // same rows, whatever its order.
        const qint64 lastId = highestId(db);
        if (m_counted.listing != m_listing || m_counted.value != m_value || m_counted.lastId != lastId) {
            const QString count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan") + where(),
                                            conditionValues());
            m_counted = {m_listing, m_value, lastId, count.toLongLong()};
        }
        m_rowCount = int(std::clamp<qint64>(m_counted.rows, m_offered, std::numeric_limits<int>::max()));
    }
    return m_rowCount;
}

qint64 PositionsModel::highestId(DbConnection &db)
{
    return db.scalar(QStringLiteral("SELECT MAX(ID) FROM db03_ArtikelScan")).toLongLong();
}

QString PositionsModel::sortKey() const
{
    if (!m_sorted)
        return QStringLiteral("ANR");
    switch (m_sortColumn) {
    case ColImportNr:
        return QStringLiteral("ScanID");
    case ColUser:
        return QStringLiteral("Benutzer");
    case ColDate:
        // exactly the indexed expression, or the index is not used
        return QString::fromLatin1(Schema::DateOrderKey);
    default: // "Pos." counts in ANR order
        return QStringLiteral("ANR");
    }
}

bool PositionsModel::numberedByRank() const
{
    return m_sorted && (m_sortColumn == ColImportNr || m_sortColumn == ColUser || m_sortColumn == ColDate);
}

QString PositionsModel::where(const QString &more) const
{
    QStringList terms;
    if (m_listing == Listing::Batch)
        terms << QStringLiteral("ScanID = ?");
    else if (m_listing == Listing::Article)
        terms << QStringLiteral("ANR = ?");
    if (!more.isEmpty())
        terms << more;
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

QVariantList PositionsModel::conditionValues() const
{
    if (m_listing == Listing::Batch || m_listing == Listing::Article)
        return {m_value};
    return {};
}

QList<PositionsModel::Row> PositionsModel::read(const QString &more, const QVariantList &moreValues, Toward order,
                                                int limit, int offset) const
{
    QList<Row> rows;
    if (limit <= 0)
        return rows;
    const QString key = sortKey();
    const QString direction = order == Toward::Down ? QStringLiteral(" DESC") : QString();
    QVariantList values = conditionValues() + moreValues;
    values << limit << offset;
    DbConnection db(m_context.GetConnectionString());
    DbRows found = db.query(QString::fromLatin1(columns).arg(key) + where(more) + QStringLiteral(" ORDER BY ") + key
                                + direction + QStringLiteral(", ID") + direction + QStringLiteral(" LIMIT ? OFFSET ?"),
                            values);
    QSqlQuery &q = found.query();
    while (q.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        const QVariant anr = q.value(1);
        row.anr = cell(anr);
        row.anrNull = anr.isNull();
        row.scanId = cell(q.value(2));
        row.user = cell(q.value(3));
        row.date = cell(q.value(4));
        row.key = q.value(5);
        rows << row;
    }
    return rows;
}

QList<PositionsModel::Row> PositionsModel::next(const QVariant &key, qint64 id, Toward toward, bool inclusive,
                                                int limit) const
{
    // The rows with the same key, then those beyond it: each a range of
    // the index (one condition with OR would walk all rows of that key).
    const bool up = toward == Toward::Up;
    const QString sameKey = sortKey() + QStringLiteral(" = ? AND ID ")
                            + (up ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                  : (inclusive ? QStringLiteral("<=") : QStringLiteral("<")))
                            + QStringLiteral(" ?");
    QList<Row> rows = read(sameKey, {key, id}, toward, limit);
    if (rows.size() < limit)
        rows += read(sortKey() + (up ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {key}, toward,
                     limit - int(rows.size()));
    return rows;
}

QList<PositionsModel::Row> PositionsModel::readPage(int page) const
{
    const int first = page * PageRows;
    const Toward forward = descending() ? Toward::Down : Toward::Up;
    const Toward backward = descending() ? Toward::Up : Toward::Down;
    // Rows without a key come first in ascending order, and "smaller than
    // a key" does not find them: a read downwards that ends early may have
    // missed some, one upwards has reached the end.
    const auto whole = [](const QList<Row> &rows, Toward toward, int wanted) {
        return rows.size() == wanted || toward == Toward::Up;
    };
    const auto reversed = [](QList<Row> rows) {
        std::reverse(rows.begin(), rows.end());
        return rows;
    };

    // Next to a window already read: on from its edge.
    const auto before = m_pages.constFind(page - 1);
    if (before != m_pages.constEnd() && before->rows.size() == PageRows && !before->rows.last().key.isNull()) {
        const QList<Row> rows = next(before->rows.last().key, before->rows.last().id, forward, false, PageRows);
        if (whole(rows, forward, PageRows))
            return rows;
    }
    const auto after = m_pages.constFind(page + 1);
    if (after != m_pages.constEnd() && !after->rows.isEmpty() && !after->rows.first().key.isNull()) {
        const QList<Row> rows = next(after->rows.first().key, after->rows.first().id, backward, false, PageRows);
        if (rows.size() == PageRows)
            return reversed(rows);
    }
    // Around a row whose place is known.
    if (m_anchorRow >= first && m_anchorRow < first + PageRows && !m_anchor.key.isNull()) {
        const int ahead = m_anchorRow - first;
        const QList<Row> earlier = next(m_anchor.key, m_anchor.id, backward, false, ahead);
        if (earlier.size() == ahead) {
            const QList<Row> rest = next(m_anchor.key, m_anchor.id, forward, true, PageRows - ahead);
            if (whole(rest, forward, PageRows - ahead))
                return reversed(earlier) + rest;
        }
    }
    // Elsewhere counted in from the nearer end of the listing.
    if (m_rowCount >= 0 && first > m_rowCount / 2) {
        const int count = std::min(PageRows, m_rowCount - first);
        return reversed(read(QString(), {}, backward, count, m_rowCount - first - count));
    }
    return read(QString(), {}, forward, PageRows, first);
}

void PositionsModel::fetchPage(int page) const
{
    QList<Row> rows;
    try {
        rows = readPage(page);
    } catch (const DbError &) {
        // The view asks while painting; a window that cannot be read shows
        // empty cells rather than ending the program.
    }
    m_pages.insert(page, Page{rows, false});
    m_pageUse.removeOne(page);
    m_pageUse.append(page);
    while (m_pageUse.size() > CachedPages)
        m_pages.remove(m_pageUse.takeFirst());
}

PositionsModel::Page *PositionsModel::pageOf(int row) const
{
    if (row < 0 || row >= m_offered)
        return nullptr;
    const int page = row / PageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        fetchPage(page);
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

void PositionsModel::countArticles() const
{
    DbConnection db(m_context.GetConnectionString());
    // Positions are only ever added: the same highest ID, the same counts.
    const qint64 lastId = highestId(db);
    if (m_articles.listing == m_listing && m_articles.value == m_value && m_articles.lastId == lastId)
        return;
    ArticleCounts counts;
    counts.listing = m_listing;
    counts.value = m_value;
    counts.lastId = lastId;
    DbRows found = db.query(QStringLiteral("SELECT ANR, COUNT(*) FROM db03_ArtikelScan") + where()
                                + QStringLiteral(" GROUP BY ANR ORDER BY ANR"),
                            conditionValues());
    QSqlQuery &q = found.query();
    qint64 total = 0;
    while (q.next()) {
        const qint64 count = q.value(1).toLongLong();
        if (q.value(0).isNull()) {
            counts.nullRows = count;
            continue;
        }
        counts.before.push_back(total);
        counts.names += q.value(0).toString().toUtf8();
        counts.ends.push_back(quint32(counts.names.size()));
        total += count;
    }
    counts.before.push_back(total);
    m_articles = std::move(counts);
}

qint64 PositionsModel::articlesBefore(const Row &row) const
{
    if (row.anrNull)
        return 0;
    // The engine compares texts byte by byte in UTF-8.
    const QByteArray anr = row.anr.toUtf8();
    const auto name = [this](size_t i) {
        const quint32 begin = i ? m_articles.ends[i - 1] : 0;
        return QByteArrayView(m_articles.names.constData() + begin, qsizetype(m_articles.ends[i] - begin));
    };
    size_t low = 0;
    size_t high = m_articles.ends.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (name(mid).compare(anr) < 0) // compares unsigned bytes
            low = mid + 1;
        else
            high = mid;
    }
    return m_articles.nullRows + m_articles.before[low];
}

void PositionsModel::numberPage(Page &page) const
{
    page.numbered = true;
    if (page.rows.isEmpty())
        return;
    try {
        if (!m_articlesChecked) {
            countArticles();
            m_articlesChecked = true;
        }
        // Within its ANR a row comes after the positions stored before it.
        QString inListing;
        if (m_listing == Listing::Batch)
            inListing = QStringLiteral(" AND o.ScanID = ?");
        else if (m_listing == Listing::Article)
            inListing = QStringLiteral(" AND o.ANR = ?");
        QVariantList values = conditionValues();
        QStringList marks;
        for (const Row &row : std::as_const(page.rows)) {
            marks << QStringLiteral("?");
            values << row.id;
        }
        DbConnection db(m_context.GetConnectionString());
        DbRows found = db.query(QStringLiteral("SELECT s.ID, (SELECT COUNT(*) FROM db03_ArtikelScan AS o "
                                               "WHERE o.ANR IS s.ANR AND o.ID < s.ID")
                                    + inListing + QStringLiteral(") FROM db03_ArtikelScan AS s WHERE s.ID IN (")
                                    + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                                values);
        QHash<qint64, qint64> earlier;
        QSqlQuery &q = found.query();
        while (q.next())
            earlier.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
        for (Row &row : page.rows)
            row.number = articlesBefore(row) + earlier.value(row.id) + 1;
    } catch (const DbError &) {
        // shown without number; the next window tries again
    }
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
    DbConnection db(m_context.GetConnectionString());
    const QString key = sortKey();
    DbRows own = db.query(QStringLiteral("SELECT ") + key + QStringLiteral(" AS SortKey FROM db03_ArtikelScan")
                              + where(QStringLiteral("ID = ?")),
                          conditionValues() + QVariantList{id});
    if (!own.next())
        return -1;
    const QVariant mine = own.value(QStringLiteral("SortKey"));
    // The rows before it, counted as ranges of the key's index; rows
    // without a key come first when ascending.
    QStringList counts;
    QVariantList values;
    const auto count = [&](const QString &term, const QVariantList &termValues) {
        counts << QStringLiteral("(SELECT COUNT(*) FROM db03_ArtikelScan") + where(term) + QStringLiteral(")");
        values += conditionValues();
        values += termValues;
    };
    if (!descending()) {
        if (mine.isNull()) {
            count(key + QStringLiteral(" IS NULL AND ID < ?"), {id});
        } else {
            count(key + QStringLiteral(" IS NULL"), {});
            count(key + QStringLiteral(" < ?"), {mine});
            count(key + QStringLiteral(" = ? AND ID < ?"), {mine, id});
        }
    } else if (mine.isNull()) {
        count(key + QStringLiteral(" IS NOT NULL"), {});
        count(key + QStringLiteral(" IS NULL AND ID > ?"), {id});
    } else {
        count(key + QStringLiteral(" > ?"), {mine});
        count(key + QStringLiteral(" = ? AND ID > ?"), {mine, id});
    }
    const qint64 row = db.scalar(QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")), values).toLongLong();
    if (row > std::numeric_limits<int>::max())
        return -1;
    m_anchorRow = int(row);
    m_anchor = Row{};
    m_anchor.id = id;
    m_anchor.key = mine;
    return m_anchorRow;
}

QModelIndex PositionsModel::index(int row, int column, const QModelIndex &parent) const
{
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
            reaches = db.exists(QStringLiteral("SELECT ID FROM db03_ArtikelScan") + where()
                                    + QStringLiteral(" LIMIT 1 OFFSET ?"),
                                conditionValues() + QVariantList{target - 1});
        } catch (const DbError &) {
            return; // the view keeps the rows it has
        }
        if (reaches) {
            beginInsertRows(QModelIndex(), m_offered, target - 1);
            m_offered = target;
            endInsertRows();
            return;
        }
    }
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
    if (role == Qt::DecorationRole)
        return index.column() == ColPos ? QVariant(m_icon) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    Page *page = pageOf(index.row());
    const int offset = index.row() % PageRows;
    if (!page || offset >= page->rows.size())
        return {};
    const Row *row = &page->rows.at(offset);
    switch (index.column()) {
    case ColPos:
        if (numberedByRank()) {
            if (!page->numbered)
                numberPage(*page);
            return row->number ? QString::number(row->number) : QString();
        }
        if (!descending())
            return QString::number(qint64(index.row()) + 1);
        try {
            return QString::number(qint64(totalRows()) - index.row());
        } catch (const DbError &) {
            return QString();
        }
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
