#pragma once

#include "core/app/Failure.h"
#include "core/db/BatchesQuery.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QVariant>

class AppContext;

// The entries of the batch selector cboScanID: "alle", then one entry per
// batch, user and day, newest batch first ("12  |  05.02.2009  |  default  |
// 37 Pos."). A database holds thousands of batches, so the entries are read
// a number of batches at a time, as the drop-down list is scrolled.
class BatchListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit BatchListModel(AppContext &context, QObject *parent = nullptr);

    // "alle" and the newest batches; only "alle" when the database fails.
    [[nodiscard]] Outcome reload();
    // Adds the entries of the batches stored since the entries were read
    // (batch numbers rise as batches are stored, so they come first); the
    // entries read stay, also when the database fails.
    [[nodiscard]] Outcome refresh();

    // The first entry of batch SCANID, reading on as far as needed; -1 when
    // the batch has none.
    Result<int> rowOfBatch(qint64 scanId);
    // The entry with the text ENTRY of batch BATCH (null: positions without
    // a batch number), reading on as far as needed; -1 when there is none.
    Result<int> rowOfEntry(const QString &entry, const QVariant &batch);

    // A read that failed while the list was scrolled is tried again from here on.
    void retry() { m_failed = false; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int BatchesPerFetch = 12;

Q_SIGNALS:
    // Reading on while the list was scrolled failed; the list keeps what it has.
    void readFailed(const QString &cause);

private:
    // The entries of the next batches below the last one read.
    Result<QList<BatchesQuery::Entry>> readMore();
    // Reads on and appends; false at the end.
    Result<bool> appendMore();
    // Reads on until ROW is read; false when there are fewer entries.
    Result<bool> holds(int row);

    AppContext &m_context;
    BatchesQuery m_query;
    // "alle" first, then newest batch first; each batch number is the
    // entry's item data (Qt::UserRole)
    QList<BatchesQuery::Entry> m_entries{{QStringLiteral("alle"), QVariant()}};
    QVariant m_below;        // the lowest batch number read so far; null before the first
    bool m_done = true;      // also the entries without a batch number were read
    bool m_failed = false;   // reading on failed; not tried again until retry()
};
