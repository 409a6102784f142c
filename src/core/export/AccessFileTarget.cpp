/*
 * Writes the export selection into the Access table of an .mdb file. run expands the configured
 * folder and file name, refuses an empty folder setting or a target that is the template itself,
 * makes the folder, then opens the existing file or the template. Rows are appended in
 * AccessTable's column order and committed to the target. Every refusal or Jet failure goes
 * through ReportExportFailure with this operation name and target.
 */
#include "core/export/AccessFileTarget.h"

#include "core/export/AccessTable.h"
#include "core/export/jet/JetDatabase.h"
#include "core/app/AppContext.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportMDB");
const QString targetName = QStringLiteral("Die Access-Datei");

// canonicalFilePath is empty for a path that does not exist, so a target file not yet made never
// counts as the template.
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
    // Only mode "0" appends; any other value, including an empty one, overwrites.
    const bool append = settings["MDB_Modus"] == QLatin1String("0");
    const QString file = QDir::fromNativeSeparators(path.fullPath);
    const QString templateFile = context.app.templateFile(QStringLiteral("Vorlage.mdb"));
    const auto fail = [&](const QString &cause) {
        return ReportExportFailure(context, operation, targetName, path.fullPath, cause);
    };

    if (const QString empty = EmptyExportFolderCause(settings, QStringLiteral("MDB_Verzeichnis"),
                                                     QStringLiteral("Access (.mdb)"));
        !empty.isEmpty())
        return fail(empty);
    // Checked before anything is opened, so the template is never the file committed to.
    if (sameFile(file, templateFile))
        return fail(QStringLiteral("Die Access-Vorlage %1 wird nicht beschrieben; bitte einen anderen "
                                   "Dateinamen einstellen.")
                        .arg(QDir::toNativeSeparators(templateFile)));
    if (const Outcome folder = MakeExportFolder(path.fullPath); !folder)
        return fail(folder.failure().cause);

    // A missing file is made from the template; either way the new state is
    // written beside the target and renamed over it at the end, so a failure
    // leaves no half-made file and the earlier file as it was.
    const bool exists = FileExists(path.fullPath);
    if (!exists && !FileExists(templateFile))
        return fail(QStringLiteral("Die Access-Vorlage %1 fehlt.").arg(QDir::toNativeSeparators(templateFile)));
    try {
        jet::JetDatabase db(exists ? file : templateFile);
        // A file made from the template is never emptied; it and an appended file must already
        // hold the table, or the step fails with NoTable.
        if (exists && !append)
            db.deleteAllRows(AccessTable::name());
        else if (!db.hasTable(AccessTable::name()))
            throw jet::JetError(jet::JetError::NoTable, QStringLiteral("%1 enthält keine Tabelle %2")
                                                            .arg(QFileInfo(file).fileName(), AccessTable::name()));

        const QList<SelectionRow> rows = selection.rows();
        if (rows.isEmpty()) {
            // Committed before stopping, so an overwrite still replaces the earlier rows even when
            // nothing is selected.
            db.commitTo(file); // the emptied table stays empty
            return ExportStepResult::stop({{Notice::Icon::Warning, QStringLiteral("Keine Artikel"),
                                            QStringLiteral("Keine Artikel ausgewählt MDB!")}});
        }
        QList<QStringList> values;
        values.reserve(rows.size());
        // Anzahl goes into the column Pakete and DatumA into Datum, matching
        // AccessTable::columns() position by position.
        for (const SelectionRow &row : rows)
            values.append({row.ANR, row.Benutzer, row.ScanID, row.Anzahl, row.DatumA});
        db.appendRows(AccessTable::name(), AccessTable::columns(), values);
        db.commitTo(file);
    } catch (const jet::JetError &error) {
        return fail(error.message());
    }
    return ExportStepResult::wrote(QStringLiteral("Accessdatei: ") + path.fullPath);
}
