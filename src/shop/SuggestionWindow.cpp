/*
 * Creates the window for suggesting an improvement as a PendingWindow, shows it and returns it.
 */
#include "shell/PendingWindow.h"
#include "shell/Windows.h"

QWidget *OpenHelpVerb(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmHelpVerb"),
                                     QStringLiteral("Tarvolo - Verbesserung vorschlagen"), QString(""));
    window->show();
    return window;
}
