/*
 * Runs one PostgreSQL cluster per test program, created the first time shared() is called. init()
 * finds the server binaries, checks for Qt's QPSQL driver, creates a data folder inside a
 * QTemporaryDir, runs initdb, and starts the server. When running as root, every server command
 * goes through runuser as the postgres user. Tests then call newDatabase() for a fresh database
 * and its URI, and can use stop()/start(), pause()/resume() or giveToServer() to simulate faults.
 * Pauses use SIGSTOP and SIGCONT on the server processes. A shared generation counter lets a
 * detached timer thread undo a pause that nobody resumed.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <thread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<PgCluster> &sharedCluster()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

} // namespace

PgCluster *PgCluster::shared(QString *why)
{
    // Only one attempt is made per program. After a failure, every later call returns null with
    // the same failure text and does not retry initdb.
    static bool tried = false;
    static QString failure;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgCluster> cluster(new PgCluster);
        // The cluster is only published on success. On failure it is destroyed here, which removes
        // its temporary folder.
        if (cluster->init(&failure))
            sharedCluster() = std::move(cluster);
        // stopped before the program's statics go
        std::atexit([] { sharedCluster().reset(); });
    }
    if (why)
        *why = failure;
    return sharedCluster().get();
}

bool PgCluster::pgCommand(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = arguments;
    // The first element must be the bare program name. It is replaced by its full path in the
    // chosen bin folder, so arguments must not be empty.
    command[0] = QDir(m_binaries).filePath(command[0]);
    // The three prepends run in reverse, giving "runuser -u postgres --
    // /usr/lib/postgresql/N/bin/initdb -D …".
    if (m_asPostgres) {
        command.prepend(QStringLiteral("--"));
        command.prepend(QStringLiteral("postgres"));
        command.prepend(QStringLiteral("-u"));
        process.start(QStringLiteral("runuser"), command);
    } else {
        process.start(command.takeFirst(), command);
    }
    // Output is read even after a timeout, so a hung command still shows what it printed. stdout
    // and stderr are merged into one stream.
    const bool done = process.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // Success requires a normal exit with code 0. A timeout or a crash counts as failure.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgCluster::init(QString *why)
{
    // The first folder holding initdb wins, so the lowest listed version that is installed gets
    // used.
    for (const char *version : {"15", "16", "17"}) {
        const QString folder = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(version));
        if (QFile::exists(folder + QStringLiteral("/initdb"))) {
            m_binaries = folder;
            break;
        }
    }
    if (m_binaries.isEmpty()) {
        *why = QStringLiteral("PostgreSQL (initdb, pg_ctl) ist nicht installiert");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql) is not installed");
        return false;
    }
    // The data folder sits inside m_dir, so it is removed together with the QTemporaryDir when the
    // cluster is destroyed.
    m_data = QDir(m_dir.path()).filePath(QStringLiteral("data"));
    QDir().mkpath(m_data);
    // As root, the temporary folder is opened to 0755 so the postgres user can pass through it,
    // and the data folder is handed to that user.
    if (::geteuid() == 0) {
        const passwd *user = ::getpwnam("postgres");
        if (!user) {
            *why = QStringLiteral("as root the server needs the system user postgres");
            return false;
        }
        m_asPostgres = true;
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        if (::chown(QFile::encodeName(m_data).constData(), user->pw_uid, user->pw_gid) != 0) {
            *why = QStringLiteral("chown of the cluster folder failed");
            return false;
        }
    }
    ::chmod(QFile::encodeName(m_data).constData(), 0700);
    QString output;
    // Creates the superuser tarvolo with trust logins, UTF8 encoding and the C locale. The
    // --no-sync flag skips flushing the new files to disk.
    if (!pgCommand({QStringLiteral("initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-U"),
                    QStringLiteral("tarvolo"), QStringLiteral("-A"), QStringLiteral("trust"),
                    QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                    QStringLiteral("--no-sync")},
                   &output)) {
        *why = QStringLiteral("initdb: ") + output;
        return false;
    }
    if (!start()) {
        *why = QStringLiteral("pg_ctl start failed: ") + output;
        return false;
    }
    return true;
}

// Fast, but every commit reaches the log before it returns: tests stop the
// server at once and must find after the restart all that was committed.
bool PgCluster::start()
{
    // only the socket in its own folder: no port of the machine to find
    // free, none that another program could take meanwhile
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off "
                                           "-c full_page_writes=off "
                                           "-c max_connections=200")
                                .arg(Port)
                                .arg(m_data);
    // -w makes pg_ctl wait until the server accepts connections, so callers can connect right
    // after true is returned. The server log goes to server.log in the data folder.
    return pgCommand({QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-l"),
                      QDir(m_data).filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                      QStringLiteral("-o"), options, QStringLiteral("start")},
                     nullptr);
}

bool PgCluster::stop()
{
    // Immediate mode aborts at once without a shutdown checkpoint, so the next start runs crash
    // recovery from the log.
    return pgCommand({QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                      QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                     nullptr);
}

PgCluster::~PgCluster()
{
    // Resuming first lets halted processes react to the stop request. Only then does the server
    // stop, before the members are destroyed and the temporary folder removed.
    resume();
    stop();
}

bool PgCluster::pause(int safetySeconds)
{
    // An earlier pause is undone first, and its safety timer is cancelled through the counter.
    resume();
    QFile pidFile(QDir(m_data).filePath(QStringLiteral("postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // The first line of postmaster.pid is the postmaster's process id. Text that does not parse
    // gives 0 and is rejected below.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0 || ::kill(pid_t(postmaster), SIGSTOP) != 0)
        return false;
    m_paused = {postmaster};
    // the postmaster halted first starts no new backend meanwhile
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toLongLong() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid …; the name may hold blanks and brackets
        const QByteArray line = stat.readAll();
        // For "123 (postgres: x) S 100 …", the text after the last ')' plus ") " is "S 100 …".
        // after[1] is therefore the parent id 100, and only direct children of the postmaster are
        // halted.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == postmaster && ::kill(pid_t(entry.toLongLong()), SIGSTOP) == 0)
            m_paused << entry.toLongLong();
    }
    // Both pause and resume increment the counter. The timer thread wakes the processes only if no
    // pause or resume happened in between.
    const int pause = ++*m_pauses;
    // The thread holds its own copy of the counter pointer and of the process list, so it can
    // still run safely after the PgCluster is gone.
    std::thread([pauses = m_pauses, pause, processes = m_paused, safetySeconds] {
        std::this_thread::sleep_for(std::chrono::seconds(safetySeconds));
        if (pauses->load() == pause) {
            for (const qint64 process : processes)
                ::kill(pid_t(process), SIGCONT);
        }
    }).detach();
    return true;
}

void PgCluster::resume()
{
    ++*m_pauses;
    for (const qint64 process : std::as_const(m_paused))
        ::kill(pid_t(process), SIGCONT);
    m_paused.clear();
}

bool PgCluster::giveToServer(const QString &folder)
{
    // Without root the server runs as this user, who already owns any folder it made.
    if (!m_asPostgres)
        return true;
    const passwd *user = ::getpwnam("postgres");
    return user && ::chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid) == 0;
}

QString PgCluster::socketFile() const { return QStringLiteral("%1/.s.PGSQL.%2").arg(m_data).arg(Port); }

QString PgCluster::uri(const QString &database, const QString &user) const
{
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, database, m_data).arg(Port);
}

QString PgCluster::newDatabase()
{
    // For process 4242, the third call gives "t4242_3". The name uses only letters, digits and
    // '_', so it needs no quoting in the SQL.
    const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++m_databases);
    {
        // The handle lives in its own block so it is destroyed before removeDatabase. Otherwise Qt
        // would report the connection as still in use.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pgcluster-admin"));
        // A host starting with '/' is taken as the folder of the Unix socket, which is where the
        // server listens.
        admin.setHostName(m_data);
        admin.setPort(Port);
        admin.setUserName(QStringLiteral("tarvolo"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        // Failures only log a warning. The URI is returned anyway, and the first connection to it
        // will fail.
        if (admin.open()) {
            QSqlQuery create(admin);
            if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                qWarning("CREATE DATABASE: %s", qPrintable(create.lastError().text()));
        } else {
            qWarning("cluster admin login: %s", qPrintable(admin.lastError().text()));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pgcluster-admin"));
    return uri(name);
}
