#pragma once

#include "ScriptedDialogs.h"
#include "core/db/Database.h"
#include "core/app/AppContext.h"

#include <QTemporaryDir>

#include <memory>

class ScannerDriver;

// A temporary installation folder for one test: DATA/bin.db made by the
// schema code, help/ from the source tree, EXPORT/, and an AppContext on it
// with scripted dialogs.
class TestInstall
{
public:
    // WITHDATABASE false leaves DATA/ empty (the "database not found" case).
    explicit TestInstall(bool withDatabase = true, ScannerDriver *scanner = nullptr);
    ~TestInstall();

    // Moves this installation's database to a new database of the tests'
    // PostgreSQL cluster (schema and seed rows made there, DATA/Datenbank.ini
    // naming it); the local file stays but is no longer used. False and why
    // when no cluster can run here.
    bool useServer(QString *why = nullptr);
    // The connection target of the database in use (file or server URI).
    QString databaseTarget() const;

    QString folder() const { return m_dir.path(); }
    QString databaseFile() const;
    QString path(const QString &relative) const;
    std::unique_ptr<DbConnection> db() const;

    // Adds a settings row for this computer (SetupStatus "1" unless given)
    // with the values given (a later value of a column replaces an earlier
    // one); returns its ID.
    qint64 addSettingsRow(const DbValues &values = {});

    ScriptedDialogs dialogs;
    // Addresses the program asked the desktop to open, oldest first; no
    // browser or program is started in tests.
    QStringList openedUrls;
    AppContext &context() { return *m_context; }
    // Path of a program built beside the tests (cs1504-emu, tarvolo-shopsim, …).
    static QString toolPath(const QString &name);
    // What the windows add to every installation's context (the printers,
    // the update check); the window tests' fixtures set it, the core's tests
    // run without.
    static void setWindowServices(void (*install)(AppContext &context));

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScannerDriver> m_ownScanner;
    std::unique_ptr<AppContext> m_context;
};

// The engine column of a test's data: the test runs on the local file and on
// the tests' PostgreSQL server. ON_ENGINE(install) then puts INSTALL on the
// engine of the current row (and skips the row when no server can run here).
void EngineRows();
#define ON_ENGINE(install)                                                                                             \
    do {                                                                                                               \
        QFETCH(bool, server);                                                                                          \
        QString why;                                                                                                   \
        if (server && !(install).useServer(&why))                                                                      \
            QSKIP(qPrintable(why));                                                                                    \
    } while (0)
