/*
 * Injects real faults for tests. TestMount runs mount and umount, which only root can do, for a
 * small tmpfs, a bind mount or a read-only remount, and unmounts when destroyed.
 * PermissionsBindRoot clears, per thread, the capabilities that let root ignore file permissions,
 * both on the calling thread and on the database thread, and restores them when destroyed.
 * RunKilledAtFileSize starts this same test binary again with a file size limit. DatabaseAway
 * makes the database unwritable: it either stops the shared PostgreSQL cluster or has a python3
 * child hold an SQLite write transaction. Its destructor undoes whichever one it did.
 */
#include "RealFaults.h"
#include "core/db/DbThread.h"

#include "PgCluster.h"
#include "TestInstall.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool runMount(const QStringList &arguments)
{
    // Non-root callers fail at once without running mount, so the factories return null.
    if (::geteuid() != 0)
        return false;
    QProcess mount;
    mount.start(QStringLiteral("mount"), arguments);
    return mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

} // namespace

TestMount::~TestMount()
{
    QProcess umount;
    // A lazy unmount detaches the mount even while files on it are still open.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_target});
    umount.waitForFinished(30000);
}

std::unique_ptr<TestMount> TestMount::smallDisk(const QString &folder, qint64 bytes)
{
    // For bytes 65536, the options are "size=65536". While mounted, the tmpfs hides whatever the
    // folder held before.
    if (!runMount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                   QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder}))
        return nullptr;
    return std::unique_ptr<TestMount>(new TestMount(folder));
}

std::unique_ptr<TestMount> TestMount::bind(const QString &source, const QString &target)
{
    if (!runMount({QStringLiteral("--bind"), source, target}))
        return nullptr;
    return std::unique_ptr<TestMount>(new TestMount(target));
}

bool TestMount::makeReadOnly()
{
    // This only works on a mount point, which is why it is reached through a TestMount.
    return runMount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), m_target});
}

namespace {
// Switches root's power to pass over file permissions off (or back on with
// the EFFECTIVE set it had) for the calling thread; true when it was off.
bool dropOverride(quint32 effective[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::geteuid() != 0 || ::syscall(SYS_capget, &header, data) != 0)
        return false;
    effective[0] = data[0].effective;
    effective[1] = data[1].effective;
    // Capabilities are per thread, and the call changes only the calling one. All three bits are
    // below 32, so only the first data word needs changing.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    return ::syscall(SYS_capset, &header, data) == 0;
}

void restoreOverride(const quint32 effective[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    ::syscall(SYS_capget, &header, data);
    data[0].effective = effective[0];
    data[1].effective = effective[1];
    ::syscall(SYS_capset, &header, data);
}
} // namespace

PermissionsBindRoot::PermissionsBindRoot()
{
    // here and where the database's files are opened
    m_dropped = dropOverride(m_effective);
    // The database thread is only changed when the calling thread could be. m_droppedThere records
    // whether that change succeeded there.
    if (m_dropped)
        RunOnDatabaseThread([this] { m_droppedThere = dropOverride(m_effectiveThere); });
}

PermissionsBindRoot::~PermissionsBindRoot()
{
    // Restored in reverse order: the database thread first, then the calling thread.
    if (m_droppedThere)
        RunOnDatabaseThread([this] { restoreOverride(m_effectiveThere); });
    if (m_dropped)
        restoreOverride(m_effective);
}

bool RunKilledAtFileSize(const QStringList &arguments, qint64 limit, QString *output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before exec, so only the child gets the limit. Soft and hard
    // limits are equal, so the child cannot raise them.
    child.setChildProcessModifier([limit] {
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(child.readAll());
    // True only on a crash exit. A normal exit, even with a failure code, or a timeout after 120 s
    // gives false.
    return finished && child.exitStatus() == QProcess::CrashExit;
}

DatabaseAway::DatabaseAway(const TestInstall &install)
{
    if (DbLocation::isServerTarget(install.databaseTarget())) {
        m_server = true;
        PgCluster *cluster = PgCluster::shared(&m_why);
        // m_held is true only if this object stopped the server. When no cluster exists, m_why
        // already holds the reason from shared().
        m_held = cluster && cluster->stop();
        if (cluster && !m_held)
            m_why = QStringLiteral("the server does not stop");
        return;
    }
    // another program in the middle of writing the file; the program's wait
    // for it need not last as long as for a real writer
    m_localWait = DbConnection::localWait();
    // The previous wait is saved above and restored in the destructor.
    DbConnection::setLocalWait(1000);
    // The script takes the write lock with BEGIN IMMEDIATE, prints its marker line only after
    // that, and keeps the transaction open until its stdin is closed.
    m_holder.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sqlite3, sys\n"
                                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                   "c.execute('BEGIN IMMEDIATE')\n"
                                   "print('gesperrt', flush=True)\n"
                                   "sys.stdin.read()\n"),
                    install.databaseFile()});
    // If python3 fails, its error goes to stderr, which is not read here. The marker comparison
    // fails and held() is false.
    m_held = m_holder.waitForReadyRead(20000) && m_holder.readAllStandardOutput().trimmed() == "gesperrt";
    if (!m_held)
        m_why = QStringLiteral("python3 cannot lock the database file");
}

DatabaseAway::~DatabaseAway()
{
    if (m_server) {
        if (m_held)
            PgCluster::shared()->start();
        return;
    }
    // Closing stdin ends sys.stdin.read(), so the script exits and its open transaction is dropped
    // along with the lock.
    m_holder.closeWriteChannel();
    if (!m_holder.waitForFinished(20000))
        m_holder.kill();
    // Restored only on the file path. On the server path, m_localWait was never changed.
    DbConnection::setLocalWait(m_localWait);
}
