#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DbConnection;

// The one reader and writer of the system record: the single db20_System row
// with ID "1" (the database version, the foreign-barcode marker, the time of
// the last internet error told, the shop's addresses and API credentials and
// the support access code). Either every call opens its own connection to
// the database a target names, or every call runs on a connection the
// caller holds (inside its transaction). Every function throws DbError when
// the database fails; a missing record reads as nothing or "".
class SystemRecord
{
public:
    // TARGET: the connection text AppContext::GetConnectionString() gives.
    explicit SystemRecord(QString target);
    explicit SystemRecord(DbConnection &db);

    // VDB, the version of the database layout; nothing without a record.
    std::optional<QString> version() const;

    // ShopApiUrl, the web shop's endpoint, as stored.
    QString shopApiUrl() const;
    // ShopWebHost, the host of the order import page, as stored.
    QString shopWebHost() const;
    // SupportCode, the support access code ("" when there is none).
    QString supportCode() const;

    // What every request document carries of the record.
    struct ShopLogin
    {
        QString version; // VDB
        QString apiLogin;
        QString apiPassword;
        QString apiSecret;
    };
    // Nothing without a record.
    std::optional<ShopLogin> shopLogin() const;

    // Whether CodeSetParam holds the marker that switches foreign-barcode
    // mode on at start.
    bool foreignBarcodeMode() const;
    // Stores that marker.
    void storeForeignBarcodeMarker() const;

    // InetErr: when the last internet error was told; invalid when never,
    // or when the stored text is no time.
    QDateTime lastInternetError() const;
    void setLastInternetError(const QDateTime &when) const;

private:
    template <typename Step>
    auto run(Step step) const;

    QString m_target;
    DbConnection *m_db = nullptr;
};
