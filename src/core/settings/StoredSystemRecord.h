#pragma once

#include "core/app/Failure.h"

#include <QString>

#include <optional>

// The system record as the windows read and store it, each call on its own
// connection to the database that TARGET names (the text
// AppContext::GetConnectionString() gives). What each call reads or stores
// is told at the function of SystemRecord it runs. Every call hands back the
// database's failure instead of a value.
class StoredSystemRecord
{
public:
    explicit StoredSystemRecord(QString target);

    // SystemRecord::version
    Result<std::optional<QString>> version() const;

    // The web shop's addresses as stored, read in one go.
    struct ShopAddresses
    {
        QString apiUrl;  // SystemRecord::shopApiUrl
        QString webHost; // SystemRecord::shopWebHost
    };
    Result<ShopAddresses> shopAddresses() const;

    // SystemRecord::supportCode
    Result<QString> supportCode() const;
    // SystemRecord::storeForeignBarcodeMarker
    Outcome storeForeignBarcodeMarker() const;

private:
    QString m_target;
};
