/*
 * The combo box entries start as "alle" and grow a number of batches at a time. reload() starts
 * over, and fetchMore() or appendMore() append further entries as the list scrolls. refresh()
 * inserts newer batches right after "alle". readMore() steps a BatchesQuery downward from m_below.
 * After the part marked last, it adds the entries without a batch number and sets m_done.
 * rowOfBatch() and rowOfEntry() read on through holds() until they find a match or pass the place
 * where it would be, which relies on the newest-first order.
 */
#include "ui/browser/BatchListModel.h"

#include "core/app/AppContext.h"

BatchListModel::BatchListModel(AppContext &context, QObject *parent)
    : QAbstractListModel(parent), m_context(context)
{
}

// When the first read fails, only "alle" is left and m_done stops any scrolling reads. The failure
// is returned to the caller.
Outcome BatchListModel::reload()
{
    beginResetModel();
    m_entries = {{QStringLiteral("alle"), QVariant()}};
    m_below = QVariant();
    m_done = false;
    m_failed = false;
    const Result<QList<BatchesQuery::Entry>> more = readMore();
    if (more)
        m_entries += more.value();
    else
        m_done = true;
    endResetModel();
    return more.outcome();
}

Outcome BatchListModel::refresh()
{
    QVariant highest;
    for (const BatchesQuery::Entry &entry : std::as_const(m_entries)) {
        if (!entry.batch.isNull()) {
            highest = entry.batch;
            break;
        }
    }
    if (highest.isNull()) {
        // no batch read yet: from the top
        return reload();
    }
    m_query.setTarget(m_context.GetConnectionString());
    const Result<QList<BatchesQuery::Entry>> read = m_query.above(highest);
    if (!read)
        return read.outcome();
    const QList<BatchesQuery::Entry> &newer = read.value();
    if (newer.isEmpty())
        return {};
    // Newer entries go at row 1, between "alle" and the former newest batch, in the order above()
    // returns them.
    beginInsertRows(QModelIndex(), 1, int(newer.size()));
    for (qsizetype i = 0; i < newer.size(); ++i)
        m_entries.insert(1 + i, newer[i]);
    endInsertRows();
    return {};
}

Result<QList<BatchesQuery::Entry>> BatchListModel::readMore()
{
    m_query.setTarget(m_context.GetConnectionString());
    // The read position moves on only with the entries handed back: when the
    // last batches are read but the entries without a batch number fail,
    // the next read reads both again.
    const Result<BatchesQuery::Part> read = m_query.below(m_below, BatchesPerFetch);
    if (!read)
        return read.failure();
    const BatchesQuery::Part &part = read.value();
    QList<BatchesQuery::Entry> more = part.entries;
    if (part.last) {
        // Positions without a batch number form one last group per user and day.
        const Result<QList<BatchesQuery::Entry>> rest = m_query.withoutNumber();
        if (!rest)
            return rest.failure();
        more += rest.value();
        m_done = true;
    }
    // A part with no batch number keeps the old read position.
    if (!part.lowest.isNull())
        m_below = part.lowest;
    return more;
}

// An empty read keeps reading until entries come back or m_done is set, so true always means rows
// were inserted.
Result<bool> BatchListModel::appendMore()
{
    while (!m_done) {
        const Result<QList<BatchesQuery::Entry>> read = readMore();
        if (!read)
            return read.failure();
        const QList<BatchesQuery::Entry> &more = read.value();
        if (more.isEmpty())
            continue;
        beginInsertRows(QModelIndex(), int(m_entries.size()), int(m_entries.size() + more.size() - 1));
        m_entries += more;
        endInsertRows();
        return true;
    }
    return false;
}

// For example, row 30 with 13 entries held keeps appending until there are at least 31 entries. It
// returns false as soon as the list ends.
Result<bool> BatchListModel::holds(int row)
{
    while (row >= m_entries.size()) {
        const Result<bool> appended = appendMore();
        if (!appended)
            return appended.failure();
        if (!appended.value())
            return false;
    }
    return true;
}

Result<int> BatchListModel::rowOfBatch(qint64 scanId)
{
    // Starts at row 1 to skip "alle". The first smaller batch number ends the search, because the
    // rows are newest first.
    for (int row = 1;; ++row) {
        const Result<bool> held = holds(row);
        if (!held)
            return held.failure();
        if (!held.value())
            return -1;
        const QVariant &batch = m_entries.at(row).batch;
        if (!batch.isNull() && batch.toLongLong() == scanId)
            return row;
        if (!batch.isNull() && batch.toLongLong() < scanId) // newest first: the batch is not there
            return -1;
    }
}

Result<int> BatchListModel::rowOfEntry(const QString &entry, const QVariant &batch)
{
    // Starts at row 0, so "alle" itself can be found.
    for (int row = 0;; ++row) {
        const Result<bool> held = holds(row);
        if (!held)
            return held.failure();
        if (!held.value())
            return -1;
        const BatchesQuery::Entry &here = m_entries.at(row);
        if (here.text == entry)
            return row;
        // A null BATCH never stops the search early, so it reads through to the entries without a
        // batch number at the end.
        if (!batch.isNull() && !here.batch.isNull() && here.batch.toLongLong() < batch.toLongLong())
            return -1; // newest first: the entry is not there
    }
}

int BatchListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant BatchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return m_entries.at(index.row()).text;
    if (role == Qt::UserRole)
        return m_entries.at(index.row()).batch;
    return {};
}

bool BatchListModel::canFetchMore(const QModelIndex &parent) const
{
    // After a failed scroll read, no more reads are offered until retry() clears m_failed.
    return !parent.isValid() && !m_done && !m_failed;
}

void BatchListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_done || m_failed)
        return;
    if (const Result<bool> appended = appendMore(); !appended) {
        // The list keeps what it has; the next look reads on again.
        m_failed = true;
        Q_EMIT readFailed(appended.failure().cause);
    }
}
