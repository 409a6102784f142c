/*
 * Works through the article list one request at a time, without blocking. start() calls next(),
 * which builds and posts a GetArticle request and returns; the reply's finished signal calls
 * answered(), which caches and announces a found article and then calls next() again. When the
 * list runs out or a request cannot be prepared, finished() is emitted. m_timer aborts a reply
 * that takes longer than timeout, and that reply then also ends in answered().
 */
#include "core/shop/ArticleLookup.h"

#include "core/app/AppContext.h"
#include "core/db/Database.h"
#include "core/shop/ArticleCache.h"
#include "core/shop/ShopClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>

ArticleLookup::ArticleLookup(AppContext &context, QStringList articles, QObject *parent)
    : QObject(parent), m_context(context), m_articles(std::move(articles))
{
    m_timer.setSingleShot(true);
    // Aborting makes the reply emit finished, so answered() still runs and moves on to the next
    // article.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

ArticleLookup::~ArticleLookup()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal that abort() emits from calling answered()
        // on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ArticleLookup::start()
{
    if (m_started)
        return;
    m_started = true;
    next();
}

void ArticleLookup::next()
{
    // Each pass either posts one request and returns or breaks out, so an article whose request
    // cannot be built ends the whole list with finished().
    while (m_next < m_articles.size()) {
        m_current = m_articles.at(m_next++);
        // as the article panel asks: quotes and percent signs never reach the shop
        QString value = m_current;
        value.remove(QLatin1Char('\''));
        value.remove(QLatin1Char('%'));
        ShopRequest prepared;
        try {
            const ShopClient shop(m_context);
            const Result<QString> document = shop.BuildShopRequest(QStringLiteral("GetArticle"), value, QString());
            if (!document)
                break;
            const Result<ShopRequest, ShopFailure> request = shop.PrepareRequest(document.value());
            if (!request)
                break; // no shop to ask
            prepared = request.value();
        } catch (const DbError &) {
            break;
        }
        m_reply = m_network.post(prepared.request, prepared.body);
        connect(m_reply, &QNetworkReply::finished, this, &ArticleLookup::answered);
        m_timer.start(timeout);
        return;
    }
    Q_EMIT finished();
}

void ArticleLookup::answered()
{
    m_timer.stop();
    // m_reply is cleared before next() can set a new one; a null pointer means no request is open
    // and nothing is left to handle.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply aborted by the timer has OperationCanceledError and status 0, so it matches neither
    // branch and the lookup goes on with the next article.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
        const QStringList fields = ShopClient::ArticleFields(reply->read(ShopClient::AnswerLimit));
        if (!fields.isEmpty()) {
            ArticleCache::Remember(m_context, m_current, fields);
            Q_EMIT found(m_current, fields.first());
        }
    } else if (reply->error() != QNetworkReply::NoError && reply->error() != QNetworkReply::OperationCanceledError
               && status == 0) {
        // no connection to the shop: the others would fail the same way
        m_next = m_articles.size();
    }
    next();
}
