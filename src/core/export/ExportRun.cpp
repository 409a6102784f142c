#include "core/export/ExportRun.h"

#include "core/db/Database.h"
#include "core/export/OrderJournal.h"
#include "core/export/OrderLines.h"
#include "core/export/ExportWindows.h"
#include "core/export/OrderRepair.h"
#include "core/export/OrderReview.h"
#include "core/export/ShopAnswers.h"
#include "core/settings/ComputerSettings.h"
#include "core/settings/SettingsStore.h"
#include "core/shop/ArticleCache.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "core/app/LocalNames.h"

#include <QDir>
#include <QFileInfo>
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

Notice ExportRun::closingNotice(const QStringList &summary, const QStringList &failed, const QString &shopLeftOut)
{
    QString text = failed.isEmpty() ? QStringLiteral("Export abgeschlossen!")
                                    : QStringLiteral("Export mit Fehlern abgeschlossen!");
    if (!summary.isEmpty()) {
        text += QStringLiteral("\r\n\r\n");
        for (const QString &line : summary)
            text += line + QStringLiteral("\r\n");
    }
    if (!failed.isEmpty()) {
        text += summary.isEmpty() ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
        text += QStringLiteral("Nicht erstellt:\r\n");
        for (const QString &name : failed)
            text += name + QStringLiteral("\r\n");
    }
    if (!shopLeftOut.isEmpty())
        text += (text.endsWith(QLatin1Char('\n')) ? QStringLiteral("\r\n") : QStringLiteral("\r\n\r\n")) + shopLeftOut;
    Notice notice{failed.isEmpty() ? Notice::Icon::Information : Notice::Icon::Warning, QStringLiteral("Hinweis"), text};
    // "Ordner öffnen" shows where the files went
    if (!summary.isEmpty())
        notice.folder = QFileInfo(summary.first().section(QStringLiteral(": "), 1)).absolutePath();
    return notice;
}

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
    // what the shop answered, once it has: kept for the journal until it holds it
    std::optional<ExportStepResult> shopAnswer;
    bool shopAnswerKept = false;
    // this run's mark in the journal while its targets are open
    const OrderRepair::RunMark mark(m_app.dataFolder());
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
        // Orders that ended without an outcome (a program killed, a database
        // gone) are mended first, so this order's review and question see
        // their true state; a repair the database refuses waits for later.
        if (request.XML)
            std::ignore = OrderRepair::run(m_app);

        // The selection is read once: every target writes these lines,
        // whatever other computers store meanwhile.
        const SelectionFilter filter =
            request.repeatOrder != 0 ? SelectionFilter{}
                                     : BuildSelectionFilter(request.batch, request.articleText);
        QList<OrderLine> lines = request.repeatOrder != 0 ? OrderJournal::Lines(db, request.repeatOrder)
                                                          : OrderLines::Read(db, filter.sql, filter.values);

        // An empty selection ends the run at the first target ticked.
        const auto empty = [&] {
            if (request.repeatOrder != 0) {
                // an order of the journal without lines to order is no empty selection
                tell({Notice::Icon::Information, QStringLiteral("Nichts zu bestellen"),
                      QStringLiteral("Die Bestellung %1 hat keine Zeilen mit Paketen: es gibt nichts noch einmal zu "
                                     "bestellen.")
                          .arg(request.repeatOrder)});
                return Outcome{};
            }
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
            review.foreignBarcodesOrdered = m_app.switches.ForeignBarcodeMode;
            review.textWithoutQuantities = request.TXT && !ComputerSettings::TextFileQuantity(db, computer);
            if (review.sends())
                review.earlier = OrderJournal::EarlierShopOrders(db, OrderLines::Batches(lines));
            // What has not been ordered is the order a person means: lines of
            // batches the shop has and foreign barcodes start at 0. An order
            // placed again keeps the quantities it had.
            if (request.repeatOrder == 0)
                review.leaveOutByDefault();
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
                                     targets, lines, request.repeatOrder, {}, mark.remark()};
        QSet<qint64> confirmed;
        // "Nicht an den Webshop gesendet: …" once the user said "Nein"
        QString shopLeftOut;
        for (;;) {
            const OrderJournal::Begun begun = OrderJournal::Begin(db, order, confirmed);
            if (begun.order != 0) {
                journalOrder = begun.order;
                break;
            }
            if (!askAgain(begun.unconfirmed)) {
                // "Nein" leaves the shop out; the files ticked are still
                // written from the same lines, and the user is told so
                QStringList batches, sentences;
                for (const OrderJournal::EarlierOrder &earlier : begun.unconfirmed) {
                    batches << QString::number(earlier.batch);
                    sentences << OrderJournal::EarlierOrderText(earlier);
                }
                log("ImportScan_ExportXML", QStringLiteral("Nicht noch einmal bestellt, bereits bestellt: Import-Nr. ")
                                                + batches.join(QStringLiteral(", ")));
                shopLeftOut = QStringLiteral("Nicht an den Webshop gesendet: ") + sentences.join(QLatin1Char(' '));
                targets.removeAll(QStringLiteral("XML"));
                if (targets.isEmpty()) {
                    tell({Notice::Icon::Information, QStringLiteral("Hinweis"), shopLeftOut});
                    return {};
                }
                order.shopLeftOut = QStringLiteral("bereits bestellt: Import-Nr. ") + batches.join(QStringLiteral(", "));
                continue;
            }
            for (const OrderJournal::EarlierOrder &earlier : begun.unconfirmed)
                confirmed.insert(earlier.order);
        }
        const bool toShop = targets.contains(QStringLiteral("XML"));

        const ExportSelection selection(rows);
        ExportContext context{m_app, db, computer, m_owner, notice};
        context.windows = windows;
        context.journalOrder = journalOrder;
        context.runMark = mark.remark();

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
                    shopAnswerKept = context.shopAnswerKept;
                });
                result = target->run(selection, settings, context);
            }
            const bool shop = key == QLatin1String("XML");
            if (shop)
                shopAnswer = result;
            summary += result.written;
            if (result.failed)
                failed += result.state.isEmpty() ? targetNameOf(key)
                          : shop ? QStringLiteral("%1 (%2)").arg(targetNameOf(key), result.state)
                                 : result.state;
            // The journal hears the outcome before the user reads it: a box
            // left open is no gap in which the outcome can be lost.
            try {
                OrderJournal::SetOutcome(db, journalOrder, key, journalState(key, result), result.code,
                                         writtenFiles(result.written), result.remark, m_app.now());
            } catch (const DbError &) {
                tell(result.notices);
                throw;
            }
            if (shop) {
                // the journal holds the shop's answer now; a file that keeps it
                // a little longer is let go by the next repair
                shopAnswer.reset();
                std::ignore = ShopAnswers::remove(m_app.dataFolder(), m_app.GetConnectionString(), journalOrder);
            }
            tell(result.notices);
            tell(target->afterwards(context));
            return result.goOn;
        };
        const auto finish = [&] { OrderJournal::CloseUnfinished(db, journalOrder, requestLeft, m_app.now()); };

        for (const QString &key : std::as_const(targets)) {
            if (key != QLatin1String("XML") && !step(key)) {
                finish();
                return {};
            }
        }

        // the shop comes last; the closing message ends the run, also after the shop
        if (toShop)
            step(QStringLiteral("XML"));
        if (request.TXT || request.XLS || request.PRN || request.MDB)
            tell(closingNotice(summary, failed, shopLeftOut));
        finish();
    } catch (const DbError &error) {
        // The journal keeps what it can: the shop's answer, targets not
        // reached, a shop order whose request never left.
        bool answerInJournal = !shopAnswer;
        if (journalOrder != 0) {
            try {
                const QString database = m_app.GetConnectionString();
                DbConnection db(database);
                if (shopAnswer) {
                    OrderJournal::SetOutcome(db, journalOrder, QStringLiteral("XML"),
                                             journalState(QStringLiteral("XML"), *shopAnswer), shopAnswer->code, {},
                                             shopAnswer->remark, m_app.now());
                    answerInJournal = true;
                    std::ignore = ShopAnswers::remove(m_app.dataFolder(), database, journalOrder);
                }
                OrderJournal::CloseUnfinished(db, journalOrder, requestLeft, m_app.now());
            } catch (const DbError &) {
                // the shop's answer waits in the file beside the database, an
                // order without one is mended by the next start (OrderRepair)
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
            const QString state = shopAnswer ? journalState(QStringLiteral("XML"), *shopAnswer) : QString();
            if (orderSent) {
                text += shopAnswer && !shopAnswer->code.isEmpty()
                            ? QStringLiteral("\r\n\r\nDie Bestellung wurde an den Webshop übertragen (Code %1).")
                                  .arg(shopAnswer->code)
                            : QStringLiteral("\r\n\r\nDie Bestellung wurde an den Webshop übertragen.");
                if (!answerInJournal)
                    text += shopAnswerKept
                                ? QStringLiteral(" Das Ergebnis wartet in %1 und kommt in die Bestellungen, sobald "
                                                 "die Datenbank wieder erreichbar ist.")
                                      .arg(QDir::toNativeSeparators(ShopAnswers::file(m_app.dataFolder())))
                                : QStringLiteral(" Bitte notieren Sie den Code: er konnte nirgends gespeichert "
                                                 "werden.");
            } else if (state == QLatin1String(OrderJournal::Refused)) {
                text += QStringLiteral("\r\n\r\nDer Webshop hat die Bestellung abgelehnt.");
            } else if (requestLeft)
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
