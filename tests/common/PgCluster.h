#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private PostgreSQL 15 cluster for the tests of one program: made with
// initdb in a temporary folder, listening on a free port of 127.0.0.1 only,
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
    QString uri(const QString &database) const;
    int port() const { return m_port; }

    // Stops and starts the server, for the faults of a lost server.
    bool stop();
    bool start();

private:
    PgCluster() = default;
    bool init(QString *why);
    bool pgCommand(const QStringList &arguments, QString *output);

    QTemporaryDir m_dir;
    QString m_data;
    QString m_binaries;
    int m_port = 0;
    bool m_asPostgres = false;
    int m_databases = 0;
};
