#include "core/db/PositionsQuery.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const char *const columns = "SELECT ID, ANR, ScanID, Benutzer, Datum, %1 AS SortKey FROM db03_ArtikelScan";

} // namespace

PositionsQuery::PositionsQuery(QString target) : m_target(std::move(target)) {}

void PositionsQuery::setListing(Listing listing, const QVariant &value)
{
    m_listing = listing;
    m_value = listing == Listing::Batch || listing == Listing::Article ? value : QVariant();
}

QString PositionsQuery::keyExpression() const
{
    switch (m_key) {
    case Key::Batch:
        return QStringLiteral("ScanID");
    case Key::User:
        return QStringLiteral("Benutzer");
    case Key::Time:
        // exactly the indexed expression, or the index is not used
        return QString::fromLatin1(Schema::DateOrderKey);
    case Key::Article:
        break;
    }
    return QStringLiteral("ANR");
}

QString PositionsQuery::where(const QString &more) const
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

QVariantList PositionsQuery::conditionValues() const
{
    if (m_listing == Listing::Batch || m_listing == Listing::Article)
        return {m_value};
    return {};
}

QString PositionsQuery::orderBy(Toward order) const
{
    // Said in full: the engines differ in where they put a missing key
    // unless told, and the index of every key is made in this order.
    const QString key = keyExpression();
    return order == Toward::Down ? QStringLiteral(" ORDER BY ") + key + QStringLiteral(" DESC NULLS LAST, ID DESC")
                                 : QStringLiteral(" ORDER BY ") + key + QStringLiteral(" NULLS FIRST, ID");
}

QList<PositionsQuery::Row> PositionsQuery::select(const QString &more, const QVariantList &moreValues, Toward order,
                                                  int limit, qint64 offset) const
{
    QList<Row> rows;
    if (limit <= 0 || m_listing == Listing::None)
        return rows;
    QVariantList values = conditionValues() + moreValues;
    values << limit << offset;
    DbConnection db(m_target);
    DbRows found = db.query(QString::fromLatin1(columns).arg(keyExpression()) + where(more) + orderBy(order)
                                + QStringLiteral(" LIMIT ? OFFSET ?"),
                            values);
    const DbRows &q = found;
    while (found.next()) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.anr = q.value(1);
        row.scanId = q.value(2);
        row.user = q.value(3);
        row.date = q.value(4);
        row.key = q.value(5);
        rows << row;
    }
    return rows;
}

Result<QList<PositionsQuery::Row>> PositionsQuery::read(Toward order, int limit, qint64 offset) const
{
    return HandedBack([&] { return select(QString(), {}, order, limit, offset); });
}

Result<QList<PositionsQuery::Row>> PositionsQuery::next(const QVariant &key, qint64 id, Toward toward, bool inclusive,
                                                        int limit) const
{
    return HandedBack([&] { return nextRows(key, id, toward, inclusive, limit); });
}

QList<PositionsQuery::Row> PositionsQuery::nextRows(const QVariant &key, qint64 id, Toward toward, bool inclusive,
                                                    int limit) const
{
    // The rows with the same key, then those beyond it: each a range of
    // the key's index (one condition with OR would walk all rows of that key).
    const bool up = toward == Toward::Up;
    const QString beyondId = QStringLiteral(" AND ID ")
                             + (up ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                   : (inclusive ? QStringLiteral("<=") : QStringLiteral("<")))
                             + QStringLiteral(" ?");
    const QString k = keyExpression();
    if (key.isNull()) {
        // Rows without a key come before all others.
        QList<Row> rows = select(k + QStringLiteral(" IS NULL") + beyondId, {id}, toward, limit);
        if (up && rows.size() < limit)
            rows += select(k + QStringLiteral(" IS NOT NULL"), {}, toward, limit - int(rows.size()));
        return rows;
    }
    QList<Row> rows = select(k + QStringLiteral(" = ?") + beyondId, {key, id}, toward, limit);
    if (rows.size() < limit)
        rows += select(k + (up ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {key}, toward,
                       limit - int(rows.size()));
    if (!up && rows.size() < limit)
        rows += select(k + QStringLiteral(" IS NULL"), {}, toward, limit - int(rows.size()));
    return rows;
}

Result<qint64> PositionsQuery::count() const
{
    if (m_listing == Listing::None)
        return qint64(0);
    return OnDatabase(m_target, [this](DbConnection &db) { return countOn(db); });
}

qint64 PositionsQuery::countOn(DbConnection &db) const
{
    // Counting a long listing walks its index; positions are only ever added.
    const qint64 lastId = db.scalar(QStringLiteral("SELECT MAX(ID) FROM db03_ArtikelScan")).toLongLong();
    // A list sorted by another column than ANR numbers its rows from the
    // counts per article: read them now, and the count is their sum.
    if (m_listing == Listing::All && m_key != Key::Article)
        countArticles(db, lastId);
    if (m_articles.listing == m_listing && m_articles.value == m_value && m_articles.lastId == lastId)
        return m_articles.nullRows + m_articles.before.back();
    if (m_counted.listing != m_listing || m_counted.value != m_value || m_counted.lastId != lastId) {
        // All positions: the kept counts per article and those without one.
        const qint64 rows =
            m_listing == Listing::All
                ? db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(Anzahl), 0) FROM db12_ArtikelAnzahl) + "
                                           "(SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR IS NULL)"))
                      .toLongLong()
                : db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan") + where(), conditionValues())
                      .toLongLong();
        m_counted = {m_listing, m_value, lastId, rows};
    }
    return m_counted.rows;
}

Result<bool> PositionsQuery::reaches(qint64 rows) const
{
    if (m_listing == Listing::None)
        return rows <= 0;
    if (rows <= 0)
        return true;
    return OnDatabase(m_target, [this, rows](DbConnection &db) {
        return db.exists(QStringLiteral("SELECT ID FROM db03_ArtikelScan") + where()
                             + QStringLiteral(" LIMIT 1 OFFSET ?"),
                         conditionValues() + QVariantList{rows - 1});
    });
}

Result<PositionsQuery::Place> PositionsQuery::placeOf(qint64 id, Toward order) const
{
    if (m_listing == Listing::None)
        return Place{};
    return OnDatabase(m_target, [&](DbConnection &db) { return placeOn(db, id, order); });
}

PositionsQuery::Place PositionsQuery::placeOn(DbConnection &db, qint64 id, Toward order) const
{
    const QString k = keyExpression();
    DbRows own = db.query(QStringLiteral("SELECT ") + k + QStringLiteral(" AS SortKey FROM db03_ArtikelScan")
                              + where(QStringLiteral("ID = ?")),
                          conditionValues() + QVariantList{id});
    if (!own.next())
        return Place{};
    const QVariant mine = own.value(QStringLiteral("SortKey"));
    // The place, with its key once known.
    const auto at = [&mine](qint64 row) { return Place{row, mine}; };
    const bool up = order == Toward::Up;

    // All positions in ANR order: the positions of the smaller article
    // numbers are kept; only those of its own before it are counted.
    if (m_listing == Listing::All && m_key == Key::Article) {
        countArticles(db);
        const qint64 before =
            articlesBefore(mine)
            + (mine.isNull() ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR IS NULL "
                                                        "AND ID < ?"),
                                         {id})
                                   .toLongLong()
                             : db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR = ? "
                                                        "AND ID < ?"),
                                         {mine, id})
                                   .toLongLong());
        return at(up ? before : countOn(db) - 1 - before);
    }

    using Term = QPair<QString, QVariantList>;
    // Counts each range up to LIMIT rows (none: all); the sum, or -1 when a
    // range reached the limit.
    const auto count = [&](const QList<Term> &terms, qint64 limit) {
        QStringList counts;
        QVariantList values;
        for (const Term &term : terms) {
            if (limit > 0) {
                counts << QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 FROM db03_ArtikelScan")
                              + where(term.first) + QStringLiteral(" LIMIT ?) AS c)");
                values += conditionValues() + term.second + QVariantList{limit};
            } else {
                counts << QStringLiteral("(SELECT COUNT(*) FROM db03_ArtikelScan") + where(term.first)
                              + QStringLiteral(")");
                values += conditionValues() + term.second;
            }
        }
        DbRows found = db.query(QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")), values);
        if (!found.next())
            return qint64(-1);
        qint64 sum = 0;
        for (int i = 0; i < counts.size(); ++i) {
            const qint64 n = found.value(i).toLongLong();
            if (limit > 0 && n >= limit)
                return qint64(-1);
            sum += n;
        }
        return sum;
    };
    // Its place from 0 in ascending order among TOTAL rows, EARLIER before
    // it and LATER after it. The side named first is counted only while few
    // (a twentieth); else the other side, when at most half, and the place
    // taken from TOTAL; else the first side after all. A long listing is
    // then counted along its shorter side.
    const auto placeAmong = [&](const QList<Term> &earlier, const QList<Term> &later, qint64 total,
                                bool laterFirst) {
        const QList<Term> &first = laterFirst ? later : earlier;
        const QList<Term> &second = laterFirst ? earlier : later;
        const auto fromFirst = [&](qint64 n) { return n < 0 ? n : laterFirst ? total - 1 - n : n; };
        if (const qint64 n = count(first, std::max<qint64>(64, total / 20)); n >= 0)
            return fromFirst(n);
        if (const qint64 n = count(second, std::max<qint64>(1, (total + 1) / 2)); n >= 0)
            return laterFirst ? n : total - 1 - n;
        return fromFirst(count(first, 0));
    };

    // All positions by user: the positions of the other users are kept per
    // user; only those of its own user are counted, from the end its ID
    // is nearer to (positions of one user are spread over the IDs).
    if (m_listing == Listing::All && m_key == Key::User) {
        const qint64 total = countOn(db);
        DbRows kept = db.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM db03_ArtikelScan WHERE Benutzer IS NULL), "
                                              "(SELECT COALESCE(SUM(Anzahl), 0) FROM db13_BenutzerAnzahl "
                                              "WHERE Benutzer < ?), "
                                              "(SELECT COALESCE(SUM(Anzahl), 0) FROM db13_BenutzerAnzahl "
                                              "WHERE Benutzer = ?), "
                                              "(SELECT MAX(ID) FROM db03_ArtikelScan)"),
                               {mine, mine});
        if (!kept.next())
            return at(-1);
        const DbRows &q = kept;
        const qint64 nullRows = q.value(0).toLongLong();
        const qint64 before = mine.isNull() ? 0 : nullRows + q.value(1).toLongLong();
        const qint64 own = mine.isNull() ? nullRows : q.value(2).toLongLong();
        const qint64 lastId = q.value(3).toLongLong();
        const QString same = mine.isNull() ? QStringLiteral("Benutzer IS NULL") : QStringLiteral("Benutzer = ?");
        const QVariantList sameValues = mine.isNull() ? QVariantList{} : QVariantList{mine};
        const qint64 within = placeAmong({{same + QStringLiteral(" AND ID < ?"), sameValues + QVariantList{id}}},
                                         {{same + QStringLiteral(" AND ID > ?"), sameValues + QVariantList{id}}},
                                         own, id > lastId / 2);
        if (within < 0)
            return at(-1);
        return at(up ? before + within : total - 1 - (before + within));
    }

    // Otherwise the rows on either side of it in ascending order, counted
    // as ranges of the key's index; rows without a key come first.
    QList<Term> earlier;
    QList<Term> later;
    if (mine.isNull()) {
        earlier = {{k + QStringLiteral(" IS NULL AND ID < ?"), {id}}};
        later = {{k + QStringLiteral(" IS NULL AND ID > ?"), {id}}, {k + QStringLiteral(" IS NOT NULL"), {}}};
    } else {
        earlier = {{k + QStringLiteral(" IS NULL"), {}},
                   {k + QStringLiteral(" < ?"), {mine}},
                   {k + QStringLiteral(" = ? AND ID < ?"), {mine, id}}};
        later = {{k + QStringLiteral(" > ?"), {mine}}, {k + QStringLiteral(" = ? AND ID > ?"), {mine, id}}};
    }
    // The rows ahead of it in ORDER first.
    const qint64 total = countOn(db);
    const qint64 place = placeAmong(earlier, later, total, !up);
    return at(place < 0 || up ? place : total - 1 - place);
}

void PositionsQuery::countArticles(DbConnection &db, qint64 lastId) const
{
    // Positions are only ever added: the same highest ID, the same counts.
    if (lastId < 0)
        lastId = db.scalar(QStringLiteral("SELECT MAX(ID) FROM db03_ArtikelScan")).toLongLong();
    if (m_articles.listing == m_listing && m_articles.value == m_value && m_articles.lastId == lastId)
        return;
    ArticleCounts counts;
    counts.listing = m_listing;
    counts.value = m_value;
    counts.lastId = lastId;
    // All positions: the counts kept per article (a few thousand rows
    // instead of a million positions); a batch or one article: counted.
    const bool kept = m_listing == Listing::All;
    if (kept)
        counts.nullRows =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR IS NULL")).toLongLong();
    DbRows found = kept ? db.query(QStringLiteral("SELECT ANR, Anzahl FROM db12_ArtikelAnzahl ORDER BY ANR"))
                        : db.query(QStringLiteral("SELECT ANR, COUNT(*) FROM db03_ArtikelScan") + where()
                                       + QStringLiteral(" GROUP BY ANR ORDER BY ANR"),
                                   conditionValues());
    const DbRows &q = found;
    qint64 total = 0;
    while (found.next()) {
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

qint64 PositionsQuery::articlesBefore(const QVariant &anr) const
{
    if (anr.isNull())
        return 0;
    // The engines compare texts byte by byte in UTF-8.
    const QByteArray name8 = anr.toString().toUtf8();
    const auto name = [this](size_t i) {
        const quint32 begin = i ? m_articles.ends[i - 1] : 0;
        return QByteArrayView(m_articles.names.constData() + begin, qsizetype(m_articles.ends[i] - begin));
    };
    size_t low = 0;
    size_t high = m_articles.ends.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (name(mid).compare(name8) < 0) // compares unsigned bytes
            low = mid + 1;
        else
            high = mid;
    }
    return m_articles.nullRows + m_articles.before[low];
}

Result<QHash<qint64, qint64>> PositionsQuery::numbers(const QList<Row> &rows) const
{
    if (rows.isEmpty() || m_listing == Listing::None)
        return QHash<qint64, qint64>();
    return OnDatabase(m_target, [&](DbConnection &db) { return numbersOn(db, rows); });
}

QHash<qint64, qint64> PositionsQuery::numbersOn(DbConnection &db, const QList<Row> &rows) const
{
    QHash<qint64, qint64> numbers;
    countArticles(db);
    // Within its ANR a row comes after the positions of that ANR stored
    // before it; rows without ANR form one group of their own.
    QString inListing;
    if (m_listing == Listing::Batch)
        inListing = QStringLiteral(" AND o.ScanID = ?");
    else if (m_listing == Listing::Article)
        inListing = QStringLiteral(" AND o.ANR = ?");
    QVariantList values = conditionValues() + conditionValues();
    QStringList marks;
    for (const Row &row : rows) {
        marks << QStringLiteral("?");
        values << row.id;
    }
    DbRows found = db.query(
        QStringLiteral("SELECT s.ID, CASE WHEN s.ANR IS NULL "
                       "THEN (SELECT COUNT(*) FROM db03_ArtikelScan o WHERE o.ANR IS NULL AND o.ID < s.ID")
            + inListing
            + QStringLiteral(") ELSE (SELECT COUNT(*) FROM db03_ArtikelScan o WHERE o.ANR = s.ANR AND o.ID < s.ID")
            + inListing + QStringLiteral(") END FROM db03_ArtikelScan s WHERE s.ID IN (")
            + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
        values);
    QHash<qint64, qint64> earlier;
    const DbRows &q = found;
    while (found.next())
        earlier.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    for (const Row &row : rows)
        numbers.insert(row.id, articlesBefore(row.anr) + earlier.value(row.id) + 1);
    return numbers;
}

Result<bool> PositionsQuery::scanned(const QString &target, const QString &articleNumber)
{
    return OnDatabase(target, [&articleNumber](DbConnection &db) {
        return db.exists(QStringLiteral("SELECT ID FROM db03_ArtikelScan WHERE ANR = ?"), {articleNumber});
    });
}
