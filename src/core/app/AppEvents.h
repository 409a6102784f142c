#pragma once

#include <QObject>
#include <QPointer>

// The five targets of the main window's frame "(3) Daten exportieren ".
struct ExportTargetFlags
{
    bool TXT = false;
    bool XLS = false;
    bool MDB = false;
    bool PRN = false;
    bool XML = false;
};

// What the windows tell each other, through the application context: the
// window that changes something announces it here, and the window that shows
// it listens. Without a main window (a window opened on its own) nobody
// listens and nothing happens.
class AppEvents : public QObject
{
    Q_OBJECT
public:
    // The main window while it exists, null before and after: the owner of
    // messages about the program's work.
    QObject *mainWindow() const { return m_mainWindow.data(); }
    // WINDOW is the main window from now on; an earlier one no longer hears
    // the announcements it listened to.
    void setMainWindow(QObject *window);

Q_SIGNALS:
    // The export settings were stored with TARGETS: the main window ticks its
    // boxes as they now are; each box stores its change as a click would.
    void exportTargetsStored(const ExportTargetFlags &targets);
    // The basic settings were stored with the zero-based scanner PORT; FIRST:
    // this computer had no settings before.
    void basicSettingsStored(int port, bool first);
    // Debug mode was switched on or off: the box with the last web shop
    // request is shown while it is on.
    void debugModeChanged(bool on);
    // A window that was opened from the main window closed: the main window
    // comes back.
    void mainWindowWanted();

private:
    QPointer<QObject> m_mainWindow;
};
