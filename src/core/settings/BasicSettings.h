#pragma once

#include <QString>
#include <QStringList>

class SettingsRecord;

// The basic settings of one computer as the basic settings window shows
// them: what it reads from the settings record and what it stores
// (SettingsStore::SaveBasic). No widget in here.
struct BasicSettings
{
    QString printer;          // PRN_Drucker (device name; "" for none)
    bool preview = true;      // print preview, stored "0" when on
    int portIndex = 0;        // position in the port list (COM1 = 0); -1 for none
    QString login;            // KLogin: customer number or login name
    bool privateShop = false; // KTypus "P", else "F"
    QString name = QStringLiteral("-"); // KName
    bool checkUpdates = true;
    bool internetFix = true;

    bool operator==(const BasicSettings &) const = default;

    // The basic settings held in RECORD. A stored port outside COM1 to
    // COM16 reads as no port (-1).
    static BasicSettings fromRecord(const SettingsRecord &record);

    // The printer list entry to choose: the stored printer, or when none is
    // stored the system's default printer; -1 when the list has no such entry.
    static int ChoosePrinter(const QStringList &installed, const QString &stored, const QString &defaultPrinter);

    // The login stored when the computer's first record is made: a login of
    // fewer than two characters becomes "-".
    static QString FirstLogin(const QString &login);
};
