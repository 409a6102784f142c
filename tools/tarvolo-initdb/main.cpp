// tarvolo-initdb [FILE]: creates the main database with every table and its
// seed rows when FILE (default DATA/bin.db beside this program) is missing.
// An existing file is never touched. Exit 0 when the file exists afterwards.

#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.contains(QStringLiteral("--help")) || args.size() > 1) {
        err << "Aufruf: tarvolo-initdb [DATEI]\n"
               "Legt die leere Hauptdatenbank an (Vorgabe: DATA/bin.db neben dem Programm).\n"
               "Eine vorhandene Datei wird nie überschrieben.\n";
        return args.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const QString file = args.isEmpty()
                             ? QDir(app.applicationDirPath()).filePath(QStringLiteral("DATA/bin.db"))
                             : QFileInfo(args.first()).absoluteFilePath();
    const bool existed = QFileInfo::exists(file);
    QString error;
    if (!Schema::createDatabaseFile(file, &error)) {
        err << "Datenbank " << file << " konnte nicht angelegt werden: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << (existed ? "vorhanden: " : "angelegt: ") << file << "\n";
    return 0;
}
