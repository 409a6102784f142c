// Every window on a desk screen of 1280×720 logical pixels (1920×1080 at
// 150 %) and on a laptop's 853×533 (1280×800 at 150 %): it opens inside the
// screen's free area with its title bar on the screen, and shows every
// button without scrolling; only a still smaller screen scrolls the content
// inside the window instead of cutting it off. Under a real display (Xvfb with QT_SCALE_FACTOR) the same checks
// run against that display's screen, and TARVOLO_SCREENSHOTS keeps a picture
// of the whole screen with each window on it.

#include "EveryWindow.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"

#include "ui/export/DialogXmlWindow.h"
#include "ui/export/OrderReviewWindow.h"
#include "ui/export/OrdersWindow.h"
#include "ui/info/InfoWindows.h"
#include "ui/scanner/FileImportWindow.h"
#include "ui/scanner/ScanInputWindow.h"
#include "ui/scanner/SetScanWindow.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The whole screen with the window on it, when pictures are asked for.
void keepScreen(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVOLO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(200); // the window system paints
    QPixmap screen = window->screen()->grabWindow(0);
    if (screen.isNull() || screen.toImage().allGray())
        screen = window->grab(); // offscreen has no screen to grab
    screen.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Everything of WINDOW that does not show: controls cut off at the window's
// edge when nothing scrolls. Empty when everything is there.
QString cutOff(QWidget *window)
{
    if (window->findChild<QScrollArea *>(QStringLiteral("windowScroller"), Qt::FindDirectChildrenOnly))
        return QString();
    const QSize needed = window->minimumSizeHint();
    if (needed.width() > window->width() || needed.height() > window->height())
        return QStringLiteral("needs %1x%2, has %3x%4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(window->width())
            .arg(window->height());
    return QString();
}

// Every button of WINDOW that the user cannot see whole without scrolling,
// and a scrolling window content; empty when all shows at once.
QString outOfView(QWidget *window)
{
    QStringList found;
    if (auto *scroller = window->findChild<QScrollArea *>(QStringLiteral("windowScroller"), Qt::FindDirectChildrenOnly);
        scroller && (scroller->verticalScrollBar()->maximum() > 0 || scroller->horizontalScrollBar()->maximum() > 0))
        found << QStringLiteral("the window's content scrolls (needs %1x%2)")
                     .arg(scroller->widget()->minimumSizeHint().width())
                     .arg(scroller->widget()->minimumSizeHint().height());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->window() != window || !button->isVisible() || qobject_cast<QToolButton *>(button))
            continue;
        const QRect shown = button->visibleRegion().boundingRect();
        if (shown != button->rect())
            found << QStringLiteral("%1 \"%2\" shows %3x%4 of %5x%6")
                         .arg(button->objectName(), button->text())
                         .arg(shown.width())
                         .arg(shown.height())
                         .arg(button->width())
                         .arg(button->height());
    }
    return found.join(QStringLiteral("; "));
}

} // namespace

class FitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CloseWindowsButMain(); }

    void everyWindowFits_data() { EveryWindowRows(); }

    void everyWindowFits()
    {
        QFETCH(Opener, open);
        QFETCH(bool, firstRun);
        TestInstall install;
        if (!firstRun)
            install.addSettingsRow({{"CheckUpdates", "0"}});
        install.context().printers = [] { return InstalledPrinters{{"Laser Büro", "PDF Drucker"}, "PDF Drucker"}; };
        MainWindow main(install.context());
        // the windows go before the installation they work on
        const auto closing = qScopeGuard([&install] {
            install.context().switches.FirstRun = false;
            CloseWindowsButMain();
        });
        QCOMPARE(main.startUp(), firstRun ? MainWindow::StartResult::FirstRun : MainWindow::StartResult::Ready);
        QWidget *window = open(install.context(), main);
        QVERIFY(window && window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();

        const QRect area = window->screen()->availableGeometry();
        const bool laptop = qEnvironmentVariableIsSet("TARVOLO_TEST_SCREEN");
        if (laptop)
            QCOMPARE(window->screen()->size(), QSize(853, 533));
        const QRect frame = window->frameGeometry();
        const QString where = QStringLiteral("%1: %2,%3 %4x%5 on %6x%7")
                                  .arg(window->objectName())
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(area.width())
                                  .arg(area.height());
        // the title bar and the whole frame on the screen
        QVERIFY2(area.contains(frame), qPrintable(where));
        // nothing cut off without a way to scroll to it
        const QString cut = cutOff(window);
        QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": ") + cut));
        keepScreen(window, window->objectName() + (laptop ? QStringLiteral("-853x533") : QString()));
        // on the laptop's screen too every button shows without scrolling:
        // frames wrap below each other, long tables shrink
        if (laptop) {
            const QString hidden = outOfView(window);
            QVERIFY2(hidden.isEmpty(), qPrintable(where + QStringLiteral(": ") + hidden));
        }
    }

    // The same on a laptop's 1280×800 at 150 %, 853×533 logical pixels:
    // every window fits with all its buttons in view, nothing scrolls, and
    // none starts above or left of the screen.
    void everyWindowFitsALaptop()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("a real display is checked at its own size");
        QProcess laptop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVOLO_TEST_SCREEN"), QStringLiteral("853x533"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        laptop.setProcessEnvironment(env);
        laptop.setProcessChannelMode(QProcess::MergedChannels);
        laptop.start(QCoreApplication::applicationFilePath(), {QStringLiteral("everyWindowFits")});
        QVERIFY(laptop.waitForFinished(240000));
        const QByteArray output = laptop.readAll();
        QVERIFY2(laptop.exitStatus() == QProcess::NormalExit && laptop.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("everyWindowFits(main window)"), output.constData());
    }
};

TARVOLO_TEST_MAIN(FitTest, StaysWithoutWindows | DeskScreen)

#include "FitTest.moc"
