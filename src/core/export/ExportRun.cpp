#include "core/export/ExportRun.h"

#include "core/db/Database.h"
#include "core/export/OrderJournal.h"
#include "core/export/OrderLines.h"
#include "core/export/ExportWindows.h"
#include "core/export/OrderReview.h"
#include "core/settings/ComputerSettings.h"
#include "core/settings/SettingsStore.h"
#include "core/shop/ArticleCache.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "core/app/LocalNames.h"

#include <QScopeGuard>
#include <QSet>

namespace {

// The message and event log entry of a target that meets an empty selection.
struct EmptySelection
{
    const char *key;
    Notice::Icon icon;
    const char *title;
    const char *text;
    const char *operation;
    const char *remark;
};

const EmptySelection emptySelections[] = {
    {"TXT", Notice::Icon::Critical, "Datenbankfehler", "Keine Artikel ausgewählt für Text-Export [#err-K006]!",
     "ImportScan_ExportTXT", "Export TXT nichts gewählt [err-K006]: "},
    {"XLS", Notice::Icon::Warning, "Keine Artikel", "Keine Artikel ausgewählt für Excel-Export! [#err-K007]",
     "ImportScan_ExportXLS", "Export XLS nichts gewählt [err-K007]: "},
    {"PRN", Notice::Icon::Warning, "Keine Druckdaten", "Keine Artikel ausgewählt für Druck! [#err-K008]",
     "ImportScan_ExportPRN", "Export PRN nichts gewählt [err-K008]: "},
    {"MDB", Notice::Icon::Warning, "Keine Daten", "Keine Artikel ausgewählt für Access-Export! [#err-K009]",
     "ImportScan_ExportMDB", "Export MDB nichts gewählt [err-K009]: "},
    {"XML", Notice::Icon::Warning, "Keine Artikel", "Keine Artikel ausgewählt XML! [#err-K010]", "ImportScan_ExportXML",
     "Export XML nichts gewählt [err-K010]: "},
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
    return key == QLatin1String("XML") ? QStringLiteral("Webshop-Bestellung") : OrderJournal::TargetName(key);
}

} // namespace

SelectionFilter BuildSelectionFilter(const QVariant &batch, const QString &articleText)
{
    SelectionFilter filter;
    if (!batch.isNull()) {
        filter.sql = QStringLiteral(" WHERE ScanID = ?");
        filter.values = {batch.toLongLong()};
    }
    if (!articleText.isEmpty()) {
        filter.sql = QStringLiteral(" WHERE ANR = ?");
        filter.values = {DbText::articleFilter(articleText)};
    }
    return filter;
}

ExportRun::ExportRun(AppContext &app, QWidget *owner) : m_app(app), m_owner(owner) {}

namespace {

// How the journal names the selection of a run.
QString selectionText(const ExportRequest &request, const SelectionFilter &filter)
{
    if (request.repeatOrder != 0)
        return QStringLiteral("Bestellung %1 noch einmal").arg(request.repeatOrder);
    if (!request.articleText.isEmpty())
        return QStringLiteral("Artikel-Nr. ") + DbText::articleFilter(request.articleText);
    if (!filter.values.isEmpty())
        return QStringLiteral("Import-Nr. ") + filter.values.first().toString();
    return QStringLiteral("alle");
}

// The journal's state of a target from what it handed back.
QString journalState(const QString &key, const ExportStepResult &result)
{
    if (!result.state.isEmpty())
        return result.state;
    if (result.failed)
        return QString::fromUtf8(OrderJournal::Failed);
    if (!result.goOn)
        return QString::fromUtf8(OrderJournal::NotRun);
    return QString::fromUtf8(key == QLatin1String("PRN") ? OrderJournal::Printed : OrderJournal::Written);
}

// The paths of the summary lines ("Textdatei: " + path).
QStringList writtenFiles(const QStringList &summary)
{
    QStringList files;
    for (const QString &line : summary)
        files << line.section(QStringLiteral(": "), 1);
    return files;
}

} // namespace

void ExportRun::tell(const Notice &notice)
{
    m_notices << notice;
    m_app.tell(notice, m_owner);
}

void ExportRun::tell(const Notices &notices)
{
    for (const Notice &notice : notices)
        tell(notice);
}

bool ExportRun::askAgain(const QList<OrderJournal::EarlierOrder> &earlier)
{
    // "Nein" is the default answer
    const Notice question{Notice::Icon::Question, QStringLiteral("Bereits bestellt"),
                          OrderJournal::AskAgainText(earlier)};
    m_notices << question;
    return m_app.ask(question, m_owner);
}

Outcome ExportRun::run(const ExportRequest &request)
{
    const QString computer = LocalComputerName();
    // the message box has told the user already; the log is written if it can be
    const auto log = [&](const char *operation, const QString &remark) {
        std::ignore = LogEvent(m_app, QString::fromLatin1(operation), computer, remark);
    };

    // What the closing message and a database error report: the files
    // written so far and the targets that failed.
    QStringList summary;
    QStringList failed;
    bool orderSent = false;
    bool requestLeft = false;
    qint64 journalOrder = 0;
    try {
        DbConnection db(m_app.GetConnectionString());

        // The same settings record that the settings windows edit: the newest.
        const std::optional<SettingsRecord> record = SettingsStore::Load(db, computer);
        if (!record) {
            tell({Notice::Icon::Critical, QStringLiteral("Datenbankfehler"),
                  QStringLiteral("Datenbank Einstellungen konnte nicht geöffnet werden [#err-K004]")});
            log("ImportScan_cmdExport", QString::fromLatin1(SettingsStore::NoRecordToReadRemark));
            return {};
        }
        const ExportSettings &settings = *record;

        QStringList targets;
        const bool ticked[] = {request.TXT, request.XLS, request.PRN, request.MDB, request.XML};
        for (int i = 0; i < 5; ++i) {
            if (ticked[i])
                targets << OrderJournal::TargetKeys().at(i);
        }
        if (targets.isEmpty())
            return {};

        // The selection is read once: every target writes these lines,
        // whatever other computers store meanwhile.
        const SelectionFilter filter =
            request.repeatOrder != 0 ? SelectionFilter{}
                                     : BuildSelectionFilter(request.batch, request.articleText);
        QList<OrderLine> lines = request.repeatOrder != 0 ? OrderJournal::Lines(db, request.repeatOrder)
                                                          : OrderLines::Read(db, filter.sql, filter.values);

        // An empty selection ends the run at the first target ticked.
        const auto empty = [&] {
            const EmptySelection &entry = emptySelectionOf(targets.first());
            tell({entry.icon, QString::fromUtf8(entry.title), QString::fromUtf8(entry.text)});
            log(entry.operation, QString::fromUtf8(entry.remark));
            return Outcome{};
        };
        if (lines.isEmpty())
            return empty();

        // The review: what will be ordered, before anything is written.
        if (windows && (request.repeatOrder != 0 || ComputerSettings::ReviewBeforeExport(db, computer))) {
            OrderReview review{lines, targets, {}, {}};
            if (review.sends())
                review.earlier = OrderJournal::EarlierShopOrders(db, OrderLines::Batches(lines));
            QStringList articles;
            articles.reserve(lines.size());
            for (const OrderLine &line : std::as_const(lines))
                articles << line.ANR;
            review.designations = ArticleCache::Designations(db, articles);
            if (!windows->reviewOrder(review, m_owner))
                return {};
            lines = review.lines;
        }
        const QList<SelectionRow> rows = OrderLines::TargetRows(lines);
        if (rows.isEmpty())
            return empty();

        // The journal holds the order before any target runs; for the shop
        // the same locking transaction looks for earlier orders of its
        // batches, so two computers never send one order twice unasked.
        OrderJournal::NewOrder order{m_app.now(), computer, LocalUserName(), selectionText(request, filter),
                                     targets, lines, request.repeatOrder};
        QSet<qint64> confirmed;
        for (;;) {
            const OrderJournal::Begun begun = OrderJournal::Begin(db, order, confirmed);
            if (begun.order != 0) {
                journalOrder = begun.order;
                break;
            }
            if (!askAgain(begun.unconfirmed)) {
                QStringList batches;
                for (const OrderJournal::EarlierOrder &earlier : begun.unconfirmed)
                    batches << QString::number(earlier.batch);
                log("ImportScan_ExportXML", QStringLiteral("Nicht noch einmal bestellt, bereits bestellt: Import-Nr. ")
                                                + batches.join(QStringLiteral(", ")));
                return {};
            }
            for (const OrderJournal::EarlierOrder &earlier : begun.unconfirmed)
                confirmed.insert(earlier.order);
        }

        const ExportSelection selection(rows);
        ExportContext context{m_app, db, computer, m_owner, notice};
        context.windows = windows;

        // One step: the target runs with the run's lines, the user is told
        // what it has to tell, and what became of it goes into the journal.
        // The run goes on without a target that failed.
        const auto step = [&](const QString &key) {
            const std::unique_ptr<ExportTarget> target = createTarget(key);
            tell(target->announce(settings, context));
            ExportStepResult result;
            {
                // read back also when the step ends in a database error
                const auto sent = qScopeGuard([&] {
                    orderSent = context.orderSent;
                    requestLeft = context.shopRequestLeft;
                });
                result = target->run(selection, settings, context);
            }
            tell(result.notices);
            tell(target->afterwards(context));
            summary += result.written;
            if (result.failed)
                failed += result.state.isEmpty() ? targetNameOf(key) : result.state;
            OrderJournal::SetOutcome(db, journalOrder, key, journalState(key, result), result.code,
                                     writtenFiles(result.written), result.remark, m_app.now());
            return result.goOn;
        };
        const auto finish = [&] { OrderJournal::CloseUnfinished(db, journalOrder, requestLeft, m_app.now()); };

        for (const QString &key : std::as_const(targets)) {
            if (key != QLatin1String("XML") && !step(key)) {
                finish();
                return {};
            }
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
            tell({failed.isEmpty() ? Notice::Icon::Information : Notice::Icon::Warning, QStringLiteral("Hinweis"),
                  text});
        }

        if (request.XML)
            step(QStringLiteral("XML"));
        finish();
    } catch (const DbError &error) {
        // The journal keeps what it can: targets not reached, a shop order
        // whose request never left.
        if (journalOrder != 0) {
            try {
                DbConnection db(m_app.GetConnectionString());
                OrderJournal::CloseUnfinished(db, journalOrder, requestLeft, m_app.now());
            } catch (const DbError &) {
                // a shop order stays "wird gesendet": the next order of its batches asks
            }
        }
        // what has happened outside the database stays: the user learns which
        // files exist and whether the shop has the order
        QString text = QStringLiteral("Der Export wurde wegen eines Datenbankfehlers abgebrochen.");
        if (summary.isEmpty()) {
            if (request.TXT || request.XLS || request.MDB)
                text += QStringLiteral("\r\n\r\nEs wurde keine Datei geschrieben.");
        } else {
            text += QStringLiteral("\r\n\r\nBereits geschrieben:\r\n") + summary.join(QStringLiteral("\r\n"));
        }
        if (request.XML) {
            if (orderSent)
                text += QStringLiteral("\r\n\r\nDie Bestellung wurde an den Webshop übertragen.");
            else if (requestLeft)
                text += QStringLiteral("\r\n\r\nOb die Bestellung beim Webshop angekommen ist, ist unbekannt. "
                                       "Bitte prüfen Sie im Webshop, bevor Sie noch einmal senden.");
            else
                text += QStringLiteral("\r\n\r\nDie Bestellung wurde nicht an den Webshop übertragen.");
        }
        return Failure(text, error.message(), QStringLiteral("Datenbankfehler aufgetreten!"),
                       {QStringLiteral("ImportScan_cmdExport"), computer,
                        QStringLiteral("Export abgebrochen: ") + error.message()});
    }
    return {};
}

Result<bool> SaveExportToggle(AppContext &app, const QString &column, bool value)
{
    return OnDatabase(app.GetConnectionString(), [&](DbConnection &db) {
        return SettingsStore::SaveExportToggle(db, LocalComputerName(), column, value);
    });
}
