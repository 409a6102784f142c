#include "core/settings/StoredSettings.h"

#include "core/db/Database.h"
#include "core/settings/ComputerSettings.h"
#include "core/shop/ShopToken.h"

#include <utility>

StoredSettings::StoredSettings(QString target, QString computer)
    : m_target(std::move(target)), m_computer(std::move(computer))
{
}

std::optional<SettingsRecord> StoredSettings::load() const
{
    DbConnection db(m_target);
    return SettingsStore::Load(db, m_computer);
}

std::optional<SettingsRecord> StoredSettings::loadSavedExport() const
{
    DbConnection db(m_target);
    return SettingsStore::LoadSavedExport(db, m_computer);
}

bool StoredSettings::saveExport(const SettingsRecord &values, bool keepPrinter) const
{
    DbConnection db(m_target);
    return SettingsStore::SaveExport(db, m_computer, values, keepPrinter);
}

bool StoredSettings::reviewBeforeExport() const
{
    DbConnection db(m_target);
    return ComputerSettings::ReviewBeforeExport(db, m_computer);
}

void StoredSettings::setReviewBeforeExport(bool on) const
{
    DbConnection db(m_target);
    ComputerSettings::SetReviewBeforeExport(db, m_computer, on);
}

std::optional<BasicSettings> StoredSettings::loadBasic() const
{
    DbConnection db(m_target);
    return SettingsStore::LoadBasic(db, m_computer);
}

SettingsStore::Saved StoredSettings::saveBasic(const BasicSettings &settings, const QDateTime &now,
                                               const QString &xmlGraphity, const QString &knr) const
{
    DbConnection db(m_target);
    return SettingsStore::SaveBasic(db, m_computer, settings, now, xmlGraphity, knr);
}

bool StoredSettings::storeToken(const QString &token, const QString &knr) const
{
    DbConnection db(m_target);
    return ShopToken::Store(db, m_computer, token, knr);
}

bool StoredSettings::saveScannerOption(const QString &column, bool on, const QDateTime &now) const
{
    DbConnection db(m_target);
    return SettingsStore::SaveScannerOption(db, m_computer, column, on, now);
}

void StoredSettings::savePort(int port, const QDateTime &now) const
{
    DbConnection db(m_target);
    SettingsStore::SavePort(db, m_computer, port, now);
}
