/*
 * Tracks the main window; a replacement disconnects the previous window's listeners.
 */
#include "core/app/AppEvents.h"

void AppEvents::setMainWindow(QObject *window)
{
    if (m_mainWindow && m_mainWindow != window)
        disconnect(this, nullptr, m_mainWindow.data(), nullptr);
    m_mainWindow = window;
}
