#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppContext;
class QWidget;

// Starts PROGRAM with ARGUMENTS in its own process without waiting for it;
// false when it could not be started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// The weekly and the menu's update check: asks the web shop whether a newer
// version exists and, when the user agrees, starts the separate updater
// beside the program and ends the program. Its messages and its question go
// through the dialogs service.
class UpdateCheck
{
public:
    explicit UpdateCheck(AppContext &context);

    // The whole check with its messages; MANUAL when the user asked for it
    // from the menu. Throws DbError when the records cannot be read or
    // written.
    void GetUpdatesAmIOld(bool manual = true);
    // Moves the next automatic check of every settings row of this computer
    // to now plus 7 days. Throws DbError.
    void ScheduleNextUpdateCheck();

    // The updater in the program folder ("eupdate", "eupdate.exe" on Windows).
    QString UpdaterPath() const;

    // How the updater is started; tests put their own starter in.
    ProgramStarter startProgram = StartDetachedProgram;
    // Ends the program once the updater runs; the windows close every window.
    std::function<void()> closeProgram;
    // The owner window of the messages.
    QWidget *owner = nullptr;

private:
    void log(const QString &remark, const QString &success);

    AppContext &m_context;
};
