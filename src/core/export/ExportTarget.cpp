/*
 * Builds the grouped selection that every export target reads, and the path helpers the targets
 * share. An ExportSelection runs its query once and copies the rows, so later targets see the same
 * lines. The path helpers expand the "[AppPath]" and "[Datum]" placeholders, read backslashes as
 * separators and create the target folder. ReportExportFailure logs a failed write and wraps it in
 * a failure result for the run.
 */
#include "core/export/ExportTarget.h"

#include "core/db/Database.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace {
// Scans with the same article, user, batch and day become one row, with Anzahl as that group's
// count of scans.
const QString selectionHead = QStringLiteral(
    "SELECT ANR, Benutzer, ScanID, count(*) AS Anzahl, substr(Datum,1,10) AS DatumA "
    "FROM db03_ArtikelScan");
const QString selectionTail = QStringLiteral(
    " GROUP BY ANR, Benutzer, ScanID, substr(Datum,1,10) ORDER BY ANR, ScanID, Benutzer, DatumA");

} // namespace

// Settings may name paths with "\" as on Windows; elsewhere that is a separator too.
QString ExportPlatformPath(const QString &path)
{
    QString result = path;
#ifndef Q_OS_WIN
    // On other systems "C:\Daten\x.txt" becomes "C:/Daten/x.txt"; on Windows backslashes stay, and
    // toNativeSeparators turns any slashes into backslashes.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return QDir::toNativeSeparators(result);
}

ExportSelection::ExportSelection(DbConnection &db, QString filter, QVariantList filterValues)
{
    DbRows result = db.query(queryText(filter), filterValues);
    const DbRows &query = result;
    // the column order is fixed by the query text above
    while (result.next()) {
        m_rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                       query.value(3).toString(), query.value(4).toString()});
    }
}

ExportSelection::ExportSelection(QList<SelectionRow> rows) : m_rows(std::move(rows)) {}

// The filter is pasted between FROM and GROUP BY with nothing added, so it must bring its own
// leading space and WHERE keyword, or be empty.
QString ExportSelection::queryText(const QString &filter) { return selectionHead + filter + selectionTail; }

QString ExportDateStamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

QString ExpandExportDirectory(const AppContext &app, const QString &directory)
{
    QString result = directory;
    // The default folder lies where a user finds it (see defaultExportFolder).
    const QLatin1StringView defaultFolder("[AppPath]EXPORT");
    // Only a whole "[AppPath]EXPORT" segment is swapped: "[AppPath]EXPORT\Sub" becomes the default
    // folder + "\Sub", while "[AppPath]EXPORTS" fails the separator test and only gets the program
    // folder from the replace below.
    if (result.startsWith(defaultFolder)
        && (result.size() == defaultFolder.size() || result.at(defaultFolder.size()) == QLatin1Char('\\')
            || result.at(defaultFolder.size()) == QLatin1Char('/')))
        result = app.defaultExportFolder() + result.mid(defaultFolder.size());
    // Every remaining "[AppPath]" is replaced, not only one at the start.
    return result.replace(QStringLiteral("[AppPath]"), app.appPath());
}

QString ExpandExportFileName(const QString &fileName, const QDateTime &now)
{
    QString result = fileName;
    return result.replace(QStringLiteral("[Datum]"), ExportDateStamp(now));
}

ExportPath ExpandExportPath(const AppContext &app, const QString &directory, const QString &fileName,
                            const QDateTime &now)
{
    ExportPath path;
    path.directory = ExportPlatformPath(ExpandExportDirectory(app, directory));
    path.fileName = ExportPlatformPath(ExpandExportFileName(fileName, now));
    // No separator is added, so "D:\Export" + "x.txt" gives "D:\Exportx.txt"; the directory
    // setting needs its trailing separator.
    path.fullPath = path.directory + path.fileName;
    return path;
}

QString EmptyExportFolderCause(const ExportSettings &settings, const QString &key, const QString &tab)
{
    // A setting of only blanks counts as empty.
    if (!settings.value(key).trimmed().isEmpty())
        return QString();
    return QStringLiteral("Es ist kein Exportordner eingestellt: die Einstellung \"Verzeichnis\" (%1) auf der "
                          "Seite \"%2\" der Export-Einstellungen ist leer. Bitte einen Ordner wählen.")
        .arg(key, tab);
}

Outcome MakeExportFolder(const QString &fullPath)
{
    // A relative path is resolved against the current working directory; the folder is the file's
    // parent.
    const QFileInfo file(QDir::fromNativeSeparators(fullPath));
    const QString folder = file.absolutePath();
    // An existing folder succeeds without any attempt to create it; mkpath also creates missing
    // parent folders.
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return {};
    return Failure{
        QStringLiteral("Der Exportordner konnte nicht angelegt werden."),
        QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)),
        QStringLiteral("Exportfehler")};
}

QString StripQuotes(const QString &text)
{
    QString result = text;
    // Quotes are removed wherever they stand, not only at the ends.
    result.remove(QLatin1Char('"'));
    result.remove(QLatin1Char('\''));
    return result;
}

QString StripDoubleQuotes(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1Char('"'));
}

bool FileExists(const QString &path)
{
    const QFileInfo info(QDir::fromNativeSeparators(path));
    // A folder of that name counts as not existing.
    return info.exists() && info.isFile();
}

ExportStepResult ReportExportFailure(ExportContext &context, const QString &operation, const QString &targetName,
                                     const QString &path, const QString &cause)
{
    // The log result is ignored, so a failing log write still returns the same failure result.
    std::ignore = LogEvent(context.app, operation, context.computerName,
                           QStringLiteral("Export schlug fehl: %1: %2").arg(path, cause));
    return ExportStepResult::failure(
        {{Notice::Icon::Critical, QStringLiteral("Exportfehler"),
          QStringLiteral("%1 konnte nicht geschrieben werden:\r\n%2\r\n\r\n%3").arg(targetName, path, cause)}});
}
