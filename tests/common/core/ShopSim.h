#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class TestInstall;

// tarvolo-shopsim started as a real process on a free loopback port, with a
// data file and a record folder of its own. Stopped when it goes away.
class ShopSim
{
public:
    ShopSim() = default;
    ~ShopSim();
    ShopSim(const ShopSim &) = delete;
    ShopSim &operator=(const ShopSim &) = delete;

    // DATA is the JSON data file's content ({} when empty); ARGUMENTS are
    // further options ("--refuse", "--delay", "5000", …). False when the
    // server did not come up; error() says why.
    bool start(const QJsonObject &data = {}, const QStringList &arguments = {});
    void stop();

    quint16 port() const { return m_port; }
    // http://127.0.0.1:PORT/_global/api/send.asp
    QString apiUrl() const;
    // Sets the system record's ShopApiUrl of INSTALL to this server.
    void useIn(TestInstall &install) const;
    // The requests received so far, oldest first (see tarvolo-shopsim --help).
    QList<QJsonObject> requests() const;
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
