#include "core/export/WebShopTarget.h"

#include "core/db/Database.h"
#include "core/export/ExportWindows.h"
#include "core/export/OrderJournal.h"
#include "core/export/ShopAnswers.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "core/shop/ShopClient.h"
#include "core/shop/ShopText.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportXML");

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void WebShopTarget::keepAnswer(ExportContext &context, const QString &state, const QString &code,
                               const QString &remark)
{
    if (context.journalOrder == 0)
        return;
    // before anything else: a program killed or a database gone from here on
    // loses nothing the shop said
    AppContext &app = context.app;
    const Outcome kept = ShopAnswers::add(app.dataFolder(), {app.GetConnectionString(), context.journalOrder, state,
                                                             code, remark, app.now()});
    context.shopAnswerKept = kept.ok();
}

WebShopTarget::Items WebShopTarget::itemsText(const QList<SelectionRow> &rows)
{
    Items items;
    items.text = QStringLiteral("<ITEMS>");
    for (const SelectionRow &row : rows) {
        if (!ShopXml::carries(row.ANR)) {
            items.leftOut << ShopXml::visible(row.ANR);
            continue;
        }
        const QString values[] = {row.Anzahl, row.ScanID, row.Benutzer, row.DatumA};
        bool clean = true;
        for (const QString &value : values)
            clean = clean && ShopXml::carries(value);
        if (!clean)
            items.changed << row.ANR;
        items.text += ShopClient::OrderItem(row.ANR, ShopXml::carriable(row.Anzahl), ShopXml::carriable(row.ScanID),
                                            ShopXml::carriable(row.Benutzer), ShopXml::carriable(row.DatumA));
        ++items.count;
    }
    items.text += QStringLiteral("</ITEMS>");
    return items;
}

namespace {

// "Nicht übertragen …" and "Geändert übertragen …" paragraphs, each article
// on its own line (at most 20, then how many more).
QString itemsReport(const WebShopTarget::Items &items)
{
    const auto lines = [](const QStringList &articles) {
        QString text;
        for (qsizetype i = 0; i < articles.size() && i < 20; ++i)
            text += QStringLiteral("\r\n  ") + ShopExcerpt(articles.at(i), 60, 1);
        if (articles.size() > 20)
            text += QStringLiteral("\r\n  … und %1 weitere").arg(articles.size() - 20);
        return text;
    };
    QString text;
    if (!items.leftOut.isEmpty())
        text += QStringLiteral("Nicht übertragen, weil die Artikelnummer Steuerzeichen enthält, die eine Bestellung "
                               "nicht tragen kann (bitte von Hand bestellen):")
                + lines(items.leftOut);
    if (!items.changed.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n\r\n");
        text += QStringLiteral("Übertragen ohne die Steuerzeichen in Menge, Import-Nr., Benutzer oder Datum:") + lines(items.changed);
    }
    return text;
}

} // namespace

QString WebShopTarget::unknownText(const QString &cause)
{
    QString reason = cause.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("Ob die Bestellung beim Webshop angekommen ist, ist unbekannt (%1). Bitte prüfen Sie im "
                          "Webshop, bevor Sie noch einmal senden.")
        .arg(reason);
}

ExportStepResult WebShopTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                    ExportContext &context)
{
    AppContext &app = context.app;
    const Items items = itemsText(selection.rows());
    ShopClient shop(app, context.owner);
    shop.setTimeout(timeout);
    ExportStepResult outcome = ExportStepResult::failure();
    outcome.state = QString::fromUtf8(OrderJournal::NotSent);

    // the notice tells the user already; the log is written if it can be
    const auto logItems = [&](const QString &remark) {
        std::ignore = LogEvent(app, operation, context.computerName, remark);
    };
    if (items.count == 0) {
        // Nothing the shop could read is left: no order goes out.
        outcome.notices << Notice{Notice::Icon::Critical, QStringLiteral("Datenexport in den Webshop schlug fehl."),
                                  QStringLiteral("Die Bestellung wurde nicht an den Webshop übertragen.\r\n\r\n")
                                      + itemsReport(items)};
        logItems(QStringLiteral("Bestellung nicht übertragen, Steuerzeichen in allen Artikelnummern: ")
                 + items.leftOut.join(QStringLiteral(", ")));
        outcome.remark = QStringLiteral("Steuerzeichen in allen Artikelnummern");
        return outcome;
    }

    ShopResult result;
    ShopFailure failure;
    {
        // The wait window stays up while the shop is asked and goes away
        // however the exchange ends.
        std::shared_ptr<void> wait;
        if (context.windows) {
            Result<std::shared_ptr<void>> shown = context.windows->waitForShop(shop.OrderImportPage(), context.owner);
            if (!shown)
                throw DbError(shown.failure().cause); // the run tells it as every failed database
            wait = std::move(shown.value());
        }
        processPendingEvents();

        const Result<QString> document = shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(), items.text);
        if (!document)
            throw DbError(document.failure().cause); // the run tells what became of the order
        shop.ShowRequestText(document.value());
        // "wird gesendet" is dated now: how long another computer leaves the
        // order alone runs from the moment its request leaves
        if (context.journalOrder != 0)
            OrderJournal::SetOutcome(context.db, context.journalOrder, key(), QString::fromUtf8(OrderJournal::Sending),
                                     QString(), {}, context.runMark, app.now());
        // from here the order may reach the shop, until the client knows better
        context.shopRequestLeft = true;
        // an order's failure is told below, never by the client
        const ShopReply reply = shop.PostShopRequest(document.value(), QStringLiteral("SendNubrel"));
        if (reply)
            result = reply.value();
        else if (reply.failure().database)
            throw DbError(reply.failure().cause);
        else
            failure = reply.failure();
        context.shopRequestLeft = reply || failure.delivery != ShopDelivery::NotSent;
        const bool taken = !result.isFalse();
        keepAnswer(context,
                   QString::fromUtf8(taken                                          ? OrderJournal::Sent
                                     : failure.delivery == ShopDelivery::Unknown  ? OrderJournal::Unknown
                                     : failure.delivery == ShopDelivery::Answered ? OrderJournal::Refused
                                                                                  : OrderJournal::NotSent),
                   taken && result.isText() ? result.text() : QString(), failure.cause);

        wait.reset();
        processPendingEvents();
    }

    if (result.isFalse() && failure.delivery == ShopDelivery::Unknown) {
        // The request left and no answer says what became of it: the shop
        // may have the order. Said as it is, so nobody sends it again unchecked.
        const QString text = unknownText(failure.cause);
        outcome.notices << Notice{Notice::Icon::Warning, QStringLiteral("Webshop"), text};
        logItems(QString::fromLatin1(UnknownLogPrefix) + text);
        outcome.state = QString::fromUtf8(OrderJournal::Unknown);
        outcome.remark = failure.cause;
        return outcome;
    }
    if (result.isFalse() && failure.delivery == ShopDelivery::Answered) {
        // The shop answered without taking the order: said as a refusal,
        // with the shop's words, in the message and in the log alike.
        outcome.notices << Notice{Notice::Icon::Critical, QStringLiteral("Datenexport in den Webshop schlug fehl."),
                                  QStringLiteral("Der Webshop hat die Bestellung abgelehnt.\r\n\r\n") + failure.cause};
        logItems(QStringLiteral("Bestellung abgelehnt: ") + failure.cause);
        outcome.state = QString::fromUtf8(OrderJournal::Refused);
        outcome.remark = failure.cause;
        return outcome;
    }
    if (result.isFalse()) {
        // The request never left: the user hears that the order was not sent,
        // every time, also when an internet error was shown minutes ago. No
        // import page is opened: the shop has no order.
        outcome.notices << Notice{Notice::Icon::Critical, QStringLiteral("Datenexport in den Webshop schlug fehl."),
                                  QStringLiteral("Die Bestellung wurde nicht an den Webshop übertragen. [#err-K002]"
                                                 "\r\n\r\nInternet-Fehler: ")
                                      + failure.cause};
        logItems(QStringLiteral("Bestellung nicht übertragen XML[err-K002]: ") + failure.cause);
        outcome.remark = failure.cause;
        return outcome;
    }

    // The shop has the order. No message box (the import page or the quiet
    // end says enough), but a line the user can read afterwards, and the log.
    context.orderSent = true;
    outcome = ExportStepResult();
    outcome.state = QString::fromUtf8(OrderJournal::Sent);
    if (result.isText())
        outcome.code = result.text();
    const QString sent = result.isText() && !result.text().isEmpty()
                             ? QStringLiteral("Bestellung an den Webshop übertragen (Code %1)").arg(result.text())
                             : QStringLiteral("Bestellung an den Webshop übertragen");
    if (context.notice)
        context.notice(sent);
    // the order is sent; a log that cannot be written changes nothing about it
    std::ignore = LogEvent(app, operation, context.computerName, sent, QStringLiteral("1"));

    if (!items.leftOut.isEmpty() || !items.changed.isEmpty()) {
        outcome.notices << Notice{Notice::Icon::Warning, QStringLiteral("Webshop"),
                                  QStringLiteral("Die Bestellung wurde übertragen, aber nicht jede Position "
                                                 "unverändert.\r\n\r\n")
                                      + itemsReport(items)};
        QStringList remark;
        if (!items.leftOut.isEmpty())
            remark << QStringLiteral("nicht übertragen: ") + items.leftOut.join(QStringLiteral(", "));
        if (!items.changed.isEmpty())
            remark << QStringLiteral("Steuerzeichen entfernt: ") + items.changed.join(QStringLiteral(", "));
        logItems(QStringLiteral("Bestellung mit Steuerzeichen, ") + remark.join(QStringLiteral("; ")));
    }

    // the page opens once the user has read the notices
    if (settings["XML_Browser"] == QLatin1String("0"))
        m_importPageFor = result.toText();
    return outcome;
}

Notices WebShopTarget::afterwards(ExportContext &context)
{
    const std::optional<QString> code = std::exchange(m_importPageFor, std::nullopt);
    if (!code)
        return {};
    AppContext &app = context.app;
    app.openUrl(QUrl(QStringLiteral("about:blank")));
    const QString page = ShopClient(app, context.owner).OrderImportUrl(*code);
    if (app.openUrl(QUrl(page, QUrl::StrictMode)))
        return {};
    std::ignore =
        LogEvent(app, operation, context.computerName, QStringLiteral("Browser konnte nicht geöffnet werden: ") + page);
    return {{Notice::Icon::Warning, QStringLiteral("Webshop"),
             QStringLiteral("Die Bestellung wurde übertragen, aber die Importseite des "
                            "Webshops konnte nicht im Browser geöffnet werden:\r\n\r\n")
                 + page}};
}
