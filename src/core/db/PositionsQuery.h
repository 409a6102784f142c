#pragma once

#include "core/app/Failure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

class DbConnection;

// The statements of the positions list: the positions of one listing (all,
// one batch, one article number) read window by window in the list's order,
// their count, the place of one position in that order, and the running
// numbers "Pos." of a list sorted by another column.
//
// The order is (sort key, ID), ascending or descending; positions without a
// key come first when ascending and last when descending, on every engine.
// Every sort key has an index in that order, so a window is read straight
// from it: next to a known row by continuing from its key, elsewhere by
// counting in from one end.
//
// Each call opens its own connection to TARGET; a call whose database fails
// hands the failure back as its result, the database's words as its cause.
class PositionsQuery
{
public:
    enum class Listing { None, All, Batch, Article };
    enum class Key { Article, Batch, User, Time };
    enum class Toward { Up, Down }; // larger or smaller (key, ID)

    struct Row
    {
        qint64 id = 0;
        QVariant anr;
        QVariant scanId;
        QVariant user;
        QVariant date;
        QVariant key; // the sort key as the database compares it
    };

    explicit PositionsQuery(QString target = QString());

    void setTarget(const QString &target) { m_target = target; }
    // The positions listed: all (VALUE ignored), those of batch VALUE or of
    // article number VALUE; None lists nothing.
    void setListing(Listing listing, const QVariant &value = QVariant());
    void setKey(Key key) { m_key = key; }
    Listing listing() const { return m_listing; }
    QVariant value() const { return m_value; }
    Key key() const { return m_key; }

    // Up to LIMIT rows in ORDER (Up: ascending), the first OFFSET left out.
    Result<QList<Row>> read(Toward order, int limit, qint64 offset = 0) const;
    // Up to LIMIT rows next to (KEY, ID) TOWARD a side, nearest first;
    // INCLUSIVE takes the row itself too. KEY may be null.
    Result<QList<Row>> next(const QVariant &key, qint64 id, Toward toward, bool inclusive, int limit) const;
    // The number of positions listed. A listing counted before with the same
    // highest ID has the same rows, whatever its order: it is not counted again.
    Result<qint64> count() const;
    // Whether the listing holds at least ROWS positions.
    Result<bool> reaches(qint64 rows) const;
    // Where a position stands in an order: ROW from 0, -1 when it is not
    // listed; KEY its sort key.
    struct Place
    {
        qint64 row = -1;
        QVariant key;
    };
    // Where the position ID stands in ORDER.
    Result<Place> placeOf(qint64 id, Toward order) const;

    // "Pos." of the rows: each one's place, from 1, when the listing is
    // ordered by ANR (no ANR first), then by the order of storing.
    Result<QHash<qint64, qint64>> numbers(const QList<Row> &rows) const;

    // Whether the article number was ever scanned.
    static Result<bool> scanned(const QString &target, const QString &articleNumber);

private:
    // How many positions of the listing have a smaller ANR than each ANR.
    // Made once per listing and kept while no position is added.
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

    // The steps of the calls above on DB; each throws DbError.
    QList<Row> nextRows(const QVariant &key, qint64 id, Toward toward, bool inclusive, int limit) const;
    qint64 countOn(DbConnection &db) const;
    Place placeOn(DbConnection &db, qint64 id, Toward order) const;
    QHash<qint64, qint64> numbersOn(DbConnection &db, const QList<Row> &rows) const;
    QString keyExpression() const;
    QString where(const QString &more = QString()) const;
    QVariantList conditionValues() const;
    QString orderBy(Toward order) const;
    // Opens its own connection.
    QList<Row> select(const QString &more, const QVariantList &moreValues, Toward order, int limit,
                      qint64 offset = 0) const;
    void countArticles(DbConnection &db, qint64 lastId = -1) const; // LASTID: MAX(ID) when known
    qint64 articlesBefore(const QVariant &anr) const; // no ANR or a smaller one, from countArticles

    struct Counted
    {
        Listing listing = Listing::None;
        QVariant value;
        qint64 lastId = -1;
        qint64 rows = 0;
    };

    QString m_target;
    Listing m_listing = Listing::None;
    QVariant m_value;
    Key m_key = Key::Article;
    mutable ArticleCounts m_articles;
    mutable Counted m_counted;
};
