#include "ui/shell/CommonServices.h"

#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "ui/shell/FailureReport.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/Windows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <QShortcut>
#include <QStyle>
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

const char *const ScrollAreaName = "windowScroller";

// Moves the content of WINDOW into a scroll area that fills it, so the
// window can be smaller than its content; a menu bar stays above the
// scrolling part. Done once per window.
void scrollContent(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout || window->findChild<QScrollArea *>(QLatin1String(ScrollAreaName), Qt::FindDirectChildrenOnly))
        return;
    QWidget *menu = layout->menuBar();
    layout->setMenuBar(nullptr);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("windowContent"));
    content->setLayout(layout); // takes the layout and its controls off the window
    auto *scroller = new QScrollArea(window);
    scroller->setObjectName(QLatin1String(ScrollAreaName));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (menu)
        outer->setMenuBar(menu);
    outer->addWidget(scroller);
    // a window made with a fixed size may now be smaller than it
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Centres a window once more when it is first shown: its layout may widen it
// between CenterForm and the show (lists filled, texts set meanwhile).
class CentreOnFirstShow : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // the show event comes after the layout has sized the window and
        // before it appears on the screen
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            placeInTheMiddle(window, m_over);
            deleteLater();
        }
        return false;
    }

    CentreOnFirstShow(QWidget *window, const QWidget *over) : QObject(window), m_over(over) {}

    // OVER: the window to centre on; the screen when none.
    static void placeInTheMiddle(QWidget *window, const QWidget *over = nullptr)
    {
        const QScreen *screen = over && over->isVisible() ? over->screen()
                                : window->screen()       ? window->screen()
                                                         : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // the size the layout gives the window, not the one it was created with
        window->ensurePolished();
        if (QLayout *layout = window->layout())
            layout->activate();
        // the screen without task bars and docks, less the frame the window
        // system draws around the window (known once it was shown)
        const QRect area = screen->availableGeometry();
        QSize frame = window->frameGeometry().size() - window->size();
        if (const QWindow *handle = window->windowHandle()) {
            const QMargins margins = handle->frameMargins();
            frame = frame.expandedTo(QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
        }
        QSize framing = frame;
        if (framing.isEmpty()) {
            // not known before the window system has framed the window: room
            // for a title bar and borders as the style draws them
            const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
            const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
            framing = QSize(2 * border, title + 2 * border);
        }
        const QSize room = area.size() - framing;
        QSize wanted = laidOutSize(window);
        if (wanted.width() > room.width() || wanted.height() > room.height()) {
            // Larger than the screen: lists and tables give up height first,
            // frames wrap below each other; only what does not fit even at
            // its least scrolls inside the window.
            const QSize bounded = wanted.boundedTo(room);
            const QLayout *layout = window->layout();
            if (window->minimumSizeHint().width() > room.width()
                || window->minimumSizeHint().height() > room.height() || window->minimumWidth() > room.width()
                || window->minimumHeight() > room.height()
                || (layout && layout->hasHeightForWidth()
                    && layout->totalMinimumHeightForWidth(bounded.width()) > room.height())) {
                scrollContent(window);
                if (QLayout *layout = window->layout())
                    layout->activate();
            }
            wanted = wanted.boundedTo(room);
        }
        window->resize(wanted);
        const QSize size = window->size() + frame;
        // centred; a window as large as the screen starts at its top left
        // corner, so its title bar is always on the screen
        QRect placed(QPoint(), size);
        placed.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
        placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        window->move(placed.topLeft());
    }

private:
    QPointer<const QWidget> m_over;

    static QSize laidOutSize(QWidget *window)
    {
        QSize size = window->size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
        // wrapped texts need the height they take at the window's width
        if (QLayout *layout = window->layout(); layout && layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        return size;
    }
};

} // namespace

void CenterForm(QWidget *window)
{
    CenterFormOn(window, nullptr);
}

void CenterFormOn(QWidget *window, const QWidget *over)
{
    CentreOnFirstShow::placeInTheMiddle(window, over);
    if (!window->isVisible() && !window->findChild<CentreOnFirstShow *>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new CentreOnFirstShow(window, over));
}

void SelectAllText(QLineEdit *box) { box->setSelection(0, box->text().length()); }

void SetHeadingFont(QLabel *label)
{
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
}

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

namespace {

// Enter in a window: the button that has the focus, else the default one.
// Only keys no control took reach the window, so a list or a multi-line box
// keeps its Enter.
class DefaultButtonKey : public QObject
{
public:
    DefaultButtonKey(QWidget *window, QPushButton *button) : QObject(window), m_button(button) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *focused = qobject_cast<QPushButton *>(static_cast<QWidget *>(watched)->focusWidget());
        QPushButton *button = focused ? focused : m_button.data();
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    QPointer<QPushButton> m_button;
};

// The access key of CAPTION in lower case, a null character when it has none.
QChar accessKeyOf(const QString &caption)
{
    for (qsizetype i = caption.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < caption.size();
         i = caption.indexOf(QLatin1Char('&'), i + 2)) {
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toLower();
    }
    return QChar();
}

} // namespace

QString PlainCaption(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        plain += caption.at(i);
    }
    return plain;
}

void GiveAccessKeys(QWidget *window)
{
    const auto own = [window](const QWidget *widget) { return widget->window() == window; };
    QSet<QChar> taken;
    const auto take = [&taken](const QString &caption) {
        if (const QChar key = accessKeyOf(caption); !key.isNull())
            taken.insert(key);
    };
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (own(label) && label->textFormat() != Qt::RichText)
            take(label->text());
    for (const QGroupBox *frame : window->findChildren<QGroupBox *>())
        if (own(frame))
            take(frame->title());
    for (const QTabBar *tabs : window->findChildren<QTabBar *>())
        if (own(tabs))
            for (int i = 0; i < tabs->count(); ++i)
                take(tabs->tabText(i));
    for (const QMenuBar *menu : window->findChildren<QMenuBar *>())
        if (own(menu))
            for (const QAction *action : menu->actions())
                take(action->text());
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!own(button)
            || !(qobject_cast<QPushButton *>(button) || qobject_cast<QCheckBox *>(button)
                 || qobject_cast<QRadioButton *>(button)))
            continue;
        if (accessKeyOf(button->text()).isNull())
            buttons << button;
        else
            take(button->text());
    }
    for (QAbstractButton *button : std::as_const(buttons)) {
        const QString caption = button->text();
        if (caption.contains(QLatin1Char('&')))
            continue; // a caption with a literal "&" keeps it as it is
        qsizetype chosen = -1;
        // the first free letter of a word, then any free letter
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                const QChar c = caption.at(i);
                const bool wordStart = i == 0 || !caption.at(i - 1).isLetterOrNumber();
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toLower())) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen < 0)
            continue;
        taken.insert(caption.at(chosen).toLower());
        button->setText(QString(caption).insert(chosen, QLatin1Char('&')));
    }
}

void InstallWindowKeys(QWidget *window, QPushButton *defaultButton, bool escapeCloses)
{
    if (escapeCloses) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    }
    if (defaultButton) {
        defaultButton->setDefault(true);
        window->installEventFilter(new DefaultButtonKey(window, defaultButton));
    }
    // Tab moves on to the next control instead of the next cell or into the text
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        view->setTabKeyNavigation(false);
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        box->setTabChangesFocus(true);
    GiveAccessKeys(window);
}

void ShowDatabaseError(AppContext &context, QWidget *parent, const QString &what, const QString &cause)
{
    ReportFailure(context, parent, Failure{what, cause});
}

void ShowMainWindow(AppContext &context)
{
    Q_EMIT context.events.mainWindowWanted();
}

QWidget *MainWindowOf(const AppContext &context)
{
    return qobject_cast<QWidget *>(context.events.mainWindow());
}

InstalledPrinters SystemPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

void InstallWindowServices(AppContext &context)
{
    context.printers = &SystemPrinters;
    context.updateCheck = static_cast<void (*)(AppContext &, bool)>(&RunUpdateCheck);
    context.shopDebugText = [&context](const QString &text, QWidget *owner) {
        context.tell({Notice::Icon::Information, QString::fromLatin1(AppTitle), text}, owner);
    };
}
