/*
 * Opens the scanner settings window as a PendingWindow with its object name, title and help
 * anchor, shown and returned.
 */
#include "shell/PendingWindow.h"
#include "shell/Windows.h"

QWidget *OpenSetScan(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmSetScan"),
                                     QStringLiteral("Tarvolo - Scanner"),
                                     QStringLiteral("Sourcecode/def/3lokal.htm#a63"));
    window->show();
    return window;
}
