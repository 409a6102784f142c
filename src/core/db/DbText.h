#pragma once

#include <QDateTime>
#include <QString>

// How values stand in the database's text columns.
namespace DbText {
// The German regional form of a date and time; its first ten characters are the day.
inline constexpr const char *DateTimeFormat = "dd.MM.yyyy HH:mm:ss";
QString fromDateTime(const QDateTime &value);
QDateTime toDateTime(const QString &text); // invalid for anything else
QString flag(bool on);                      // "1" / "0"
// The article number a typed filter text searches for: every double and
// single quote removed, nothing trimmed. The positions list and the export
// both search with it, so the list shows what gets exported.
QString articleFilter(const QString &typed);
// What the user reads when another program holds the database WHERE (the
// file, or the server as describeServer names it) locked.
QString locked(const QString &where);
} // namespace DbText
