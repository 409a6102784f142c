#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class AppContext;

// The rows of the positions list lvwCustomer. Positions are never deleted, so
// a listing can hold every position ever scanned; the model therefore keeps
// only the row count and a few windows of rows, and reads each window from
// the database when the view first needs it. The view is offered the rows
// a growing part at a time (fetchMore), as it is scrolled down, since a tree
// view keeps an entry for every row it knows. Sorting happens in the
// database, on a fixed choice of sort keys.
//
// "Pos." is the running number of a row in the listing's own order (by ANR,
// then by the order of storing); it stays with its row when the list is
// sorted by another column, as a sorted list view keeps its item texts.
class PositionsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColPos, ColAnr, ColImportNr, ColUser, ColDate, ColumnCount };
    enum class Listing { None, All, Batch, Article };

    PositionsModel(AppContext &context, QObject *parent = nullptr);

    // Replaces the rows by the positions of a listing. The sorting stays.
    // Throws DbError.
    void showAll();
    void showBatch(qint64 scanId);
    void showArticle(const QString &articleNumber);
    // No rows.
    void clear();

    // Sorted by COLUMN in ORDER, or (SORTED false) in the listing's own order.
    // Re-reads the current listing. Throws DbError.
    void setSorting(bool sorted, int column, Qt::SortOrder order);
    bool isSorted() const { return m_sorted; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The stored ID and ANR of a row (0 / "" outside the rows).
    qint64 idAt(int row) const;
    QString articleAt(int row) const;
    // Where the position with ID stands in the current order; -1 when it is
    // not listed. Throws DbError.
    int rowOfId(qint64 id) const;
    // All rows of the listing, also those not yet offered to the view.
    // Throws DbError.
    int totalRows() const;
    // Offers the view the rows up to ROW.
    void reveal(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int PageRows = 128;
    static constexpr int FirstOffered = 2 * PageRows;
    static constexpr int CachedPages = 64;

private:
    struct Row
    {
        qint64 id = 0;
        QString anr;
        QString scanId;
        QString user;
        QString date;
    };
    struct SortKey
    {
        const char *expression; // fixed SQL text, never built from input
        bool indexed;           // windows can be read straight in this order
    };

    void list(Listing listing, const QVariant &value);
    void load(); // count (or ID order) of the current listing
    SortKey sortKey() const;
    bool descending() const { return m_sorted && m_sortOrder == Qt::DescendingOrder; }
    QString condition() const;
    QString orderBy() const;
    QVariantList conditionValues() const;
    const Row *rowAt(int row) const;
    void fetchPage(int page) const;
    qint64 position(int row, const Row &data) const;

    AppContext &m_context;
    QIcon m_icon;
    Listing m_listing = Listing::None;
    QVariant m_value;
    bool m_sorted = false;
    int m_sortColumn = ColPos;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    mutable int m_rowCount = 0; // -1: not counted yet
    int m_offered = 0;          // rows the view knows of
    // Orders no index serves are read once as a list of IDs.
    bool m_byIds = false;
    std::vector<qint64> m_ids;
    mutable QHash<int, QList<Row>> m_pages;
    mutable QList<int> m_pageUse; // least recently used first
    // ID → running number, made when the list is sorted by something else
    // than the listing's own order.
    mutable std::vector<std::pair<qint64, qint64>> m_positions;
    mutable bool m_positionsLoaded = false;
};
