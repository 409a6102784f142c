#include "ui/shell/ServerWaitWindow.h"

#include "core/app/AppContext.h"
#include "core/db/DbWaiting.h"
#include "ui/shell/CommonServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>
#include <memory>

namespace {

// How long a call may take before the windows are served while it goes on.
constexpr int QuickMs = 50;
// How long a call may take before the window appears.
constexpr int QuietMs = 1000;
// How often the countdown and the bound are looked at.
constexpr int TickMs = 200;

QString leftText(int seconds)
{
    return seconds == 1 ? QStringLiteral("Der Vorgang wird spätestens in 1 Sekunde abgebrochen.")
                        : QStringLiteral("Der Vorgang wird spätestens in %1 Sekunden abgebrochen.").arg(seconds);
}

class ServerWaitWindow final : public DbWaiting
{
public:
    void wait(DbCall &call) override
    {
        // Nearly every call is over within a few milliseconds: it is not
        // worth serving the windows (and what their timers start) meanwhile.
        if (call.finishedWithin(QuickMs))
            return;
        // The windows stay painted from what they hold and take no input
        // meanwhile; after a second the window says what is waited for.
        QEventLoop loop;
        call.whenFinished([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
        std::unique_ptr<QWidget> window;
        QLabel *waitsFor = nullptr;
        QLabel *left = nullptr;
        QPushButton *stop = nullptr;
        QElapsedTimer waited;
        waited.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            call.expireIfLate();
            if (!window && waited.elapsed() >= QuietMs) {
                window = makeWindow(call, waitsFor, left, stop);
                window->show();
                // the wait window takes the keyboard and the mouse now
                loop.quit();
            }
            if (window) {
                waitsFor->setText(call.waitsFor());
                left->setText(leftText(call.secondsLeft()));
                stop->setEnabled(stop->isEnabled() && call.canStop());
            }
        });
        tick.start(TickMs);
        if (!call.finishedWithin(0))
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (window && !call.finishedWithin(0))
            loop.exec();
        call.whenFinished({});
        call.finishedWithin(std::numeric_limits<int>::max());
    }

private:
    static std::unique_ptr<QWidget> makeWindow(DbCall &call, QLabel *&waitsFor, QLabel *&left, QPushButton *&stop)
    {
        auto window = std::make_unique<QWidget>(QApplication::activeWindow(),
                                                Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        window->setObjectName(QStringLiteral("frmWarten"));
        window->setWindowTitle(QString::fromLatin1(AppTitle));
        window->setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(window.get());
        waitsFor = new QLabel(call.waitsFor(), window.get());
        waitsFor->setObjectName(QStringLiteral("lblWartetAuf"));
        waitsFor->setWordWrap(true);
        left = new QLabel(leftText(call.secondsLeft()), window.get());
        left->setObjectName(QStringLiteral("lblRestzeit"));
        auto *busy = new QProgressBar(window.get());
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        stop = new QPushButton(QStringLiteral("&Nicht länger warten"), window.get());
        stop->setObjectName(QStringLiteral("cmdNichtWarten"));
        stop->setEnabled(call.canStop());
        QPushButton *button = stop;
        QObject::connect(stop, &QPushButton::clicked, stop, [button, &call] {
            button->setEnabled(false);
            call.stop();
        });
        layout->addWidget(waitsFor);
        layout->addWidget(left);
        layout->addWidget(busy);
        layout->addWidget(stop, 0, Qt::AlignRight);
        waitsFor->setMinimumWidth(460);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        CenterFormOn(window.get(), window->parentWidget());
        return window;
    }
};

} // namespace

void InstallServerWaitWindow()
{
    static ServerWaitWindow window;
    InstallDbWaiting(&window);
}
