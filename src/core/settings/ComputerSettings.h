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

// "Menge als sechste Spalte schreiben": off unless switched on.
inline constexpr const char *TextQuantity = "TextdateiMenge";

// Whether the export shows the review window first (default on).
bool ReviewBeforeExport(DbConnection &db, const QString &computer);
void SetReviewBeforeExport(DbConnection &db, const QString &computer, bool on);

// Whether the text file carries the packages as a sixth column "Menge"
// (default off: the five columns its readers know).
bool TextFileQuantity(DbConnection &db, const QString &computer);
void SetTextFileQuantity(DbConnection &db, const QString &computer, bool on);

} // namespace ComputerSettings
