#include "core/app/StartUp.h"

#include "core/export/OrderRepair.h"

#include "core/app/AppContext.h"
#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/SystemRecord.h"

namespace {

const char *const supportSite = "https://www.quarnholt.example/support";

// The two messages of a start that cannot go on: the database's with the
// cause of ERROR, then the program's.
StartUpResult stopped(const AppContext &context, const DbError &error)
{
    StartUpResult result;
    result.outcome = StartUpResult::Outcome::Stopped;
    result.messages = {
        {Notice::Icon::Critical, QStringLiteral("Datenbankfehler aufgetreten!"),
         QStringLiteral("Allgemeiner Datenbankfehler aufgetreten. Die Haupt-Datenbank wurde nicht "
                        "gefunden. Möglicherweise wurde sie umbenannt, gelöscht, beschädigt oder "
                        "aktuell geöffnet. Sie können den Vorgang nicht fortsetzen. Hilfe erhalten "
                        "Sie im Internet unter %1. Dort können Sie auch einen Technischen "
                        "Ansprechpartner anrufen.\r\n\r\nUrsache: %2")
             .arg(QString::fromLatin1(supportSite), context.mainDatabaseFault(error))},
        {Notice::Icon::Information, QStringLiteral("Programmfehler"),
         QStringLiteral("Die Anwendung wird aufgrund eines Fehlers beendet.")}};
    return result;
}

void checkMainDatabase(AppContext &context)
{
    DbConnection db(context.GetConnectionString());
    // a server database of another version stays as it is, as
    // tarvolo-initdb leaves it
    if (db.engine() == DbConnection::Engine::PostgreSQL)
        Schema::checkKnown(db);
    // an unreadable or foreign file opens but cannot answer this
    SettingsStore::Probe(db);
    // every click stores something: a database that cannot be written
    // now stops the start as one that cannot be read
    db.checkWritable();
}

} // namespace

StartUpResult PrepareStart(AppContext &context)
{
    context.switches.ForeignBarcodeMode = false;
    context.switches.FirstRun = false;

    try {
        checkMainDatabase(context);
    } catch (const DbError &error) {
        return stopped(context, error);
    }

    try {
        DbConnection db(context.GetConnectionString());
        Schema::addMissingTables(db);
    } catch (const DbError &) {
        // A database that cannot take a new table now says so when it is
        // used for an import.
    }
    // Orders whose run ended without an outcome (the program killed, the
    // power gone, the database away) become "unbekannt", and answers of the
    // shop kept beside the database go into the journal; a database that
    // cannot take it now keeps them for the next time.
    std::ignore = OrderRepair::run(context);
    // A database of an earlier version gets the indexes the list sorts by
    // (a few seconds for a million positions, once).
    try {
        DbConnection db(context.GetConnectionString());
        Schema::addMissingIndexes(db);
    } catch (const DbError &) {
        // Nothing stored is touched; the list works without them, only
        // slower, and the next start tries again.
    }

    StartUpResult result;
    const QString computer = LocalComputerName();
    try {
        {
            DbConnection db(context.GetConnectionString());
            if (const std::optional<bool> on = SettingsStore::InternetFix(db, computer))
                context.switches.InternetFixOn = *on;
        }
        {
            DbConnection db(context.GetConnectionString());
            result.settings = SettingsStore::Load(db, computer);
            if (result.settings) {
                result.updateDue = SettingsStore::UpdateCheckDue(*result.settings, context.now());
                if (SystemRecord(db).foreignBarcodeMode())
                    context.switches.ForeignBarcodeMode = true;
            }
        }
        if (!result.settings) {
            context.WriteEventLog(QStringLiteral("ImportScan_StartSetup"), computer,
                                  QStringLiteral("Setup wird gestartet"), context.logUser(), QStringLiteral("1"));
            context.switches.FirstRun = true;
        }
    } catch (const DbError &error) {
        // The probe above succeeded; a file that breaks right after it is
        // handled like one that never opened.
        return stopped(context, error);
    }
    result.outcome = context.switches.FirstRun ? StartUpResult::Outcome::FirstRun : StartUpResult::Outcome::Ready;
    return result;
}
