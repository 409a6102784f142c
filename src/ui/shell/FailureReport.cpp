#include "shell/FailureReport.h"

#include "app/AppContext.h"
#include "app/Dialogs.h"
#include "app/EventLog.h"

void ReportFailure(AppContext &context, QWidget *parent, const Failure &failure)
{
    context.dialogs.message(Dialogs::Icon::Critical, failure.title, failure.text(), parent);
    if (!failure.log.operation.isEmpty())
        std::ignore = LogEvent(context, failure.log.operation, failure.log.reference, failure.log.remark);
}
