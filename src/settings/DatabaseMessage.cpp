/*
 * Shows a critical "Datenbankfehler" message over PARENT through the context's dialogs, its text
 * ending with CAUSE in parentheses.
 */
#include "settings/DatabaseMessage.h"

#include "shell/AppContext.h"
#include "shell/Dialogs.h"

void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &cause)
{
    context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Datenbankfehler"),
                            QStringLiteral("Die Datenbank konnte nicht gelesen oder geschrieben werden, "
                                           "Aktion abgebrochen! (%1)")
                                .arg(cause),
                            parent);
}
