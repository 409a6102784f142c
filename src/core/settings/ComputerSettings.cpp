/*
 * Keeps per-computer name/value rows in db33_Platzeinstellungen. The flag functions build on Value
 * and SetValue, each with its own default.
 */
#include "core/settings/ComputerSettings.h"

#include "core/db/Database.h"

namespace ComputerSettings {

QString Value(DbConnection &db, const QString &computer, const QString &name, const QString &fallback)
{
    // If several rows share a computer and name, the one with the highest ID wins.
    DbRows rows = db.query(QStringLiteral("SELECT Wert FROM db33_Platzeinstellungen WHERE Computername = ? AND Name = ? "
                                          "ORDER BY ID DESC"),
                           {computer, name});
    return rows.next() ? rows.text(QStringLiteral("Wert")) : fallback;
}

void SetValue(DbConnection &db, const QString &computer, const QString &name, const QString &value)
{
    DbTransaction transaction(db);
    // The update comes first. Only when it matched no row is a new row inserted, so repeated saves
    // do not add rows. Both statements run inside one transaction.
    if (db.exec(QStringLiteral("UPDATE db33_Platzeinstellungen SET Wert = ? WHERE Computername = ? AND Name = ?"),
                {value, computer, name})
        == 0)
        db.exec(QStringLiteral("INSERT INTO db33_Platzeinstellungen (Computername, Name, Wert) VALUES (?, ?, ?)"),
                {computer, name, value});
    transaction.commit();
}

bool ReviewBeforeExport(DbConnection &db, const QString &computer)
{
    // Any text other than "0" counts as on, including a missing row.
    return Value(db, computer, QString::fromLatin1(ReviewOrder), QStringLiteral("1")) != QLatin1String("0");
}

void SetReviewBeforeExport(DbConnection &db, const QString &computer, bool on)
{
    SetValue(db, computer, QString::fromLatin1(ReviewOrder), DbText::flag(on));
}

bool TextFileQuantity(DbConnection &db, const QString &computer)
{
    // Only exactly "1" counts as on, with no trimming, so " 1" reads as off.
    return Value(db, computer, QString::fromLatin1(TextQuantity), QStringLiteral("0")) == QLatin1String("1");
}

void SetTextFileQuantity(DbConnection &db, const QString &computer, bool on)
{
    SetValue(db, computer, QString::fromLatin1(TextQuantity), DbText::flag(on));
}

} // namespace ComputerSettings
