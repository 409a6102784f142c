/*
 * Binds one target connection text and one computer name, and hands each call to OnDatabase, which
 * runs one SettingsStore, ComputerSettings or ShopToken function on a DbConnection for that target
 * with the stored computer. The object holds only these two strings and no connection, so separate
 * calls never share a transaction. Functions that return a value come back as Result<…>, and those
 * that return nothing come back as Outcome.
 */
#include "core/settings/StoredSettings.h"

#include "core/db/Database.h"
#include "core/settings/ComputerSettings.h"
#include "core/shop/ShopToken.h"

#include <utility>

StoredSettings::StoredSettings(QString target, QString computer)
    : m_target(std::move(target)), m_computer(std::move(computer))
{
}

Result<std::optional<SettingsRecord>> StoredSettings::load() const
{
    // The lambda captures by reference, so m_computer and the call's arguments are read at the
    // moment OnDatabase runs it.
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::Load(db, m_computer); });
}

Result<std::optional<SettingsRecord>> StoredSettings::loadSavedExport() const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::LoadSavedExport(db, m_computer); });
}

Result<bool> StoredSettings::saveExport(const SettingsRecord &values, bool keepPrinter) const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::SaveExport(db, m_computer, values, keepPrinter); });
}

Result<bool> StoredSettings::reviewBeforeExport() const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return ComputerSettings::ReviewBeforeExport(db, m_computer); });
}

Result<bool> StoredSettings::textFileQuantity() const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return ComputerSettings::TextFileQuantity(db, m_computer); });
}

Outcome StoredSettings::setTextFileQuantity(bool on) const
{
    // The lambda returns nothing, which is why this setter and the others give an Outcome rather
    // than a Result.
    return OnDatabase(m_target, [&](DbConnection &db) { ComputerSettings::SetTextFileQuantity(db, m_computer, on); });
}

Outcome StoredSettings::setReviewBeforeExport(bool on) const
{
    return OnDatabase(m_target, [&](DbConnection &db) { ComputerSettings::SetReviewBeforeExport(db, m_computer, on); });
}

Result<std::optional<BasicSettings>> StoredSettings::loadBasic() const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::LoadBasic(db, m_computer); });
}

Result<SettingsStore::Saved> StoredSettings::saveBasic(const BasicSettings &settings, const QDateTime &now,
                                               const QString &xmlGraphity, const QString &knr) const
{
    // xmlGraphity and knr pass through untouched; SaveBasic writes them only when it inserts the
    // computer's first row.
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::SaveBasic(db, m_computer, settings, now, xmlGraphity, knr); });
}

Result<bool> StoredSettings::storeToken(const QString &token, const QString &knr) const
{
    return OnDatabase(m_target, [&](DbConnection &db) { return ShopToken::Store(db, m_computer, token, knr); });
}

Result<bool> StoredSettings::saveScannerOption(const QString &column, bool on, const QDateTime &now) const
{
    // The column check happens in SettingsStore::SaveScannerOption, so a refused name comes back
    // as false, not as a database failure.
    return OnDatabase(m_target, [&](DbConnection &db) { return SettingsStore::SaveScannerOption(db, m_computer, column, on, now); });
}

Outcome StoredSettings::savePort(int port, const QDateTime &now) const
{
    return OnDatabase(m_target, [&](DbConnection &db) { SettingsStore::SavePort(db, m_computer, port, now); });
}
