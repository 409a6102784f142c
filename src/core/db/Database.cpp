#include "core/db/Database.h"
#include "core/db/DbThread.h"

#include "core/app/FileErrors.h"
#include "core/db/Schema.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace {
QAtomicInteger<quint64> connectionCounter;

QString describe(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unbekannter Fehler") : text;
}

// SQLite's result code (the server's SQLSTATE is told in words instead).
int codeOf(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}

const QString IniName = QStringLiteral("Datenbank.ini");

using Clock = std::chrono::steady_clock;

// How long the program waits for a database server's answer before it ends
// the step; the server itself gives up a statement a little earlier.
std::atomic<int> serverDeadlineMs{35000};
// How long the program waits for another program's lock on the local file.
std::atomic<int> localWaitMs{35000};

std::atomic<qint64> serverStatements{0};
std::atomic<qint64> serverRoundTrips{0};

int statementTimeoutMs() { return serverDeadlineMs.load() * 6 / 7; }
int lockTimeoutMs() { return std::min(10000, statementTimeoutMs() / 2); }
// A new connection must be made within this time (whole seconds, at least 2).
int connectTimeoutSeconds() { return std::max(2, (serverDeadlineMs.load() * 2 / 7 + 999) / 1000); }

// How many prepared statements a connection keeps for the next use.
constexpr int KeptStatements = 64;
// How many idle server connections the database thread keeps.
constexpr int KeptConnections = 4;


void closeKeptConnections();

// The database thread: every connection of the program is opened, used and
// closed on it, one call after the other. Made at the first use; it closes
// what it kept open and ends with the application.
class DatabaseThread
{
public:
    static DatabaseThread &instance()
    {
        static DatabaseThread *thread = new DatabaseThread;
        return *thread;
    }
    bool isCurrent() const { return QThread::currentThread() == m_thread; }
    bool running() const { return !m_ended.load(); }
    void post(std::function<void()> job) { QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection); }

private:
    DatabaseThread() : m_thread(new QThread), m_context(new QObject)
    {
        m_thread->setObjectName(QStringLiteral("Datenbank"));
        m_context->moveToThread(m_thread);
        m_thread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(&DatabaseThread::end);
    }
    static void end()
    {
        DatabaseThread &self = instance();
        self.post([] {
            closeKeptConnections();
            QThread::currentThread()->quit();
        });
        self.m_thread->wait();
        self.m_ended = true;
    }

    QThread *m_thread;
    QObject *m_context;
    std::atomic<bool> m_ended{false};
};

enum class Ended { No, Late, Stopped };

// One call on the database thread, as the waiting thread sees it.
class ThreadCall final : public DbCall
{
public:
    // SERVER: the server's name when the call waits for one, else "";
    // FILE: the local file; BOUND: how long it may take at most.
    ThreadCall(QString server, QString file, int boundMs)
        : m_server(std::move(server)), m_file(std::move(file)),
          m_until(Clock::now() + std::chrono::milliseconds(boundMs))
    {
    }

    void setJob(std::function<void()> job) { m_job = std::move(job); }

    // On the database thread.
    void run()
    {
        current() = this;
        try {
            m_job();
        } catch (...) {
            m_error = std::current_exception();
        }
        current() = nullptr;
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_socket = -1;
        m_sqlite = nullptr;
        m_finished.notify_all();
        if (m_wake)
            m_wake();
    }
    void rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    // The call running on the database thread, when one runs.
    static ThreadCall *&current()
    {
        thread_local ThreadCall *running = nullptr;
        return running;
    }

    // On the database thread, around one statement: what stop() cuts short
    // (the server connection's socket, or the local file's handle). False
    // when the call was ended already.
    bool beginStatement(int socket, sqlite3 *handle)
    {
        const std::lock_guard lock(m_mutex);
        if (m_endedBy != Ended::No)
            return false;
        m_socket = socket;
        m_sqlite = handle;
        return true;
    }
    void endStatement()
    {
        const std::lock_guard lock(m_mutex);
        m_socket = -1;
        m_sqlite = nullptr;
    }
    void connecting(bool on)
    {
        const std::lock_guard lock(m_mutex);
        m_connecting = on;
    }
    Ended endedBy() const
    {
        const std::lock_guard lock(m_mutex);
        return m_endedBy;
    }
    bool pastBound() const { return Clock::now() >= m_until; }
    void noteLocked() { m_locked = true; }
    // The call failed because its wait was ended (stopped, or past its bound).
    void noteGivenUp() { m_givenUp = true; }
    bool givenUp() const { return m_givenUp; }

    bool finishedWithin(int milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        return m_finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; });
    }
    void whenFinished(std::function<void()> wake) override
    {
        std::unique_lock lock(m_mutex);
        if (m_done) {
            lock.unlock();
            if (wake)
                wake();
            return;
        }
        m_wake = std::move(wake);
    }
    bool stop() override { return end(Ended::Stopped); }
    bool canStop() const override
    {
        const std::lock_guard lock(m_mutex);
        return !m_done && !m_connecting && m_endedBy == Ended::No;
    }
    bool expireIfLate() override { return pastBound() && end(Ended::Late); }
    QString waitsFor() const override
    {
        if (!m_server.isEmpty())
            return QStringLiteral("Warte auf die Antwort des Datenbankservers %1 …").arg(m_server);
        if (m_locked)
            return QStringLiteral("Warte auf die Datenbank \"%1\": ein anderes Programm hält die Datenbank gesperrt.")
                .arg(QDir::toNativeSeparators(m_file));
        return QStringLiteral("Warte auf die Datenbank \"%1\" …").arg(QDir::toNativeSeparators(m_file));
    }
    int secondsLeft() const override
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_until - Clock::now()).count();
        return int(std::max<qint64>(0, (left + 999) / 1000));
    }

private:
    bool end(Ended how)
    {
        const std::lock_guard lock(m_mutex);
        if (m_done || m_connecting || m_endedBy != Ended::No)
            return false;
        m_endedBy = how;
        // The socket stays open (the client library closes it); shut down
        // under the lock, so it is still the connection's socket.
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        if (m_sqlite)
            sqlite3_interrupt(m_sqlite);
        return true;
    }

    const QString m_server;
    const QString m_file;
    const Clock::time_point m_until;
    std::function<void()> m_job;
    std::exception_ptr m_error;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    std::function<void()> m_wake;
    int m_socket = -1;
    sqlite3 *m_sqlite = nullptr;
    bool m_done = false;
    bool m_connecting = false;
    Ended m_endedBy = Ended::No;
    std::atomic<bool> m_locked{false};
    std::atomic<bool> m_givenUp{false};
};

// While another program holds the local file locked, the call waits in
// short steps until it may go on, its bound has passed or it was stopped.
int waitForLock(void *, int)
{
    ThreadCall *call = ThreadCall::current();
    if (!call || call->endedBy() != Ended::No || call->pastBound())
        return 0;
    call->noteLocked();
    QThread::msleep(10);
    return 1;
}

std::atomic<DbWaiting *> installedWaiting{nullptr};
std::atomic<QThread *> waitingThread{nullptr};
int &waitDepth()
{
    thread_local int depth = 0;
    return depth;
}

// Waits for CALL on the calling thread: the windows' thread through the
// installed waiting (a call made meanwhile by a timer in a local event loop
// of its own), any other thread blocks until the call ends or its bound passes.
void await(ThreadCall &call)
{
    DbWaiting *waiting = installedWaiting.load();
    const bool windows = waiting && QThread::currentThread() == waitingThread.load();
    ++waitDepth();
    const auto left = qScopeGuard([] { --waitDepth(); });
    if (windows && waitDepth() == 1) {
        waiting->wait(call);
        return;
    }
    if (windows) {
        if (call.finishedWithin(50))
            return;
        QEventLoop loop;
        QTimer bound;
        QObject::connect(&bound, &QTimer::timeout, &loop, [&call] { call.expireIfLate(); });
        bound.start(100);
        call.whenFinished([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
        if (!call.finishedWithin(0))
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        call.whenFinished({});
        call.finishedWithin(std::numeric_limits<int>::max());
        return;
    }
    while (!call.finishedWithin(100))
        call.expireIfLate();
}

// The databases the windows' thread stopped waiting for, with the message
// that ended the wait: the rest of that step (its event log entry, a second
// statement) is not kept waiting for them again. Forgotten as soon as the
// windows are idle again (no wait, no modal window), so the next action
// asks again at once.
class GivenUp
{
public:
    static GivenUp &instance()
    {
        static GivenUp *givenUp = new GivenUp;
        return *givenUp;
    }
    void note(const QString &target, const QString &message)
    {
        m_messages.insert(target, message);
        if (!m_forget) {
            m_forget = new QTimer;
            m_forget->setInterval(100);
            QObject::connect(m_forget, &QTimer::timeout, m_forget, [this] {
                if (waitDepth() > 0 || QGuiApplication::modalWindow())
                    return;
                m_messages.clear();
                m_forget->stop();
            });
        }
        m_forget->start();
    }
    std::optional<QString> message(const QString &target) const
    {
        const auto found = m_messages.constFind(target);
        return found == m_messages.cend() ? std::nullopt : std::optional<QString>(*found);
    }

private:
    QHash<QString, QString> m_messages;
    QTimer *m_forget = nullptr;
};

bool onWindowsThread()
{
    return installedWaiting.load() && QThread::currentThread() == waitingThread.load();
}

PGconn *pgConnection(const QSqlDriver *driver);

PGconn *pgConnection(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    // the type's name as Qt's driver declares it, or as the compiler spells it
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QString notAnswered(const QString &server, int seconds = (serverDeadlineMs.load() + 999) / 1000)
{
    return QStringLiteral("Der Datenbankserver %1 hat nicht innerhalb von %2 Sekunden geantwortet; der Vorgang "
                          "wurde abgebrochen. Bitte prüfen Sie den Server und das Netz und versuchen Sie es dann "
                          "noch einmal.")
        .arg(server)
        .arg(seconds);
}

// A change the server may have stored although its answer did not come.
DbError unknownOutcome(const QString &server, const QString &cause)
{
    return DbError(QStringLiteral("Die Antwort des Datenbankservers %1 auf das Speichern ist ausgeblieben; ob "
                                  "gespeichert wurde, ist unbekannt. %2")
                       .arg(server, cause))
        .markOutcomeUnknown();
}

QString waitStopped(const QString &server)
{
    return QStringLiteral("Das Warten auf den Datenbankserver %1 wurde abgebrochen; der Vorgang wurde nicht zu Ende "
                          "geführt. Bitte prüfen Sie den Server und das Netz und versuchen Sie es dann noch einmal.")
        .arg(server);
}

// The cause of a server's error in German, by its SQLSTATE; "" for those a
// user does not meet (they keep the server's text alone).
QString causeOf(const QString &state)
{
    const auto is = [&state](const char *code) { return state == QLatin1String(code); };
    if (state.startsWith(QLatin1String("08")))
        return QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen.");
    if (is("57P01") || is("57P02"))
        return QStringLiteral("Die Verbindung zum Datenbankserver wurde vom Server beendet.");
    if (is("57P03"))
        return QStringLiteral("Der Datenbankserver wird gerade gestartet oder beendet.");
    if (is("55P03"))
        return QStringLiteral("Zeitüberschreitung beim Sperren: ein anderer Computer ändert gerade dieselben Daten. "
                              "Bitte versuchen Sie es gleich noch einmal.");
    if (is("57014"))
        return QStringLiteral("Zeitüberschreitung: der Datenbankserver hat die Anweisung abgebrochen, weil sie zu "
                              "lange dauerte.");
    if (is("53100"))
        return QStringLiteral("Der Datenträger des Datenbankservers ist voll.");
    if (state.startsWith(QLatin1String("53")))
        return QStringLiteral("Dem Datenbankserver fehlen Mittel (Arbeitsspeicher oder Verbindungen).");
    if (is("42501"))
        return QStringLiteral("Die Anmeldung am Datenbankserver hat dafür keine Berechtigung.");
    if (is("25006"))
        return QStringLiteral("Der Datenbankserver nimmt nur Lesezugriffe an.");
    if (state.startsWith(QLatin1String("28")))
        return QStringLiteral("Die Anmeldung am Datenbankserver wurde abgewiesen.");
    if (is("3D000"))
        return QStringLiteral("Diese Datenbank gibt es auf dem Server nicht.");
    if (is("40P01") || is("40001"))
        return QStringLiteral("Ein anderer Computer hat gleichzeitig dieselben Daten geändert. Bitte versuchen Sie "
                              "es noch einmal.");
    return QString();
}

// The cause of a failed connection in German. The client library names no
// SQLSTATE for what happens before the login, only its text.
QString connectCause(const QString &text)
{
    const auto has = [&text](const char *piece) { return text.contains(QLatin1String(piece), Qt::CaseInsensitive); };
    if (has("Connection refused"))
        return QStringLiteral("Der Datenbankserver nimmt keine Verbindung an (läuft er, und stimmen Rechner und Port?).");
    if (has("timeout expired"))
        return QStringLiteral("Der Datenbankserver hat nicht rechtzeitig geantwortet.");
    if (has("could not translate host name"))
        return QStringLiteral("Der Name des Servers ist im Netz nicht bekannt.");
    if (has("No route to host") || has("Network is unreachable"))
        return QStringLiteral("Der Server ist über das Netz nicht erreichbar.");
    if (has("password authentication failed") || has("no pg_hba.conf entry") || has("role \"")
        || has("authentication failed"))
        return QStringLiteral("Die Anmeldung am Datenbankserver wurde abgewiesen.");
    if (has("database \"") && has("does not exist"))
        return QStringLiteral("Diese Datenbank gibt es auf dem Server nicht.");
    if (has("starting up") || has("shutting down"))
        return QStringLiteral("Der Datenbankserver wird gerade beendet oder gestartet.");
    if (has("too many") && has("clients"))
        return QStringLiteral("Der Datenbankserver nimmt keine weiteren Verbindungen an.");
    return QString();
}

// The server's own words: its message where it gave one, else the client's.
QString serverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? describe(error) : text;
}

// The connection parameters of a URI's query, as the client library reads
// them: each value quoted, so that a value holding a blank and "key=…" stays
// one value. A password in any form is refused: the text is stored in
// Datenbank.ini, which every user of the computer may read.
namespace ServerOptions {

// The parameters libpq knows, without those that carry a password.
const QSet<QString> &known()
{
    static const QSet<QString> names{
        QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"), QStringLiteral("dbname"),
        QStringLiteral("user"), QStringLiteral("passfile"), QStringLiteral("channel_binding"),
        QStringLiteral("connect_timeout"), QStringLiteral("client_encoding"), QStringLiteral("options"),
        QStringLiteral("application_name"), QStringLiteral("fallback_application_name"),
        QStringLiteral("keepalives"), QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout"), QStringLiteral("gssencmode"),
        QStringLiteral("sslmode"), QStringLiteral("requiressl"), QStringLiteral("sslcompression"),
        QStringLiteral("sslcert"), QStringLiteral("sslkey"), QStringLiteral("sslrootcert"), QStringLiteral("sslcrl"),
        QStringLiteral("sslcrldir"), QStringLiteral("sslsni"), QStringLiteral("requirepeer"),
        QStringLiteral("ssl_min_protocol_version"), QStringLiteral("ssl_max_protocol_version"),
        QStringLiteral("krbsrvname"), QStringLiteral("gsslib"), QStringLiteral("service"),
        QStringLiteral("target_session_attrs"), QStringLiteral("load_balance_hosts")};
    return names;
}

DbError passwordGiven(const QString &server)
{
    return DbError(QStringLiteral("Die Verbindung zum Datenbankserver %1 enthält ein Kennwort. Kennwörter "
                                  "gehören in die Kennwortdatei des Benutzers (.pgpass), nie in Datenbank.ini.")
                       .arg(server));
}

// A value as one quoted word of libpq's key='value' form.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// KEY='VALUE' pairs for QSqlDatabase::setConnectOptions (which separates
// them by ";" and turns every ";" into a blank); throws DbError naming only
// SERVER and the parameter's place, never what the text holds.
QString of(const QUrl &url, const QString &server)
{
    static const QRegularExpression passwordInside(QStringLiteral("password\\s*="),
                                                   QRegularExpression::CaseInsensitiveOption);
    if (!url.password().isEmpty() || url.userInfo().contains(QLatin1Char(':')))
        throw passwordGiven(server);
    QStringList options;
    QSet<QString> given;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto &[key, value] = items[i];
        if (key.contains(QLatin1String("password"), Qt::CaseInsensitive) || value.contains(passwordInside))
            throw passwordGiven(server);
        const bool control = std::any_of(value.cbegin(), value.cend(),
                                         [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        if (!known().contains(key) || value.contains(QLatin1Char(';')) || control)
            throw DbError(QStringLiteral("Die Verbindung zum Datenbankserver %1 enthält einen ungültigen Parameter "
                                         "(den %2. nach dem \"?\").")
                              .arg(server)
                              .arg(i + 1));
        given.insert(key);
        options << key + QLatin1Char('=') + quoted(value);
    }
    // A server that cannot be reached is given up after a while, and a
    // network that goes dead is noticed, unless the text says otherwise.
    const QList<QPair<QString, int>> defaults{{QStringLiteral("connect_timeout"), connectTimeoutSeconds()},
                                              {QStringLiteral("keepalives"), 1},
                                              {QStringLiteral("keepalives_idle"), 10},
                                              {QStringLiteral("keepalives_interval"), 5},
                                              {QStringLiteral("keepalives_count"), 3},
                                              {QStringLiteral("tcp_user_timeout"), statementTimeoutMs()}};
    for (const auto &[key, value] : defaults) {
        if (!given.contains(key))
            options << QStringLiteral("%1='%2'").arg(key).arg(value);
    }
    return options.join(QLatin1Char(';'));
}

} // namespace ServerOptions


// One open connection of the database thread and the statements it has
// prepared, by their text.
struct Session
{
    explicit Session(QString connectionName) : name(std::move(connectionName)) {}
    ~Session()
    {
        prepared.clear();
        if (db.isOpen())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // A prepared statement for SQL, when one is kept.
    std::optional<QSqlQuery> take(const QString &sql)
    {
        const auto found = prepared.find(sql);
        if (found == prepared.end())
            return std::nullopt;
        std::optional<QSqlQuery> query(std::move(found->second));
        prepared.erase(found);
        order.removeOne(sql);
        return query;
    }
    // Keeps QUERY for the next use of SQL; the longest unused one goes when
    // enough are kept.
    void keep(const QString &sql, QSqlQuery query, bool server)
    {
        query.finish();
        if (prepared.count(sql))
            return;
        if (order.size() >= KeptStatements) {
            prepared.erase(order.takeFirst());
            if (server)
                ++serverRoundTrips; // the server is told to forget it
        }
        prepared.emplace(sql, std::move(query));
        order.append(sql);
    }
    void forgetPrepared()
    {
        prepared.clear();
        order.clear();
    }

    QString name;
    QSqlDatabase db;
    std::map<QString, QSqlQuery> prepared;
    QStringList order;
};

// Server connections the database thread has open and is not using, by
// connection URI. Opening one costs the server a new process and the login
// (tens of milliseconds); a list action opens several. A connection given
// back with its transaction ended is taken again by the next operation,
// without a round trip: one found broken then is replaced within that
// operation.
class ServerConnections
{
public:
    std::unique_ptr<Session> take(const QString &uri)
    {
        for (auto it = m_idle.end(); it != m_idle.begin();) {
            --it;
            if (it->first != uri)
                continue;
            std::unique_ptr<Session> session = std::move(it->second);
            m_idle.erase(it);
            PGconn *connection = pgConnection(session->db.driver());
            if (session->db.isOpen() && connection && PQstatus(connection) == CONNECTION_OK)
                return session;
            it = m_idle.end(); // one known broken is closed; look again from the newest
        }
        return nullptr;
    }
    // Keeps SESSION; the longest unused one goes when enough are kept (a
    // connection to a database no longer used would otherwise hold its
    // place for ever).
    void give(const QString &uri, std::unique_ptr<Session> session)
    {
        if (m_idle.size() >= KeptConnections)
            m_idle.erase(m_idle.begin());
        m_idle.emplace_back(uri, std::move(session));
    }
    void clear() { m_idle.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<Session>>> m_idle;
};

// On the database thread only; closed before it ends, never destroyed
// (the program's end may not touch a connection from another thread).
ServerConnections &serverConnections()
{
    static ServerConnections *connections = new ServerConnections;
    return *connections;
}

void closeKeptConnections() { serverConnections().clear(); }
} // namespace


// What a connection and the rows read from it share: the rows may still be
// read after the DbConnection object is gone, and a read that breaks the
// connection keeps it from being handed on. Everything but the first four
// members is touched on the database thread only.
struct DbLink
{
    explicit DbLink(const QString &target)
        : file(target),
          engine(DbLocation::isServerTarget(target) ? DbConnection::Engine::PostgreSQL : DbConnection::Engine::SQLite),
          server(engine == DbConnection::Engine::PostgreSQL ? DbLocation::describeServer(target) : QString())
    {
    }

    const QString file;
    const DbConnection::Engine engine;
    const QString server; // as messages name it; "" for the local file
    std::atomic<int> socket{-1};

    bool onServer() const { return engine == DbConnection::Engine::PostgreSQL; }
    // How long one call may take at most.
    int bound() const { return onServer() ? serverDeadlineMs.load() : localWaitMs.load(); }

    // The error of a failed call, in German; whether the call was ended by
    // its bound or the user comes from the call itself.
    DbError failure(const QSqlError &error, const QSqlDriver *driver);
    // Runs STATEMENT (true when it worked) so that the call can cut it short.
    template <typename Statement>
    bool attempt(Statement &&statement)
    {
        ThreadCall *call = ThreadCall::current();
        if (call && !call->beginStatement(socket.load(), sqliteHandle))
            return false;
        const bool worked = statement();
        if (call)
            call->endStatement();
        return worked;
    }
    // Runs SQL with VALUES, a statement prepared before when one is kept;
    // throws DbError. KEPT: whether the statement may be kept for the next
    // use once the caller is done with it (keep()).
    QSqlQuery run(const QString &sql, const QVariantList &values, bool *kept = nullptr);
    void keep(const QString &sql, QSqlQuery query)
    {
        if (session && !broken)
            session->keep(sql, std::move(query), onServer());
    }
    void open();
    void openServer();
    void close();
    // Runs CALL (true when it worked) and throws the error ERROROF gives
    // when it failed or the call was ended.
    template <typename Call, typename ErrorOf>
    void require(Call &&call, ErrorOf &&errorOf)
    {
        if (!attempt(std::forward<Call>(call)))
            throw failure(errorOf(), session ? session->db.driver() : nullptr);
    }

    std::unique_ptr<Session> session;
    sqlite3 *sqliteHandle = nullptr;
    bool broken = false;
    bool inTransaction = false;
    bool fromPool = false;
    int statements = 0; // run since the connection was taken
};

namespace {

// Runs WORK for LINK on the database thread while the calling thread waits;
// WORK's exception is thrown here. On the database thread itself WORK runs
// where it is.
template <typename Work>
auto runOn(const DbLink &link, Work &&work) -> std::invoke_result_t<Work>
{
    using Value = std::invoke_result_t<Work>;
    DatabaseThread &thread = DatabaseThread::instance();
    if (thread.isCurrent())
        return work();
    if (!thread.running())
        throw DbError(QStringLiteral("Das Programm wird beendet; die Datenbank ist geschlossen."));
    const bool windows = onWindowsThread();
    if (windows) {
        if (const std::optional<QString> message = GivenUp::instance().message(link.file))
            throw DbError(*message);
    }
    auto call = std::make_shared<ThreadCall>(link.server, link.file, link.bound());
    std::optional<std::conditional_t<std::is_void_v<Value>, int, Value>> result;
    call->setJob([&] {
        if constexpr (std::is_void_v<Value>) {
            work();
            result.emplace(0);
        } else {
            result.emplace(work());
        }
    });
    thread.post([call] { call->run(); });
    await(*call);
    if (windows && call->givenUp()) {
        try {
            call->rethrow();
        } catch (const DbError &error) {
            // what became of an unanswered COMMIT is looked up at once
            if (!error.outcomeUnknown())
                GivenUp::instance().note(link.file, error.message());
            throw;
        }
    }
    call->rethrow();
    if constexpr (!std::is_void_v<Value>)
        return std::move(*result);
}

} // namespace

bool DbLocation::isServerTarget(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

namespace {
// No file name or address holds a control character, and Datenbank.ini
// refuses them.
const QString unusablePrefix = QStringLiteral("\u0001Datenbank.ini\u0001");
} // namespace

QString DbLocation::unusable(const QString &why) { return unusablePrefix + why; }

DbLocation DbLocation::of(const QString &dataFolder)
{
    DbLocation location{false, QDir(dataFolder).filePath(QStringLiteral("bin.db"))};
    const QString ini = QDir(dataFolder).filePath(IniName);
    const QFileInfo info(ini);
    // Only a missing file means the local database. Anything else the file
    // says is taken as written or stops the program: a typo must never
    // leave one computer working alone on its old local file.
    if (!info.exists() && !info.isSymLink())
        return location;
    const QString shown = QDir::toNativeSeparators(ini);
    const auto unusable = [&shown](int line, const QString &why) {
        return DbError(line > 0 ? QStringLiteral("Die Datei \"%1\" ist unbrauchbar, Zeile %2: %3").arg(shown).arg(line).arg(why)
                                : QStringLiteral("Die Datei \"%1\" ist unbrauchbar: %2").arg(shown, why));
    };
    if (info.isDir())
        throw unusable(0, QStringLiteral("an ihrer Stelle liegt ein Ordner."));
    QFile file(ini);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw unusable(0, QStringLiteral("sie lässt sich nicht lesen. %1").arg(SystemErrorText(errno, ini)));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unusable(0, QStringLiteral("sie lässt sich nicht lesen. %1").arg(SystemErrorText(errno, ini)));
    if (bytes.startsWith("\xEF\xBB\xBF")) // the mark an editor may put before UTF-8 text
        bytes.remove(0, 3);

    // Read by hand: a connection text may hold characters (commas,
    // semicolons) that an INI reader would take for lists or comments.
    const QString expected = QStringLiteral("erwartet werden [Datenbank], Ort=server oder Ort=lokal, "
                                            "Verbindung=postgresql://benutzer@rechner:5432/datenbank");
    bool inSection = false;
    QString place;
    QString connection;
    int placeLine = 0;
    int connectionLine = 0;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int number = 1; number <= lines.size(); ++number) {
        QByteArray raw = lines.at(number - 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        for (const char c : std::as_const(raw)) {
            if (quint8(c) < 0x20 && c != '\t')
                throw unusable(number, QStringLiteral("sie enthält Steuerzeichen und ist keine Textdatei "
                                                      "(bitte als Text in UTF-8 speichern)."));
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString line = QString(utf8(raw)).trimmed();
        if (utf8.hasError())
            throw unusable(number, QStringLiteral("sie enthält Bytes, die kein UTF-8-Text sind "
                                                  "(bitte als Text in UTF-8 speichern)."));
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QLatin1String("Datenbank"), Qt::CaseInsensitive) != 0)
                throw unusable(number, QStringLiteral("unbekannter Abschnitt \"%1\"; %2.").arg(line, expected));
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw unusable(number, QStringLiteral("\"%1\" ist weder ein Abschnitt noch ein Eintrag Name=Wert; %2.")
                                       .arg(line.left(60), expected));
        if (!inSection)
            throw unusable(number, QStringLiteral("der Eintrag steht vor dem Abschnitt [Datenbank]."));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        const auto once = [&](int &seen) {
            if (seen)
                throw unusable(number, QStringLiteral("%1 steht schon in Zeile %2.").arg(key).arg(seen));
            seen = number;
        };
        if (key.compare(QLatin1String("Ort"), Qt::CaseInsensitive) == 0) {
            once(placeLine);
            place = value;
        } else if (key.compare(QLatin1String("Verbindung"), Qt::CaseInsensitive) == 0) {
            once(connectionLine);
            connection = value;
        } else {
            throw unusable(number, QStringLiteral("unbekannter Eintrag \"%1\"; %2.").arg(key.left(40), expected));
        }
    }

    if (!placeLine)
        throw unusable(0, QStringLiteral("es fehlt die Zeile Ort=server (oder Ort=lokal) im Abschnitt [Datenbank]."));
    if (place.compare(QLatin1String("lokal"), Qt::CaseInsensitive) == 0
        || place.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
        return location;
    if (place.compare(QLatin1String("server"), Qt::CaseInsensitive) != 0)
        throw unusable(placeLine, QStringLiteral("unbekannter Ort \"%1\"; erlaubt sind Ort=server und Ort=lokal.")
                                      .arg(place.left(40)));
    if (!connectionLine)
        throw unusable(placeLine, QStringLiteral("Ort=server, aber es fehlt die Zeile "
                                                 "Verbindung=postgresql://benutzer@rechner:5432/datenbank."));
    if (connection.isEmpty())
        throw unusable(connectionLine, QStringLiteral("die Verbindung ist leer."));
    if (!isServerTarget(connection) || !QUrl(connection, QUrl::StrictMode).isValid())
        throw unusable(connectionLine, QStringLiteral("\"%1\" ist keine Adresse eines PostgreSQL-Servers "
                                                      "(postgresql://benutzer@rechner:5432/datenbank).")
                                           .arg(connection.left(80)));
    return {true, connection};
}

Outcome DbLocation::writeServer(const QString &dataFolder, const QString &uri)
{
    QDir().mkpath(dataFolder);
    const QString ini = QDir(dataFolder).filePath(IniName);
    QSaveFile file(ini);
    const QByteArray text = "[Datenbank]\r\nOrt=server\r\nVerbindung=" + uri.toUtf8() + "\r\n";
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size()
        || !file.commit()) {
        const QString cause = FileErrorText(file); // before anything else can touch errno
        return Failure{QStringLiteral("%1 ließ sich nicht schreiben.").arg(QDir::toNativeSeparators(ini)), cause};
    }
    return {};
}


QString DbLocation::describeServer(const QString &uri)
{
    // Only a text that reads as a whole shows its parts: of one that does
    // not, nothing can be told apart from a password.
    const QUrl url(uri, QUrl::StrictMode);
    if (!isServerTarget(uri) || !url.isValid())
        return QStringLiteral("(unlesbarer Verbindungstext)");
    // a server on the same computer may be named by its socket's folder
    // and number in the parameters instead
    const QUrlQuery parameters(url);
    QString text = parameters.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (text.isEmpty())
        text = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    QString port = parameters.queryItemValue(QStringLiteral("port"), QUrl::FullyDecoded);
    if (port.isEmpty() && url.port() > 0)
        port = QString::number(url.port());
    if (!port.isEmpty())
        text += QLatin1Char(':') + port;
    const QString database = url.path().mid(1);
    if (!database.isEmpty())
        text += QLatin1Char('/') + database;
    return text;
}


Result<DbLocation> DbLocation::current(const QString &dataFolder)
{
    struct Read
    {
        QString stamp;
        std::optional<Result<DbLocation>> location;
    };
    static std::mutex mutex;
    static QHash<QString, Read> read;
    const QFileInfo info(QDir(dataFolder).filePath(IniName));
    // Read again only when the file came, went or changed.
    const QString stamp = info.exists() || info.isSymLink()
                              ? QStringLiteral("%1|%2|%3")
                                    .arg(info.lastModified().toMSecsSinceEpoch())
                                    .arg(info.size())
                                    .arg(info.metadataChangeTime().toMSecsSinceEpoch())
                              : QStringLiteral("-");
    const std::lock_guard lock(mutex);
    Read &known = read[dataFolder];
    if (!known.location || known.stamp != stamp) {
        try {
            known.location.emplace(of(dataFolder));
        } catch (const DbError &error) {
            known.location.emplace(Failure(error.message(), error.message()));
        }
        known.stamp = stamp;
    }
    return *known.location;
}


DbError DbLink::failure(const QSqlError &error, const QSqlDriver *driver)
{
    ThreadCall *call = ThreadCall::current();
    const Ended ended = call ? call->endedBy() : Ended::No;
    const int primary = codeOf(error) & 0xFF;
    // the user stopped waiting, or the server did not answer in time: the
    // rest of the step does not wait again
    if (call && (ended == Ended::Stopped || (ended == Ended::Late && onServer())))
        call->noteGivenUp();
    if (engine == DbConnection::Engine::SQLite) {
        const QString shown = QDir::toNativeSeparators(file);
        if (ended == Ended::Stopped)
            return DbError(QStringLiteral("Das Warten auf die Datenbank \"%1\" wurde abgebrochen; der Vorgang wurde "
                                          "nicht zu Ende geführt. Bitte versuchen Sie es dann noch einmal.")
                               .arg(shown));
        // "database is locked" after the wait for the lock: another program
        // holds the file
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || ended == Ended::Late)
            return DbError(DbText::locked(shown), codeOf(error));
        QString cause;
        switch (primary) {
        case SQLITE_FULL:
            cause = QStringLiteral("Der Datenträger ist voll: in \"%1\" kann nichts mehr geschrieben werden.");
            break;
        case SQLITE_READONLY:
            cause = QStringLiteral("Die Datenbank \"%1\" darf nur gelesen werden (Datei oder Ordner schreibgeschützt).");
            break;
        case SQLITE_IOERR:
            cause = QStringLiteral("Lese- oder Schreibfehler des Datenträgers bei \"%1\".");
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            cause = QStringLiteral("Die Datei \"%1\" ist beschädigt oder keine Datenbank.");
            break;
        case SQLITE_CANTOPEN:
            cause = QStringLiteral("Die Datenbank \"%1\" lässt sich nicht öffnen.");
            break;
        default:
            break;
        }
        if (!cause.isEmpty())
            return DbError(QStringLiteral("%1 Meldung der Datenbank: %2").arg(cause.arg(shown), describe(error)),
                           codeOf(error));
        return DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(error)), codeOf(error));
    }
    PGconn *connection = pgConnection(driver);
    // The client library does not always mark a connection the server
    // closed (a restart) as bad at once; its words and the SQLSTATE tell.
    const QString state = error.nativeErrorCode();
    const QString text = error.text();
    const bool closed = state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
                        || state == QLatin1String("57P02") || state == QLatin1String("57P03")
                        || text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
                        || text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
                        || text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive);
    const bool lost = ended != Ended::No || !connection || PQstatus(connection) == CONNECTION_BAD || closed;
    broken = broken || lost;
    if (ended == Ended::Stopped)
        return DbError(waitStopped(server));
    if (ended == Ended::Late)
        return DbError(notAnswered(server));
    QString cause = causeOf(error.nativeErrorCode());
    if (cause.isEmpty() && lost)
        cause = causeOf(QStringLiteral("08000"));
    if (cause.isEmpty())
        return DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(error)));
    return DbError(QStringLiteral("%1 (Server %2) Meldung des Servers: %3").arg(cause, server, serverText(error)));
}

QSqlQuery DbLink::run(const QString &sql, const QVariantList &values, bool *kept)
{
    // The server prepares only queries and changes of rows; statements
    // without values (tables, indexes, settings of the session) run as they are.
    const bool direct = values.isEmpty() && onServer();
    if (direct && (sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)
                   || sql.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive)
                   || sql.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive)))
        session->forgetPrepared(); // their plans may name what changes
    for (int attemptNo = 0;; ++attemptNo) {
        std::optional<QSqlQuery> found = direct ? std::nullopt : session->take(sql);
        const bool prepared = found.has_value();
        if (!prepared) {
            found.emplace(session->db);
            found->setForwardOnly(true);
        }
        QSqlQuery &query = *found;
        const bool worked = attempt([&] {
            if (direct)
                return query.exec(sql);
            if (!prepared && !query.prepare(sql))
                return false;
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            return query.exec();
        });
        if (onServer()) {
            ++serverStatements;
            serverRoundTrips += prepared || direct ? 1 : 2;
        }
        ++statements;
        if (worked) {
            if (kept)
                *kept = !direct;
            return std::move(query);
        }
        DbError error = failure(query.lastError(), session->db.driver());
        // A connection kept from an earlier operation whose server went away
        // meanwhile (restarted) fails at its first statement: it is
        // replaced, and the statement runs on the new one.
        const ThreadCall *call = ThreadCall::current();
        const bool cut = call && call->endedBy() != Ended::No;
        if (attemptNo == 0 && broken && fromPool && statements == 1 && !inTransaction && !cut) {
            query = QSqlQuery();
            close();
            broken = false;
            fromPool = false;
            openServer();
            statements = 0;
            continue;
        }
        // A change outside a transaction that was sent but not answered in
        // time may still be carried out when the server goes on.
        static const QRegularExpression change(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (onServer() && cut && !inTransaction && change.match(sql).hasMatch())
            throw unknownOutcome(server, error.message());
        throw error;
    }
}

void DbLink::open()
{
    if (file.startsWith(DbLocation::unusable(QString())))
        throw DbError(file.mid(DbLocation::unusable(QString()).size()));
    if (onServer()) {
        if (std::unique_ptr<Session> idle = serverConnections().take(file)) {
            session = std::move(idle);
            socket = pgConnection(session->db.driver()) ? PQsocket(pgConnection(session->db.driver())) : -1;
            fromPool = true;
            return;
        }
        openServer();
        return;
    }
    const QFileInfo info(file);
    if (!info.isFile())
        throw DbError(QStringLiteral("Datenbankdatei %1 nicht gefunden").arg(file));
    session = std::make_unique<Session>(QStringLiteral("tarvolo-%1").arg(connectionCounter.fetchAndAddOrdered(1)));
    QSqlDatabase &db = session->db;
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), session->name);
    db.setDatabaseName(file);
    // Never create a missing file.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE"));
    if (!db.open()) {
        const QString why = describe(db.lastError());
        const int code = codeOf(db.lastError());
        session.reset();
        throw DbError(QStringLiteral("Datenbank %1 lässt sich nicht öffnen: %2").arg(file, why), code);
    }
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sqliteHandle = *static_cast<sqlite3 *const *>(handle.constData());
    // Another program's lock is waited for in steps the call can end.
    if (sqliteHandle)
        sqlite3_busy_handler(sqliteHandle, &waitForLock, nullptr);
}

void DbLink::openServer()
{
    const QUrl url(file, QUrl::StrictMode);
    if (!url.isValid() || url.host().contains(QLatin1Char(',')))
        throw DbError(QStringLiteral("Die Verbindung zum Datenbankserver ist kein gültiger Verbindungstext "
                                     "(erwartet: postgresql://BENUTZER@RECHNER:PORT/DATENBANK)."));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("Der PostgreSQL-Treiber von Qt (libqt6sql6-psql) ist nicht installiert."));
    const QString options = ServerOptions::of(url, server);
    session = std::make_unique<Session>(QStringLiteral("tarvolo-%1").arg(connectionCounter.fetchAndAddOrdered(1)));
    QSqlDatabase &db = session->db;
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), session->name);
    if (!url.host().isEmpty())
        db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    if (!url.userName().isEmpty())
        db.setUserName(url.userName());
    db.setDatabaseName(url.path().mid(1));
    db.setConnectOptions(options);
    ThreadCall *call = ThreadCall::current();
    if (call)
        call->connecting(true);
    const bool opened = db.open();
    if (call)
        call->connecting(false);
    serverRoundTrips += 1;
    if (!opened) {
        const QString why = describe(db.lastError());
        session.reset();
        const QString cause = connectCause(why);
        if (why.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive))
            throw DbError(notAnswered(server, connectTimeoutSeconds()));
        throw DbError(QStringLiteral("Verbindung zum Datenbankserver %1 fehlgeschlagen: %2")
                          .arg(server, cause.isEmpty() ? why : cause + QStringLiteral(" Meldung: ") + why));
    }
    PGconn *connection = pgConnection(db.driver());
    socket = connection ? PQsocket(connection) : -1;
    // A lock held by another computer is waited for less long than the
    // program waits for the server, a statement a little less: then the
    // server ends it itself.
    QSqlQuery setup(db);
    require(
        [&] {
            return setup.exec(QStringLiteral("SELECT set_config('lock_timeout', '%1', false), "
                                             "set_config('statement_timeout', '%2', false)")
                                  .arg(lockTimeoutMs())
                                  .arg(statementTimeoutMs()));
        },
        [&] { return setup.lastError(); });
    ++serverStatements;
    ++serverRoundTrips;
}

void DbLink::close()
{
    session.reset();
    sqliteHandle = nullptr;
    socket = -1;
}

// The rows of one SELECT: read on the database thread a part at a time.
struct DbCursor
{
    DbCursor(std::shared_ptr<DbLink> connection, QString statement)
        : link(std::move(connection)), sql(std::move(statement))
    {
    }
    ~DbCursor()
    {
        if (!held)
            return;
        try {
            runOn(*link, [this] { release(); });
        } catch (...) {
            // the connection is gone with the thread; nothing to give back
        }
    }

    // On the database thread.
    void start(const QVariantList &values)
    {
        query = link->run(sql, values, &kept);
        held = true;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            names << record.fieldName(i);
            columns.insert(record.fieldName(i).toLower(), i);
        }
        fetch();
    }
    void fetch()
    {
        rows.clear();
        place = -1;
        try {
            while (rows.size() < part) {
                if (!link->attempt([this] { return query.next(); })) {
                    if (query.lastError().isValid() || (ThreadCall::current()
                                                         && ThreadCall::current()->endedBy() != Ended::No))
                        throw link->failure(query.lastError(), query.driver());
                    atEnd = true;
                    release();
                    break;
                }
                QVariantList row;
                row.reserve(names.size());
                for (int i = 0; i < names.size(); ++i)
                    row << query.value(i);
                rows << std::move(row);
            }
        } catch (...) {
            kept = false;
            release();
            throw;
        }
        part = std::min(part * 4, 8000);
    }
    void release()
    {
        if (kept)
            link->keep(sql, std::move(query));
        kept = false;
        held = false;
        query = QSqlQuery();
    }
    int column(const QString &name) const
    {
        const auto found = columns.constFind(name.toLower());
        if (found == columns.cend())
            throw DbError(QStringLiteral("Spalte %1 fehlt im Ergebnis").arg(name));
        return *found;
    }

    std::shared_ptr<DbLink> link;
    QString sql;
    QSqlQuery query;
    bool kept = false;
    bool held = false; // the query is open on the database thread
    QStringList names;
    QHash<QString, int> columns;
    QList<QVariantList> rows;
    qsizetype place = -1;
    int part = 500;
    bool atEnd = false;
};

DbRows::DbRows(std::shared_ptr<DbCursor> cursor) : m_cursor(std::move(cursor)) {}

bool DbRows::next()
{
    DbCursor &cursor = *m_cursor;
    if (cursor.place + 1 < cursor.rows.size()) {
        ++cursor.place;
        return true;
    }
    if (cursor.atEnd) {
        cursor.rows.clear();
        cursor.place = -1;
        return false;
    }
    runOn(*cursor.link, [&cursor] { cursor.fetch(); });
    if (cursor.rows.isEmpty())
        return false;
    cursor.place = 0;
    return true;
}

QVariant DbRows::value(int column) const
{
    const DbCursor &cursor = *m_cursor;
    if (cursor.place < 0 || cursor.place >= cursor.rows.size() || column < 0 || column >= cursor.names.size())
        return QVariant();
    return cursor.rows.at(cursor.place).at(column);
}

QVariant DbRows::value(const QString &column) const { return value(m_cursor->column(column)); }

QString DbRows::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

bool DbRows::isNull(const QString &column) const { return value(column).isNull(); }

int DbRows::columnCount() const { return int(m_cursor->names.size()); }

QString DbRows::columnName(int column) const { return m_cursor->names.value(column); }

template <typename Work>
auto DbConnection::onThread(Work &&work)
{
    return runOn(*m_link, std::forward<Work>(work));
}

DbConnection::DbConnection(const QString &file) : m_link(std::make_shared<DbLink>(file))
{
    onThread([this] { m_link->open(); });
}

void DbConnection::setServerDeadline(int milliseconds) { serverDeadlineMs = std::max(1000, milliseconds); }

int DbConnection::serverDeadline() { return serverDeadlineMs.load(); }

void DbConnection::setLocalWait(int milliseconds) { localWaitMs = std::max(0, milliseconds); }

int DbConnection::localWait() { return localWaitMs.load(); }

DbConnection::ServerTraffic DbConnection::serverTraffic() { return {serverStatements.load(), serverRoundTrips.load()}; }

void InstallDbWaiting(DbWaiting *waiting)
{
    waitingThread = waiting ? QThread::currentThread() : nullptr;
    installedWaiting = waiting;
}

bool WaitingForDatabase() { return waitDepth() > 0; }

void RunOnDatabaseThread(const std::function<void()> &work) { runOn(DbLink(QString()), work); }

int DbConnection::socket() const { return m_link->socket.load(); }

QString DbConnection::file() const { return m_link->file; }

DbConnection::Engine DbConnection::engine() const { return m_link->engine; }

DbConnection::~DbConnection()
{
    if (!m_link->session && !DatabaseThread::instance().isCurrent())
        return; // never opened
    try {
        onThread([link = m_link] {
            if (link->onServer() && link->session && link->session->db.isOpen() && !link->broken) {
                // what this operation left open ends here, as with a closed connection
                bool ended = !link->inTransaction;
                if (!ended) {
                    QSqlQuery end(link->session->db);
                    ended = link->attempt([&] { return end.exec(QStringLiteral("ROLLBACK")); });
                    ++serverStatements;
                    ++serverRoundTrips;
                }
                if (ended && !link->broken) {
                    link->inTransaction = false;
                    serverConnections().give(link->file, std::move(link->session));
                    link->socket = -1;
                    return;
                }
            }
            link->close();
        });
    } catch (...) {
        // the thread has ended with the program: it closed what it had
    }
}

DbRows DbConnection::queryForUpdate(const QString &sql, const QVariantList &values)
{
    return query(m_link->onServer() ? sql + QStringLiteral(" FOR UPDATE") : sql, values);
}

bool DbConnection::hasTable(const QString &name)
{
    if (m_link->engine == Engine::PostgreSQL)
        return exists(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables "
                                     "WHERE schemaname = current_schema() AND tablename = lower(?)"),
                      {name});
    return exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
}

bool DbConnection::hasIndex(const QString &name)
{
    if (m_link->engine == Engine::PostgreSQL)
        return exists(QStringLiteral("SELECT indexname FROM pg_catalog.pg_indexes "
                                     "WHERE schemaname = current_schema() AND indexname = lower(?)"),
                      {name});
    return exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"), {name});
}

QStringList DbConnection::tables()
{
    QStringList names;
    DbRows rows = m_link->engine == Engine::PostgreSQL
                      ? query(QStringLiteral("SELECT tablename AS name FROM pg_catalog.pg_tables "
                                             "WHERE schemaname = current_schema() ORDER BY tablename"))
                      : query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (rows.next())
        names << rows.text(QStringLiteral("name"));
    return names;
}

DbRows DbConnection::query(const QString &sql, const QVariantList &values)
{
    auto cursor = std::make_shared<DbCursor>(m_link, sql);
    onThread([&] { cursor->start(values); });
    return DbRows(cursor);
}

std::optional<QVariant> DbConnection::firstValue(const QString &sql, const QVariantList &values)
{
    // asked, read and given back in one call to the database thread
    return onThread([&]() -> std::optional<QVariant> {
        DbCursor cursor(m_link, sql);
        cursor.part = 1;
        cursor.start(values);
        std::optional<QVariant> value;
        if (!cursor.rows.isEmpty())
            value = cursor.rows.first().value(0);
        cursor.release();
        return value;
    });
}

QString DbConnection::scalar(const QString &sql, const QVariantList &values)
{
    const std::optional<QVariant> value = firstValue(sql, values);
    return !value || value->isNull() ? QString() : value->toString();
}

bool DbConnection::exists(const QString &sql, const QVariantList &values)
{
    return firstValue(sql, values).has_value();
}

int DbConnection::exec(const QString &sql, const QVariantList &values)
{
    return onThread([&] {
        bool kept = false;
        QSqlQuery done = m_link->run(sql, values, &kept);
        const int changed = done.numRowsAffected();
        if (kept)
            m_link->keep(sql, std::move(done));
        return changed;
    });
}

qint64 DbConnection::execEach(const QString &sql, const QList<QVariantList> &rows)
{
    return onThread([&] {
        qint64 changed = 0;
        for (const QVariantList &values : rows) {
            bool kept = false;
            QSqlQuery done = m_link->run(sql, values, &kept);
            changed += std::max(0, done.numRowsAffected());
            if (kept)
                m_link->keep(sql, std::move(done));
        }
        return changed;
    });
}

qint64 DbConnection::insert(const QString &table, const DbValues &values)
{
    QStringList columns;
    QStringList marks;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        columns << column;
        marks << QStringLiteral("?");
        bound << value;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (m_link->engine == Engine::PostgreSQL) {
        // The server names the key it gave; a row that brings its own key
        // (counter, system record) keeps it.
        if (columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive)) {
            exec(sql, bound);
            for (const auto &[column, value] : values) {
                if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    return value.toLongLong();
            }
        }
        return scalar(sql + QStringLiteral(" RETURNING ID"), bound).toLongLong();
    }
    return onThread([&] {
        bool kept = false;
        QSqlQuery done = m_link->run(sql, bound, &kept);
        const qint64 id = done.lastInsertId().toLongLong();
        if (kept)
            m_link->keep(sql, std::move(done));
        return id;
    });
}

void DbConnection::checkWritable()
{
    const DbTransaction probe(*this); // rolled back when it goes out of scope
    if (m_link->engine == Engine::PostgreSQL) {
        // A server in read-only mode (a standby), a login that may only read
        // or one without every right the program uses cannot take its steps.
        if (scalar(QStringLiteral("SHOW transaction_read_only")) == QLatin1String("on"))
            throw DbError(QStringLiteral("Der Datenbankserver nimmt für diese Anmeldung nur Lesezugriffe an."));
        Schema::checkRights(*this);
        return;
    }
    // Rewriting the header's user version makes SQLite open its journal, as
    // every real change does.
    const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void DbConnection::notify(const QString &channel)
{
    if (m_link->engine == Engine::PostgreSQL)
        exec(QStringLiteral("SELECT pg_notify(?, '')"), {channel});
}

void DbConnection::beginWrite()
{
    // SQLite: BEGIN IMMEDIATE takes the write lock at once, so a
    // read-then-write inside the transaction cannot interleave with another
    // program's. Other engines lock the rows they write.
    exec(m_link->engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_link->inTransaction = true;
}

void DbConnection::lockTable(const QString &table)
{
    if (m_link->engine == Engine::PostgreSQL)
        exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table));
}

void DbConnection::beginRead()
{
    // SQLite: a deferred transaction keeps the snapshot of its first read.
    exec(m_link->engine == Engine::SQLite ? QStringLiteral("BEGIN")
                                          : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    m_link->inTransaction = true;
}

void DbConnection::commit()
{
    onThread([this] {
        DbLink &link = *m_link;
        try {
            QSqlQuery done = link.run(QStringLiteral("COMMIT"), {});
            link.inTransaction = false;
        } catch (DbError &error) {
            // The server may have stored it before the answer was lost.
            if (link.onServer() && link.broken) {
                link.inTransaction = false;
                throw unknownOutcome(link.server, error.message());
            }
            throw;
        }
    });
}

void DbConnection::rollback()
{
    onThread([this] {
        DbLink &link = *m_link;
        if (!link.inTransaction && link.onServer())
            return;
        link.inTransaction = false;
        if (!link.session)
            return;
        QSqlQuery undo(link.session->db);
        const bool undone = link.attempt([&] { return undo.exec(QStringLiteral("ROLLBACK")); });
        if (link.onServer()) {
            ++serverStatements;
            ++serverRoundTrips;
            if (!undone)
                link.broken = true;
        }
    });
}

qint64 DbConnection::largestInteger() const
{
    return m_link->engine == Engine::PostgreSQL ? qint64(std::numeric_limits<qint32>::max())
                                                : std::numeric_limits<qint64>::max();
}


namespace {
// How often the listening connection is looked at, and how long it waits
// before it tries a server again that could not be reached slowly.
constexpr int ListenCheckMs = 2000;
constexpr int ListenBackOffMs = 30000;
} // namespace

// The listening connection, on the database thread.
struct DbListener::Subscription : QObject
{
    Subscription(DbListener *owner, QString target, QString channel)
        : m_owner(owner), m_link(std::make_shared<DbLink>(target)), m_channel(std::move(channel))
    {
        m_check.setInterval(ListenCheckMs);
        QObject::connect(&m_check, &QTimer::timeout, this, [this] { look(); });
    }
    QString target() const { return m_link->file; }

    // Throws DbError when the server cannot be reached now; it is tried
    // again all the same.
    void start()
    {
        m_check.start();
        subscribe();
    }

    void subscribe()
    {
        m_link->close();
        m_link->broken = false;
        m_link->openServer();
        QSqlDriver *driver = m_link->session->db.driver();
        if (!driver->subscribeToNotification(m_channel))
            throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(driver->lastError())));
        ++serverStatements;
        ++serverRoundTrips;
        QObject::connect(driver, &QSqlDriver::notification, this,
                         [this](const QString &name) {
                             if (name == m_channel)
                                 tell();
                         });
    }

    // Whether the connection still works, without a round trip; reads
    // what the server sent meanwhile.
    bool works()
    {
        if (!m_link->session)
            return false;
        PGconn *connection = pgConnection(m_link->session->db.driver());
        if (!connection || PQconsumeInput(connection) == 0 || PQstatus(connection) != CONNECTION_OK)
            return false;
        bool told = false;
        while (PGnotify *notice = PQnotifies(connection)) {
            told = told || QString::fromUtf8(notice->relname) == m_channel;
            PQfreemem(notice);
        }
        if (told)
            tell();
        return true;
    }

    void look()
    {
        if (works())
            return;
        const auto began = Clock::now();
        try {
            subscribe();
        } catch (const DbError &) {
            m_link->close();
            // a server that answers "no" at once is asked again soon, one
            // that keeps the thread waiting only now and then
            m_check.setInterval(Clock::now() - began > std::chrono::seconds(1) ? ListenBackOffMs : ListenCheckMs);
            return;
        }
        m_check.setInterval(ListenCheckMs);
        // what was stored while nobody listened is not known
        tell();
    }

    void tell()
    {
        QMetaObject::invokeMethod(m_owner, [owner = m_owner] { Q_EMIT owner->notified(); }, Qt::QueuedConnection);
    }

    DbListener *m_owner;
    std::shared_ptr<DbLink> m_link;
    QString m_channel;
    QTimer m_check;
};

DbListener::DbListener(QObject *parent) : QObject(parent) {}

DbListener::~DbListener()
{
    if (!m_subscription || !DatabaseThread::instance().running())
        return;
    // Ended on its thread before this object goes: nothing is told to it afterwards.
    try {
        runOn(DbLink(QString()), [subscription = std::move(m_subscription)]() mutable { subscription.reset(); });
    } catch (...) {
    }
}

bool DbListener::listening() const { return m_subscription != nullptr; }

Outcome DbListener::listen(const QString &target, const QString &channel)
{
    if (m_subscription && m_subscription->target() == target)
        return {};
    const DbLink link(target);
    return HandedBack([&] {
        runOn(link, [&] {
            m_subscription.reset();
            if (!link.onServer())
                return;
            auto subscription = std::make_shared<Subscription>(this, target, channel);
            m_subscription = subscription;
            subscription->start();
        });
    });
}


namespace DbText {
QString fromDateTime(const QDateTime &value)
{
    return value.toString(QString::fromLatin1(DateTimeFormat));
}

QDateTime toDateTime(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), QString::fromLatin1(DateTimeFormat));
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

QString articleFilter(const QString &typed)
{
    QString article = typed;
    article.remove(QLatin1Char('"'));
    article.remove(QLatin1Char('\''));
    return article;
}
QString locked(const QString &where)
{
    return QStringLiteral("Die Datenbank ist gesperrt: ein anderes Programm schreibt gerade in \"%1\" oder hält sie "
                          "gesperrt.")
        .arg(where);
}
} // namespace DbText
