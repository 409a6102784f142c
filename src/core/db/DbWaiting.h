#pragma once

#include <QString>

// A call to the database server under way on a thread of its own while the
// step that made it waits.
class DbServerCall
{
public:
    virtual ~DbServerCall() = default;
    // True once the call has ended; waits up to MILLISECONDS for that.
    virtual bool finishedWithin(int milliseconds) = 0;
    // Ends the wait now, as the deadline would; the step then ends with a
    // message. False while a connection is being made (it cannot be ended
    // early; it is given up on its own after a few seconds).
    virtual bool stop() = 0;
    virtual bool canStop() const = 0;
    // The server as messages name it: "buero-pc:5432/tarvolo".
    virtual QString server() const = 0;
    // Seconds until the step is given up at the latest.
    virtual int secondsLeft() const = 0;
};

// What the windows do while a step waits for the database server: they stay
// painted and, after a moment, say what they wait for.
class DbWaiting
{
public:
    virtual ~DbWaiting() = default;
    // Returns once CALL has ended.
    virtual void wait(DbServerCall &call) = 0;
};

// From now on the server calls of the calling thread run on a thread of
// their own, one at a time, while WAITING waits for them; a call made while
// WAITING waits (by a timer) runs where it is made. nullptr: every call runs
// on the thread that makes it. The local file is always read where it is asked.
void InstallDbWaiting(DbWaiting *waiting);
