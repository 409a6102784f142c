#pragma once

#include "core/app/Failure.h"
#include "core/shop/ShopClient.h"

#include <QString>
#include <QStringList>

#include <functional>

class AppContext;
class QWidget;

// Starts PROGRAM with ARGUMENTS in its own process without waiting for it;
// false when it could not be started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// What the shop said to the update check. The window tells it, asks whether
// to update and hands the answer back to the check.
struct [[nodiscard]] UpdateCheckResult
{
    enum class State {
        UpToDate, // the shop says current: nothing to offer
        Newer,    // VERSION is offered
        Failed,   // no version in the answer: the automatic check stays due
    };
    State state = State::Failed;
    // Newer: the shop's version text as it answered.
    QString version;
    // Failed: the shop's failure with the message its client has for it;
    // none when the shop answered without a version, or when an internet
    // error was told minutes ago.
    ShopFailure failure;
    // The user asked from the menu; false for the quiet check at start-up,
    // which tells a failure only by the exchange's own message.
    bool manual = true;
};

// The weekly and the menu's update check: asks the web shop whether a newer
// version exists and, when the user agrees, starts the separate updater
// beside the program and ends the program. It shows nothing: its caller
// tells the result and asks the question.
class UpdateCheck
{
public:
    explicit UpdateCheck(AppContext &context);

    // Asks the shop; MANUAL when the user asked for it from the menu. A
    // failed check is logged. The database's failure when the records
    // cannot be read or written.
    Result<UpdateCheckResult> GetUpdatesAmIOld(bool manual = true);
    // Once the user is told the version is current: the next automatic check
    // in 7 days, logged.
    Outcome NoteUpToDate();
    // The user declined VERSION: logged.
    Outcome DeclineUpdate(const QString &version);
    // The user accepted VERSION: logged, the updater started, the next
    // automatic check in 7 days and the program ended; true then. False
    // when the updater (UpdaterPath) cannot start: that is logged, the
    // program goes on and the check stays due.
    Result<bool> StartUpdate(const QString &version);

    // The updater in the program folder ("eupdate", "eupdate.exe" on Windows).
    QString UpdaterPath() const;

    // How the updater is started; tests put their own starter in.
    ProgramStarter startProgram = StartDetachedProgram;
    // Ends the program once the updater runs; the windows close every window.
    std::function<void()> closeProgram;
    // The window the check belongs to (its messages, the shop client's debug
    // messages).
    QWidget *owner = nullptr;

private:
    // Throw DbError.
    void scheduleNextCheck();
    void log(const QString &remark, const QString &success);

    AppContext &m_context;
};
