// Every window by keyboard alone: each button and check box has an access
// key, Tab reaches every button from wherever the focus starts (no table or
// text box keeps it), and Esc closes the window or asks before it does.

#include "EveryWindow.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "ui/shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>

namespace {

// The buttons and check boxes of WINDOW the user can reach now.
QList<QAbstractButton *> reachableButtons(QWidget *window)
{
    QList<QAbstractButton *> found;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        const bool kind = qobject_cast<QPushButton *>(button) || qobject_cast<QCheckBox *>(button)
                          || qobject_cast<QRadioButton *>(button);
        if (kind && button->window() == window && button->isVisibleTo(window) && button->isEnabled())
            found << button;
    }
    return found;
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nichts)");
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             button ? button->text() : QString());
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CloseWindowsButMain(); }

    void everyWindowByKeyboard_data() { EveryWindowRows(); }

    void everyWindowByKeyboard()
    {
        QFETCH(Opener, open);
        QFETCH(bool, firstRun);
        TestInstall install;
        if (!firstRun)
            install.addSettingsRow({{"CheckUpdates", "0"}});
        install.context().printers = [] { return InstalledPrinters{{"Laser Büro", "PDF Drucker"}, "PDF Drucker"}; };
        MainWindow main(install.context());
        const auto closing = qScopeGuard([&install] {
            install.context().switches.FirstRun = false;
            CloseWindowsButMain();
        });
        QCOMPARE(main.startUp(), firstRun ? MainWindow::StartResult::FirstRun : MainWindow::StartResult::Ready);
        QWidget *window = open(install.context(), main);
        QVERIFY(window && window->isVisible());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QString name = window->objectName();
        // the transfer window only waits for the shop: nothing to press, nothing to leave
        if (name == QLatin1String("frmDialogXML"))
            return;

        // an access key on every caption that has a letter
        const QList<QAbstractButton *> buttons = reachableButtons(window);
        for (const QAbstractButton *button : buttons) {
            if (button->text().contains(QRegularExpression(QStringLiteral("\\w"))))
                QVERIFY2(!QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(describe(button)));
        }

        // Tab from the first control on reaches every button; the scanning
        // window keeps the keyboard in its input line by design (a scanner
        // types there), Tab ending a barcode
        if (name != QLatin1String("frmScanInput")) {
            QSet<QWidget *> visited;
            QWidget *first = QApplication::focusWidget();
            QVERIFY2(first && first->window() == window, qPrintable(name + QStringLiteral(": no focus")));
            QWidget *current = first;
            for (int step = 0; step < 300; ++step) {
                QTest::keyClick(current, Qt::Key_Tab);
                current = QApplication::focusWidget();
                QVERIFY2(current && current->window() == window,
                         qPrintable(name + QStringLiteral(": Tab left the window at ") + describe(current)));
                visited.insert(current);
                if (current == first)
                    break;
            }
            for (QAbstractButton *button : buttons) {
                // of a group of option buttons Tab reaches the chosen one, the arrows the others
                if (auto *option = qobject_cast<QRadioButton *>(button); option && !option->isChecked())
                    continue;
                if (button->focusPolicy() & Qt::TabFocus)
                    QVERIFY2(visited.contains(button),
                             qPrintable(name + QStringLiteral(": Tab never reaches ") + describe(button)));
            }
        }

        // Esc closes the window, or asks first (answered "Nein" here)
        install.dialogs.clear();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target && target->window() == window ? target : window, Qt::Key_Escape);
        const bool asked = !install.dialogs.shown.isEmpty() && install.dialogs.shown.last().question;
        QVERIFY2(!window->isVisible() || asked,
                 qPrintable(name + QStringLiteral(": Esc neither closed nor asked; shown: ")
                            + install.dialogs.texts().join(QLatin1Char('|'))));
    }
};

TARVOLO_TEST_MAIN(KeyboardTest, StaysWithoutWindows | DeskScreen)

#include "KeyboardTest.moc"
