/*
 * Keeps the fields of the last shop lookup for each article in db34_Artikeldaten and reads article
 * names back from it. Store writes the fields joined by '|', Remember does the same on its own
 * connection and drops database errors, and Designations takes the text before the first '|' as
 * the name.
 */
#include "core/shop/ArticleCache.h"

#include "core/app/AppContext.h"
#include "core/db/Database.h"

#include <QSet>

namespace ArticleCache {

void Store(DbConnection &db, const QString &article, const QStringList &fields, const QDateTime &at)
{
    // The text is cut to 5000 characters, so later fields can be lost or cut short; the name comes
    // first and is kept unless it alone is longer.
    const QString text = fields.join(QLatin1Char('|')).left(5000);
    DbTransaction transaction(db);
    // An UPDATE that changes no row means the article is not cached yet, so it is inserted; the
    // transaction commits both statements together.
    if (db.exec(QStringLiteral("UPDATE db34_Artikeldaten SET Felder = ?, Datum = ? WHERE ANR = ?"),
                {text, DbText::fromDateTime(at), article})
        == 0)
        db.exec(QStringLiteral("INSERT INTO db34_Artikeldaten (ANR, Felder, Datum) VALUES (?, ?, ?)"),
                {article, text, DbText::fromDateTime(at)});
    transaction.commit();
}

void Remember(AppContext &app, const QString &article, const QStringList &fields)
{
    // Fewer than two fields is not an article answer; ShopClient::ArticleFields never returns
    // fewer than two.
    if (article.isEmpty() || fields.size() < 2)
        return;
    try {
        DbConnection db(app.GetConnectionString());
        Store(db, article, fields, app.now());
    } catch (const DbError &) {
        // the cache is a convenience: the next lookup fills it again
    }
}

QHash<QString, QString> Designations(DbConnection &db, const QStringList &articles)
{
    QHash<QString, QString> names;
    if (articles.isEmpty())
        return names;
    // Duplicates are dropped before counting, so 25 entries naming 20 distinct articles still take
    // the one-by-one path, and 21 distinct articles read the table once.
    const QSet<QString> wanted(articles.begin(), articles.end());
    // a few articles are asked for one by one, many by reading the cache once
    if (wanted.size() <= 20) {
        for (const QString &article : wanted) {
            const QString fields =
                db.scalar(QStringLiteral("SELECT Felder FROM db34_Artikeldaten WHERE ANR = ?"), {article});
            if (!fields.isEmpty())
                names.insert(article, fields.section(QLatin1Char('|'), 0, 0));
        }
        return names;
    }
    DbRows rows = db.query(QStringLiteral("SELECT ANR, Felder FROM db34_Artikeldaten"));
    while (rows.next()) {
        const QString article = rows.text(QStringLiteral("ANR"));
        if (wanted.contains(article))
            names.insert(article, rows.text(QStringLiteral("Felder")).section(QLatin1Char('|'), 0, 0));
    }
    return names;
}

} // namespace ArticleCache
