#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;

// The basic settings of one computer as the basic settings window shows
// them: what it reads from the settings record and what it stores. No
// widget in here.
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
};

namespace BasicSettingsStore {

// The settings record of COMPUTER (its newest row with SetupStatus '1'), or
// nothing when the computer has none. A stored port outside COM1 to COM16
// reads as no port (-1).
std::optional<BasicSettings> Load(DbConnection &db, const QString &computer);

// The printer list entry to choose: the stored printer, or when none is
// stored the system's default printer; -1 when the list has no such entry.
int ChoosePrinter(const QStringList &installed, const QString &stored, const QString &defaultPrinter);

// The login stored when the computer's first record is made: a login of
// fewer than two characters becomes "-".
QString FirstLogin(const QString &login);

enum class Saved { Updated, Inserted };

// Stores SETTINGS for COMPUTER at time NOW. When the computer has any row
// (whatever its setup status) every one of its rows is updated; the token,
// the customer number, the scanner boxes and the next update check are left
// alone. Otherwise its first record is inserted with the scanner boxes on,
// the next update check a week on, XML_GRAPHITY (the token as it is to be
// stored) and KNR. Text values are stored exactly as given.
Saved Save(DbConnection &db, const QString &computer, const BasicSettings &settings, const QDateTime &now,
           const QString &xmlGraphity, const QString &knr);

} // namespace BasicSettingsStore
