#pragma once

#include <QString>

#include <functional>

// One call to the database under way on the database thread while the
// thread that asked for it waits.
class DbCall
{
public:
    virtual ~DbCall() = default;
    // True once the call has ended; waits up to MILLISECONDS for that.
    virtual bool finishedWithin(int milliseconds) = 0;
    // Runs WAKE once the call has ended (on the database thread, or at once
    // on the calling one when it has ended already). Replaces an earlier one;
    // an empty one is never run.
    virtual void whenFinished(std::function<void()> wake) = 0;
    // Ends the wait now, as the bound would; the step then ends with a
    // message. False while it cannot be ended early (a connection being made
    // is given up on its own after a few seconds).
    virtual bool stop() = 0;
    virtual bool canStop() const = 0;
    // Ends the call when its bound has passed; the waiting side asks now and
    // then. True when it was ended by it.
    virtual bool expireIfLate() = 0;
    // What the call waits for, as the user reads it: the server, or the
    // local file that another program holds locked.
    virtual QString waitsFor() const = 0;
    // Seconds until the step is given up at the latest.
    virtual int secondsLeft() const = 0;
};

// What the windows do while a step waits for the database: they stay painted
// from what they have read and, after a moment, say what they wait for.
class DbWaiting
{
public:
    virtual ~DbWaiting() = default;
    // Returns once CALL has ended.
    virtual void wait(DbCall &call) = 0;
};

// From now on the calling thread waits for its database calls through
// WAITING; nullptr: it blocks until they end (or their bound passes).
// Calls made while WAITING waits (by a timer) wait on their own, without a
// second window.
void InstallDbWaiting(DbWaiting *waiting);
// True while the calling thread waits for a database call: what it paints
// then must come from what it has read already.
bool WaitingForDatabase();
