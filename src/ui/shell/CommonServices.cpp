#include "shell/CommonServices.h"

#include "app/AppContext.h"
#include "app/Dialogs.h"
#include "shell/FailureReport.h"
#include "shell/HelpWindow.h"
#include "shell/MainWindowLink.h"
#include "shell/Windows.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

void CloseAllForms()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isWindow())
            window->close();
    }
    QApplication::quit();
}

namespace {

// Centres a window once more when it is first shown: its layout may widen it
// between CenterForm and the show (lists filled, texts set meanwhile).
class CentreOnFirstShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // the show event comes after the layout has sized the window and
        // before it appears on the screen
        if (event->type() == QEvent::Show && watched == parent()) {
            placeInTheMiddle(static_cast<QWidget *>(watched));
            deleteLater();
        }
        return false;
    }

    static void placeInTheMiddle(QWidget *window)
    {
        const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // the size the layout gives the window, not the one it was created with
        window->ensurePolished();
        if (QLayout *layout = window->layout())
            layout->activate();
        window->resize(window->size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()));
        // wrapped texts need the height they take at the window's width
        if (QLayout *layout = window->layout(); layout && layout->hasHeightForWidth())
            window->resize(window->width(), std::max(window->height(), layout->totalHeightForWidth(window->width())));
        const QRect area = screen->geometry();
        const QSize size = window->frameGeometry().size();
        window->move(area.x() + (area.width() - size.width()) / 2,
                     area.y() + (area.height() - size.height()) / 2);
    }
};

} // namespace

void CenterForm(QWidget *window)
{
    CentreOnFirstShow::placeInTheMiddle(window);
    if (!window->isVisible() && !window->findChild<CentreOnFirstShow *>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new CentreOnFirstShow(window));
}

void SelectAllText(QLineEdit *box) { box->setSelection(0, box->text().length()); }

void ShowHelpTopic(AppContext &context, const QString &topic)
{
    HelpWindow *help = HelpWindow::showTopic(context, topic);
    // A window that waits for an answer (a preview, the scanning window)
    // takes the input of every other one: the help goes over it, so it can be
    // read and closed meanwhile.
    QWidget *waiting = QApplication::activeModalWidget();
    if (help && waiting && waiting != help && help->parentWidget() != waiting) {
        help->setParent(waiting, help->windowFlags() | Qt::Window);
        help->show();
        help->raise();
    }
}

void InstallHelpKey(AppContext &context, QWidget *window, const QString &topic)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [&context, topic] { ShowHelpTopic(context, topic); });
}

void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &what, const QString &cause)
{
    ReportFailure(context, parent, Failure{what, cause});
}

void ShowMainWindow(AppContext &context)
{
    if (MainWindowLink *main = MainWindowLink::of(context)) {
        main->widget()->show();
        main->widget()->raise();
    }
}

InstalledPrinters SystemPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

void InstallWindowServices(AppContext &context)
{
    context.printers = &SystemPrinters;
    context.updateCheck = &RunUpdateCheck;
}
