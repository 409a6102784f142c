#pragma once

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
// Every call throws DbError when the database fails.
class StoredSettings
{
public:
    StoredSettings(QString target, QString computer);

    // SettingsStore::Load
    std::optional<SettingsRecord> load() const;

    // --- export settings
    // SettingsStore::LoadSavedExport
    std::optional<SettingsRecord> loadSavedExport() const;
    // SettingsStore::SaveExport
    bool saveExport(const SettingsRecord &values, bool keepPrinter) const;
    // "Bestellung vor dem Export prüfen" (ComputerSettings)
    bool reviewBeforeExport() const;
    void setReviewBeforeExport(bool on) const;

    // --- basic settings and shop login
    // SettingsStore::LoadBasic
    std::optional<BasicSettings> loadBasic() const;
    // SettingsStore::SaveBasic
    SettingsStore::Saved saveBasic(const BasicSettings &settings, const QDateTime &now, const QString &xmlGraphity,
                                   const QString &knr) const;
    // ShopToken::Store
    bool storeToken(const QString &token, const QString &knr) const;

    // --- the main window's scanner boxes and port
    // SettingsStore::SaveScannerOption
    bool saveScannerOption(const QString &column, bool on, const QDateTime &now) const;
    // SettingsStore::SavePort
    void savePort(int port, const QDateTime &now) const;

private:
    QString m_target;
    QString m_computer;
};
