#include "ui/shell/Windows.h"

#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "core/db/DbError.h"
#include "core/shop/ShopText.h"
#include "core/shop/UpdateCheck.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"

void RunUpdateCheck(AppContext &context, UpdateCheck &check, bool manual)
{
    QWidget *parent = check.owner;
    try {
        const UpdateCheckResult result = check.GetUpdatesAmIOld(manual);
        switch (result.state) {
        case UpdateCheckResult::State::Failed:
            ReportShopFailure(context, parent, result.failure);
            if (result.manual)
                context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Update-Prüfung"),
                                        QStringLiteral("Die Prüfung auf eine neuere Version ist "
                                                       "fehlgeschlagen. Bitte versuchen Sie es später "
                                                       "erneut."),
                                        parent);
            return;
        case UpdateCheckResult::State::UpToDate:
            context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Aktuell"),
                                    QStringLiteral("Ihre Version ist aktuell!"), parent);
            check.NoteUpToDate();
            return;
        case UpdateCheckResult::State::Newer:
            break;
        }

        const bool start = context.dialogs.question(
            Dialogs::Icon::Question, QStringLiteral("Update jetzt starten?"),
            QStringLiteral("Es gibt eine neuere Version (") + ShopExcerpt(result.version, 100, 1)
                + QStringLiteral(")\r\n\r\n")
                + QStringLiteral("Möchten Sie das Update jetzt ausführen?"),
            parent);
        if (!start) {
            check.DeclineUpdate(result.version);
            return;
        }
        const Outcome started = check.StartUpdate(result.version);
        if (!started)
            context.dialogs.message(Dialogs::Icon::Critical, started.failure().title, started.failure().message,
                                    parent);
    } catch (const DbError &e) {
        ShowDatabaseError(context, parent, QStringLiteral("Die Update-Prüfung wurde abgebrochen."), e.message());
    }
}

void RunUpdateCheck(AppContext &context, bool manual)
{
    UpdateCheck check(context);
    check.owner = MainWindowOf(context);
    check.closeProgram = &CloseAllForms;
    RunUpdateCheck(context, check, manual);
}
