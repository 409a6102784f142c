#include "export/WebShopTarget.h"

#include "db/Database.h"
#include "export/DialogXmlWindow.h"
#include "shell/AppContext.h"
#include "shell/Dialogs.h"
#include "shop/ShopClient.h"

#include <QApplication>
#include <QUrl>

#include <memory>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportXML");

void processPendingEvents()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString WebShopTarget::itemsText(const QList<SelectionRow> &rows)
{
    QString text = QStringLiteral("<ITEMS>");
    for (const SelectionRow &row : rows)
        text += ShopClient::OrderItem(row.ANR, row.Anzahl, row.ScanID, row.Benutzer, row.DatumA);
    return text + QStringLiteral("</ITEMS>");
}

ExportStepResult WebShopTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                    ExportContext &context)
{
    AppContext &app = context.app;
    const QString items = itemsText(selection.rows());
    ShopClient shop(app);

    ShopResult result;
    {
        // The wait window stays up while the shop is asked and goes away
        // however the exchange ends.
        std::unique_ptr<DialogXmlWindow> wait(new DialogXmlWindow(app, shop.OrderImportPage(), context.owner));
        wait->show();
        processPendingEvents();

        const QString document = shop.BuildShopRequest(QStringLiteral("SendNubrel"), QString(), items);
        shop.ShowRequestText(document);
        result = shop.PostShopRequest(document, QStringLiteral("SendNubrel"));

        wait.reset();
        processPendingEvents();
    }

    if (result.isFalse()) {
        // The exchange failed. The client has shown the shop's answer or the
        // internet error, except when it already did so in the last quarter of
        // an hour: then the user hears it here, so a failed order never looks
        // like a sent one. No import page is opened: the shop has no order.
        if (!shop.lastFailureShown()) {
            app.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Datenexport in den Webshop schlug fehl."),
                                QStringLiteral("Die Bestellung wurde nicht an den Webshop übertragen. [#err-K002]"
                                               "\r\n\r\nInternet-Fehler: ")
                                    + shop.lastFailure(),
                                context.owner);
            try {
                app.WriteEventLog(operation, context.computerName,
                                  QStringLiteral("Bestellung nicht übertragen XML[err-K002]: ")
                                      + shop.lastFailure(),
                                  app.logUser(), QStringLiteral("0"));
            } catch (const DbError &) {
                // the message has told the user already
            }
        }
        return {};
    }

    if (settings["XML_Browser"] == QLatin1String("0")) {
        app.openUrl(QUrl(QStringLiteral("about:blank")));
        const QString page = shop.OrderImportUrl(result.toText());
        if (!app.openUrl(QUrl(page, QUrl::StrictMode))) {
            app.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Webshop"),
                                QStringLiteral("Die Bestellung wurde übertragen, aber die Importseite des "
                                               "Webshops konnte nicht im Browser geöffnet werden:\r\n\r\n")
                                    + page,
                                context.owner);
            try {
                app.WriteEventLog(operation, context.computerName,
                                  QStringLiteral("Browser konnte nicht geöffnet werden: ") + page, app.logUser(),
                                  QStringLiteral("0"));
            } catch (const DbError &) {
            }
        }
    }
    return {};
}
