/*
 * Carries out an export request. It reads this computer's newest active settings record, turns the
 * batch chooser and article field into a WHERE clause, and runs the ticked targets one step each.
 * The file targets run in the order TXT, XLS, PRN, MDB, and the first step that returns false ends
 * the whole run; the summary message follows and the web shop order runs last. A database error
 * aborts the run with a message and an event log entry. Export toggles are saved per computer
 * through a fixed column list.
 */
#include "export/ExportRun.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "shell/AppContext.h"
#include "shell/CommonServices.h"
#include "shell/Dialogs.h"

namespace {

// The message and event log entry of a target that meets an empty selection.
struct EmptySelection
{
    const char *key;
    Dialogs::Icon icon;
    const char *title;
    const char *text;
    const char *operation;
    const char *remark;
};

// One entry per target key; a key not listed falls back to the TXT entry through emptySelectionOf.
const EmptySelection emptySelections[] = {
    {"TXT", Dialogs::Icon::Critical, "Datenbankfehler", "Keine Artikel ausgewählt für Text-Export [#err-K006]!",
     "ImportScan_ExportTXT", "Export TXT nichts gewählt [err-K006]: "},
    {"XLS", Dialogs::Icon::Warning, "Keine Artikel", "Keine Artikel ausgewählt für Excel-Export! [#err-K007]",
     "ImportScan_ExportXLS", "Export XLS nichts gewählt [err-K007]: "},
    {"PRN", Dialogs::Icon::Warning, "Keine Druckdaten", "Keine Artikel ausgewählt für Druck! [#err-K008]",
     "ImportScan_ExportPRN", "Export PRN nichts gewählt [err-K008]: "},
    {"MDB", Dialogs::Icon::Warning, "Keine Daten", "Keine Artikel ausgewählt für Access-Export! [#err-K009]",
     "ImportScan_ExportMDB", "Export MDB nichts gewählt [err-K009]: "},
    {"XML", Dialogs::Icon::Warning, "Keine Artikel", "Keine Artikel ausgewählt XML! [#err-K010]",
     "ImportScan_ExportXML", "Export XML nichts gewählt [err-K010]: "},
};

const EmptySelection &emptySelectionOf(const QString &key)
{
    for (const EmptySelection &entry : emptySelections) {
        if (key == QLatin1String(entry.key))
            return entry;
    }
    return emptySelections[0];
}

// The only columns SaveExportToggle writes, since the column name is put into the SQL text.
const char *const toggleColumns[] = {"TXT", "XLS", "MDB", "PRN", "XML"};

} // namespace

SelectionFilter BuildSelectionFilter(int batchIndex, const QString &batchText, const QString &articleText)
{
    SelectionFilter filter;
    // Index 0 of the batch chooser means no batch filter. Otherwise the text before the first "|"
    // must be a number once trimmed and passed through StripQuotes: e.g. "17|Lager" gives ScanID =
    // 17. Text without "|", or with no number before it, gives no filter.
    if (batchIndex != 0) {
        const QStringList pieces = batchText.split(QLatin1Char('|'));
        bool numeric = false;
        const qlonglong batch = StripQuotes(pieces.first().trimmed()).toLongLong(&numeric);
        if (pieces.size() > 1 && numeric) {
            filter.sql = QStringLiteral(" WHERE ScanID = ?");
            filter.values = {batch};
        }
    }
    // An article filter replaces a batch filter; the two are never combined.
    if (!articleText.isEmpty()) {
        filter.sql = QStringLiteral(" WHERE ANR = ?");
        filter.values = {DbText::articleFilter(articleText)};
    }
    return filter;
}

ExportRun::ExportRun(AppContext &app, QWidget *owner) : m_app(app), m_owner(owner) {}

void ExportRun::run(const ExportRequest &request)
{
    const QString computer = LocalComputerName();
    // A failed log write is dropped, so it cannot end the export after its message was shown.
    const auto log = [&](const char *operation, const QString &remark) {
        try {
            m_app.WriteEventLog(QString::fromLatin1(operation), computer, remark, m_app.logUser(),
                                QStringLiteral("0"));
        } catch (const DbError &) {
            // the message box has told the user already
        }
    };

    try {
        DbConnection db(m_app.GetConnectionString());

        // The same settings record that the settings windows edit: the newest.
        QHash<QString, QString> columns;
        {
            // ORDER BY ID DESC makes the first row the newest active record for this computer.
            DbRows row = db.query(QStringLiteral("SELECT * FROM db07_Einstellungen WHERE Computername = ? "
                                                 "AND SetupStatus = '1' ORDER BY ID DESC"),
                                  {computer});
            // Without a record nothing is exported: the user is told, the event is logged and the
            // run ends.
            if (!row.next()) {
                m_app.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Datenbankfehler"),
                                      QStringLiteral("Datenbank Einstellungen konnte nicht geöffnet werden "
                                                     "[#err-K004]"),
                                      m_owner);
                log("ImportScan_cmdExport", QStringLiteral("DB db07_Einstellungen schlug fehl [err-K004]: "));
                return;
            }
            for (const QString &column : Schema::settingsColumns())
                columns.insert(column, row.text(column));
        }
        const ExportSettings settings(columns);

        const SelectionFilter filter =
            BuildSelectionFilter(request.batchIndex, request.batchText, request.articleText);
        const ExportSelection selection(db, filter.sql, filter.values);
        ExportContext context{m_app, db, computer, m_owner};
        QStringList summary;

        // One step: the selection is tested anew, then the target runs.
        const auto step = [&](const QString &key) {
            if (selection.isEmpty()) {
                const EmptySelection &empty = emptySelectionOf(key);
                m_app.dialogs.message(empty.icon, QString::fromUtf8(empty.title), QString::fromUtf8(empty.text),
                                      m_owner);
                log(empty.operation, QString::fromUtf8(empty.remark));
                return false;
            }
            const std::unique_ptr<ExportTarget> target = createTarget(key);
            const ExportStepResult result = target->run(selection, settings, context);
            summary += result.written;
            return result.goOn;
        };

        const std::pair<bool, const char *> fileSteps[] = {
            {request.TXT, "TXT"}, {request.XLS, "XLS"}, {request.PRN, "PRN"}, {request.MDB, "MDB"}};
        for (const auto &[ticked, key] : fileSteps) {
            // A step returning false ends the run here, so neither the summary nor the web shop
            // order follows.
            if (ticked && !step(QString::fromLatin1(key)))
                return;
        }

        // The summary appears only when a file target was ticked and no web shop order follows.
        // E.g. TXT and MDB ticked shows "Export abgeschlossen!" with their written lines; TXT and
        // XML ticked shows no summary.
        if ((request.TXT || request.XLS || request.PRN || request.MDB) && !request.XML) {
            QString text = QStringLiteral("Export abgeschlossen!");
            if (!summary.isEmpty()) {
                text += QStringLiteral("\r\n\r\n");
                for (const QString &line : summary)
                    text += line + QStringLiteral("\r\n");
            }
            m_app.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Hinweis"), text, m_owner);
        }

        // The web shop step's result is not used, as nothing runs after it.
        if (request.XML)
            step(QStringLiteral("XML"));
    } catch (const DbError &error) {
        ShowDatabaseError(m_app, m_owner, QStringLiteral("Der Export wurde wegen eines Datenbankfehlers abgebrochen."),
                          error.message());
        log("ImportScan_cmdExport", QStringLiteral("Export abgebrochen: ") + error.message());
    }
}

bool SaveExportToggle(AppContext &app, const QString &column, bool value)
{
    bool known = false;
    // A name outside toggleColumns returns false and touches nothing.
    for (const char *allowed : toggleColumns)
        known = known || column == QLatin1String(allowed);
    if (!known)
        return false;
    // the column name comes from the fixed list above; the values are bound
    DbConnection db(app.GetConnectionString());
    // Every settings record of this computer gets the flag, not only the newest one that the run
    // reads.
    db.exec(QStringLiteral("UPDATE db07_Einstellungen SET %1 = ? WHERE Computername = ?").arg(column),
            {DbText::flag(value), LocalComputerName()});
    return true;
}
