#pragma once

#include <QString>

class DbConnection;

// Settings of one computer that the settings record has no column for, kept
// in a table of the program's own (db33_Platzeinstellungen), one row per
// computer and name. Every function throws DbError.
namespace ComputerSettings {

// "Bestellung vor dem Export prüfen": on unless switched off.
inline constexpr const char *ReviewOrder = "BestellungPruefen";

// The value of NAME for COMPUTER; FALLBACK when none was stored.
QString Value(DbConnection &db, const QString &computer, const QString &name, const QString &fallback = QString());
void SetValue(DbConnection &db, const QString &computer, const QString &name, const QString &value);

// Whether the export shows the review window first (default on).
bool ReviewBeforeExport(DbConnection &db, const QString &computer);
void SetReviewBeforeExport(DbConnection &db, const QString &computer, bool on);

} // namespace ComputerSettings
