#pragma once

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

// Faults injected for real, for the tests of every write path: a small RAM
// disk that fills up, a read-only disk, a file held by the system, a process
// killed at the file size limit, file permissions that bind root too, and a
// database out of reach.

// A file system mounted for one test and unmounted again. Only root may
// mount: mount() gives nothing (and the test skips) for other users.
class TestMount
{
public:
    ~TestMount();
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    // A RAM disk (tmpfs) of BYTES over the existing FOLDER.
    static std::unique_ptr<TestMount> smallDisk(const QString &folder, qint64 bytes);
    // The file SOURCE shown again at the file TARGET: the system refuses to
    // replace or remove TARGET while it is mounted ("device busy").
    static std::unique_ptr<TestMount> bind(const QString &source, const QString &target);
    // Makes the mounted file system read-only.
    bool makeReadOnly();

private:
    explicit TestMount(QString target) : m_target(std::move(target)) {}
    QString m_target;
};

// While it lives, root's power to pass over file permissions is switched
// off for this thread and the database thread, so a folder without write permission refuses the test
// as it refuses any user. Other users have no such power; then it does nothing.
class PermissionsBindRoot
{
public:
    PermissionsBindRoot();
    ~PermissionsBindRoot();
    PermissionsBindRoot(const PermissionsBindRoot &) = delete;
    PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

private:
    bool m_dropped = false;
    quint32 m_effective[2] = {0, 0};
    bool m_droppedThere = false; // on the database thread
    quint32 m_effectiveThere[2] = {0, 0};
};

// Runs this test program again as a child with ARGUMENTS, its files limited
// to LIMIT bytes: the system kills it (SIGXFSZ) at the first write beyond.
// True when it was killed so; OUTPUT gets what it wrote to its channels.
bool RunKilledAtFileSize(const QStringList &arguments, qint64 limit, QString *output = nullptr);

class TestInstall;

// While it lives, the installation's database cannot be written: another
// program holds the SQLite file in the middle of a write transaction (and
// the program waits 1 s for it, not 10), or the tests' PostgreSQL server is
// stopped (and started again at the end). held() is false (and WHY says
// why) when that could not be brought about.
class DatabaseAway
{
public:
    explicit DatabaseAway(const TestInstall &install);
    ~DatabaseAway();
    DatabaseAway(const DatabaseAway &) = delete;
    DatabaseAway &operator=(const DatabaseAway &) = delete;

    bool held() const { return m_held; }
    QString why() const { return m_why; }

private:
    QProcess m_holder;
    int m_localWait = 0;
    bool m_server = false;
    bool m_held = false;
    QString m_why;
};
