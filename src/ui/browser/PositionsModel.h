#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

class AppContext;
class DbConnection;

// The rows of the positions list lvwCustomer. Positions are never deleted, so
// a listing can hold every position ever scanned; the model therefore keeps
// only the row count and a few windows of rows, and reads each window from
// the database when the view first needs it. The view is offered the rows
// a growing part at a time (fetchMore), as it is scrolled down, since a tree
// view keeps an entry for every row it knows. Every sort key has an index,
// so a window is read in order straight from it: next to a window already
// read by continuing from its last key, elsewhere by counting in from the
// nearer end.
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

    // The view lays out every row it knows after each sort; these answer
    // without asking the model again per row.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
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
        bool anrNull = false;
        QString scanId;
        QString user;
        QString date;
        QVariant key;     // the sort key as the database compares it
        qint64 number = 0; // "Pos." when sorted by another column; 0 not known yet
    };
    struct Page
    {
        QList<Row> rows;
        bool numbered = false; // the rows' numbers were looked up
    };
    // How many positions of the listing have a smaller ANR than each ANR,
    // for the running numbers of a list sorted by another column. Made once
    // per listing and kept while no position is added.
    struct ArticleCounts
    {
        Listing listing = Listing::None;
        QVariant value;
        qint64 lastId = -1;  // the highest ID when counted
        qint64 nullRows = 0; // rows without ANR (first in ANR order)
        QByteArray names;    // every ANR in order, UTF-8, one after another
        std::vector<quint32> ends;  // where each name ends in names
        std::vector<qint64> before; // non-empty rows with a smaller ANR
    };
    enum class Toward { Up, Down }; // larger or smaller (key, ID)
    struct Counted
    {
        Listing listing = Listing::None;
        QVariant value;
        qint64 lastId = -1;
        qint64 rows = 0;
    };

    void list(Listing listing, const QVariant &value);
    void load(); // the first rows of the current listing
    QString sortKey() const;
    bool descending() const { return m_sorted && m_sortOrder == Qt::DescendingOrder; }
    bool numberedByRank() const; // "Pos." is not the row's place in the current order
    QString where(const QString &more = QString()) const;
    QVariantList conditionValues() const;
    // Rows of the listing that also meet MORE, in ORDER of (key, ID).
    QList<Row> read(const QString &more, const QVariantList &moreValues, Toward order, int limit,
                    int offset = 0) const;
    // Up to LIMIT rows next to (KEY, ID) TOWARD a side, nearest first;
    // INCLUSIVE takes the row itself too.
    QList<Row> next(const QVariant &key, qint64 id, Toward toward, bool inclusive, int limit) const;
    QList<Row> readPage(int page) const;
    Page *pageOf(int row) const; // reads the window when it is not at hand
    const Row *rowAt(int row) const;
    void fetchPage(int page) const;
    void numberPage(Page &page) const;
    void countArticles() const;
    static qint64 highestId(DbConnection &db);
    qint64 articlesBefore(const Row &row) const;

    AppContext &m_context;
    QIcon m_icon;
    Listing m_listing = Listing::None;
    QVariant m_value;
    bool m_sorted = false;
    int m_sortColumn = ColPos;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    mutable int m_rowCount = 0; // -1: not counted yet
    int m_offered = 0;          // rows the view knows of
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_pageUse; // least recently used first
    // A row whose place is known without its window (the chosen row after
    // sorting), so that window is read from it.
    mutable int m_anchorRow = -1;
    mutable Row m_anchor;
    mutable ArticleCounts m_articles;
    mutable Counted m_counted; // the last listing counted
    mutable bool m_articlesChecked = false; // for the current listing
};
