/*
 * Brings core failures to the user. ReportFailure shows a critical box and then writes the
 * failure's log entry. ReportShopFailure passes database failures through ReportFailure and shows
 * other shop failures only when they carry a message.
 */
#include "ui/shell/FailureReport.h"

#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "core/app/EventLog.h"
#include "core/shop/ShopClient.h"

void ReportFailure(AppContext &context, QWidget *parent, const Failure &failure)
{
    context.dialogs.message(Dialogs::Icon::Critical, failure.title, failure.text(), parent);
    if (!failure.log.operation.isEmpty())
        std::ignore = LogEvent(context, failure.log.operation, failure.log.reference, failure.log.remark);
}

void ReportShopFailure(AppContext &context, QWidget *parent, const ShopFailure &failure, const QString &what)
{
    if (failure.database)
        ReportFailure(context, parent, Failure{what, failure.cause});
    else if (failure.toTell())
        context.dialogs.message(Dialogs::Icon::Critical, failure.title, failure.text, parent);
}
