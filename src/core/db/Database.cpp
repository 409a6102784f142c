#include "db/Database.h"

#include "app/FileErrors.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <limits>
#include <utility>

namespace {
QAtomicInteger<quint64> connectionCounter;

QString describe(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unbekannter Fehler") : text;
}

// The engine's words for a failed statement on the database TARGET, or
// German ones when another program holds the database locked: SQLite's
// "database is locked" after the wait for the write lock, the server's
// lock time-out (SQLSTATE 55P03).
QString statementFailure(const QSqlError &error, DbConnection::Engine engine, const QString &target)
{
    const bool locked = engine == DbConnection::Engine::SQLite
                            ? (error.nativeErrorCode().toInt() & 0xFF) == 5 || (error.nativeErrorCode().toInt() & 0xFF) == 6
                            : error.nativeErrorCode() == QLatin1String("55P03");
    if (!locked)
        return QStringLiteral("SQL-Fehler: %1").arg(describe(error));
    return DbText::locked(engine == DbConnection::Engine::SQLite ? QDir::toNativeSeparators(target)
                                                                 : DbLocation::describeServer(target));
}

// SQLite's result code; the server's SQLSTATE is part of the text instead.
int codeOf(const QSqlError &error, DbConnection::Engine engine = DbConnection::Engine::SQLite)
{
    return engine == DbConnection::Engine::SQLite ? error.nativeErrorCode().toInt() : 0;
}

const QString IniName = QStringLiteral("Datenbank.ini");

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
            if (db.isOpen() && probe.exec(QStringLiteral("SELECT 1")))
                return name;
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        return QString();
    }
    // Keeps NAME for later; false when enough are kept already.
    bool give(const QString &uri, const QString &name)
    {
        if (m_idle.size() >= 4)
            return false;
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

bool DbLocation::isServerTarget(const QString &target)
{
    return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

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

bool DbLocation::writeServer(const QString &dataFolder, const QString &uri, QString *cause)
{
    QDir().mkpath(dataFolder);
    QSaveFile file(QDir(dataFolder).filePath(IniName));
    const QByteArray text = "[Datenbank]\r\nOrt=server\r\nVerbindung=" + uri.toUtf8() + "\r\n";
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text) != text.size()
        || !file.commit()) {
        if (cause)
            *cause = FileErrorText(file);
        return false;
    }
    return true;
}

qint64 DbConnection::largestInteger() const
{
    return m_engine == Engine::PostgreSQL ? qint64(std::numeric_limits<qint32>::max())
                                          : std::numeric_limits<qint64>::max();
}

QString DbLocation::describeServer(const QString &uri)
{
    const QUrl url(uri);
    QString text = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    if (url.port() > 0)
        text += QLatin1Char(':') + QString::number(url.port());
    const QString database = url.path().mid(1);
    if (!database.isEmpty())
        text += QLatin1Char('/') + database;
    return text;
}

DbRows::DbRows(QSqlQuery query) : m_query(std::move(query)) {}

bool DbRows::next() { return m_query.next(); }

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
    : m_file(file),
      m_name(QStringLiteral("tarvolo-%1").arg(connectionCounter.fetchAndAddOrdered(1)))
{
    if (DbLocation::isServerTarget(file)) {
        m_engine = Engine::PostgreSQL;
        if (const QString idle = serverConnections().take(file); !idle.isEmpty()) {
            m_name = idle;
            m_db = QSqlDatabase::database(idle, false);
            return;
        }
        openServer(file);
        return;
    }
    const QFileInfo info(file);
    if (!info.isFile())
        throw DbError(QStringLiteral("Datenbankdatei %1 nicht gefunden").arg(file));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    // Never create a missing file, and wait for another program's write.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open()) {
        const QString why = describe(m_db.lastError());
        const int code = codeOf(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("Datenbank %1 lässt sich nicht öffnen: %2").arg(file, why), code);
    }
}

void DbConnection::openServer(const QString &uri)
{
    const QString server = DbLocation::describeServer(uri);
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.host().contains(QLatin1Char(',')))
        throw DbError(QStringLiteral("Die Verbindung zum Datenbankserver ist kein gültiger Verbindungstext: %1")
                          .arg(uri));
    const auto passwordGiven = [&server] {
        return DbError(QStringLiteral("Die Verbindung zum Datenbankserver %1 enthält ein Kennwort. Kennwörter "
                                      "gehören in die Kennwortdatei des Benutzers (.pgpass), nie in Datenbank.ini.")
                           .arg(server));
    };
    if (!url.password().isEmpty())
        throw passwordGiven();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("Der PostgreSQL-Treiber von Qt (libqt6sql6-psql) ist nicht installiert."));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!url.host().isEmpty())
        m_db.setHostName(url.host());
    if (url.port() > 0)
        m_db.setPort(url.port());
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName());
    m_db.setDatabaseName(url.path().mid(1));
    // Parameters of the URI (sslmode, sslrootcert, …) go to the client
    // library as they are; an unreachable server is given up after ten
    // seconds unless the URI says otherwise.
    QStringList options;
    bool timeout = false;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')) || key.contains(QLatin1Char('=')))
            throw DbError(QStringLiteral("Die Verbindung zum Datenbankserver %1 enthält einen ungültigen Parameter: %2")
                              .arg(server, key));
        if (key == QLatin1String("password"))
            throw passwordGiven();
        timeout = timeout || key == QLatin1String("connect_timeout");
        options << key + QLatin1Char('=') + value;
    }
    if (!timeout)
        options << QStringLiteral("connect_timeout=10");
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open()) {
        const QString why = describe(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(QStringLiteral("Verbindung zum Datenbankserver %1 fehlgeschlagen: %2").arg(server, why));
    }
    // As long as SQLite waits for another program's write: then the
    // statement fails instead of hanging.
    QSqlQuery setup(m_db);
    if (!setup.exec(QStringLiteral("SET lock_timeout = '10s'")))
        throw DbError(QStringLiteral("SQL-Fehler: %1").arg(describe(setup.lastError())));
}

DbConnection::~DbConnection()
{
    if (m_engine == Engine::PostgreSQL && m_db.isOpen()) {
        // what this operation left open ends here, as with a closed connection
        QSqlQuery end(m_db);
        if ((!m_inTransaction || end.exec(QStringLiteral("ROLLBACK"))) && serverConnections().give(m_file, m_name)) {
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
    const auto fail = [this](const QSqlQuery &query) {
        return DbError(statementFailure(query.lastError(), m_engine, m_file), codeOf(query.lastError(), m_engine));
    };
    // The server prepares only queries and changes of rows; statements
    // without values (tables, indexes, settings of the session) run as they are.
    if (values.isEmpty() && m_engine == Engine::PostgreSQL) {
        if (!q.exec(sql))
            throw fail(q);
        return q;
    }
    if (!q.prepare(sql))
        throw fail(q);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw fail(q);
    return q;
}

DbRows DbConnection::queryForUpdate(const QString &sql, const QVariantList &values)
{
    return DbRows(prepare(m_engine == Engine::PostgreSQL ? sql + QStringLiteral(" FOR UPDATE") : sql, values));
}

bool DbConnection::hasTable(const QString &name)
{
    if (m_engine == Engine::PostgreSQL)
        return exists(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables "
                                     "WHERE schemaname = current_schema() AND tablename = lower(?)"),
                      {name});
    return exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
}

bool DbConnection::hasIndex(const QString &name)
{
    if (m_engine == Engine::PostgreSQL)
        return exists(QStringLiteral("SELECT indexname FROM pg_catalog.pg_indexes "
                                     "WHERE schemaname = current_schema() AND indexname = lower(?)"),
                      {name});
    return exists(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"), {name});
}

QStringList DbConnection::tables()
{
    QStringList names;
    DbRows rows = m_engine == Engine::PostgreSQL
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
    return DbRows(prepare(sql, values));
}

QString DbConnection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepare(sql, values);
    if (!q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString();
}

bool DbConnection::exists(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepare(sql, values);
    return q.next();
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
    if (m_engine == Engine::PostgreSQL) {
        // The server names the key it gave; a row that brings its own key
        // (counter, system record) keeps it.
        if (columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive)) {
            prepare(sql, bound);
            for (const auto &[column, value] : values) {
                if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                    return value.toLongLong();
            }
        }
        QSqlQuery q = prepare(sql + QStringLiteral(" RETURNING ID"), bound);
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    QSqlQuery q = prepare(sql, bound);
    return q.lastInsertId().toLongLong();
}

void DbConnection::checkWritable()
{
    const DbTransaction probe(*this); // rolled back when it goes out of scope
    if (m_engine == Engine::PostgreSQL) {
        // A server in read-only mode (a standby) or a login without the
        // right to change positions cannot take an import.
        if (scalar(QStringLiteral("SHOW transaction_read_only")) == QLatin1String("on"))
            throw DbError(QStringLiteral("Der Datenbankserver nimmt nur Lesezugriffe an."));
        if (scalar(QStringLiteral("SELECT has_table_privilege('db03_artikelscan', 'INSERT, UPDATE, DELETE')"))
                .compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("Die Anmeldung am Datenbankserver darf keine Positionen schreiben."));
        return;
    }
    if (m_db.driverName() == QLatin1String("QSQLITE")) {
        // Rewriting the header's user version makes SQLite open its
        // journal, as every real change does.
        const qint64 version = scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        prepare(QStringLiteral("PRAGMA user_version = %1").arg(version), {});
    }
}

void DbConnection::beginWrite()
{
    // SQLite: BEGIN IMMEDIATE takes the write lock at once, so a
    // read-then-write inside the transaction cannot interleave with another
    // program's. Other engines lock the rows they write.
    if (m_engine == Engine::SQLite)
        prepare(QStringLiteral("BEGIN IMMEDIATE"), {});
    else if (!m_db.transaction())
        throw DbError(statementFailure(m_db.lastError(), m_engine, m_file));
    m_inTransaction = true;
}

void DbConnection::commit()
{
    m_inTransaction = false;
    if (m_engine == Engine::SQLite)
        prepare(QStringLiteral("COMMIT"), {});
    else if (!m_db.commit())
        throw DbError(statementFailure(m_db.lastError(), m_engine, m_file));
}

void DbConnection::rollback()
{
    m_inTransaction = false;
    if (m_engine == Engine::PostgreSQL) {
        m_db.rollback();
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
