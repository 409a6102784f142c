/*
 * Opens the export settings window as a PendingWindow with its object name, title and help page
 * anchor, shown at once and returned.
 */
#include "shell/PendingWindow.h"
#include "shell/Windows.h"

QWidget *OpenSetExport(AppContext &context)
{
    auto *window = new PendingWindow(context, QStringLiteral("frmSetExport"),
                                     QStringLiteral("Tarvolo - Datenexport einstellen"),
                                     QStringLiteral("Sourcecode/def/3lokal.htm#a62"));
    window->show();
    return window;
}
