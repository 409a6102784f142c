#include "core/db/BatchNotices.h"

#include "core/db/Database.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace {
const QString Channel = QStringLiteral("tarvolo_batches");
} // namespace

BatchNotices::BatchNotices(QObject *parent) : QObject(parent) {}

BatchNotices::~BatchNotices() = default;

void BatchNotices::announce(DbConnection &db) { db.notify(Channel); }

Outcome BatchNotices::listen(const QString &target)
{
    if (m_connection && m_target == target) {
        // A server that went away meanwhile took the subscription with it.
        QSqlQuery probe(m_connection->handle());
        if (m_connection->handle().isOpen() && probe.exec(QStringLiteral("SELECT 1")))
            return {};
    }
    m_connection.reset();
    m_target = target;
    if (!DbLocation::isServerTarget(target))
        return {};
    return HandedBack([&] {
        auto connection = std::make_unique<DbConnection>(target);
        if (!connection->listen(Channel))
            return;
        connect(connection->handle().driver(), &QSqlDriver::notification, this, [this](const QString &name) {
            if (name == Channel)
                Q_EMIT stored();
        });
        m_connection = std::move(connection);
    });
}
