#pragma once

#include "core/app/Failure.h"
#include "core/settings/BasicSettings.h"
#include "core/settings/SettingsRecord.h"
#include "core/settings/SettingsStore.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The settings of one computer as the windows read and store them: the
// settings store, the computer's own settings and its shop login, each call
// on its own connection to the database that TARGET names (the text
// AppContext::GetConnectionString() gives). What each call does is told at
// the function of SettingsStore, ComputerSettings or ShopToken it runs.
// Every call hands back the database's failure instead of a value.
class StoredSettings
{
public:
    StoredSettings(QString target, QString computer);

    // SettingsStore::Load
    Result<std::optional<SettingsRecord>> load() const;

    // --- export settings
    // SettingsStore::LoadSavedExport
    Result<std::optional<SettingsRecord>> loadSavedExport() const;
    // SettingsStore::SaveExport
    Result<bool> saveExport(const SettingsRecord &values, bool keepPrinter) const;
    // "Bestellung vor dem Export prüfen" (ComputerSettings)
    Result<bool> reviewBeforeExport() const;
    Outcome setReviewBeforeExport(bool on) const;
    // "Menge als sechste Spalte schreiben" (ComputerSettings)
    Result<bool> textFileQuantity() const;
    Outcome setTextFileQuantity(bool on) const;

    // --- basic settings and shop login
    // SettingsStore::LoadBasic
    Result<std::optional<BasicSettings>> loadBasic() const;
    // SettingsStore::SaveBasic
    Result<SettingsStore::Saved> saveBasic(const BasicSettings &settings, const QDateTime &now, const QString &xmlGraphity,
                                   const QString &knr) const;
    // ShopToken::Store
    Result<bool> storeToken(const QString &token, const QString &knr) const;

    // --- the main window's scanner boxes and port
    // SettingsStore::SaveScannerOption
    Result<bool> saveScannerOption(const QString &column, bool on, const QDateTime &now) const;
    // SettingsStore::SavePort
    Outcome savePort(int port, const QDateTime &now) const;

private:
    QString m_target;
    QString m_computer;
};
