/*
 * Opens the imprint and version windows as PendingWindows, each with its object name and title and
 * an empty help page, shown at once and returned.
 */
#include "shell/PendingWindow.h"
#include "shell/Windows.h"

QWidget *OpenHelpImp(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmHelpImp"),
                                     QStringLiteral("Tarvolo - Impressum"), QString(""));
    window->show();
    return window;
}

QWidget *OpenHelpVers(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmHelpVers"),
                                     QStringLiteral("Tarvolo - Version"), QString(""));
    window->show();
    return window;
}
