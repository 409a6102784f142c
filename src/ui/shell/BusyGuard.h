#pragma once

#include <QList>
#include <QPointer>

#include <initializer_list>

class QObject;
class QWidget;

// One click, one action. While a step is under way (an export run, an
// import, a shop exchange) the controls that start it are disabled, and
// mouse clicks and key strokes made meanwhile are dropped when the step ends.
// The waits inside such steps keep the windows painted but hold user input
// back; without the guard it would be delivered once the step is over, and a
// double click would send an order twice.
//
// Lives on the stack for the length of the step:
//     if (BusyGuard::holds(cmdExport)) return;
//     const BusyGuard busy{cmdExport};
class BusyGuard
{
public:
    // CONTROLS are widgets or actions; each gets its own enabled state back
    // when the guard ends.
    explicit BusyGuard(std::initializer_list<QObject *> controls);
    // As above, but the keys typed meanwhile into KEEPKEYS (when it has the
    // keyboard) still reach it: a scanner that types like a keyboard goes on
    // scanning while the step waits.
    BusyGuard(std::initializer_list<QObject *> controls, QWidget *keepKeys);
    ~BusyGuard();
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    // True while a guard holds CONTROL, so a second way into the same step
    // (a key in a text box, a direct call) can return at once.
    static bool holds(const QObject *control);

private:
    struct Held
    {
        QPointer<QObject> control;
        const QObject *key; // still valid as a key when the control is gone
        bool enabled;
    };
    QList<Held> m_held;
    QPointer<QWidget> m_keepKeys;
};
