#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

class AppContext;
class DbConnection;

// The shop's article data as the last lookup of each article gave it
// (db34_Artikeldaten), so windows can name articles without asking the shop.
// Every function throws DbError.
namespace ArticleCache {

// Keeps FIELDS (the answer fields of a lookup, name first) for ARTICLE.
void Store(DbConnection &db, const QString &article, const QStringList &fields, const QDateTime &at);
// Store() on the program's database; a database that fails loses only the
// cached entry, never the lookup.
void Remember(AppContext &app, const QString &article, const QStringList &fields);
// The names of those of ARTICLES that a lookup gave, by article number.
QHash<QString, QString> Designations(DbConnection &db, const QStringList &articles);

} // namespace ArticleCache
