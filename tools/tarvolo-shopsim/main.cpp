// tarvolo-shopsim: a local stand-in for the maker's web shop API. Serves the
// shop side of every request action over HTTP/1.1 on 127.0.0.1, answers in
// UTF-16LE as the shop does, records what it received, and can misbehave on
// request (refusal, slowness, garbage, wrong encoding, lock-out).

#include "core/shop/ShopClient.h"
#include "core/shop/ShopText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Only a POST to exactly this target gets a shop answer; any other method or target, including one
// with a query string, gets a 404 from read().
const QByteArray apiPath = "/_global/api/send.asp";

// One login that GetToken accepts; on success type, token, knr and name are joined with '|' after
// the accepted status word to form the token payload.
struct Account
{
    QString login;
    QString password;
    QString type;
    QString token;
    QString knr;
    QString name;
};

// Switches set once in main and read on every request; refuse is checked per action, and lockout
// only by GetToken.
struct Options
{
    QString recordFolder;
    bool refuse = false;
    bool garbage = false;
    bool utf8 = false;
    bool lockout = false;
    // Zero or less answers at once; more puts the answer on a single-shot timer bound to the
    // socket, so it is never sent if the socket is gone first.
    int delayMs = 0;
    // Sent as given, with the reason "OK" for 200 and "Error" for any other code; the body is
    // still the usual answer.
    int status = 200;
    // Padding with 'x' happens before encoding, so in UTF-16LE each padded character adds two
    // bytes; a longer answer is never cut.
    qint64 answerSize = 0; // pad every answer to this many characters
    bool endless = false;  // an answer body that never ends
    bool drop = false;     // close the connection without answering
};

// Filled only from the --data file; without it no article is found and no login is accepted.
struct Catalogue
{
    QHash<QString, QString> articles; // article number -> plain answer fields
    QList<Account> accounts;
    QString version = QStringLiteral("current");
    // A counted code comes from m_orders, which starts at 100 and is raised before use, so orders
    // get 101, 102 and so on, padded to at least three digits.
    QString code;                        // fixed transfer code; else counted
    // Looked up before any other rule, even before refuse and lock-out, and it also answers
    // actions the server otherwise calls unknown.
    QHash<QString, QString> answers;     // action -> fixed answer text
    QString tokenPayload;                // fixed GetToken payload (plain)
    // Kept apart from tokenPayload so that the key's presence, not a non-empty value, decides
    // whether the fixed payload is used.
    bool hasTokenPayload = false;
};

// What one request document holds, as far as the shop looks at it.
struct Received
{
    // An empty document never counts as well formed, so a request without a name= field shows up
    // as not well formed.
    bool wellFormed = false;
    QString parseError;
    // Keyed by the element path from the root; when a path repeats, as with several ITEM elements,
    // the last one closed wins, which is why items are collected separately.
    QJsonObject values; // "DATA/ACTION/do" -> text
    // An object when the ITEM had at least one child element, else the ITEM's own text.
    QJsonArray items;   // ITEM elements: text, or an object of their children
};

// Streams through the XML keeping a stack of open element names and a parallel stack of text, so
// each element collects only its direct text and stores it under its full path when it closes;
// reading stops at the first error, and what was stored before it remains.
Received readDocument(const QString &document)
{
    Received received;
    QXmlStreamReader reader(document);
    QStringList path;
    QStringList texts;
    QJsonObject item;
    bool itemHasChildren = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << reader.name().toString();
            // Pushed in step with path, so the text slot on top always belongs to the innermost
            // open element.
            texts << QString();
            if (reader.name() == QLatin1String("ITEM")) {
                item = QJsonObject();
                itemHasChildren = false;
            }
        } else if (token == QXmlStreamReader::Characters) {
            // Text outside any element has no slot and is dropped; CDATA sections arrive here too.
            if (!texts.isEmpty())
                texts.last() += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const QString name = path.last();
            const QString text = texts.takeLast();
            received.values.insert(path.join(QLatin1Char('/')), text);
            path.removeLast();
            // For example <ITEM>4711</ITEM> becomes "4711", while
            // <ITEM><anr>4711</anr><n>2</n></ITEM> becomes {"anr":"4711","n":"2"}.
            if (name == QLatin1String("ITEM")) {
                if (itemHasChildren)
                    received.items.append(item);
                else
                    received.items.append(text);
            } else if (!path.isEmpty() && path.last() == QLatin1String("ITEM")) {
                item.insert(name, text);
                itemHasChildren = true;
            }
        }
    }
    received.wellFormed = !reader.hasError() && !document.isEmpty();
    if (reader.hasError())
        received.parseError = reader.errorString();
    return received;
}

// Takes connections, buffers each socket's bytes until one whole request is there, decodes and
// records it, builds the answer for its action and sends it as Options say; each connection serves
// one request, since readyRead is cut after it and every normal answer closes.
class ShopServer : public QObject
{
public:
    ShopServer(Options options, Catalogue catalogue)
        : m_options(std::move(options)), m_catalogue(std::move(catalogue))
    {
    }

    // A certificate file switches to a TLS server; port 0 lets the system choose, read back
    // through port(); error must point to a string.
    bool listen(quint16 port, const QString &certFile, const QString &keyFile, QString *error)
    {
        if (!certFile.isEmpty()) {
            QFile cert(certFile), key(keyFile);
            if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("certificate or key not readable");
                return false;
            }
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
            // The key is read as an RSA key in PEM form.
            tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
            auto *server = new QSslServer(this);
            server->setSslConfiguration(tls);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        // Both server kinds hand over connections through this one signal, so accept() never needs
        // to know about TLS.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ShopServer::accept);
        // Bound to the loopback address only, so nothing beyond this machine can connect.
        if (!m_server->listen(QHostAddress::LocalHost, port)) {
            *error = m_server->errorString();
            return false;
        }
        return true;
    }
    // Meaningful only after listen() succeeded; m_server is null before it.
    quint16 port() const { return m_server->serverPort(); }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so all of them are taken in a
        // loop.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        // The first readyRead of a socket creates its empty buffer here.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split on '\n' and trimmed, which also removes the '\r' of each CRLF.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        QJsonArray headers;
        // Without a Content-Length header the body is taken as empty.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // For example a head ending at 100 with Content-Length 50 needs 154 bytes (head, four
        // terminator bytes, body); bytes beyond that are ignored.
        if (buffer.size() < headEnd + 4 + length)
            return; // the body is still on its way
        const QByteArray body = buffer.mid(headEnd + 4, length);
        // The buffer is dropped and readyRead cut, so later bytes on this connection never start a
        // second answer.
        m_buffers.remove(socket);
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

        const QByteArray method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        if (method != "POST" || target != apiPath) {
            respond(socket, 404, "Not Found", "not found");
            return;
        }

        // The body is read as form fields; only name= is used, the last one wins when repeated,
        // and without it the action is empty and gets the unknown-request answer.
        QString document;
        for (const QByteArray &pair : body.split('&')) {
            if (pair.startsWith("name="))
                document = UrlDecode(pair.mid(5));
        }
        const Received received = readDocument(document);
        const QString action = received.values.value(QStringLiteral("DATA/ACTION/do")).toString();
        // Recorded before any answer is built, so requests answered with --drop, --garbage or a
        // delay still reach the log.
        record(method, target, headers, body, document, action, received);

        QString text = answerFor(action, received);
        if (text.size() < m_options.answerSize)
            text += QString(m_options.answerSize - text.size(), QLatin1Char('x'));
        const QByteArray answer = encode(text);
        const int status = m_options.status;
        // Captures the encoded answer by value because it may run later from the timer.
        const auto send = [this, socket, status, answer] {
            if (m_options.drop)
                socket->abort();
            else if (m_options.endless)
                respondEndlessly(socket, status, answer);
            else
                respond(socket, status, status == 200 ? "OK" : "Error", answer);
        };
        if (m_options.delayMs > 0)
            QTimer::singleShot(m_options.delayMs, socket, send);
        else
            send();
    }

    // Writes a complete response with an exact Content-Length; disconnectFromHost closes only
    // after the queued bytes are written.
    void respond(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &body)
    {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        response += m_options.utf8 ? "Content-Type: text/xml; charset=utf-8\r\n"
                                   : "Content-Type: text/xml; charset=utf-16le\r\n";
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    // The head and START, then more and more text without end (64 KiB every
    // 10 ms, no Content-Length), until the client goes away.
    void respondEndlessly(QTcpSocket *socket, int status, const QByteArray &start)
    {
        // The head names UTF-16LE even when --utf8 is set, and carries no Content-Length, so only
        // closing would end the body.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
        head += "Content-Type: text/xml; charset=utf-16le\r\nConnection: close\r\n\r\n";
        socket->write(head + start);
        // 32 * 1024 characters make 64 KiB in UTF-16LE, 32 KiB with --utf8, and only the fixed 17
        // bytes with --garbage.
        const QByteArray more = encode(QString(32 * 1024, QLatin1Char('x')));
        // The timer is a child of the socket, so it goes when the socket is deleted after the
        // client leaves.
        auto *timer = new QTimer(socket);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, socket, [socket, more] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            // A chunk is written only while less than one chunk is still queued, so a slow reader
            // keeps the send buffer near 64 KiB.
            if (socket->bytesToWrite() < more.size())
                socket->write(more);
        });
        timer->start();
    }

    // UTF-16LE by hand: low byte then high byte of each UTF-16 unit with no byte order mark, e.g.
    // 'A' (0x0041) gives 41 00 and 'ß' (0x00DF) gives DF 00.
    QByteArray encode(const QString &answer) const
    {
        // The fixed bytes replace every answer, padding and fixed catalogue answers included.
        if (m_options.garbage)
            return QByteArray("\x1f\x8b garbage %&<>\xff\xfe\x00", 17);
        if (m_options.utf8)
            return answer.toUtf8();
        QByteArray bytes;
        bytes.reserve(answer.size() * 2);
        for (const QChar c : answer) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        return bytes;
    }

    // The payload is passed through RotateLetters and wrapped in CDATA inside the code element.
    static QString tokenAnswer(const QString &payload)
    {
        return QStringLiteral("<DATA><RESULT><code><![CDATA[") + RotateLetters(payload)
               + QStringLiteral("]]></code></RESULT></DATA>");
    }

    // Checks fixed answers first, then the action; SendNubrel raises m_orders and a rejected
    // GetToken raises m_failedLogins, so answers depend on earlier requests.
    QString answerFor(const QString &action, const Received &received)
    {
        if (m_catalogue.answers.contains(action))
            return m_catalogue.answers.value(action);
        // Shared by SendNubrel and both update actions; the other actions refuse in their own
        // forms.
        const QString refused = QStringLiteral("<DATA><result>error</result><message>Anfrage abgelehnt</message></DATA>");
        const auto value = [&received](const char *path) {
            return received.values.value(QString::fromLatin1(path)).toString();
        };

        if (action == QLatin1String("SendNubrel")) {
            if (m_options.refuse)
                return refused;
            // A refused order returns earlier and so uses up no counted code.
            const QString code = m_catalogue.code.isEmpty()
                                     ? QStringLiteral("%1").arg(++m_orders, 3, 10, QLatin1Char('0'))
                                     : m_catalogue.code;
            return QStringLiteral("<DATA><result>ok</result><code>") + code + QStringLiteral("</code></DATA>");
        }
        if (action == QLatin1String("GetUpdatesAmIOld")) {
            if (m_options.refuse)
                return refused;
            return QStringLiteral("<DATA><result>ok</result><version>") + m_catalogue.version
                   + QStringLiteral("</version>");
        }
        if (action == QLatin1String("GetUpdates")) {
            if (m_options.refuse)
                return refused;
            return QStringLiteral("<DATA><result>ok</result><version>") + m_catalogue.version
                   + QStringLiteral("</version></DATA>");
        }
        // An unknown or refused article number gets the bare text "notfound" with no XML around
        // it; a known one sends its stored fields through RotateLetters.
        if (action == QLatin1String("GetArticle")) {
            const QString article = value("DATA/ACTION/doanr");
            if (m_options.refuse || !m_catalogue.articles.contains(article))
                return QStringLiteral("notfound");
            return QStringLiteral("<DATA><RESULT><success>ok</success><code><![CDATA[")
                   + RotateLetters(m_catalogue.articles.value(article))
                   + QStringLiteral("]]></code></RESULT></DATA>");
        }
        // Fails when the document held no ITEM element at all.
        if (action == QLatin1String("SendImprove")) {
            if (m_options.refuse || received.items.isEmpty())
                return QStringLiteral("<DATA><RESULT>error</RESULT></DATA>");
            return QStringLiteral("<DATA><RESULT>success</RESULT></DATA>");
        }
        // A fixed payload wins over lock-out, and lock-out over credentials; the failure count
        // never resets, not even on success, so after 21 rejections every later login of any
        // account is locked out.
        if (action == QLatin1String("GetToken")) {
            if (m_catalogue.hasTokenPayload)
                return tokenAnswer(m_catalogue.tokenPayload);
            // Lock-out after more than 20 failed attempts, as the shop does.
            if (m_options.lockout || m_failedLogins > 20)
                return tokenAnswer(QString::fromLatin1(ShopClient::TokenLocked) + QStringLiteral("||||"));
            // The received login and password go through RotateLetters before they are compared
            // with the catalogue's values.
            const QString login = RotateLetters(value("DATA/ACTION/dologin"));
            const QString password = RotateLetters(value("DATA/ACTION/dopwd"));
            for (const Account &account : std::as_const(m_catalogue.accounts)) {
                // Refuse is checked inside the loop, so refused logins count as failures and can
                // lead to lock-out.
                if (!m_options.refuse && account.login == login && account.password == password)
                    return tokenAnswer(QStringList{QString::fromLatin1(ShopClient::TokenAccepted), account.type, account.token,
                                                   account.knr, account.name}
                                           .join(QLatin1Char('|')));
            }
            ++m_failedLogins;
            // Four empty fields follow, so the payload has five '|'-separated fields like an
            // accepted one.
            return tokenAnswer(QString::fromLatin1(ShopClient::TokenRejected) + QStringLiteral("||||"));
        }
        return QStringLiteral("<DATA><result>error</result><message>unbekannte Anfrage</message></DATA>");
    }

    // Appends one compact JSON line per request; the raw body is stored as Latin-1, so each byte
    // maps to one character.
    void record(const QByteArray &method, const QByteArray &target, const QJsonArray &headers,
                const QByteArray &body, const QString &document, const QString &action,
                const Received &received)
    {
        if (m_options.recordFolder.isEmpty())
            return;
        QJsonObject entry{
            {QStringLiteral("method"), QString::fromLatin1(method)},
            {QStringLiteral("path"), QString::fromLatin1(target)},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("body"), QString::fromLatin1(body)},
            {QStringLiteral("document"), document},
            {QStringLiteral("wellFormed"), received.wellFormed},
            {QStringLiteral("parseError"), received.parseError},
            {QStringLiteral("action"), action},
            {QStringLiteral("values"), received.values},
            {QStringLiteral("items"), received.items},
        };
        // Made again for every request, so a folder removed while the server runs comes back.
        QDir().mkpath(m_options.recordFolder);
        QFile file(QDir(m_options.recordFolder).filePath(QStringLiteral("requests.jsonl")));
        if (file.open(QIODevice::Append)) {
            file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
        } else {
            std::fprintf(stderr, "cannot record to %s\n", qPrintable(file.fileName()));
        }
    }

    Options m_options;
    Catalogue m_catalogue;
    QTcpServer *m_server = nullptr;
    // Bytes received so far per socket until its request is complete.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Last counted transfer code; the first order gets 101.
    int m_orders = 100;
    int m_failedLogins = 0;
};

// Repeats the seed followed by "x9Q" until at least 255 characters, then cuts to exactly 255, e.g.
// seed "12345" gives "12345x9Q12345x9Q..." of length 255.
QString defaultToken(const QString &seed)
{
    QString token;
    while (token.size() < 255)
        token += seed + QStringLiteral("x9Q");
    return token.left(255);
}

// Keys that are missing keep the Catalogue defaults; values of another JSON type read as empty
// strings, and accounts default to type "F", a token from defaultToken and knr equal to the login.
bool loadCatalogue(const QString &file, Catalogue *catalogue, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(in.readAll(), &parseError);
    // A file whose top level is not a JSON object is rejected.
    if (!json.isObject()) {
        *error = parseError.errorString();
        return false;
    }
    const QJsonObject root = json.object();
    const QJsonObject articles = root.value(QStringLiteral("articles")).toObject();
    for (auto it = articles.begin(); it != articles.end(); ++it)
        catalogue->articles.insert(it.key(), it.value().toString());
    for (const QJsonValue &value : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = value.toObject();
        Account account;
        account.login = a.value(QStringLiteral("login")).toString();
        account.password = a.value(QStringLiteral("password")).toString();
        account.type = a.value(QStringLiteral("type")).toString(QStringLiteral("F"));
        account.token = a.value(QStringLiteral("token")).toString(defaultToken(account.login));
        account.knr = a.value(QStringLiteral("knr")).toString(account.login);
        account.name = a.value(QStringLiteral("name")).toString();
        catalogue->accounts << account;
    }
    // Keeps "current" unless the key is present.
    if (root.contains(QStringLiteral("version")))
        catalogue->version = root.value(QStringLiteral("version")).toString();
    catalogue->code = root.value(QStringLiteral("code")).toString();
    const QJsonObject answers = root.value(QStringLiteral("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        catalogue->answers.insert(it.key(), it.value().toString());
    // The key's presence alone turns the fixed payload on, even for an empty string.
    if (root.contains(QStringLiteral("tokenPayload"))) {
        catalogue->tokenPayload = root.value(QStringLiteral("tokenPayload")).toString();
        catalogue->hasTokenPayload = true;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvolo-shopsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVOLO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local web shop for Tarvolo: answers the request actions SendNubrel, GetUpdates,\n"
        "GetUpdatesAmIOld, GetArticle, GetToken and SendImprove posted to\n"
        "http://127.0.0.1:PORT/_global/api/send.asp, in UTF-16LE like the real shop.\n"
        "Prints \"listening on 127.0.0.1:PORT\" when ready and serves until stopped.\n\n"
        "Data file (JSON), every key optional:\n"
        "  {\"articles\": {\"4711\": \"Name|Maße|Werkstoff|E|1|10|100|K\"},\n"
        "   \"accounts\": [{\"login\": \"12345\", \"password\": \"geheim\", \"type\": \"F\",\n"
        "                 \"token\": \"<255 characters>\", \"knr\": \"12345\", \"name\": \"Muster GmbH\"}],\n"
        "   \"version\": \"current\",        answer of GetUpdatesAmIOld\n"
        "   \"code\": \"A1B\",               transfer code of SendNubrel (else 101, 102, ...)\n"
        "   \"answers\": {\"ACTION\": \"...\"}, fixed answer text for an action\n"
        "   \"tokenPayload\": \"acc|F|...\"}  fixed GetToken payload (sent rotated)\n"
        "Token status words: acc (accepted), rej (rejected login), blk (locked out)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1; 0 takes any free port."),
                                  QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Catalogue and accounts (JSON, see above)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Append every received request (headers, body, decoded "
                                                   "document, values, order items, suggestions) as one JSON "
                                                   "line to DIR/requests.jsonl."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption refuse(QStringLiteral("refuse"),
                                    QStringLiteral("Refuse every request: no success mark, \"notfound\", "
                                                   "rejected login."));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Wait MS milliseconds before answering (past a client's "
                                                  "time-out)."),
                                   QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption garbage(QStringLiteral("garbage"), QStringLiteral("Answer with bytes that mean nothing."));
    const QCommandLineOption utf8(QStringLiteral("utf8"), QStringLiteral("Answer in UTF-8 instead of UTF-16LE."));
    const QCommandLineOption lockout(QStringLiteral("lockout"),
                                     QStringLiteral("Answer every GetToken with the lock-out status."));
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Answer with this HTTP status instead of 200."),
                                    QStringLiteral("CODE"), QStringLiteral("200"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("Serve HTTPS with this PEM certificate (needs --tls-key)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"), QStringLiteral("PEM RSA private key for --tls-cert."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption answerSize(QStringLiteral("answer-size"),
                                        QStringLiteral("Pad every answer with \"x\" to CHARS characters (with "
                                                       "--status: a huge error answer)."),
                                        QStringLiteral("CHARS"), QStringLiteral("0"));
    const QCommandLineOption endless(QStringLiteral("endless"),
                                     QStringLiteral("Answer with a body that never ends: the usual answer, then "
                                                    "64 KiB more every 10 ms, without Content-Length."));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Record each request, then close the connection without an answer."));
    parser.addOptions({port, data, record, refuse, delay, garbage, utf8, lockout, status, answerSize, endless, drop,
                       tlsCert, tlsKey});
    // Ends the program itself for --help, --version and unknown options.
    parser.process(app);

    Catalogue catalogue;
    if (parser.isSet(data)) {
        QString error;
        if (!loadCatalogue(parser.value(data), &catalogue, &error)) {
            std::fprintf(stderr, "tarvolo-shopsim: cannot read %s: %s\n", qPrintable(parser.value(data)),
                         qPrintable(error));
            return 2;
        }
    }
    Options options;
    options.recordFolder = parser.value(record);
    options.refuse = parser.isSet(refuse);
    options.garbage = parser.isSet(garbage);
    options.utf8 = parser.isSet(utf8);
    options.lockout = parser.isSet(lockout);
    // Text that is not a number reads as 0, so a bad delay answers at once.
    options.delayMs = parser.value(delay).toInt();
    options.status = parser.value(status).toInt();
    options.answerSize = parser.value(answerSize).toLongLong();
    options.endless = parser.isSet(endless);
    options.drop = parser.isSet(drop);
    // Certificate and key must be given together, and TLS needs a TLS backend at run time.
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey) || (parser.isSet(tlsCert) && !QSslSocket::supportsSsl())) {
        std::fprintf(stderr, "tarvolo-shopsim: --tls-cert and --tls-key go together and need TLS support\n");
        return 2;
    }

    ShopServer server(options, catalogue);
    QString error;
    if (!server.listen(static_cast<quint16>(parser.value(port).toUInt()), parser.value(tlsCert),
                       parser.value(tlsKey), &error)) {
        std::fprintf(stderr, "tarvolo-shopsim: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // This line tells whoever started the server that it is ready and which port it took; flushed
    // because stdout is buffered when piped.
    std::printf("listening on 127.0.0.1:%u\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
