/*
 * Opens the basic settings window as a PendingWindow with its object name, title and help anchor,
 * shown and returned.
 */
#include "shell/PendingWindow.h"
#include "shell/Windows.h"

QWidget *OpenSetSetup(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmSetSetup"),
                                     QStringLiteral("Tarvolo - Grundeinstellungen"),
                                     QStringLiteral("Sourcecode/def/3lokal.htm#a1"));
    window->show();
    return window;
}
