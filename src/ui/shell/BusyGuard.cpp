#include "ui/shell/BusyGuard.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

bool isKey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

// Swallows the user's input while it is installed; what the program sends
// itself (not spontaneous) still arrives, and so do the keys for KEEPKEYS
// while it has the keyboard.
class InputDrop : public QObject
{
public:
    explicit InputDrop(QWidget *keepKeys) : m_keepKeys(keepKeys)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputDrop() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!event->spontaneous() || !isUserInput(event->type()))
            return false;
        if (m_keepKeys && isKey(event->type()) && QApplication::focusWidget() == m_keepKeys) {
            // first to the window, which hands it on to the widget with the keyboard
            const auto *widget = qobject_cast<const QWidget *>(watched);
            if (watched == m_keepKeys || watched == m_keepKeys->window()->windowHandle() ||
                (widget && widget == m_keepKeys->window()))
                return false;
        }
        return true;
    }

private:
    QPointer<QWidget> m_keepKeys;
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

BusyGuard::BusyGuard(std::initializer_list<QObject *> controls, QWidget *keepKeys) : BusyGuard(controls)
{
    m_keepKeys = keepKeys;
}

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
        const InputDrop drop(m_keepKeys);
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
