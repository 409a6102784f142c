#include "browser/BatchListModel.h"

#include "db/Database.h"
#include "app/AppContext.h"

namespace {

const char *const groupColumns =
    "SELECT ScanID, Benutzer, substr(Datum,1,10) AS DatumA, COUNT(*) AS anzahl FROM db03_ArtikelScan ";
// Within a batch the latest day comes first (the day read as year, month, day).
const char *const groupTail = " GROUP BY ScanID, Benutzer, substr(Datum,1,10)"
                              " ORDER BY ScanID DESC, substr(substr(Datum,1,10),7,4) DESC,"
                              " substr(substr(Datum,1,10),4,2) DESC, substr(Datum,1,10) DESC, Benutzer";

QString entry(DbRows &rows)
{
    return rows.text(QStringLiteral("ScanID")) + QStringLiteral("  |  ") + rows.text(QStringLiteral("DatumA"))
           + QStringLiteral("  |  ") + rows.text(QStringLiteral("Benutzer")) + QStringLiteral("  |  ")
           + rows.text(QStringLiteral("anzahl")) + QStringLiteral(" Pos.");
}

} // namespace

BatchListModel::BatchListModel(AppContext &context, QObject *parent)
    : QAbstractListModel(parent), m_context(context)
{
}

void BatchListModel::reload()
{
    beginResetModel();
    m_entries = {QStringLiteral("alle")};
    m_below = QVariant();
    m_numbersDone = false;
    m_done = false;
    try {
        m_entries += readMore();
    } catch (...) {
        m_done = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

QStringList BatchListModel::readMore()
{
    QStringList more;
    DbConnection db(m_context.GetConnectionString());
    if (!m_numbersDone) {
        // The next batch numbers downwards, then all entries of exactly
        // those batches, so that no batch is split between two reads.
        const bool first = m_below.isNull();
        DbRows numbers = db.query(QStringLiteral("SELECT DISTINCT ScanID FROM db03_ArtikelScan WHERE ScanID IS NOT NULL")
                                      + (first ? QString() : QStringLiteral(" AND ScanID < ?"))
                                      + QStringLiteral(" ORDER BY ScanID DESC LIMIT ?"),
                                  first ? QVariantList{BatchesPerFetch} : QVariantList{m_below, BatchesPerFetch});
        QVariant highest;
        QVariant lowest;
        int count = 0;
        while (numbers.next()) {
            const QVariant number = numbers.value(QStringLiteral("ScanID"));
            if (!count)
                highest = number;
            lowest = number;
            ++count;
        }
        if (count < BatchesPerFetch)
            m_numbersDone = true;
        if (count) {
            DbRows groups = db.query(QString::fromLatin1(groupColumns)
                                         + QStringLiteral("WHERE ScanID >= ? AND ScanID <= ?")
                                         + QString::fromLatin1(groupTail),
                                     {lowest, highest});
            while (groups.next())
                more << entry(groups);
            m_below = lowest;
        }
        if (!m_numbersDone)
            return more;
    }
    // Positions without a batch number form one last group per user and day.
    DbRows rest = db.query(QString::fromLatin1(groupColumns) + QStringLiteral("WHERE ScanID IS NULL")
                           + QString::fromLatin1(groupTail));
    while (rest.next())
        more << entry(rest);
    m_done = true;
    return more;
}

int BatchListModel::rowOfBatch(qint64 scanId)
{
    for (int row = 1;; ++row) {
        while (row >= m_entries.size() && !m_done) {
            const QStringList more = readMore();
            if (more.isEmpty())
                continue;
            beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size() + more.size() - 1));
            m_entries += more;
            endInsertRows();
        }
        if (row >= m_entries.size())
            return -1;
        bool numeric = false;
        const qint64 entryId = m_entries.at(row).section(QLatin1Char('|'), 0, 0).trimmed().toLongLong(&numeric);
        if (numeric && entryId == scanId)
            return row;
        if (numeric && entryId < scanId) // newest first: the batch is not there
            return -1;
    }
}

int BatchListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant BatchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return m_entries.at(index.row());
    return {};
}

bool BatchListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_done; }

void BatchListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_done)
        return;
    QStringList more;
    try {
        more = readMore();
    } catch (const DbError &) {
        m_done = true; // the list keeps what it has
        return;
    }
    if (more.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size() + more.size() - 1));
    m_entries += more;
    endInsertRows();
}
