#include "export/ExportRun.h"

#include "db/Database.h"
#include "settings/SettingsStore.h"
#include "app/AppContext.h"
#include "app/EventLog.h"
#include "app/Dialogs.h"
#include "app/LocalNames.h"

#include <QScopeGuard>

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

// How the closing message names a target that failed.
QString targetNameOf(const QString &key)
{
    if (key == QLatin1String("TXT"))
        return QStringLiteral("Textdatei");
    if (key == QLatin1String("XLS"))
        return QStringLiteral("Excel-Datei");
    if (key == QLatin1String("PRN"))
        return QStringLiteral("Druck");
    if (key == QLatin1String("MDB"))
        return QStringLiteral("Accessdatei");
    return QStringLiteral("Webshop-Bestellung");
}

} // namespace

SelectionFilter BuildSelectionFilter(int batchIndex, const QString &batchText, const QString &articleText)
{
    SelectionFilter filter;
    if (batchIndex != 0) {
        const QStringList pieces = batchText.split(QLatin1Char('|'));
        bool numeric = false;
        const qlonglong batch = StripQuotes(pieces.first().trimmed()).toLongLong(&numeric);
        if (pieces.size() > 1 && numeric) {
            filter.sql = QStringLiteral(" WHERE ScanID = ?");
            filter.values = {batch};
        }
    }
    if (!articleText.isEmpty()) {
        filter.sql = QStringLiteral(" WHERE ANR = ?");
        filter.values = {DbText::articleFilter(articleText)};
    }
    return filter;
}

ExportRun::ExportRun(AppContext &app, QWidget *owner) : m_app(app), m_owner(owner) {}

Outcome ExportRun::run(const ExportRequest &request)
{
    const QString computer = LocalComputerName();
    // the message box has told the user already; the log is written if it can be
    const auto log = [&](const char *operation, const QString &remark) {
        LogEvent(m_app, QString::fromLatin1(operation), computer, remark);
    };

    // What the closing message and a database error report: the files
    // written so far and the targets that failed.
    QStringList summary;
    QStringList failed;
    bool orderSent = false;
    try {
        DbConnection db(m_app.GetConnectionString());

        // The same settings record that the settings windows edit: the newest.
        const std::optional<SettingsRecord> record = SettingsStore::Load(db, computer);
        if (!record) {
            m_app.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Datenbankfehler"),
                                  QStringLiteral("Datenbank Einstellungen konnte nicht geöffnet werden "
                                                 "[#err-K004]"),
                                  m_owner);
            log("ImportScan_cmdExport", QString::fromLatin1(SettingsStore::NoRecordToReadRemark));
            return {};
        }
        const ExportSettings &settings = *record;

        const SelectionFilter filter =
            BuildSelectionFilter(request.batchIndex, request.batchText, request.articleText);
        const ExportSelection selection(db, filter.sql, filter.values);
        ExportContext context{m_app, db, computer, m_owner, notice};
        context.windows = windows;

        // One step: the selection is tested anew, then the target runs. A
        // target that fails has said so; the run goes on without it. Only an
        // empty selection ends the run.
        const auto step = [&](const QString &key) {
            if (selection.isEmpty()) {
                const EmptySelection &empty = emptySelectionOf(key);
                m_app.dialogs.message(empty.icon, QString::fromUtf8(empty.title), QString::fromUtf8(empty.text),
                                      m_owner);
                log(empty.operation, QString::fromUtf8(empty.remark));
                return false;
            }
            const std::unique_ptr<ExportTarget> target = createTarget(key);
            ExportStepResult result;
            {
                // read back also when the step ends in a database error
                const auto sent = qScopeGuard([&] { orderSent = context.orderSent; });
                result = target->run(selection, settings, context);
            }
            summary += result.written;
            if (result.failed)
                failed += targetNameOf(key);
            return result.goOn;
        };

        const std::pair<bool, const char *> fileSteps[] = {
            {request.TXT, "TXT"}, {request.XLS, "XLS"}, {request.PRN, "PRN"}, {request.MDB, "MDB"}};
        for (const auto &[ticked, key] : fileSteps) {
            if (ticked && !step(QString::fromLatin1(key)))
                return {};
        }

        if ((request.TXT || request.XLS || request.PRN || request.MDB) && !request.XML) {
            QString text = failed.isEmpty() ? QStringLiteral("Export abgeschlossen!")
                                            : QStringLiteral("Export mit Fehlern abgeschlossen!");
            if (!summary.isEmpty()) {
                text += QStringLiteral("\r\n\r\n");
                for (const QString &line : std::as_const(summary))
                    text += line + QStringLiteral("\r\n");
            }
            if (!failed.isEmpty()) {
                text += summary.isEmpty() ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
                text += QStringLiteral("Nicht erstellt:\r\n");
                for (const QString &name : std::as_const(failed))
                    text += name + QStringLiteral("\r\n");
            }
            m_app.dialogs.message(failed.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning,
                                  QStringLiteral("Hinweis"), text, m_owner);
        }

        if (request.XML)
            step(QStringLiteral("XML"));
    } catch (const DbError &error) {
        // what has happened outside the database stays: the user learns which
        // files exist and whether the shop has the order
        QString text = QStringLiteral("Der Export wurde wegen eines Datenbankfehlers abgebrochen.");
        if (summary.isEmpty()) {
            if (request.TXT || request.XLS || request.MDB)
                text += QStringLiteral("\r\n\r\nEs wurde keine Datei geschrieben.");
        } else {
            text += QStringLiteral("\r\n\r\nBereits geschrieben:\r\n") + summary.join(QStringLiteral("\r\n"));
        }
        if (request.XML)
            text += orderSent ? QStringLiteral("\r\n\r\nDie Bestellung wurde an den Webshop übertragen.")
                              : QStringLiteral("\r\n\r\nDie Bestellung wurde nicht an den Webshop übertragen.");
        return Failure(text, error.message(), QStringLiteral("Datenbankfehler aufgetreten!"),
                       {QStringLiteral("ImportScan_cmdExport"), computer,
                        QStringLiteral("Export abgebrochen: ") + error.message()});
    }
    return {};
}

bool SaveExportToggle(AppContext &app, const QString &column, bool value)
{
    DbConnection db(app.GetConnectionString());
    return SettingsStore::SaveExportToggle(db, LocalComputerName(), column, value);
}
