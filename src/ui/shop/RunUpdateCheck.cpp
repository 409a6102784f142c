#include "shell/Windows.h"

#include "app/AppContext.h"
#include "db/DbError.h"
#include "shell/CommonServices.h"
#include "shop/UpdateCheck.h"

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
