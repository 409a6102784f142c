#include "shop/ShopToken.h"

#include "db/Database.h"
#include "shop/ShopClient.h"
#include "shop/ShopText.h"

#include <QStringList>

namespace ShopToken {

Answer ReadAnswer(const ShopResult &result)
{
    Answer answer;
    const QString text = result.toText();
    if (result.isText() && text.startsWith(QLatin1String("suc|"))) {
        const QStringList fields = text.split(QLatin1Char('|'));
        answer.accepted = true;
        answer.shopType = fields.value(1);
        answer.token = fields.value(2);
        answer.knr = fields.value(3);
        answer.name = fields.value(4);
    } else if (result.isText() && text.startsWith(QLatin1String("err|"))) {
        answer.message = QString(text).remove(QStringLiteral("err|"));
    } else {
        answer.message = QStringLiteral("Unbekannter Fehler - ") + text;
    }
    return answer;
}

bool Store(DbConnection &db, const QString &computer, const QString &token, const QString &knr)
{
    DbTransaction transaction(db);
    if (!db.exists(QStringLiteral("SELECT * FROM db07_Einstellungen WHERE Computername = ? ORDER BY ID DESC"),
                   {computer}))
        return false;
    // Every row of the computer, not only those already set up: a row still
    // waiting for its first save gets the token too, and that save keeps it.
    db.exec(QStringLiteral("UPDATE db07_Einstellungen SET XML_Graphity = ?, KNR = ?  WHERE Computername = ?"),
            {RotateLetters(token), knr, computer});
    transaction.commit();
    return true;
}

} // namespace ShopToken
