/*
 * Builds the basic settings from a settings record and decides the printer choice and the first
 * stored login.
 */
#include "core/settings/BasicSettings.h"

#include "core/settings/SettingsRecord.h"

BasicSettings BasicSettings::fromRecord(const SettingsRecord &record)
{
    BasicSettings settings;
    // port() gives 1 to 16 or nothing. For example, "3" becomes index 2, while a missing or
    // out-of-range port becomes 0 - 1 = -1.
    settings.portIndex = record.port().value_or(0) - 1;
    settings.printer = record["PRN_Drucker"];
    settings.login = record["KLogin"];
    settings.privateShop = record["KTypus"] == QLatin1String("P");
    settings.name = record["KName"];
    bool numeric = false;
    const int preview = record["PRN_Vorschau"].trimmed().toInt(&numeric);
    // Preview is off only for the number 1. "0", "" or "x" leave it on.
    settings.preview = !(numeric && preview == 1);
    settings.checkUpdates = record.flag("CheckUpdates");
    settings.internetFix = record.flag("InternetFix");
    return settings;
}

int BasicSettings::ChoosePrinter(const QStringList &installed, const QString &stored, const QString &defaultPrinter)
{
    const QString wanted = stored.isEmpty() ? defaultPrinter : stored;
    if (wanted.isEmpty())
        return -1;
    return installed.indexOf(wanted);
}

// For example, "A" or "" is stored as "-".
QString BasicSettings::FirstLogin(const QString &login) { return login.length() > 1 ? login : QStringLiteral("-"); }
