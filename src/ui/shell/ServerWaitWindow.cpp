#include "ui/shell/ServerWaitWindow.h"

#include "core/app/AppContext.h"
#include "core/db/DbWaiting.h"
#include "ui/shell/CommonServices.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How long a call may take before the window appears.
constexpr int QuietMs = 1000;
// How often the windows are served while the call goes on.
constexpr int ServeMs = 20;

// Keeps the windows that were open when the wait began from being drawn:
// drawing them would read the database again in the middle of the step.
// Windows opened meanwhile (the wait window, a message) are drawn.
class HoldDrawing : public QObject
{
public:
    HoldDrawing()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible())
                m_held.append(window);
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~HoldDrawing() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        // what they were not allowed to draw, they draw now
        for (const QPointer<QWidget> &window : std::as_const(m_held)) {
            if (window)
                window->update();
        }
    }
    HoldDrawing(const HoldDrawing &) = delete;
    HoldDrawing &operator=(const HoldDrawing &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Expose:
            break;
        default:
            return false;
        }
        const QWidget *widget = qobject_cast<const QWidget *>(watched);
        if (!widget) {
            const auto *window = qobject_cast<const QWindow *>(watched);
            widget = window ? QWidget::find(window->winId()) : nullptr;
            if (!widget)
                return false;
        }
        const QWidget *top = widget->window();
        return std::any_of(m_held.cbegin(), m_held.cend(),
                           [top](const QPointer<QWidget> &held) { return held == top; });
    }

private:
    QList<QPointer<QWidget>> m_held;
};

QString leftText(int seconds)
{
    return seconds == 1 ? QStringLiteral("Der Vorgang wird spätestens in 1 Sekunde abgebrochen.")
                        : QStringLiteral("Der Vorgang wird spätestens in %1 Sekunden abgebrochen.").arg(seconds);
}

class ServerWaitWindow final : public DbWaiting
{
public:
    void wait(DbServerCall &call) override
    {
        if (call.finishedWithin(QuietMs))
            return;
        const HoldDrawing hold;
        QWidget window(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        window.setObjectName(QStringLiteral("frmWarten"));
        window.setWindowTitle(QString::fromLatin1(AppTitle));
        window.setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(&window);
        auto *waitsFor = new QLabel(
            QStringLiteral("Warte auf die Antwort des Datenbankservers %1 …").arg(call.server()), &window);
        waitsFor->setObjectName(QStringLiteral("lblWartetAuf"));
        waitsFor->setWordWrap(true);
        auto *left = new QLabel(leftText(call.secondsLeft()), &window);
        left->setObjectName(QStringLiteral("lblRestzeit"));
        auto *busy = new QProgressBar(&window);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        auto *stop = new QPushButton(QStringLiteral("&Nicht länger warten"), &window);
        stop->setObjectName(QStringLiteral("cmdNichtWarten"));
        stop->setEnabled(call.canStop());
        QObject::connect(stop, &QPushButton::clicked, stop, [stop, &call] {
            stop->setEnabled(false);
            call.stop();
        });
        layout->addWidget(waitsFor);
        layout->addWidget(left);
        layout->addWidget(busy);
        layout->addWidget(stop, 0, Qt::AlignRight);
        waitsFor->setMinimumWidth(460);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        CenterFormOn(&window, window.parentWidget());
        window.show();
        while (!call.finishedWithin(ServeMs)) {
            left->setText(leftText(call.secondsLeft()));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeSocketNotifiers);
        }
    }
};

} // namespace

void InstallServerWaitWindow()
{
    static ServerWaitWindow window;
    InstallDbWaiting(&window);
}
