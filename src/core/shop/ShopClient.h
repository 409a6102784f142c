#pragma once

#include "core/app/Failure.h"
#include "core/shop/ShopText.h"

#include <QNetworkRequest>

#include <QString>

#include <chrono>
#include <functional>

class AppContext;
class QWidget;

// What a web shop exchange gives its caller: the boolean true, the boolean
// false, or a text (a transfer code, a version, article fields, a token
// answer).
class ShopResult
{
public:
    ShopResult(bool value = false) : m_kind(value ? Kind::True : Kind::False) {}
    ShopResult(const QString &text) : m_kind(Kind::Text), m_text(text) {}
    ShopResult(const char *) = delete; // would quietly become a boolean

    bool isText() const { return m_kind == Kind::Text; }
    bool isTrue() const { return m_kind == Kind::True; }
    bool isFalse() const { return m_kind == Kind::False; }
    // The text; empty for the two booleans.
    QString text() const { return m_text; }
    // The text, or the boolean written out as German users read it
    // ("Wahr", "Falsch").
    QString toText() const;

    bool operator==(const ShopResult &other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text;
    }

private:
    enum class Kind { False, True, Text };
    Kind m_kind;
    QString m_text;
};

// Where the request of an exchange got: it never left (no connection,
// refused, nothing sent), it left and no usable answer came (time-out,
// connection lost, a server error, an answer that is no shop answer), or the
// shop answered. An order whose fate is unknown is not told as an internet
// error: its caller says that it is unknown.
enum class ShopDelivery { NotSent, Unknown, Answered };

// Why an exchange with the web shop gave nothing to use, and what the user
// is to see of it.
struct ShopFailure
{
    ShopFailure() = default;
    explicit ShopFailure(QString cause, ShopDelivery delivery = ShopDelivery::NotSent)
        : cause(std::move(cause)), delivery(delivery)
    {
    }

    // The description of the internet error, or the shop's answer without
    // its success mark.
    QString cause;
    ShopDelivery delivery = ShopDelivery::NotSent;
    // The critical message the window shows for it; none (an empty TEXT)
    // for an order, which its caller tells in the words of what became of
    // it, and none for an internet error told less than 15 minutes ago.
    QString title;
    QString text;
    // The records could not be read or written: CAUSE is the database's
    // text and TEXT is empty; DELIVERY is NotSent before the request was
    // built, Unknown once it was posted. The window tells it in the words
    // of what it was doing.
    bool database = false;

    bool toTell() const { return !text.isEmpty(); }
};

// What PostShopRequest gives back: the shop's result, or why there is none.
using ShopReply = Result<ShopResult, ShopFailure>;

// The request of a document as the transport posts it: the endpoint with its
// headers, and the form body.
struct ShopRequest
{
    QNetworkRequest request;
    QByteArray body;
};

// The client of the maker's web shop API. Builds request documents, posts
// them to the endpoint of the system record and reads the answers. Every
// call reads the records afresh; nothing is kept between exchanges except
// the time of the last internet error message in the system record.
class ShopClient
{
public:
    // The shop the user logs in to: the company shop (customer number) or
    // the private shop (login name); decides the text of a rejected login.
    enum class Shop { Company, Private };

    // OWNER is the window its debug messages belong to.
    explicit ShopClient(AppContext &context, QWidget *owner = nullptr, Shop shop = Shop::Company);

    // The status words of the token answer, shared with the web shop.
    static constexpr const char *TokenLocked = "blk";
    static constexpr const char *TokenRejected = "rej";
    static constexpr const char *TokenAccepted = "acc";

    // The largest answer body taken (1 MiB); a longer one is a failed exchange.
    static constexpr qint64 AnswerLimit = 1024 * 1024;

    // "SendNubrel", "GetUpdates", "GetUpdatesAmIOld", "GetArticle",
    // "GetToken", "SendImprove".
    static QStringList Actions();

    // The request document for ACTION, or an empty text for an action that
    // is none of the six. ACTIONTEXT is the article number for "GetArticle"
    // (escaped here), for the other actions a fragment the caller made with
    // the helpers below; ITEMSTEXT is appended after LOGDATA as it is. The
    // database's failure when the records cannot be read.
    Result<QString> BuildShopRequest(const QString &action, const QString &actionText,
                                     const QString &itemsText) const;

    // Posts DOCUMENT (built for ACTION) and interprets the answer:
    // "SendNubrel" the transfer code or true, "GetUpdates" the whole answer,
    // "GetUpdatesAmIOld" the version or "current", "GetArticle" the article
    // fields or false, "GetToken" "suc|…"/"err|…" or true, "SendImprove"
    // true or false. A failed exchange is logged and gives its failure, with
    // the internet error message to show at most once per 15 minutes; so
    // does a database that fails meanwhile (ShopFailure::database).
    ShopReply PostShopRequest(const QString &document, const QString &action);
    // The whole exchange of a window: builds the request for ACTION, hands
    // it to the debug box and posts it. A database that fails on the way is
    // the reply's failure (ShopFailure::database).
    ShopReply Ask(const QString &action, const QString &actionText, const QString &itemsText = QString());

    // The endpoint: the ShopApiUrl setting of the system record.
    QString ShopApiUrl() const;
    // Hex form of the network adapters, user and computer name.
    QString ClientIdentity() const;
    QString NetworkAdapterText() const;
    // The shop's order import page for the transfer code ID, with this
    // client's identity as "sid"; the host is the ShopWebHost setting.
    QString OrderImportUrl(const QString &id) const;
    // The same page without its query, as the transfer wait window shows it.
    QString OrderImportPage() const;
    // Hands the document, secrets masked, to the context's shopRequestText
    // (the main window's debug box).
    void ShowRequestText(const QString &document) const;

    // Fragments for the callers, values escaped.
    // "<dopwd>" + rotated password + "</dopwd><dologin>" + rotated login + "</dologin>"
    static QString TokenActionText(const QString &password, const QString &login);
    // The one ITEM of a suggestion, single quotes removed, every line break
    // as CR LF.
    static QString SuggestionItemsText(const QString &suggestion);
    // One ITEM of an order: ANR, M, ScanID, U, D.
    static QString OrderItem(const QString &articleNumber, const QString &count,
                             const QString &scanId, const QString &user, const QString &day);

    // The request of DOCUMENT as the transport posts it; a failure (not
    // sent, nothing to tell yet) with its German cause when the endpoint is
    // not set, invalid or not HTTPS (plain HTTP only to this computer).
    Result<ShopRequest, ShopFailure> PrepareRequest(const QString &document) const;
    // The article fields of a "GetArticle" answer BODY (raw bytes); none for
    // "notfound" or an answer without fields.
    static QStringList ArticleFields(const QByteArray &body);

    // How long an exchange may take before it counts as failed (30 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The adapters the identity lists; tests give a fixed list.
    std::function<NetworkAdapterList()> adapters = SystemNetworkAdapters;

private:
    // SENDONCE: the request is never sent a second time by the network
    // stack (an order); a closed connection, a redirect or a proxy login
    // that would need it ends the exchange.
    // The answer text, or the internet error (nothing to tell yet).
    Result<QString, ShopFailure> exchange(const QString &document, bool sendOnce);
    // PostShopRequest; throws DbError.
    ShopReply post(const QString &document, const QString &action);
    ShopFailure failExchange(ShopFailure failure, const QString &action);
    ShopResult readTokenAnswer(const QString &answer);
    void showDebug(const QString &text) const;
    void logFailure(const QString &remark) const;

    AppContext &m_context;
    QWidget *m_owner;
    Shop m_shop;
    std::chrono::milliseconds m_timeout{30000};
};
