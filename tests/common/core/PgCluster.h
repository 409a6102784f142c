#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QList>

#include <atomic>
#include <memory>

// A private PostgreSQL 15 cluster for the tests of one program: made with
// initdb in a temporary folder, listening only on a socket in that folder,
// logins trusted for the user "tarvolo", stopped and removed when the
// program ends. The server refuses to run as root: then initdb and pg_ctl
// run as the system user "postgres" that Debian's package brings.
class PgCluster
{
public:
    // The cluster of this test program, started on first use; null (and
    // why in *WHY) when it cannot be started here.
    static PgCluster *shared(QString *why = nullptr);

    ~PgCluster();

    // A new empty database; its connection URI.
    QString newDatabase();
    // The connection URI of DATABASE for USER; more parameters follow with "&".
    QString uri(const QString &database, const QString &user = QStringLiteral("tarvolo")) const;

    // The socket file the server listens on.
    QString socketFile() const;

    // Stops and starts the server, for the faults of a lost server.
    bool stop();
    bool start();

    // Halts every process of the server (SIGSTOP): connections stay open and
    // nothing answers, as with a hung machine or a proxy that stops
    // forwarding. resume() lets them go on; so does the end of the program,
    // and, after SAFETYSECONDS, a timer of its own, so a program that waits
    // for ever for the server still comes to an end.
    bool pause(int safetySeconds = 90);
    void resume();

    // Gives FOLDER to the user the server runs as (for a table space).
    bool giveToServer(const QString &folder);

private:
    PgCluster() = default;
    bool init(QString *why);
    bool pgCommand(const QStringList &arguments, QString *output);

    QTemporaryDir m_dir;
    QString m_data;
    QString m_binaries;
    // the socket's number; the folder is the cluster's own, so any will do
    static constexpr int Port = 5432;
    bool m_asPostgres = false;
    int m_databases = 0;
    QList<qint64> m_paused;
    std::shared_ptr<std::atomic<int>> m_pauses = std::make_shared<std::atomic<int>>(0);
};
