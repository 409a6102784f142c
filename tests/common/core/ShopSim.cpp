#include "ShopSim.h"

#include "TestInstall.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

ShopSim::~ShopSim() { stop(); }

bool ShopSim::start(const QJsonObject &data, const QStringList &arguments)
{
    const QString dataFile = QDir(m_dir.path()).filePath(QStringLiteral("shop.json"));
    QFile file(dataFile);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    file.write(QJsonDocument(data).toJson());
    file.close();

    m_process.setProgram(TestInstall::toolPath(QStringLiteral("tarvolo-shopsim")));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                       dataFile, QStringLiteral("--record"),
                                       QDir(m_dir.path()).filePath(QStringLiteral("record"))}
                           + arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray line;
    while (!line.contains('\n')) {
        if (!m_process.waitForReadyRead(5000)) {
            m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
        line += m_process.readAllStandardOutput();
    }
    // "listening on 127.0.0.1:PORT"
    m_port = static_cast<quint16>(line.trimmed().split(':').last().toUInt());
    return m_port != 0;
}

void ShopSim::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ShopSim::apiUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/_global/api/send.asp").arg(m_port);
}

void ShopSim::useIn(TestInstall &install) const
{
    install.db()->exec(QStringLiteral("UPDATE db20_System SET ShopApiUrl = ? WHERE ID = ?"),
                       {apiUrl(), QStringLiteral("1")});
}

QList<QJsonObject> ShopSim::requests() const
{
    QList<QJsonObject> result;
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("record/requests.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            result << QJsonDocument::fromJson(line).object();
    }
    return result;
}
