#pragma once

#include "core/db/DbError.h"
#include "core/db/DbText.h"
#include "core/db/DbWaiting.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <type_traits>

// The one way the program reaches its database. Every operation opens its own
// DbConnection, runs its statements with bound values and lets it go; a server
// connection goes back to the database thread's idle list, with no
// transaction open, and keeps the statements it prepared. Values are never
// joined into SQL text.
//
// Every connection is opened, used and closed on the one database thread of
// the program (Qt lets a connection be used only by the thread that made it):
// a DbConnection is a handle whose calls run there while the calling thread
// waits, the windows' thread in a local event loop that keeps painting from
// what was read already (see DbWaiting.h). A call to the server or a wait for
// another program's lock on the local file is bounded (35 s, and "Nicht
// länger warten"); a call that did not end in time ends with a message.
//
// The database is either the SQLite file of one computer (DATA/bin.db) or a
// PostgreSQL server that several computers share. What differs between the
// two engines (keys the engine numbers, the write lock, how long to wait for
// another computer, the catalogue of tables and indexes) is decided here and
// in Schema; callers write the same statements for both.

struct DbLink;
struct DbCursor;

// The rows of one SELECT, read forward. Columns are found by name or alias
// (case-insensitive, as the engine treats them) or by their place; a NULL
// reads as "". The rows are read from the database thread a part at a time.
class DbRows
{
public:
    explicit DbRows(std::shared_ptr<DbCursor> cursor);

    bool next();                              // moves to the next row; false at the end; throws DbError
    QString text(const QString &column) const; // NULL becomes ""
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    bool isNull(const QString &column) const;
    int columnCount() const;
    QString columnName(int column) const;

private:
    std::shared_ptr<DbCursor> m_cursor;
};

using DbValues = QList<QPair<QString, QVariant>>;

// Where the main database is: the file DATA/bin.db, or a PostgreSQL server
// named in DATA/Datenbank.ini:
//   [Datenbank]
//   Ort=server
//   Verbindung=postgresql://tarvolo@buero-pc:5432/tarvolo
// The connection text is a PostgreSQL connection URI without a password; the
// password comes the PostgreSQL way (the user's password file, PGPASSWORD,
// certificate or peer authentication).
struct DbLocation
{
    bool server = false;
    QString target; // the file or the connection URI, as DbConnection takes it

    // The location the installation's data folder names: a missing
    // Datenbank.ini is the local file; one that says "Ort=lokal" too.
    // Throws DbError naming the file and the line when the file cannot be
    // read, holds anything but the section [Datenbank] with Ort and
    // Verbindung, names an unknown Ort, or says "server" without a usable
    // PostgreSQL address.
    static DbLocation of(const QString &dataFolder);
    // Writes Datenbank.ini naming URI; the failure's cause says why it could
    // not be written.
    [[nodiscard]] static Outcome writeServer(const QString &dataFolder, const QString &uri);
    // True for a text DbConnection opens as a server connection.
    static bool isServerTarget(const QString &target);
    // The server part of a connection URI for messages: "buero-pc:5432/tarvolo".
    static QString describeServer(const QString &uri);
    // The target of a Datenbank.ini that became unusable while the program
    // runs: DbConnection refuses it with WHY, the file's fault.
    static QString unusable(const QString &why);
    // The location as of(), read again only when Datenbank.ini changed (or
    // came or went) since the last read; a spoilt file is the failure, its
    // cause naming the file and the line.
    [[nodiscard]] static Result<DbLocation> current(const QString &dataFolder);
};

class DbConnection
{
public:
    enum class Engine { SQLite, PostgreSQL };

    // Opens the SQLite file, or the server a postgresql:// URI names; throws
    // DbError when the file is missing or no database, the server cannot be
    // reached or refuses the login, or TARGET is an unusable Datenbank.ini.
    explicit DbConnection(const QString &target);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    DbRows query(const QString &sql, const QVariantList &values = {});
    // First row's column or "" when there is no row.
    QString scalar(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});
    // INSERT, UPDATE, DELETE; returns the number of rows changed.
    int exec(const QString &sql, const QVariantList &values = {});
    // Appends one row and returns the ID the engine gave it.
    qint64 insert(const QString &table, const DbValues &values);
    // Runs the statement SQL once for each of ROWS' values, in one call to
    // the database thread; returns the number of rows changed.
    qint64 execEach(const QString &sql, const QList<QVariantList> &rows);

    // Throws DbError unless the database can be written now: takes the
    // write lock and changes a page, then undoes it. Fails for a read-only
    // file or folder and for a database another program holds locked.
    void checkWritable();

    // Like query(), and the rows read stay locked against other computers'
    // writes until this transaction ends. On SQLite the transaction holds the
    // whole file already.
    DbRows queryForUpdate(const QString &sql, const QVariantList &values = {});

    // Tells the programs listening on CHANNEL when this transaction commits
    // (at once outside one). Only a server tells; on the local file nothing
    // happens (its programs look again themselves).
    void notify(const QString &channel);

    // A write transaction that other programs on the same file wait for.
    void beginWrite();
    // Within a write transaction: other computers' writes to TABLE wait
    // until it ends, while they can still read it. On SQLite the write
    // transaction holds the whole file already.
    void lockTable(const QString &table);
    // A read transaction: every query until commit() sees the database as
    // it was at the first one, whatever other programs store meanwhile.
    void beginRead();
    void commit();
    void rollback();

    // The largest whole number an INTEGER column holds: 64 bits on SQLite,
    // 32 on the server.
    qint64 largestInteger() const;

    // The server connection's socket; -1 for the local file.
    int socket() const;

    // How long a step waits for a database server's answer (35 s): a server
    // that does not answer in time ends the step with a message. The server
    // gives up a statement (6/7 of it) and a lock (at most 10 s) earlier, and
    // a new connection must be made within 2/7 of it.
    static void setServerDeadline(int milliseconds);
    static int serverDeadline();
    // How long a step waits for another program's lock on the local file
    // (35 s, as for the server) before it says the database is locked.
    static void setLocalWait(int milliseconds);
    static int localWait();

    // What the program asked of database servers so far: statements run
    // and round trips made (connecting, preparing, running, reading on,
    // releasing a prepared statement), for the benchmarks.
    struct ServerTraffic
    {
        qint64 statements = 0;
        qint64 roundTrips = 0;
    };
    static ServerTraffic serverTraffic();
    QString file() const;
    Engine engine() const;

    // Whether the table or index NAME exists.
    bool hasTable(const QString &name);
    bool hasIndex(const QString &name);
    // The names of the tables, as the schema spells them where it knows them.
    QStringList tables();

private:
    // The first row's first column; none without a row.
    std::optional<QVariant> firstValue(const QString &sql, const QVariantList &values);
    // Runs WORK on the database thread and waits for it.
    template <typename Work>
    auto onThread(Work &&work);

    std::shared_ptr<DbLink> m_link;
};

// Word from the database server on CHANNEL: a listening connection kept by
// the database thread, subscribed again within a few seconds after the
// server came back. Nothing is told on the local file.
class DbListener : public QObject
{
    Q_OBJECT
public:
    DbListener(QObject *parent = nullptr);
    ~DbListener() override;
    // Listens on CHANNEL of the server TARGET names (stops listening for a
    // local file); the failure when the server cannot be reached now (it is
    // tried again a few seconds later all the same).
    [[nodiscard]] Outcome listen(const QString &target, const QString &channel);
    bool listening() const;

Q_SIGNALS:
    // Told on CHANNEL, or subscribed again after the connection was lost
    // (what was told meanwhile is not known).
    void notified();

private:
    struct Subscription;
    std::shared_ptr<Subscription> m_subscription;
};

// Commits on commit(), rolls back when it goes out of scope unfinished.
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection &connection) : m_connection(connection)
    {
        m_connection.beginWrite();
    }
    ~DbTransaction()
    {
        if (m_done)
            return;
        try {
            m_connection.rollback();
        } catch (...) {
            // only when the program ends: its database thread is gone
        }
    }
    void commit()
    {
        m_connection.commit();
        m_done = true;
    }

private:
    DbConnection &m_connection;
    bool m_done = false;
};

// Reads in one snapshot; ends when it goes out of scope.
class DbReadTransaction
{
public:
    explicit DbReadTransaction(DbConnection &connection) : m_connection(connection) { m_connection.beginRead(); }
    ~DbReadTransaction()
    {
        try {
            m_connection.rollback();
        } catch (...) {
            // only when the program ends: its database thread is gone
        }
    }

private:
    DbConnection &m_connection;
};

// Runs STEP, which reaches the database on connections of its own, and
// hands a database failure back instead of throwing it: the failure's cause
// is the database's German text, for the caller to show in its own words.
template <typename Step>
auto HandedBack(Step &&step)
{
    using Value = std::invoke_result_t<Step>;
    if constexpr (std::is_void_v<Value>) {
        try {
            step();
            return Outcome();
        } catch (const DbError &error) {
            return Outcome(error.failure(QString()));
        }
    } else {
        try {
            return Result<Value>(step());
        } catch (const DbError &error) {
            return Result<Value>(error.failure(QString()));
        }
    }
}

// Runs STEP on a connection of its own to TARGET and hands a database
// failure back instead of throwing it: for the stores the windows call,
// which show the failure's cause (the database's German text) in their own
// words.
template <typename Step>
auto OnDatabase(const QString &target, Step &&step)
{
    return HandedBack([&]() {
        DbConnection db(target);
        return step(db);
    });
}
