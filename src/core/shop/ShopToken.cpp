/*
 * Reads the shop's answer to a login token request and stores an accepted token. ReadAnswer works
 * on the result PostShopRequest gave, and Store takes the token from that answer.
 */
#include "core/shop/ShopToken.h"

#include "core/db/Database.h"
#include "core/settings/SettingsStore.h"
#include "core/shop/ShopClient.h"
#include "core/shop/ShopText.h"

#include <QStringList>

namespace ShopToken {

Answer ReadAnswer(const ShopResult &result)
{
    Answer answer;
    const QString text = result.toText();
    // value() gives an empty text past the last field, so "suc|F|tok" is accepted with an empty
    // KNR and name.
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
    return SettingsStore::SaveToken(db, computer, RotateLetters(token), knr);
}

} // namespace ShopToken
