#include "shell/AppContext.h"
#include "shell/Dialogs.h"
#include "shell/Windows.h"

void RunUpdateCheck(AppContext &context, bool manual)
{
    // Until the update exchange is built, say so instead of claiming the
    // version is current.
    if (manual)
        context.dialogs.message(Dialogs::Icon::Information, QString::fromLatin1(AppTitle),
                                QStringLiteral("Die Update-Prüfung ist in dieser Programmversion "
                                               "noch nicht verfügbar."));
}
