/*
 * Writes the export selection into the Access table. The target path is expanded from the
 * settings, the template is refused as a target, the folder is made, and a missing file is copied
 * from the template. The file is then opened with jet::JetDatabase: its table is emptied or
 * checked to exist, and the rows are appended and committed. Every failure goes through
 * ReportExportFailure under one operation and target name, and a file this step copied is removed
 * again after a later failure.
 */
#include "export/AccessFileTarget.h"

#include "export/AccessTable.h"
#include "export/jet/JetDatabase.h"
#include "shell/AppContext.h"
#include "shell/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportMDB");
const QString targetName = QStringLiteral("Die Access-Datei");

// Canonical paths resolve links and relative parts; a file that does not exist yields an empty
// path, so it never counts as the same file.
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

ExportStepResult AccessFileTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                       ExportContext &context)
{
    const ExportPath path = ExpandExportPath(context.app, settings["MDB_Verzeichnis"], settings["MDB_Datei"],
                                             context.app.now());
    // Only "0" appends; any other value, an empty one too, empties the table first.
    const bool append = settings["MDB_Modus"] == QLatin1String("0");
    const QString file = QDir::fromNativeSeparators(path.fullPath);
    const QString templateFile = QDir(context.app.dataFolder()).filePath(QStringLiteral("Vorlage.mdb"));
    const auto fail = [&](const QString &cause) {
        ReportExportFailure(context, operation, targetName, path.fullPath, cause);
        return ExportStepResult::failure();
    };

    if (sameFile(file, templateFile))
        return fail(QStringLiteral("Die Access-Vorlage %1 wird nicht beschrieben; bitte einen anderen "
                                   "Dateinamen einstellen.")
                        .arg(QDir::toNativeSeparators(templateFile)));
    QString cause;
    if (!MakeExportFolder(path.fullPath, &cause))
        return fail(cause);

    // A file copied here from the template is removed again when the step
    // fails, so no half-made file stays behind.
    bool copied = false;
    if (!FileExists(path.fullPath)) {
        if (!FileExists(templateFile))
            return fail(QStringLiteral("Die Access-Vorlage %1 fehlt.").arg(QDir::toNativeSeparators(templateFile)));
        // QFile::copy does not overwrite an existing target, so anything left at that name is
        // removed first.
        QFile::remove(file);
        if (!QFile::copy(templateFile, file))
            return fail(QStringLiteral("Die Access-Vorlage %1 kann nicht kopiert werden.")
                            .arg(QDir::toNativeSeparators(templateFile)));
        // The copy can carry the template's read-only flag; owner read and write are added so the
        // database can be written.
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::ReadOwner);
        copied = true;
    }
    const auto failAndTidy = [&](const QString &reason) {
        if (copied)
            QFile::remove(file);
        return fail(reason);
    };

    try {
        jet::JetDatabase db(file);
        // Only an existing file in overwrite mode is emptied; a fresh copy or an appended file
        // must already hold the table, else the step fails.
        if (!copied && !append)
            db.deleteAllRows(AccessTable::name());
        else if (!db.hasTable(AccessTable::name()))
            throw jet::JetError(jet::JetError::NoTable, QStringLiteral("%1 enthält keine Tabelle %2")
                                                            .arg(QFileInfo(file).fileName(), AccessTable::name()));

        const QList<SelectionRow> rows = selection.rows();
        if (rows.isEmpty()) {
            db.commit(); // the emptied table stays empty
            context.app.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Keine Artikel"),
                                        QStringLiteral("Keine Artikel ausgewählt MDB!"), context.owner);
            return ExportStepResult::stop();
        }
        QList<QStringList> values;
        values.reserve(rows.size());
        for (const SelectionRow &row : rows)
            values.append({row.ANR, row.Benutzer, row.ScanID, row.Anzahl, row.DatumA});
        db.appendRows(AccessTable::name(), AccessTable::columns(), values);
        db.commit();
    } catch (const jet::JetError &error) {
        // Only a file this step copied is removed; an existing file is never removed here.
        return failAndTidy(error.message());
    }
    return ExportStepResult::wrote(QStringLiteral("Accessdatei: ") + path.fullPath);
}
