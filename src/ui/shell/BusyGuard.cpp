#include "shell/BusyGuard.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QWidget>

namespace {

// How many guards hold each control (nested guards on one control count).
QHash<const QObject *, int> &heldControls()
{
    static QHash<const QObject *, int> held;
    return held;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Swallows the user's input while it is installed; what the program sends
// itself (not spontaneous) still arrives.
class InputDrop : public QObject
{
public:
    InputDrop() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->spontaneous() && isUserInput(event->type());
    }
};

bool isEnabled(const QObject *control)
{
    if (const auto *widget = qobject_cast<const QWidget *>(control))
        return !widget->testAttribute(Qt::WA_ForceDisabled); // its own state, not its parent's
    if (const auto *action = qobject_cast<const QAction *>(control))
        return action->isEnabled();
    return true;
}

void setEnabled(QObject *control, bool enabled)
{
    if (auto *widget = qobject_cast<QWidget *>(control))
        widget->setEnabled(enabled);
    else if (auto *action = qobject_cast<QAction *>(control))
        action->setEnabled(enabled);
}

} // namespace

BusyGuard::BusyGuard(std::initializer_list<QObject *> controls)
{
    for (QObject *control : controls) {
        if (!control)
            continue;
        m_held.append({control, control, isEnabled(control)});
        ++heldControls()[control];
        setEnabled(control, false);
    }
}

BusyGuard::~BusyGuard()
{
    // Input held back during the step is delivered now, into the filter,
    // while the controls are still disabled.
    if (QCoreApplication::instance()) {
        const InputDrop drop;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    for (const Held &held : std::as_const(m_held)) {
        const auto count = heldControls().find(held.key);
        if (count != heldControls().end() && --count.value() <= 0)
            heldControls().erase(count);
        if (held.control)
            setEnabled(held.control, held.enabled);
    }
}

bool BusyGuard::holds(const QObject *control)
{
    return heldControls().value(control) > 0;
}
