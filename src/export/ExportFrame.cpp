/*
 * Constructs the export frame as a child of the main window, which deletes it.
 */
#include "export/ExportFrame.h"

#include "shell/AppContext.h"
#include "shell/MainWindow.h"

ExportFrame::ExportFrame(MainWindow &window, AppContext &context)
    : QObject(&window), m_window(window), m_context(context)
{
}
