/*
 * Produces real system faults for tests: tmpfs mounts of a set size, bind mounts that can turn
 * read-only, root without its file-permission overrides, and a child of this program killed at a
 * file size limit. Mounts need effective root, and without it the factories return null.
 */
#include "RealFaults.h"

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
    // Without effective root, mount cannot succeed, so this returns false before starting it and
    // callers hand back null.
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
    // The -l option detaches the mount even while files inside are still open, so a leftover
    // handle does not stop teardown.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_target});
    umount.waitForFinished(30000);
}

std::unique_ptr<TestMount> TestMount::smallDisk(const QString &folder, qint64 bytes)
{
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
    return runMount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), m_target});
}

PermissionsBindRoot::PermissionsBindRoot()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::geteuid() != 0 || ::syscall(SYS_capget, &header, data) != 0)
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // Only the low word changes because all three capabilities have numbers below 32. Without
    // them, root is held to ordinary file modes.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    m_dropped = ::syscall(SYS_capset, &header, data) == 0;
}

PermissionsBindRoot::~PermissionsBindRoot()
{
    if (!m_dropped)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    ::syscall(SYS_capget, &header, data);
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    ::syscall(SYS_capset, &header, data);
}

bool RunKilledAtFileSize(const QStringList &arguments, qint64 limit, QString *output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([limit] {
        // This runs in the child before exec and sets the soft and hard limits alike. SIGXFSZ is
        // set back to its default action, so writing past LIMIT kills the child instead of
        // returning an error.
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(child.readAll());
    // Returns true only for a child that ended by a signal within two minutes. Output is read even
    // after a timeout.
    return finished && child.exitStatus() == QProcess::CrashExit;
}
