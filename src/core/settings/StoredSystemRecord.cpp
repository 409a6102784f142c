/*
 * Holds only the target connection text. For each call it lets OnDatabase provide a connection and
 * reads or writes the system record through a SystemRecord bound to that connection.
 */
#include "core/settings/StoredSystemRecord.h"

#include "core/db/Database.h"
#include "core/settings/SystemRecord.h"

#include <utility>

StoredSystemRecord::StoredSystemRecord(QString target) : m_target(std::move(target)) {}

Result<std::optional<QString>> StoredSystemRecord::version() const
{
    return OnDatabase(m_target, [](DbConnection &db) { return SystemRecord(db).version(); });
}

Result<StoredSystemRecord::ShopAddresses> StoredSystemRecord::shopAddresses() const
{
    // Both addresses come from one SystemRecord on one connection, instead of two calls that would
    // each need their own connection.
    return OnDatabase(m_target, [](DbConnection &db) {
        const SystemRecord record(db);
        return ShopAddresses{record.shopApiUrl(), record.shopWebHost()};
    });
}

Result<QString> StoredSystemRecord::supportCode() const
{
    return OnDatabase(m_target, [](DbConnection &db) { return SystemRecord(db).supportCode(); });
}

Outcome StoredSystemRecord::storeForeignBarcodeMarker() const
{
    return OnDatabase(m_target, [](DbConnection &db) { SystemRecord(db).storeForeignBarcodeMarker(); });
}
