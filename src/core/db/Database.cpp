#include "core/db/Database.h"

#include "core/app/FileErrors.h"
#include "core/db/Schema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <libpq-fe.h>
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
// How long the program waits for another program's write to the local file.
std::atomic<int> localWaitMs{10000};

int statementTimeoutMs() { return serverDeadlineMs.load() * 6 / 7; }
int lockTimeoutMs() { return std::min(10000, statementTimeoutMs() / 2); }
// A new connection must be made within this time (whole seconds, at least 2).
int connectTimeoutSeconds() { return std::max(2, (serverDeadlineMs.load() * 2 / 7 + 999) / 1000); }

// Ends the wait for a server that keeps its connection open but no longer
// answers (a stopped process, a proxy that stops forwarding): at the deadline
// the connection's socket is shut down, so the waiting call returns with an
// error at once. Never destroyed: its thread runs until the program ends.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog *watchdog = new Watchdog;
        return *watchdog;
    }

    quint64 arm(int socket, Clock::time_point at)
    {
        const std::lock_guard lock(m_mutex);
        const quint64 id = ++m_last;
        m_armed.emplace(id, Entry{socket, at, false});
        // the thread sleeps until the earliest deadline it knows; a later
        // one (the rule, as every wait is as long) needs no wake-up
        if (at < m_sleepsUntil)
            m_changed.notify_one();
        return id;
    }

    // True when the deadline was reached and the socket shut down.
    bool disarm(quint64 id)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_armed.find(id);
        if (found == m_armed.end())
            return false;
        const bool fired = found->second.fired;
        m_armed.erase(found);
        return fired;
    }

    // Shuts the socket of ID down now, as its deadline would.
    void fireNow(quint64 id)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_armed.find(id);
        if (found != m_armed.end() && !found->second.fired) {
            ::shutdown(found->second.socket, SHUT_RDWR);
            found->second.fired = true;
        }
    }

private:
    struct Entry
    {
        int socket;
        Clock::time_point at;
        bool fired;
    };

    Watchdog() { std::thread([this] { run(); }).detach(); }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Entry *next = nullptr;
            for (auto &[id, entry] : m_armed) {
                if (!entry.fired && (!next || entry.at < next->at))
                    next = &entry;
            }
            if (!next) {
                m_sleepsUntil = Clock::time_point::max();
                m_changed.wait(lock);
            } else if (Clock::now() < next->at) {
                m_sleepsUntil = next->at;
                m_changed.wait_until(lock, next->at);
            } else {
                // the socket stays open (libpq closes it); shut down under the
                // lock, so it is still the connection's socket
                ::shutdown(next->socket, SHUT_RDWR);
                next->fired = true;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<quint64, Entry> m_armed;
    quint64 m_last = 0;
    Clock::time_point m_sleepsUntil = Clock::time_point::min();
};

// One call to the server under the deadline; the local file is never waited for this way.
class ServerWait
{
public:
    explicit ServerWait(int socket)
        : m_id(socket >= 0 ? Watchdog::instance().arm(
                                 socket, Clock::now() + std::chrono::milliseconds(serverDeadlineMs.load()))
                           : 0)
    {
    }
    ~ServerWait() { finish(); }
    ServerWait(const ServerWait &) = delete;
    ServerWait &operator=(const ServerWait &) = delete;

    // The watchdog's number of this wait; 0 for none.
    quint64 id() const { return m_id; }

    // Ends the wait; true when the server did not answer in time.
    bool finish()
    {
        if (m_id) {
            m_fired = Watchdog::instance().disarm(m_id);
            m_id = 0;
        }
        return m_fired;
    }

private:
    quint64 m_id;
    bool m_fired = false;
};

// Servers that did not answer a moment ago, by connection text: the rest of
// the step (its event log entry, the next read of the same click) is not kept
// waiting for them again.
class Unanswered
{
public:
    static Unanswered &instance()
    {
        static Unanswered unanswered;
        return unanswered;
    }
    void note(const QString &uri)
    {
        const std::lock_guard lock(m_mutex);
        m_until.insert(uri, Clock::now() + std::chrono::milliseconds(serverDeadlineMs.load() * 2 / 7));
    }
    bool recently(const QString &uri)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_until.constFind(uri);
        return found != m_until.cend() && Clock::now() < *found;
    }

private:
    std::mutex m_mutex;
    QHash<QString, Clock::time_point> m_until;
};

// Runs the server calls of the windows' thread, one at a time, so that the
// windows stay painted while a call waits. Never destroyed: its thread runs
// until the program ends.
class CallThread
{
public:
    static CallThread &instance()
    {
        static CallThread *thread = new CallThread;
        return *thread;
    }
    void post(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_posted.notify_one();
    }

private:
    CallThread() { std::thread([this] { run(); }).detach(); }
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
};

std::atomic<DbWaiting *> installedWaiting{nullptr};
std::atomic<QThread *> waitingThread{nullptr};
// True on the windows' thread while it waits for a call (a timer then runs
// its own calls where it is).
thread_local bool waitingNow = false;

// One call on the call thread, as the waiting windows see it.
class PendingCall final : public DbServerCall
{
public:
    PendingCall(const QString &uri, int socket)
        : m_server(DbLocation::describeServer(uri)), m_socket(socket),
          m_until(Clock::now() + std::chrono::milliseconds(socket >= 0 ? serverDeadlineMs.load()
                                                                        : connectTimeoutSeconds() * 1000))
    {
    }

    // On the call thread.
    void run(const std::function<void()> &call)
    {
        DbAnswer answer = DbAnswer::Stopped;
        {
            std::unique_lock lock(m_mutex);
            if (!m_stopped) {
                ServerWait wait(m_socket);
                m_armed = wait.id();
                lock.unlock();
                call();
                lock.lock();
                m_armed = 0;
                // a stop that came too late changes nothing
                answer = !wait.finish() ? DbAnswer::InTime : m_stopped ? DbAnswer::Stopped : DbAnswer::Late;
            }
            m_answer = answer;
            m_done = true;
        }
        m_ended.notify_all();
    }

    bool finishedWithin(int milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; });
    }
    bool stop() override
    {
        if (!canStop())
            return false;
        const std::lock_guard lock(m_mutex);
        if (m_done)
            return false;
        m_stopped = true;
        if (m_armed)
            Watchdog::instance().fireNow(m_armed);
        return true;
    }
    bool canStop() const override { return m_socket >= 0; }
    QString server() const override { return m_server; }
    int secondsLeft() const override
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_until - Clock::now()).count();
        return int(std::max<qint64>(0, (left + 999) / 1000));
    }
    DbAnswer answer()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_done; });
        return m_answer;
    }

private:
    const QString m_server;
    const int m_socket;
    const Clock::time_point m_until;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    quint64 m_armed = 0;
    bool m_stopped = false;
    bool m_done = false;
    DbAnswer m_answer = DbAnswer::InTime;
};

// Runs CALL, which waits for the server URI at SOCKET (-1 while the
// connection is being made), under the deadline: on the call thread while
// the windows wait, when the windows' thread makes it.
DbAnswer awaitServer(const QString &uri, int socket, const std::function<void()> &call)
{
    DbWaiting *waiting = installedWaiting.load();
    if (!waiting || waitingNow || QThread::currentThread() != waitingThread.load()) {
        ServerWait wait(socket);
        call();
        return wait.finish() ? DbAnswer::Late : DbAnswer::InTime;
    }
    PendingCall pending(uri, socket);
    CallThread::instance().post([&pending, &call] { pending.run(call); });
    waitingNow = true;
    try {
        waiting->wait(pending);
    } catch (...) {
        // CALL lives on this stack: it must be over before the stack unwinds
        pending.answer();
        waitingNow = false;
        throw;
    }
    waitingNow = false;
    return pending.answer();
}

PGconn *pgConnection(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    // the type's name as Qt's driver declares it, or as the compiler spells it
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

int socketOf(const QSqlDatabase &db)
{
    PGconn *connection = pgConnection(db.driver());
    return connection ? PQsocket(connection) : -1;
}

QString notAnswered(const QString &server, int seconds = (serverDeadlineMs.load() + 999) / 1000)
{
    return QStringLiteral("Der Datenbankserver %1 hat nicht innerhalb von %2 Sekunden geantwortet; der Vorgang "
                          "wurde abgebrochen. Bitte prüfen Sie den Server und das Netz und versuchen Sie es dann "
                          "noch einmal.")
        .arg(server)
        .arg(seconds);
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

// Server connections a thread has open and is not using, by connection URI.
// Opening one costs the server a new process and the login (tens of
// milliseconds); a list action opens several. A connection given back with
// its transaction ended is taken again by the next operation of the same
// thread, after a round trip that shows it still works.
class ServerConnections
{
public:
    ~ServerConnections()
    {
        for (const auto &[uri, name] : std::as_const(m_idle)) {
            Q_UNUSED(uri)
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    // The name of an idle working connection to URI, or "" when none.
    QString take(const QString &uri)
    {
        for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
            if (m_idle[i].first != uri)
                continue;
            const QString name = m_idle.takeAt(i).second;
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery probe(db);
            bool works = false;
            const DbAnswer answer = awaitServer(uri, socketOf(db), [&] {
                works = db.isOpen() && probe.exec(QStringLiteral("SELECT 1"));
            });
            if (works && answer == DbAnswer::InTime)
                return name;
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            // the others are not waited for as well
            if (answer != DbAnswer::InTime) {
                Unanswered::instance().note(uri);
                if (answer == DbAnswer::Stopped)
                    throw DbError(waitStopped(DbLocation::describeServer(uri)));
                return QString();
            }
        }
        return QString();
    }
    // Keeps NAME for later; the longest unused one goes when enough are
    // kept already (a connection to a database no longer used would
    // otherwise hold its place for ever).
    bool give(const QString &uri, const QString &name)
    {
        if (m_idle.size() >= 4) {
            const QString oldest = m_idle.takeFirst().second;
            QSqlDatabase::database(oldest, false).close();
            QSqlDatabase::removeDatabase(oldest);
        }
        m_idle.append({uri, name});
        return true;
    }

private:
    QList<QPair<QString, QString>> m_idle;
};

ServerConnections &serverConnections()
{
    thread_local ServerConnections connections;
    return connections;
}
} // namespace

// What a connection and the rows read from it share: the rows may still be
// read after the DbConnection object is gone, and a read that breaks the
// connection keeps it from being handed on.
struct DbLink
{
    explicit DbLink(const QString &target) : file(target) {}
    // The error of a failed call, in German for the server; ANSWER tells
    // whether the server answered in time.
    DbError failure(const QSqlError &error, DbAnswer answer, const QSqlDriver *driver);
    // Runs CALL, which asks the database: on the server under its deadline.
    template <typename Call>
    DbAnswer await(Call &&call)
    {
        if (engine == DbConnection::Engine::SQLite) {
            call();
            return DbAnswer::InTime;
        }
        return awaitServer(file, socket, std::function<void()>(std::forward<Call>(call)));
    }

    DbConnection::Engine engine = DbConnection::Engine::SQLite;
    QString file;
    int socket = -1;
    bool broken = false;
};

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

qint64 DbConnection::largestInteger() const
{
    return m_link->engine == Engine::PostgreSQL ? qint64(std::numeric_limits<qint32>::max())
                                          : std::numeric_limits<qint64>::max();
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

DbRows::DbRows(QSqlQuery query, std::shared_ptr<DbLink> link) : m_query(std::move(query)), m_link(std::move(link)) {}

bool DbRows::next()
{
    if (!m_link) {
        if (m_query.next())
            return true;
        if (m_query.lastError().isValid())
            throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(m_query.lastError())));
        return false;
    }
    // The server sends the rows of a forward-only query as they are read:
    // rows the client holds already are taken at once, only a read that
    // must wait for the server waits under the deadline.
    if (m_link->engine == DbConnection::Engine::PostgreSQL && !m_link->broken) {
        PGconn *connection = pgConnection(m_query.driver());
        if (connection && !PQisBusy(connection)) {
            if (m_query.next())
                return true;
            if (m_query.lastError().isValid())
                throw m_link->failure(m_query.lastError(), DbAnswer::InTime, m_query.driver());
            return false;
        }
    }
    bool found = false;
    const DbAnswer answer = m_link->await([&] { found = m_query.next(); });
    if (found && answer == DbAnswer::InTime)
        return true;
    if (m_query.lastError().isValid() || answer != DbAnswer::InTime)
        throw m_link->failure(m_query.lastError(), answer, m_query.driver());
    return false;
}

QVariant DbRows::value(const QString &column) const
{
    const int index = m_query.record().indexOf(column);
    if (index < 0)
        throw DbError(QStringLiteral("Spalte %1 fehlt im Ergebnis").arg(column));
    return m_query.value(index);
}

QString DbRows::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

bool DbRows::isNull(const QString &column) const { return value(column).isNull(); }

DbConnection::DbConnection(const QString &file)
    : m_link(std::make_shared<DbLink>(file)),
      m_name(QStringLiteral("tarvolo-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
{
    if (file.startsWith(unusablePrefix))
        throw DbError(file.mid(unusablePrefix.size()));
    if (DbLocation::isServerTarget(file)) {
        m_link->engine = Engine::PostgreSQL;
        if (!Unanswered::instance().recently(file)) {
            if (const QString idle = serverConnections().take(file); !idle.isEmpty()) {
                m_name = idle;
                m_db = QSqlDatabase::database(idle, false);
                m_link->socket = socketOf(m_db);
                return;
            }
        }
        if (Unanswered::instance().recently(file))
            throw DbError(notAnswered(DbLocation::describeServer(file)));
        openServer(file);
        return;
    }
    const QFileInfo info(file);
    if (!info.isFile())
        throw DbError(QStringLiteral("Datenbankdatei %1 nicht gefunden").arg(file));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    // Never create a missing file, and wait for another program's write.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE;QSQLITE_BUSY_TIMEOUT=%1").arg(localWaitMs.load()));
    if (!m_db.open()) {
        const QString why = describe(m_db.lastError());
        const int code = codeOf(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("Datenbank %1 lässt sich nicht öffnen: %2").arg(file, why), code);
    }
}

template <typename Call, typename ErrorOf>
void DbConnection::require(Call &&call, ErrorOf &&errorOf)
{
    bool worked = false;
    const DbAnswer answer = m_link->await([&] { worked = call(); });
    if (!worked || answer != DbAnswer::InTime)
        throw failure(errorOf(), answer);
}

void DbConnection::openServer(const QString &uri)
{
    const QString server = DbLocation::describeServer(uri);
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.host().contains(QLatin1Char(',')))
        throw DbError(QStringLiteral("Die Verbindung zum Datenbankserver ist kein gültiger Verbindungstext "
                                     "(erwartet: postgresql://BENUTZER@RECHNER:PORT/DATENBANK)."));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("Der PostgreSQL-Treiber von Qt (libqt6sql6-psql) ist nicht installiert."));
    const QString options = ServerOptions::of(url, server);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!url.host().isEmpty())
        m_db.setHostName(url.host());
    if (url.port() > 0)
        m_db.setPort(url.port());
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName());
    m_db.setDatabaseName(url.path().mid(1));
    m_db.setConnectOptions(options);
    bool opened = false;
    awaitServer(uri, -1, [&] { opened = m_db.open(); });
    if (!opened) {
        const QString why = describe(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        const QString cause = connectCause(why);
        if (why.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive)) {
            Unanswered::instance().note(uri);
            throw DbError(notAnswered(server, connectTimeoutSeconds()));
        }
        throw DbError(QStringLiteral("Verbindung zum Datenbankserver %1 fehlgeschlagen: %2")
                          .arg(server, cause.isEmpty() ? why : cause + QStringLiteral(" Meldung: ") + why));
    }
    m_link->socket = socketOf(m_db);
    // A lock held by another computer is waited for about as long as SQLite
    // waits for another program's write, a statement a little less than the
    // program waits for the server: then the server ends it itself.
    QSqlQuery setup(m_db);
    require(
        [&] {
            return setup.exec(QStringLiteral("SELECT set_config('lock_timeout', '%1', false), "
                                             "set_config('statement_timeout', '%2', false)")
                                  .arg(lockTimeoutMs())
                                  .arg(statementTimeoutMs()));
        },
        [&] { return setup.lastError(); });
}

void DbConnection::setServerDeadline(int milliseconds) { serverDeadlineMs = std::max(1000, milliseconds); }

int DbConnection::serverDeadline() { return serverDeadlineMs.load(); }

void DbConnection::setLocalWait(int milliseconds) { localWaitMs = std::max(0, milliseconds); }

void InstallDbWaiting(DbWaiting *waiting)
{
    waitingThread = waiting ? QThread::currentThread() : nullptr;
    installedWaiting = waiting;
}

int DbConnection::localWait() { return localWaitMs.load(); }

DbError DbLink::failure(const QSqlError &error, DbAnswer answer, const QSqlDriver *driver)
{
    const bool timedOut = answer != DbAnswer::InTime;
    if (engine == DbConnection::Engine::SQLite) {
        // "database is locked" after the wait for the write lock: another
        // program holds the file
        const int primary = codeOf(error) & 0xFF;
        if (primary == 5 || primary == 6)
            return DbError(DbText::locked(QDir::toNativeSeparators(file)), codeOf(error));
        return DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(error)), codeOf(error));
    }
    const QString server = DbLocation::describeServer(file);
    PGconn *connection = pgConnection(driver);
    const bool lost = timedOut || !connection || PQstatus(connection) == CONNECTION_BAD;
    broken = broken || lost;
    if (timedOut) {
        Unanswered::instance().note(file);
        if (answer == DbAnswer::Stopped)
            return DbError(waitStopped(server));
        return DbError(notAnswered(server));
    }
    QString cause = causeOf(error.nativeErrorCode());
    if (cause.isEmpty() && lost)
        cause = causeOf(QStringLiteral("08000"));
    if (cause.isEmpty())
        return DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(error)));
    return DbError(QStringLiteral("%1 (Server %2) Meldung des Servers: %3").arg(cause, server, serverText(error)));
}

DbError DbConnection::failure(const QSqlError &error, DbAnswer answer)
{
    return m_link->failure(error, answer, m_db.driver());
}


int DbConnection::socket() const { return m_link->socket; }

QString DbConnection::file() const { return m_link->file; }

DbConnection::Engine DbConnection::engine() const { return m_link->engine; }

DbConnection::~DbConnection()
{
    if (m_link->engine == Engine::PostgreSQL && m_db.isOpen() && !m_link->broken) {
        // what this operation left open ends here, as with a closed connection
        QSqlQuery end(m_db);
        bool ended = !m_inTransaction;
        if (!m_listening && !ended) {
            bool undone = false;
            ended = m_link->await([&] { undone = end.exec(QStringLiteral("ROLLBACK")); }) == DbAnswer::InTime
                    && undone;
        }
        if (!m_listening && ended && serverConnections().give(m_link->file, m_name)) {
            m_db = QSqlDatabase();
            return;
        }
    }
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery DbConnection::prepare(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    require(
        [&] {
            // The server prepares only queries and changes of rows; statements
            // without values (tables, indexes, settings of the session) run as they are.
            if (values.isEmpty() && m_link->engine == Engine::PostgreSQL)
                return q.exec(sql);
            if (!q.prepare(sql))
                return false;
            for (const QVariant &v : values)
                q.addBindValue(v);
            return q.exec();
        },
        [&] { return q.lastError(); });
    return q;
}

DbRows DbConnection::queryForUpdate(const QString &sql, const QVariantList &values)
{
    return DbRows(prepare(m_link->engine == Engine::PostgreSQL ? sql + QStringLiteral(" FOR UPDATE") : sql, values), m_link);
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
    return DbRows(prepare(sql, values), m_link);
}

QString DbConnection::scalar(const QString &sql, const QVariantList &values)
{
    DbRows rows(prepare(sql, values), m_link);
    if (!rows.next() || rows.query().value(0).isNull())
        return QString();
    return rows.query().value(0).toString();
}

bool DbConnection::exists(const QString &sql, const QVariantList &values)
{
    DbRows rows(prepare(sql, values), m_link);
    return rows.next();
}

int DbConnection::exec(const QString &sql, const QVariantList &values)
{
    return prepare(sql, values).numRowsAffected();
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
                            .arg(table, columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    if (m_link->engine == Engine::PostgreSQL) {
        // The server names the key it gave; a row that brings its own key
        // (counter, system record) keeps it.
        if (columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive)) {
            prepare(sql, bound);
            for (const auto &[column, value] : values) {
                if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    return value.toLongLong();
            }
        }
        DbRows rows(prepare(sql + QStringLiteral(" RETURNING ID"), bound), m_link);
        return rows.next() ? rows.query().value(0).toLongLong() : 0;
    }
    QSqlQuery q = prepare(sql, bound);
    return q.lastInsertId().toLongLong();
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
    if (m_db.driverName() == QLatin1String("QSQLITE")) {
        // Rewriting the header's user version makes SQLite open its
        // journal, as every real change does.
        const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        prepare(QStringLiteral("PRAGMA user_version = %1").arg(version), {});
    }
}

void DbConnection::notify(const QString &channel)
{
    if (m_link->engine == Engine::PostgreSQL)
        prepare(QStringLiteral("SELECT pg_notify(?, '')"), {channel});
}

bool DbConnection::listen(const QString &channel)
{
    if (m_link->engine != Engine::PostgreSQL)
        return false;
    m_listening = true;
    if (!m_db.driver()->subscribeToNotification(channel))
        throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(m_db.driver()->lastError())));
    return true;
}

void DbConnection::beginWrite()
{
    // SQLite: BEGIN IMMEDIATE takes the write lock at once, so a
    // read-then-write inside the transaction cannot interleave with another
    // program's. Other engines lock the rows they write.
    if (m_link->engine == Engine::SQLite) {
        prepare(QStringLiteral("BEGIN IMMEDIATE"), {});
    } else {
        require([this] { return m_db.transaction(); }, [this] { return m_db.lastError(); });
    }
    m_inTransaction = true;
}

void DbConnection::lockTable(const QString &table)
{
    if (m_link->engine == Engine::PostgreSQL)
        prepare(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table), {});
}

void DbConnection::beginRead()
{
    // SQLite: a deferred transaction keeps the snapshot of its first read.
    prepare(m_link->engine == Engine::SQLite ? QStringLiteral("BEGIN")
                                       : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"),
            {});
    m_inTransaction = true;
}

void DbConnection::commit()
{
    m_inTransaction = false;
    if (m_link->engine == Engine::SQLite) {
        prepare(QStringLiteral("COMMIT"), {});
    } else {
        require([this] { return m_db.commit(); }, [this] { return m_db.lastError(); });
    }
}

void DbConnection::rollback()
{
    if (!m_inTransaction && m_link->engine == Engine::PostgreSQL)
        return;
    m_inTransaction = false;
    if (m_link->engine == Engine::PostgreSQL) {
        bool undone = false;
        if (m_link->await([&] { undone = m_db.rollback(); }) != DbAnswer::InTime || !undone)
            m_link->broken = true;
        return;
    }
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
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
