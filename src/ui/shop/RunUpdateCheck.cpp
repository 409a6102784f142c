#include "ui/shell/Windows.h"

#include "core/app/AppContext.h"
#include "core/db/DbError.h"
#include "ui/shell/CommonServices.h"
#include "core/shop/UpdateCheck.h"

void RunUpdateCheck(AppContext &context, bool manual)
{
    QWidget *owner = MainWindowOf(context);
    UpdateCheck check(context);
    check.owner = owner;
    check.closeProgram = &CloseAllForms;
    try {
        check.GetUpdatesAmIOld(manual);
    } catch (const DbError &e) {
        ShowDatabaseError(context, owner, QStringLiteral("Die Update-Prüfung wurde abgebrochen."), e.message());
    }
}
