#pragma once

#include "core/app/AppEvents.h"
#include "core/app/Notice.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class DbError;
class Dialogs;
class QUrl;
class QWidget;
class ScannerDriver;

// The switches through which windows influence each other; all off and
// empty at program start.
struct GlobalSwitches
{
    bool DebugMode = false;          // web shop texts shown, txtXML visible
    bool ForeignBarcodeMode = false; // no warning for foreign barcodes
    bool InternetFixOn = false;      // article panel looks articles up
    bool FirstRun = false;           // first-run assistant may not be cancelled
    QString CurrentUserText;         // user part of event log entries; stays empty
    QString DatabaseLocation;        // "local" or "server" once GetConnectionString ran
};

inline constexpr const char *AppTitle = "Tarvolo";

// The installed printers by device name, in the order the system lists them,
// and the system's default printer (empty when there is none).
struct InstalledPrinters
{
    QStringList names;
    QString defaultName;
};

// Qt's own texts (buttons of message boxes, file pickers, print dialogs,
// calendar) in German, and the German locale for the dates and numbers that
// windows show, whatever language the system runs in. The translations come
// from "translations" in PROGRAMFOLDER, else from Qt's own translations
// folder. Called once the application object exists; a second call replaces
// the first one's translations. Returns the translation file loaded, "" when
// none was found (Qt's texts then stay English).
QString InstallGermanTexts(const QString &programFolder);

// The folder the program writes into: the program folder itself when it is
// a portable one (PortableMarker in it, as "cmake --install" makes it) and
// its DATA folder can be written; else, for every user alike, root too, the
// user's data folder ($XDG_DATA_HOME or ~/.local/share, then "tarvolo"), so
// a package under /opt keeps nothing of a user in its own folder. DATA,
// DATA/ports and [AppPath] (so the default EXPORT folder) lie in it.
QString ProgramHome(const QString &programFolder);
// The file that makes a program folder a portable one.
inline constexpr const char *PortableMarker = "PORTABEL.txt";

// What every window gets through its constructor: the program folder, the
// global switches, the dialogs service, the scanner driver and the clock.
class AppContext
{
public:
    // HOMEFOLDER: the folder the program writes into (ProgramHome); the
    // program folder when empty.
    AppContext(QString programFolder, Dialogs &dialogs, ScannerDriver &scanner, QString homeFolder = QString());

    // The program, its help and translations.
    QString programFolder() const { return m_programFolder; }
    // DATA in the home folder: the main database, Datenbank.ini, the
    // templates, ports/.
    QString dataFolder() const;
    // "[AppPath]": the home folder with a trailing separator.
    QString appPath() const;
    // The default export folder "[AppPath]EXPORT": in the program folder of
    // a portable installation; for a program installed where users cannot
    // write, a folder users find, "Tarvolo" in their documents folder
    // (~/Dokumente/Tarvolo on a German desktop), not one hidden in the home
    // folder. Without a trailing separator.
    QString defaultExportFolder() const;
    // The export template NAME ("Vorlage.mdb"): in DATA, else the one the
    // program came with in its own DATA folder.
    QString templateFile(const QString &name) const;

    // Names the main database (the file, or the server's connection URI that
    // DATA/Datenbank.ini gives); sets DatabaseLocation to "local" or "server".
    // Throws DbError when Datenbank.ini cannot be used before that; later
    // the target names the file's fault, which every connection to it fails
    // with.
    QString GetConnectionString();
    // Why the main database failed with ERROR, in German: its folder or file
    // missing or read-only, another program holding it locked, no database.
    QString mainDatabaseFault(const DbError &error) const;

    // Appends one event log entry; empty operation, reference and remark
    // become "-", an empty user becomes CurrentUserText. Throws DbError.
    void WriteEventLog(const QString &operation, const QString &reference, const QString &remark,
                       const QString &user, const QString &success);
    // The user text of log entries: CurrentUserText + "-VB".
    QString logUser() const { return switches.CurrentUserText + QStringLiteral("-VB"); }

    QDateTime now() const { return clock(); }

    // Shows NOTICE over PARENT through the dialogs service and waits until
    // it is closed.
    void tell(const Notice &notice, QWidget *parent = nullptr);
    // Asks QUESTION over PARENT through the dialogs service, "Nein" the
    // default answer; true for "Ja".
    bool ask(const Notice &question, QWidget *parent = nullptr);

    GlobalSwitches switches;
    Dialogs &dialogs;
    ScannerDriver &scanner;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The user's documents folder (the desktop's, as XDG names it); tests put their own in.
    std::function<QString()> documentsFolder;
    // The printer lists of the settings windows and the printed order; none
    // until the windows put the system's list in, tests put their own in.
    std::function<InstalledPrinters()> printers = [] { return InstalledPrinters(); };
    // The update check (MANUAL from the menu, else the weekly one at start);
    // the windows put theirs in.
    std::function<void(AppContext &, bool manual)> updateCheck;
    // Receives every web shop request built for sending, secrets masked; the
    // main window shows it in its debug box.
    std::function<void(const QString &document)> shopRequestText;
    // Receives in debug mode, in the middle of a web shop exchange, what the
    // exchange sent and got (secrets masked), for the window OWNER; the
    // windows show each as a message and wait until it is closed.
    std::function<void(const QString &text, QWidget *owner)> shopDebugText;
    // Opens an address in the user's web browser (a file in its program);
    // false when the desktop could not open it. Tests record instead.
    std::function<bool(const QUrl &)> openUrl;
    // What the windows announce to each other (settings stored, debug mode),
    // and which window is the main one.
    AppEvents events;

private:
    QString m_programFolder;
    QString m_homeFolder;
};
