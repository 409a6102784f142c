/*
 * Wraps a child DbListener on one fixed channel: announce() notifies that channel through the
 * given connection, listen() subscribes the listener there, and each notification comes out as
 * stored().
 */
#include "core/db/BatchNotices.h"

#include "core/db/Database.h"

namespace {
const QString Channel = QStringLiteral("tarvolo_batches");
} // namespace

BatchNotices::BatchNotices(QObject *parent) : QObject(parent), m_listener(new DbListener(this))
{
    connect(m_listener, &DbListener::notified, this, &BatchNotices::stored);
}

BatchNotices::~BatchNotices() = default;

void BatchNotices::announce(DbConnection &db) { db.notify(Channel); }

Outcome BatchNotices::listen(const QString &target) { return m_listener->listen(target, Channel); }

bool BatchNotices::listening() const { return m_listener->listening(); }
