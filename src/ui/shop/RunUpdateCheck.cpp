/*
 * Runs the update check and turns its result into dialogs. A failure of the check itself goes to
 * the database error box. A failed shop request is reported, and a warning follows only when the
 * check was asked for from the menu. An up-to-date result is shown and then noted, and a newer
 * version is offered: the answer either records the refusal or starts the updater. The
 * two-argument form builds an UpdateCheck tied to the main window and hands it to the
 * three-argument form, which does the work.
 */
#include "ui/shell/Windows.h"

#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "core/shop/ShopText.h"
#include "core/shop/UpdateCheck.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"

#include <QDir>

void RunUpdateCheck(AppContext &context, UpdateCheck &check, bool manual)
{
    QWidget *parent = check.owner;
    // Every step that returns a failure ends here, with the failure's cause under a fixed
    // headline, parented to the check's owner.
    const auto failed = [&](const Failure &failure) {
        ShowDatabaseError(context, parent, QStringLiteral("Die Update-Prüfung wurde abgebrochen."), failure.cause);
    };
    const Result<UpdateCheckResult> checked = check.GetUpdatesAmIOld(manual);
    if (!checked)
        return failed(checked.failure());
    const UpdateCheckResult &result = checked.value();
    switch (result.state) {
    case UpdateCheckResult::State::Failed:
        ReportShopFailure(context, parent, result.failure, QString());
        // A check run automatically at start is only reported, not warned about; the warning box
        // follows only when result.manual is set.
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
        // NoteUpToDate runs only after the message call has returned; if it fails, the same
        // database error box is shown.
        if (const Outcome noted = check.NoteUpToDate(); !noted)
            failed(noted.failure());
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
    // Declining stores the offered version through DeclineUpdate; a failure there gets the
    // database error box.
    if (!start) {
        if (const Outcome declined = check.DeclineUpdate(result.version); !declined)
            failed(declined.failure());
        return;
    }
    const Result<bool> started = check.StartUpdate(result.version);
    // StartUpdate has two ways to fail: a failure result, shown as a database error, or a false
    // value, meaning the updater at UpdaterPath did not start, shown with that path in native
    // separators.
    if (!started)
        failed(started.failure());
    else if (!started.value())
        context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Update jetzt starten?"),
                                QStringLiteral("Das Update-Programm ") + QDir::toNativeSeparators(check.UpdaterPath())
                                    + QStringLiteral(" konnte nicht gestartet werden."),
                                parent);
}

void RunUpdateCheck(AppContext &context, bool manual)
{
    UpdateCheck check(context);
    // The owner parents every box the check shows, and CloseAllForms is the check's closeProgram.
    check.owner = MainWindowOf(context);
    check.closeProgram = &CloseAllForms;
    RunUpdateCheck(context, check, manual);
}
