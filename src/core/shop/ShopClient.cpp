/*
 * Builds the XML documents for the shop's actions from the settings and system records, sends them
 * as a form post and interprets the answer for each action. Ask builds the document, shows it, and
 * hands it to PostShopRequest, which calls post; post calls exchange, which checks the address in
 * PrepareRequest and waits in a local event loop under a timeout and a size limit. A failed
 * exchange becomes a ShopFailure that records whether the shop may have received the request;
 * failExchange shows at most one message per 15 minutes, using the last error time kept in the
 * system record, and logs it.
 */
#include "core/shop/ShopClient.h"

#include "core/db/Database.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SystemRecord.h"
#include "core/app/AppContext.h"
#include "core/app/LocalNames.h"

#include <QIODevice>
#include <QEventLoop>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

namespace {

// Every document starts with this declaration; its 43 characters are also the offset at which
// post() looks for the success element.
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
const QString appVersionText = QStringLiteral("A1.2.0");
// OrderImportPage replaces any path the host setting carries with this one.
const QString importPath = QStringLiteral("/_global/nubrel/import.asp");

// An article answer has to start with this prefix for ArticleFields; both it and the suffix are
// removed wherever they occur.
const QString articlePrefix = QStringLiteral("<DATA><RESULT><success>ok</success><code><![CDATA[");
const QString articleSuffix = QStringLiteral("]]></code></RESULT></DATA>");
const QString tokenPrefix = QStringLiteral("<DATA><RESULT><code><![CDATA[");
const QString tokenSuffix = QStringLiteral("]]></code></RESULT></DATA>");

// The answer body: its bytes taken two at a time as UTF-16LE units, with no
// byte-order mark handling and no conversion.
QString answerText(const QByteArray &body)
{
    // An odd last byte is dropped: 5 bytes give 2 characters, and the bytes 41 00 give "A".
    QString text;
    text.reserve(body.size() / 2);
    for (qsizetype i = 0; i + 1 < body.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(body.at(i))
                                                | (static_cast<unsigned char>(body.at(i + 1)) << 8))));
    return text;
}

// The body of an answer outside 2xx as text for a message: UTF-16LE as the
// shop writes, unless the server says otherwise or the bytes are plainly
// 8-bit text (an error page of a proxy in front of the shop).
QString errorAnswerText(const QByteArray &body, const QString &contentType)
{
    // Lowercased so that "UTF-16" or "UTF-8" in any case are found.
    const QString type = contentType.toLower();
    bool wide = type.contains(QLatin1String("utf-16"));
    // Without a charset, the odd bytes of the first 64 are checked, which are the high bytes of
    // UTF-16LE text; with 64 bytes there are 32 odd positions, and wide needs at least 16 zeros. A
    // one-byte body is never wide.
    if (!type.contains(QLatin1String("charset"))) {
        int zeros = 0;
        const qsizetype probe = std::min<qsizetype>(body.size(), 64);
        for (qsizetype i = 1; i < probe; i += 2)
            zeros += body.at(i) == 0;
        wide = probe >= 2 && zeros * 2 >= probe / 2;
    }
    if (wide)
        return answerText(body);
    // With no charset, text that is not wide is read as UTF-8; any declared charset other than
    // UTF-8 or UTF-16 is read as Latin-1.
    QStringDecoder decoder(type.contains(QLatin1String("utf-8")) || !type.contains(QLatin1String("charset"))
                               ? QStringDecoder::Utf8
                               : QStringDecoder::Latin1);
    return decoder.decode(body);
}

// Minutes between two times counted as minute boundaries crossed, on the
// wall clock as the records hold it.
qint64 minuteBoundaries(const QDateTime &from, const QDateTime &to)
{
    // Julian day times 1440 plus the minute of the day; seconds are ignored, so 10:14:59 to
    // 10:15:00 counts as 1, while 10:15:00 to 10:15:59 counts as 0.
    const auto minuteNumber = [](const QDateTime &t) {
        return t.date().toJulianDay() * 1440 + t.time().hour() * 60 + t.time().minute();
    };
    return minuteNumber(to) - minuteNumber(from);
}

// The token field of a token payload (rotated or not) replaced by asterisks.
QString maskTokenPayload(const QString &payload)
{
    // Field 2 is the one readTokenAnswer checks as the token; a payload with fewer than three
    // fields comes back unchanged.
    QStringList fields = payload.split(QLatin1Char('|'));
    if (fields.size() < 3)
        return payload;
    fields[2] = QStringLiteral("*****");
    return fields.join(QLatin1Char('|'));
}

QString maskTokenAnswer(const QString &answer)
{
    // Everything between the first "<![CDATA[" (9 characters) and the last "]]>" is masked; an
    // answer without them is masked as a bare payload.
    const qsizetype start = answer.indexOf(QLatin1String("<![CDATA["));
    const qsizetype end = answer.lastIndexOf(QLatin1String("]]>"));
    if (start < 0 || end < start)
        return maskTokenPayload(answer);
    const qsizetype from = start + 9;
    return answer.left(from) + maskTokenPayload(answer.mid(from, end - from)) + answer.mid(end);
}

QString describe(QNetworkReply::NetworkError error, const QString &fallback)
{
    // Errors not listed here use the fallback, which exchange() passes as the reply's own error
    // text.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Die Verbindung zum Webshop wurde abgelehnt.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server des Webshops wurde nicht gefunden.");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError: // closed before any answer; never sent twice
        return QStringLiteral("Der Webshop hat die Verbindung vorzeitig geschlossen.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Die sichere Verbindung zum Webshop kam nicht zustande "
                              "(Zertifikat nicht vertrauenswürdig).");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("Keine Netzwerkverbindung.");
    default:
        return fallback;
    }
}

// A request body that can be read once only. The network stack sends a
// request again by itself when the connection closes before any answer; the
// shop may have recorded the first one, and an order must not arrive twice.
// Without a second reading the exchange ends as a closed connection.
class ReadOnce : public QIODevice
{
public:
    // The device is opened here, so it can be read as soon as it is handed to post().
    explicit ReadOnce(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Refusing to rewind is what keeps the network stack from sending the body a second time.
    bool reset() override { return false; }
    // Counts the bytes not yet read, plus any the QIODevice base class still holds in its buffer.
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    // Hands out at most the requested size: 10 bytes read in blocks of 4 give 4, 4 and 2, and then
    // -1, which marks the end of the data.
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 count = std::min(size, qint64(m_data.size()) - m_read);
        if (count <= 0)
            return m_read >= m_data.size() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    // Writing is refused; the device is only a source for the upload.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

bool isLoopbackHost(const QString &host)
{
    // Only "localhost" in any case, or a literal address that is a loopback address, counts; other
    // host names are not looked up, because QHostAddress of a name is null.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString ShopResult::toText() const
{
    // True and false come out as German words; a text result comes out as it is.
    switch (m_kind) {
    case Kind::True:
        return QStringLiteral("Wahr");
    case Kind::False:
        return QStringLiteral("Falsch");
    case Kind::Text:
        break;
    }
    return m_text;
}

ShopClient::ShopClient(AppContext &context, QWidget *owner, Shop shop)
    : m_context(context), m_owner(owner), m_shop(shop)
{
}

QStringList ShopClient::Actions()
{
    // BuildShopRequest accepts only these actions, and post() has a branch for each of them.
    return {QStringLiteral("SendNubrel"), QStringLiteral("GetUpdates"), QStringLiteral("GetUpdatesAmIOld"),
            QStringLiteral("GetArticle"), QStringLiteral("GetToken"), QStringLiteral("SendImprove")};
}

Result<QString> ShopClient::BuildShopRequest(const QString &action, const QString &actionText,
                                             const QString &itemsText) const
{
    // An unknown action gives an empty document as its result, not a failure.
    if (!Actions().contains(action))
        return QString();

    // These defaults stay when this computer has no settings record; the API login fields stay
    // empty when the system record has no shop login.
    QString knr = QStringLiteral("-");
    QString shopType = QStringLiteral("P");
    QString token = QStringLiteral("-");
    QString databaseVersion = QStringLiteral("-");
    QString apiLogin, apiPassword, apiSecret;
    const Outcome read = HandedBack([&] {
        DbConnection db(m_context.GetConnectionString());
        if (const std::optional<SettingsRecord> settings = SettingsStore::Load(db, LocalComputerName())) {
            knr = (*settings)["KNR"];
            shopType = (*settings)["KTypus"];
            token = (*settings)["XML_Graphity"];
        }
        if (const std::optional<SystemRecord::ShopLogin> system = SystemRecord(db).shopLogin()) {
            databaseVersion = system->version;
            apiLogin = system->apiLogin;
            apiPassword = system->apiPassword;
            apiSecret = system->apiSecret;
        }
    });
    // When the database could not be read, the failure is passed on and no document is built.
    if (!read)
        return read.failure();

    const QString customer = QStringLiteral("<doknr>") + ShopXml::text(knr)
                             + QStringLiteral("</doknr>");
    const QString kind = QStringLiteral("<doktypus>") + ShopXml::text(shopType)
                         + QStringLiteral("</doktypus>");
    const QString start = QStringLiteral("<DATA><ACTION><do>") + action + QStringLiteral("</do>");
    QString head;
    // The order of the elements depends on the action: an order carries the token in CDATA between
    // customer and type, an article lookup puts the article number first, and GetToken and
    // SendImprove put actionText first.
    if (action == QLatin1String("SendNubrel"))
        head = start + customer + QStringLiteral("<dotok>") + ShopXml::cdata(token)
               + QStringLiteral("</dotok>") + kind + actionText;
    else if (action == QLatin1String("GetUpdates") || action == QLatin1String("GetUpdatesAmIOld"))
        head = start + customer + kind + actionText;
    else if (action == QLatin1String("GetArticle"))
        head = start + QStringLiteral("<doanr>") + ShopXml::cdata(actionText) + QStringLiteral("</doanr>")
               + customer + kind;
    else // GetToken, SendImprove
        head = start + actionText + customer + kind;

    // The user name is the fixed text "test"; the client identity and the API login data are sent
    // with every action.
    const QString logData = QStringLiteral("<LOGDATA><locsid>") + ShopXml::cdata(ClientIdentity().trimmed())
                            + QStringLiteral("</locsid><locusername>test</locusername><apilogin>")
                            + ShopXml::text(apiLogin) + QStringLiteral("</apilogin><apipwd>")
                            + ShopXml::text(apiPassword) + QStringLiteral("</apipwd><apisec>")
                            + ShopXml::text(apiSecret) + QStringLiteral("</apisec></LOGDATA>");

    // actionText and itemsText are inserted as they are; TokenActionText, SuggestionItemsText and
    // OrderItem escape their own content.
    return declaration + head + QStringLiteral("<debugcode></debugcode><vexe>") + ProgramVersionText()
           + QStringLiteral("</vexe><vapp>") + appVersionText + QStringLiteral("</vapp><vdb>")
           + ShopXml::text(databaseVersion) + QStringLiteral("</vdb></ACTION>") + logData + itemsText
           + QStringLiteral("</DATA>");
}

QString ShopClient::NetworkAdapterText() const
{
    // A test can set adapters to replace the system's adapter list.
    return ::NetworkAdapterText(adapters ? adapters() : NetworkAdapterList());
}

QString ShopClient::ClientIdentity() const
{
    return HexEncodeAnsi(PlainClientIdentity(NetworkAdapterText(), LocalUserName(), LocalComputerName()));
}

QString ShopClient::ShopApiUrl() const
{
    // The system record is read again on each call, so a changed address takes effect at once.
    return SystemRecord(m_context.GetConnectionString()).shopApiUrl().trimmed();
}

QString ShopClient::OrderImportPage() const
{
    const QString host = SystemRecord(m_context.GetConnectionString()).shopWebHost().trimmed();
    // A bare host name is reached over HTTPS; a setting with its own scheme
    // (a local test shop) is taken as it is.
    QUrl url(host.contains(QLatin1String("://")) ? host : QStringLiteral("https://") + host);
    url.setPath(importPath);
    return url.toString(QUrl::FullyEncoded);
}

QString ShopClient::OrderImportUrl(const QString &id) const
{
    QUrl url(OrderImportPage());
    QUrlQuery query;
    // The id is percent-encoded beforehand, so characters such as & or = stay inside its value.
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    query.addQueryItem(QStringLiteral("sid"), ClientIdentity().trimmed());
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void ShopClient::ShowRequestText(const QString &document) const
{
    // The callback is optional; secrets are masked before the text reaches it.
    if (m_context.shopRequestText)
        m_context.shopRequestText(ShopXml::maskSecrets(document));
}

QString ShopClient::TokenActionText(const QString &password, const QString &login)
{
    // Both values are letter-rotated first and then escaped for XML.
    return QStringLiteral("<dopwd>") + ShopXml::text(RotateLetters(password)) + QStringLiteral("</dopwd><dologin>")
           + ShopXml::text(RotateLetters(login)) + QStringLiteral("</dologin>");
}

QString ShopClient::SuggestionItemsText(const QString &suggestion)
{
    QString text = suggestion;
    text.remove(QLatin1Char('\''));
    // every line break goes out as CR LF, as the shop's mail expects
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QStringLiteral("<ITEM>") + ShopXml::cdata(text) + QStringLiteral("</ITEM>");
}

QString ShopClient::OrderItem(const QString &articleNumber, const QString &count, const QString &scanId,
                              const QString &user, const QString &day)
{
    // Each value is escaped as element text; the element names are fixed.
    return QStringLiteral("<ITEM><ANR>") + ShopXml::text(articleNumber) + QStringLiteral("</ANR><M>")
           + ShopXml::text(count) + QStringLiteral("</M><ScanID>") + ShopXml::text(scanId)
           + QStringLiteral("</ScanID><U>") + ShopXml::text(user) + QStringLiteral("</U><D>")
           + ShopXml::text(day) + QStringLiteral("</D></ITEM>");
}

void ShopClient::showDebug(const QString &text) const
{
    if (m_context.shopDebugText)
        m_context.shopDebugText(text, m_owner);
}

void ShopClient::logFailure(const QString &remark) const
{
    // Entries go under "modExport" with this computer's name and the logged-in user.
    m_context.WriteEventLog(QStringLiteral("modExport"), LocalComputerName(), remark, m_context.logUser(),
                            QStringLiteral("0"));
}

Result<ShopRequest, ShopFailure> ShopClient::PrepareRequest(const QString &document) const
{
    // StrictMode rejects addresses with invalid characters instead of repairing them; an address
    // without a host fails as well.
    const QUrl url(ShopApiUrl(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return ShopFailure(QStringLiteral("Die Adresse der Webshop-Schnittstelle ist nicht eingestellt oder ungültig."));
    // Login data travels encrypted; plain HTTP only reaches a shop on this computer.
    const QString scheme = url.scheme().toLower();
    // HTTPS is accepted for any host; HTTP only for a loopback host.
    if (scheme != QLatin1String("https")
        && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return ShopFailure(QStringLiteral("Die Webshop-Schnittstelle muss über HTTPS erreichbar sein (%1).")
                               .arg(url.toDisplayString()));
    ShopRequest prepared{QNetworkRequest(url), QByteArray()};
    prepared.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    prepared.request.setRawHeader("Encoding", "UTF-8");
    // The document goes out as a parser reads it: one that is not
    // well-formed is sent as an empty value.
    prepared.body = "name=" + UrlEncode(ShopXml::serialize(document)).toLatin1();
    return prepared;
}

QStringList ShopClient::ArticleFields(const QByteArray &body)
{
    // "notfound" or a missing prefix gives an empty list; otherwise the wrapper is removed, the
    // letters are rotated back and the text is split at '|'. A single field counts as no answer.
    const QString answer = answerText(body);
    if (answer == QLatin1String("notfound") || !answer.startsWith(articlePrefix))
        return {};
    QString fields = answer;
    fields.remove(articlePrefix);
    fields.remove(articleSuffix);
    const QStringList split = RotateLetters(fields).split(QLatin1Char('|'));
    return split.size() < 2 ? QStringList() : split;
}

Result<QString, ShopFailure> ShopClient::exchange(const QString &document, bool sendOnce)
{
    // In debug mode the masked document is shown before it is sent.
    if (m_context.switches.DebugMode)
        showDebug(ShopXml::maskSecrets(document));
    Result<ShopRequest, ShopFailure> prepared = PrepareRequest(document);
    if (!prepared)
        return prepared.failure();
    QNetworkRequest &request = prepared->request;
    const QByteArray &body = prepared->body;

    QNetworkAccessManager manager;
    // An order goes out once; a question to the shop may be asked again.
    ReadOnce upload(body);
    // A sequential body has no size of its own, so the length is set here; without buffering, the
    // network stack keeps no copy from which it could send the body again.
    if (sendOnce) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    QNetworkReply *reply = sendOnce ? manager.post(request, &upload) : manager.post(request, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // Once the whole request is written to the connection, the shop may
    // have it, whatever happens to the answer.
    bool left = false;
    // Either signal marks the request as sent: requestSent, or upload progress that reaches the
    // full size.
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { left = true; });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        left = left || (total > 0 && sent >= total);
    });
    // The answer is taken as it arrives and given up beyond the limit, so
    // an endless answer cannot fill the memory.
    QByteArray received;
    bool tooLarge = false;
    // Each read asks for at most one byte beyond the limit, which is enough to notice an overflow:
    // with AnswerLimit already received, one more byte makes the size exceed it, and the reply is
    // aborted.
    const auto take = [&] {
        const QByteArray more = reply->read(AnswerLimit + 1 - received.size());
        received += more;
        if (received.size() > AnswerLimit) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (!tooLarge)
            take();
    });
    // A reply aborted by the timer or the limit also finishes, so the loop ends in every case.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(m_timeout);
    // The exchange is synchronous for the user: windows repaint, input waits.
    if (reply->isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // Reads what arrived after the last readyRead.
    if (!tooLarge && reply->isOpen())
        take();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ShopFailure failure;
    // NotSent only when no byte is known to have left and no HTTP status came back; any 4xx status
    // means the shop answered and refused.
    failure.delivery = left || status != 0 ? ShopDelivery::Unknown : ShopDelivery::NotSent;
    if (status >= 400 && status <= 499)
        failure.delivery = ShopDelivery::Answered; // the shop refused the request itself
    QString &error = failure.cause;
    // Checked in this order: timeout, then a status outside 2xx, then the size limit, then a
    // network error; only a reply that passes all four gives the decoded answer.
    if (timedOut) {
        // The timeout is shown in seconds in German notation: 30000 ms gives "30", 2500 ms gives
        // "2,5".
        error = QStringLiteral("Zeitüberschreitung: Der Webshop hat nicht innerhalb von %1 Sekunden geantwortet.")
                    .arg(QLocale(QLocale::German, QLocale::Germany)
                             .toString(std::chrono::duration<double>(m_timeout).count(), 'g', 6));
    } else if (status != 0 && (status < 200 || status > 299)) {
        // With an empty reason phrase, "404 ." becomes "404.".
        error = QStringLiteral("Der Webshop antwortete mit dem HTTP-Status %1 %2.")
                    .arg(status)
                    .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                    .replace(QLatin1String(" ."), QLatin1String("."));
        // What the shop said about it, for support to read.
        const QString said = ShopExcerpt(
            errorAnswerText(received, reply->header(QNetworkRequest::ContentTypeHeader).toString()).trimmed(), 400,
            8);
        if (!said.isEmpty())
            error += QStringLiteral(" Antwort des Webshops: ") + said;
    } else if (tooLarge) {
        // Whole MiB by integer division.
        error = QStringLiteral("Die Antwort des Webshops ist größer als %1 MiB und wurde verworfen.")
                    .arg(AnswerLimit / (1024 * 1024));
    } else if (reply->error() != QNetworkReply::NoError) {
        error = describe(reply->error(), reply->errorString());
    } else {
        reply->deleteLater();
        return answerText(received);
    }
    reply->deleteLater();
    return failure;
}

// An order whose delivery is unknown returns untouched, without a log entry or the 15-minute rule.
// Any other failure is shown and logged only when the last recorded error is more than 15 minute
// boundaries ago, or lies in the future: last 10:00:30, now 10:15:10 gives 15 and stays silent,
// while 10:16:00 gives 16 and is shown.
ShopFailure ShopClient::failExchange(ShopFailure failure, const QString &action)
{
    const QString &description = failure.cause;
    // An order is told by its caller, in the words of what became of it
    // (not sent, refused, unknown); the log entry is written here as always.
    const bool order = action == QLatin1String("SendNubrel");
    if (order && failure.delivery == ShopDelivery::Unknown) {
        // the order may have arrived: its caller logs it in those words and
        // with that code, never as an order that was not sent (K002)
        return failure;
    }
    bool tell = true;
    {
        // The connection stays open only while the error time is read and written.
        DbConnection db(m_context.GetConnectionString());
        const SystemRecord system(db);
        const QDateTime now = m_context.now();
        const QDateTime last = system.lastInternetError();
        // A time in the future (a clock set back) does not silence the message.
        if (last.isValid()) {
            const qint64 minutes = minuteBoundaries(last, now);
            tell = minutes > 15 || minutes < 0;
        }
        // Only a failure that is shown moves the time forward, so repeated failures cannot keep
        // the message silent for ever.
        if (tell)
            system.setLastInternetError(now);
    }
    if (tell) {
        // A failure of an order is logged here but shown by its caller, so it gets no title or
        // text here.
        if (!order) {
            failure.title = QStringLiteral("Fehler");
            failure.text = QStringLiteral("Internet-Fehler: ") + description;
        }
        logFailure(QStringLiteral("Fehler bei XML[err-K002]: ") + description);
    }
    return failure;
}

ShopReply ShopClient::PostShopRequest(const QString &document, const QString &action)
{
    // A database error raised in post(), for instance while failExchange records the error time,
    // comes after the exchange may have happened, so delivery is Unknown.
    try {
        return post(document, action);
    } catch (const DbError &error) {
        ShopFailure failure(error.message(), ShopDelivery::Unknown);
        failure.database = true;
        return failure;
    }
}

ShopReply ShopClient::Ask(const QString &action, const QString &actionText, const QString &itemsText)
{
    const Result<QString> document = BuildShopRequest(action, actionText, itemsText);
    // A document that cannot be built was never sent; the failure comes from reading the database.
    if (!document) {
        ShopFailure failure(document.failure().cause, ShopDelivery::NotSent);
        failure.database = true;
        return failure;
    }
    ShowRequestText(document.value());
    return PostShopRequest(document.value(), action);
}

ShopReply ShopClient::post(const QString &document, const QString &action)
{
    // Only an order is sent with the read-once body.
    const Result<QString, ShopFailure> exchanged = exchange(document, action == QLatin1String("SendNubrel"));
    if (!exchanged)
        return failExchange(exchanged.failure(), action);
    const QString &answer = exchanged.value();

    const bool isToken = action == QLatin1String("GetToken");
    if (m_context.switches.DebugMode)
        showDebug(ShopExcerpt(isToken ? maskTokenAnswer(answer) : answer));

    // Article, token and suggestion answers skip this check and are judged further down.
    if (action != QLatin1String("GetArticle") && !isToken && action != QLatin1String("SendImprove")) {
        // Two forms count as success: the 25 characters of the plain form at the start, or the
        // 35-character success element after 43 characters, the length of this file's declaration.
        const bool plainOk = answer.left(25) == QLatin1String("<DATA><result>ok</result>");
        const bool declaredOk = answer.mid(43, 35) == QLatin1String("<DATA><RESULT><success>ok</success>");
        if (!plainOk && !declaredOk) {
            ShopFailure refused(ShopExcerpt(answer), ShopDelivery::Answered);
            // An answer that is no shop answer at all says nothing about
            // whether the order was taken: its caller says that.
            const bool shopAnswer = answer.left(64).contains(QLatin1String("<DATA>"));
            // The unreadable answer is replaced by a fixed cause, so its text does not appear as
            // the reason for an order whose fate is unknown.
            if (action == QLatin1String("SendNubrel") && !shopAnswer) {
                refused.delivery = ShopDelivery::Unknown;
                refused.cause = QStringLiteral("Die Antwort des Webshops ist unlesbar");
                logFailure(QStringLiteral("SendNubrel schlug fehl XML[err-K003]: "));
                return refused;
            }
            // an order refused is told by the order itself
            if (action != QLatin1String("SendNubrel")) {
                refused.title = QStringLiteral("Datenexport in den Webshop schlug fehl.");
                refused.text = refused.cause;
            }
            logFailure(QStringLiteral("SendNubrel schlug fehl XML[err-K003]: "));
            return refused;
        }
    }

    if (action == QLatin1String("SendNubrel")) {
        // After the 25 characters of "<DATA><result>ok</result>", a "<code>" element carries a
        // code; 16 characters cover "<code>", three characters and "</code>", so
        // "<code>K12</code>" gives "K12".
        if (answer.mid(25, 6) != QLatin1String("<code>"))
            return ShopResult(true);
        QString code = answer.mid(25, 16);
        code.remove(QLatin1String("<code>"));
        code.remove(QLatin1String("</code>"));
        return ShopResult(code);
    }
    if (action == QLatin1String("GetUpdates"))
        return ShopResult(answer);
    if (action == QLatin1String("GetUpdatesAmIOld")) {
        // The wrapper strings are removed wherever they occur, leaving the version text.
        QString version = answer;
        version.remove(QLatin1String("<DATA><result>ok</result><version>"));
        version.remove(QLatin1String("</version>"));
        return ShopResult(version);
    }
    if (action == QLatin1String("GetArticle")) {
        // Unlike ArticleFields, the prefix is not required here; the wrapper is removed wherever
        // it occurs.
        if (answer == QLatin1String("notfound"))
            return ShopResult(false);
        QString fields = answer;
        fields.remove(articlePrefix);
        fields.remove(articleSuffix);
        return ShopResult(RotateLetters(fields));
    }
    if (isToken)
        return readTokenAnswer(answer);
    if (action == QLatin1String("SendImprove"))
        return ShopResult(answer == QLatin1String("<DATA><RESULT>success</RESULT></DATA>"));
    // Reached only by an action that none of the branches above names.
    return ShopResult(true);
}

// Returns "err|" with a message or "suc|" with the token fields. The payload has to split into
// exactly five fields; when the status field is the accepted value, the shop type has to be P or F
// and the token field 255 characters long. The result is then "suc|" followed by fields 1 to 4,
// without the status.
ShopResult ShopClient::readTokenAnswer(const QString &answer)
{
    const bool debug = m_context.switches.DebugMode;
    if (debug)
        showDebug(QStringLiteral("52 ") + ShopExcerpt(maskTokenAnswer(answer)));
    QString payload = answer;
    payload.remove(tokenPrefix);
    payload.remove(tokenSuffix);
    payload = RotateLetters(payload);
    if (debug)
        showDebug(QStringLiteral("53 ") + ShopExcerpt(maskTokenPayload(payload)));
    if (payload.isEmpty()) {
        logFailure(QStringLiteral("GetToken schlug fehl XML[err-K016]: "));
        return QStringLiteral("err|Fehlerhafter Rückgabewert des Strings bei Anforderung des Webshop-Tokens. "
                              "err#02555-lok");
    }
    const QStringList fields = payload.split(QLatin1Char('|'));
    if (debug) {
        showDebug(QStringLiteral("54 ") + ShopExcerpt(maskTokenPayload(payload)));
        // Shows the number of separators, one less than the number of fields.
        showDebug(QStringLiteral("55 ") + QString::number(fields.size() - 1));
    }
    if (fields.size() != 5) {
        logFailure(QStringLiteral("GetToken schlug fehl Rückgabe ist kein Array XML[err-K017]: "));
        return QStringLiteral("err|Fehlerhafter Rückgabewert des Arrays bei Anforderung des Webshop-Tokens. "
                              "err#02556-lok");
    }
    const QString &status = fields.at(0);
    if (status == QLatin1String(TokenLocked)) {
        logFailure(QStringLiteral("GetToken schlug fehl, Sperre > 25 Fehl-Zugriffe, XML[err-K018]: "));
        return QStringLiteral("err|Mehr als 20 fehlerhafte Zugriffsversuche. Die Schnittstelle wurde für "
                              "12 Stunden gesperrt. err#02557-lok");
    }
    if (status == QLatin1String(TokenRejected)) {
        // The message names the login for a private shop and the customer number otherwise.
        const bool privateShop = m_shop == Shop::Private;
        logFailure(QStringLiteral("GetToken schlug fehl, Logindaten falsch, XML[err-K019]: "));
        return privateShop
                   ? QStringLiteral("err|Ihr Loginname und das Passwort sind nicht gültig. err#02558-lok")
                   : QStringLiteral("err|Ihre Kunden-Nummer und das Passwort sind nicht gültig. err#02558-lok");
    }
    if (status == QLatin1String(TokenAccepted)) {
        const QString &shopType = fields.at(1);
        if (fields.at(2).size() != 255
            || (shopType != QLatin1String("P") && shopType != QLatin1String("F"))) {
            logFailure(QStringLiteral("GetToken schlug fehl, Wertfehler des Webshop-Tokens XML[err-K020]: "));
            return QStringLiteral("err|Fehlerhafter Rückgabewert Wertfehler des Webshop-Tokens. err#02559-lok");
        }
        return QStringLiteral("suc|") + fields.mid(1).join(QLatin1Char('|'));
    }
    // A status that matches none of the three known values gives true.
    return true;
}
