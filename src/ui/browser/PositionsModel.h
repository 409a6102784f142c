#pragma once

#include "core/app/Failure.h"
#include "core/db/PositionsQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

class AppContext;
class QWidget;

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
    // When the database fails the list is empty but keeps the listing:
    // the next sort or relist() reads it.
    [[nodiscard]] Outcome showAll();
    [[nodiscard]] Outcome showBatch(qint64 scanId);
    [[nodiscard]] Outcome showArticle(const QString &articleNumber);
    // Lists the positions of ARTICLENUMBER once they can be read: the
    // database failed before they were asked for, so the list is empty until
    // the next sort or relist().
    void holdArticle(const QString &articleNumber);
    // No rows, and nothing listed.
    void clear();
    // Whether the listing could not be read, and reads it again as its show
    // function reads it.
    bool unread() const { return m_unread; }
    [[nodiscard]] Outcome relist();

    // Sorted by COLUMN in ORDER, or (SORTED false) in the listing's own order.
    // Re-reads the current listing, as the show functions read it.
    [[nodiscard]] Outcome setSorting(bool sorted, int column, Qt::SortOrder order);
    bool isSorted() const { return m_sorted; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The stored ID and ANR of a row (0 / "" outside the rows).
    qint64 idAt(int row) const;
    QString articleAt(int row) const;
    // Where the position with ID stands in the current order; -1 when it is
    // not listed.
    Result<int> rowOfId(qint64 id) const;
    // All rows of the listing, also those not yet offered to the view.
    Result<int> totalRows() const;
    // Offers the view the rows up to ROW.
    void reveal(int row);
    // A window that could not be read is read again at the next look; until
    // then the view shows its cells empty and nothing is asked again.
    void retry();
    // The list paints from the rows it holds: while VIEWPORT paints, or
    // while the program waits for the database, a row not yet read shows
    // as "…" and is read right after, then painted again.
    void paintsOn(const QWidget *viewport) { m_viewport = viewport; }
    static constexpr const char *Unread = "…";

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

Q_SIGNALS:
    // Reading rows for the view failed (the view asks while it paints); the
    // cells stay empty until retry(). Sent once until then.
    void readFailed(const QString &cause) const;

private:
    using Row = PositionsQuery::Row;
    using Toward = PositionsQuery::Toward;
    struct Page
    {
        QList<Row> rows;
        QHash<qint64, qint64> numbers; // "Pos." by ID when sorted by another column
        bool numbered = false;         // the rows' numbers were looked up
    };

    // Reads nothing when READ is false, as if the listing had failed.
    Outcome list(Listing listing, const QVariant &value, bool read = true);
    Outcome load(); // the first rows of the current listing
    void prepareQuery() const;
    bool descending() const { return m_sorted && m_sortOrder == Qt::DescendingOrder; }
    bool numberedByRank() const; // "Pos." is not the row's place in the current order
    Result<QList<Row>> readPage(int page) const;
    Page *pageOf(int row) const; // reads the window when it is not at hand
    const Row *rowAt(int row) const;
    bool fetchPage(int page) const;
    void numberPage(Page &page) const;
    void failed(const Failure &failure) const;
    // Whether a cell asked for now must come from what is held.
    bool paintingNow() const;
    // Reads what the painting found missing, once nothing waits.
    void want(int page, bool numbers) const;
    void readWanted();

    AppContext &m_context;
    QIcon m_icon;
    mutable PositionsQuery m_query;
    Listing m_listing = Listing::None;
    QVariant m_value;
    bool m_unread = false; // the listing could not be read; it shows no rows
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
    mutable bool m_failed = false; // a read for the view failed; none again until retry()
    const QWidget *m_viewport = nullptr;
    mutable QList<int> m_wantedPages;    // to read for the painting
    mutable QList<int> m_wantedNumbers;  // to number for the painting
    mutable bool m_wantedCount = false;  // the count, for "Pos." counting down
    mutable bool m_readQueued = false;
};
