// tarvolo-initdb [FILE]: creates the main database with every table and its
// seed rows when FILE (default DATA/bin.db beside this program in a portable
// folder, else in the user's data folder, see ProgramHome) is missing.
// An existing file is never touched. Exit 0 when the file exists afterwards.
//
// tarvolo-initdb --server URI [--copy-local] [FOLDER]: puts the installation
// in FOLDER (default: beside this program) on a PostgreSQL server: makes the
// schema and seed rows there when they are missing, with --copy-local copies
// every row of the local DATA/bin.db into the still empty server database,
// and then writes DATA/Datenbank.ini naming the server. Nothing on the server
// is dropped or overwritten; the ini file is written only when all went well.

#include "core/app/AppContext.h"
#include "core/app/FileErrors.h"
#include "core/db/Database.h"
#include "core/db/DatabaseCopy.h"
#include "core/db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const Usage =
    "Aufruf: tarvolo-initdb [DATEI]\n"
    "        tarvolo-initdb --server VERBINDUNG [--copy-local] [ORDNER]\n"
    "Legt die leere Hauptdatenbank an (Vorgabe: DATA/bin.db neben dem Programm).\n"
    "Eine vorhandene Datei wird nie überschrieben.\n"
    "Mit --server wird die Datenbank auf einem PostgreSQL-Server eingerichtet, z. B.\n"
    "  --server postgresql://tarvolo@buero-pc:5432/tarvolo\n"
    "(das Kennwort kommt aus der Kennwortdatei .pgpass oder PGPASSWORD, nie aus der\n"
    "Verbindung), und DATA/Datenbank.ini im Programmordner ORDNER nennt danach den\n"
    "Server. --copy-local kopiert zuvor alle Zeilen der lokalen DATA/bin.db in die\n"
    "noch leere Server-Datenbank.\n";

int setUpServer(const QString &uri, bool copyLocal, const QString &folder)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString server = DbLocation::describeServer(uri);
    const QString dataFolder = QDir(folder).filePath(QStringLiteral("DATA"));
    try {
        std::unique_ptr<DbConnection> local;
        if (copyLocal) {
            const QString file = QDir(dataFolder).filePath(QStringLiteral("bin.db"));
            if (!QFileInfo(file).isFile()) {
                err << "Fehler: Die lokale Datenbank " << QDir::toNativeSeparators(file)
                    << " fehlt; es gibt nichts zu kopieren.\n";
                return 1;
            }
            local = std::make_unique<DbConnection>(file);
        }
        DbConnection db(uri);
        const Schema::ServerSetup setup = Schema::setUpServer(db);
        // the rights the program checks at its start, every one of them
        db.checkWritable();
        if (setup.created)
            out << "Datenbank auf dem Server " << server << " eingerichtet (Version " << setup.version << ").\n";
        else if (local)
            out << "Datenbank auf dem Server " << server << " ist schon eingerichtet (Version " << setup.version
                << ").\n";
        else
            out << "Datenbank auf dem Server " << server << " ist schon eingerichtet (Version " << setup.version
                << "); nichts überschrieben.\n";
        if (setup.indexesAdded > 0)
            out << "Fehlende Indizes ergänzt: " << setup.indexesAdded << "\n";
        if (local) {
            DatabaseCopy::Replaced replaced;
            const DatabaseCopy::Counts counts = DatabaseCopy::copyAll(*local, db, &replaced);
            out << "Aus der lokalen Datenbank kopiert:\n";
            for (const auto &[table, rows] : counts)
                out << "  " << DatabaseCopy::label(table) << ": " << rows << "\n";
            if (!replaced.isEmpty()) {
                out << "Dabei ersetzt (vom Einrichten auf dem Server):\n";
                for (const auto &[table, was] : replaced)
                    out << "  " << DatabaseCopy::label(table) << " (" << was << ")\n";
            }
        }
    } catch (const DbError &error) {
        err << "Fehler: " << error.message() << "\n";
        return 1;
    }
    if (const Outcome written = DbLocation::writeServer(dataFolder, uri); !written) {
        err << "Fehler: " << QDir::toNativeSeparators(QDir(dataFolder).filePath(QStringLiteral("Datenbank.ini")))
            << " ließ sich nicht schreiben: " << written.failure().cause << "\n";
        return 1;
    }
    out << "DATA/Datenbank.ini nennt jetzt den Server " << server << ".\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.contains(QStringLiteral("--help"))) {
        QTextStream(stdout) << Usage;
        return 0;
    }
    const qsizetype serverAt = args.indexOf(QStringLiteral("--server"));
    if (serverAt >= 0) {
        if (serverAt + 1 >= args.size()) {
            err << Usage;
            return 2;
        }
        const QString uri = args.takeAt(serverAt + 1);
        args.removeAt(serverAt);
        const bool copyLocal = args.removeAll(QStringLiteral("--copy-local")) > 0;
        if (args.size() > 1 || !DbLocation::isServerTarget(uri)) {
            err << Usage;
            return 2;
        }
        const QString folder = args.isEmpty() ? ProgramHome(app.applicationDirPath()) : QFileInfo(args.first()).absoluteFilePath();
        return setUpServer(uri, copyLocal, folder);
    }
    if (args.size() > 1) {
        err << Usage;
        return 2;
    }
    if (args.isEmpty()) {
        // An installation on a server has no local file to make.
        const DbLocation location = DbLocation::of(QDir(ProgramHome(app.applicationDirPath())).filePath(QStringLiteral("DATA")));
        if (location.server) {
            QTextStream(stdout) << "Datenbank auf dem Server: " << DbLocation::describeServer(location.target)
                                << "\n";
            return 0;
        }
    }
    const QString file = args.isEmpty()
                             ? QDir(ProgramHome(app.applicationDirPath())).filePath(QStringLiteral("DATA/bin.db"))
                             : QFileInfo(args.first()).absoluteFilePath();
    const bool existed = QFileInfo::exists(file);
    // a folder that cannot be made says why: a home folder without write
    // rights is no missing file
    if (const QString why = MakeFolder(QFileInfo(file).absolutePath()); !existed && !why.isEmpty()) {
        err << "Datenbank " << file << " konnte nicht angelegt werden: " << why << "\n";
        return 1;
    }
    if (const Outcome made = Schema::createDatabaseFile(file); !made) {
        err << "Datenbank " << file << " konnte nicht angelegt werden: " << made.failure().cause << "\n";
        return 1;
    }
    QTextStream(stdout) << (existed ? "vorhanden: " : "angelegt: ") << file << "\n";
    return 0;
}
