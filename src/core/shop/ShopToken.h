#pragma once

#include <QString>

class DbConnection;
class ShopResult;

// The shop login token. The customer's login and password are traded once
// for a token that later orders carry; the password itself is never stored.
namespace ShopToken {

// What a "GetToken" exchange brought.
struct Answer
{
    bool accepted = false;
    // when accepted
    QString shopType; // "F" company shop, "P" private shop
    QString token;    // as the shop sent it (255 characters)
    QString knr;      // customer number
    QString name;     // customer's name
    // when not accepted: the message for the user
    QString message;
};

// Reads the result of PostShopRequest for "GetToken": "suc|type|token|KNR|name",
// "err|" + message, or a boolean (an exchange that failed, an unknown status).
Answer ReadAnswer(const ShopResult &result);

// Stores TOKEN in the rotated form that orders send, and KNR, on every
// settings row of COMPUTER. False (nothing stored) when the computer has no
// row yet; the first save of the basic settings stores them then.
bool Store(DbConnection &db, const QString &computer, const QString &token, const QString &knr);

} // namespace ShopToken
