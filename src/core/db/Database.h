#pragma once

#include "core/db/DbError.h"
#include "core/db/DbText.h"
#include "core/db/DbWaiting.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <type_traits>

// The one way the program reaches its database. Every operation opens its own
// DbConnection, runs its statements with bound values and lets it go; nothing
// is cached between operations (a server connection goes back to its thread's
// idle list, with no transaction open). Values are never joined into SQL text.
//
// The database is either the SQLite file of one computer (DATA/bin.db) or a
// PostgreSQL server that several computers share. What differs between the
// two engines (keys the engine numbers, the write lock, how long to wait for
// another computer, the catalogue of tables and indexes) is decided here and
// in Schema; callers write the same statements for both.

// The rows of one SELECT, read forward. Columns are found by name or alias
// (case-insensitive, as the engine treats them); a NULL reads as "".
struct DbLink;
// How a call to the server ended: answered in time, past its deadline, or
// stopped by the user.
enum class DbAnswer { InTime, Late, Stopped };

class DbRows
{
public:
    // LINK: what the rows need of their connection to read the next rows
    // from the server under its deadline. The rows may outlive the
    // DbConnection object they came from.
    explicit DbRows(QSqlQuery query, std::shared_ptr<DbLink> link = {});

    bool next();                              // moves to the next row; false at the end; throws DbError
    QString text(const QString &column) const; // NULL becomes ""
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const;
    QSqlQuery &query() { return m_query; }

private:
    QSqlQuery m_query;
    std::shared_ptr<DbLink> m_link;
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
    // Receives from now on what notify() on CHANNEL tells, through the
    // driver's notification signal of handle(). This connection is then
    // closed when it goes, never handed to another operation. False on the
    // local file, which tells nothing.
    bool listen(const QString &channel);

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

    QSqlDatabase &handle() { return m_db; }
    // The server connection's socket; -1 for the local file.
    int socket() const;

    // How long a step waits for a database server's answer (35 s): a server
    // that does not answer in time ends the step with a message. The server
    // gives up a statement (6/7 of it) and a lock (at most 10 s) earlier, and
    // a new connection must be made within 2/7 of it.
    static void setServerDeadline(int milliseconds);
    static int serverDeadline();
    // How long a step waits for another program's write to the local file
    // (10 s) before it says the database is locked.
    static void setLocalWait(int milliseconds);
    static int localWait();
    QString file() const;
    Engine engine() const;

    // Whether the table or index NAME exists.
    bool hasTable(const QString &name);
    bool hasIndex(const QString &name);
    // The names of the tables, as the schema spells them where it knows them.
    QStringList tables();

private:
    QSqlQuery prepare(const QString &sql, const QVariantList &values);
    void openServer(const QString &uri);
    // The error of a failed call, in German for the server; ANSWER tells
    // whether the server answered in time. A connection that broke is not reused.
    DbError failure(const QSqlError &error, DbAnswer answer);
    // Runs CALL (true when it worked) under the server's deadline; throws
    // the error ERROROF gives when it failed or the server did not answer.
    template <typename Call, typename ErrorOf>
    void require(Call &&call, ErrorOf &&errorOf);

    std::shared_ptr<DbLink> m_link;
    bool m_inTransaction = false;
    bool m_listening = false;
    QString m_name;
    QSqlDatabase m_db;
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
        if (!m_done)
            m_connection.rollback();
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
    ~DbReadTransaction() { m_connection.rollback(); }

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
