// The imprint and version windows, opened from the real main window's
// "&Hilfe" menu.

#include "TestClasses.h"
#include "TestInstall.h"
#include "MainControls.h"
#include "RealFaults.h"
#include "WindowControls.h"

#include "ui/info/InfoWindows.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Starts the main window and picks ITEM from its help menu.
template <typename Window>
Window *openFromMenu(MainWindow &main, const QString &item, const QString &name)
{
    // Anything but Ready from startUp yields null before the menu bar is touched, so the callers'
    // QVERIFY(window) fails and no menu action is triggered.
    if (main.startUp() != MainWindow::StartResult::Ready)
        return nullptr;
    // Every top-level menu is searched, and each action whose full text equals ITEM is triggered.
    // The comparison includes the mnemonic ampersand, so ITEM must be written as the menu shows
    // it, for example "&Impressum".
    for (QAction *menu : ui(main).menuBar->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == item)
                action->trigger();
        }
    }
    // The window is looked up by object name among the visible windows. qobject_cast gives null
    // when no visible window has NAME or it is of another type.
    return qobject_cast<Window *>(VisibleWindow(name));
}

} // namespace

// Each slot builds its own TestInstall and windows, so no state carries over from one data row to
// the next.
class TestInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imprint_data();
    void imprint();
    void versionLabel_data();
    void versionLabel();
    void versionWindow();
    void versionUnreadable_data() { EngineRows(); }
    void versionUnreadable();
};

void TestInfo::imprint_data()
{
    QTest::addColumn<int>("close"); // 0 OK button, -1 the title bar's close button, else the key that presses it
    // The Escape and Enter rows store Qt key codes as int, so one column covers all four ways of
    // closing; imprint() casts them back with Qt::Key.
    QTest::newRow("OK") << 0;
    QTest::newRow("title bar") << -1;
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestInfo::imprint()
{
    QFETCH(int, close);
    TestInstall install;
    install.addSettingsRow();
    MainWindow main(install.context());
    // The imprint is reached through the main window's menu, as a user would reach it, rather than
    // by constructing ImprintWindow directly.
    QPointer<ImprintWindow> window = openFromMenu<ImprintWindow>(main, QStringLiteral("&Impressum"),
                                                                 QStringLiteral("frmHelpImp"));
    QVERIFY(window);
    // While the imprint is open the main window is hidden; the check at the end expects it to be
    // shown again once the imprint has gone.
    QVERIFY(!main.isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvolo - Impressum"));
    QCOMPARE(ui(*window).lblTitle->text(), QStringLiteral("Tarvolo der Quarnholt GmbH"));
    QCOMPARE(ui(*window).cmdOK->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
    // ImprintText separates its lines with CRLF, and splitting gives 8 lines with the fifth one
    // empty. The text box must hold the same lines when split on LF alone, so the window must not
    // show the CR characters.
    const QStringList lines = ImprintText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("Quarnholt GmbH"));
    QVERIFY(lines[2].startsWith(QLatin1String("D- ")));
    QCOMPARE(lines[3], lines[3].toUpper());
    QVERIFY(lines[4].isEmpty());
    QVERIFY(lines[5].startsWith(QLatin1String("Telefon: ")));
    QVERIFY(lines[6].startsWith(QLatin1String("Telefax: ")));
    QCOMPARE(lines[7], QStringLiteral("www.quarnholt.example"));
    QCOMPARE(ui(*window).txtImpressum->toPlainText().split(QLatin1Char('\n')), lines);
    QVERIFY(ui(*window).txtImpressum->isReadOnly());

    // F1 opens the help's start page
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window is activated so that the F1 key click reaches it and not another window.
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_F1);
    auto *help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
    QVERIFY(help);
    QCOMPARE(help->currentTopic(), QStringLiteral("index.htm"));
    help->close();
    // Closing the help window must leave the imprint open.
    QVERIFY(window->isVisible());

    if (close == 0)
        QTest::mouseClick(ui(*window).cmdOK, Qt::LeftButton);
    else if (close == -1)
        window->close();
    else
        QTest::keyClick(window, Qt::Key(close));
    // The QPointer turns null only when the window object is deleted. QTRY_VERIFY keeps polling,
    // so every way of closing must end with the window destroyed, not merely hidden.
    QTRY_VERIFY(!window);
    QVERIFY(main.isVisible());
    // None of the ways of closing may raise a dialog.
    QVERIFY(install.dialogs.shown.isEmpty());
}

void TestInfo::versionLabel_data()
{
    // A valid value is written to VDB, and the marker "-" deletes the system record. The invalid
    // QVariant leaves the seeded record, whose version is 1.0.0.
    QTest::addColumn<QVariant>("vdb"); // invalid: no system record
    QTest::addColumn<QString>("label");
    // The label is the program version, then "  /  A1.2.0  /  ", then the database's VDB. The
    // "empty" and "no system record" rows end with the bare separator and no database version.
    const QString program = QStringLiteral("V" TARVOLO_VERSION "  /  A1.2.0  /  ");
    QTest::newRow("seeded") << QVariant() << program + QStringLiteral("1.0.0");
    QTest::newRow("other") << QVariant(QStringLiteral("2.7.13")) << program + QStringLiteral("2.7.13");
    QTest::newRow("empty") << QVariant(QString()) << program;
    QTest::newRow("no system record") << QVariant(QStringLiteral("-")) << program;
}

void TestInfo::versionLabel()
{
    QFETCH(QVariant, vdb);
    QFETCH(QString, label);
    TestInstall install;
    // A QVariant holding "-" is compared by value, so only that row deletes every system record;
    // any other valid value updates the record with ID "1".
    if (vdb == QVariant(QStringLiteral("-")))
        install.db()->exec(QStringLiteral("DELETE FROM db20_System"));
    else if (vdb.isValid())
        install.db()->exec(QStringLiteral("UPDATE db20_System SET VDB = ? WHERE ID = ?"), {vdb, QStringLiteral("1")});
    // The version window is built directly, without a main window, so its label must be filled in
    // by the time construction ends.
    VersionWindow window(install.context());
    QCOMPARE(ui(window).lblVersion->text(), label);
    QVERIFY(install.dialogs.shown.isEmpty());
}

// The database cannot say its version: the window shows the program's own
// and tells why the database's is missing.
void TestInfo::versionUnreadable()
{
    TestInstall install;
    ON_ENGINE(install);
    // Dropping the whole table makes the version read fail, unlike the "no system record" row,
    // where the read succeeds and simply finds nothing.
    install.db()->exec(QStringLiteral("DROP TABLE db20_System"));
    VersionWindow window(install.context());
    QCOMPARE(ui(window).lblVersion->text(), QStringLiteral("V" TARVOLO_VERSION "  /  A1.2.0  /  "));
    // Exactly one dialog is shown, and it is shown during construction.
    QCOMPARE(install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown shown = install.dialogs.shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    QVERIFY2(shown.text.startsWith(QStringLiteral("Die Version der Datenbank konnte nicht gelesen werden.\r\n\r\n")),
             qPrintable(shown.text));
    // The fixed first sentence with its two CRLF pairs is 58 characters long, so more than 60
    // characters means the database's own cause text follows it.
    QVERIFY2(shown.text.size() > 60, qPrintable(shown.text)); // and the database's cause
}

void TestInfo::versionWindow()
{
    TestInstall install;
    install.addSettingsRow();
    MainWindow main(install.context());
    QPointer<VersionWindow> window = openFromMenu<VersionWindow>(main, QStringLiteral("V&ersion"),
                                                                 QStringLiteral("frmHelpVers"));
    QVERIFY(window);
    QVERIFY(!main.isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Version: Tarvolo"));
    QCOMPARE(ui(*window).lblTitle->text(), QStringLiteral("Tarvolo"));
    QCOMPARE(ui(*window).lblDescription->text(),
             QStringLiteral("Programm zur lokalen Datenerhebung für Tarvolo von Quarnholt. Export in Datei, Shop "
                            "(www.quarnholt.example) oder Druck. Verwaltung von lokalen Benutzerdaten. "
                            "Unterstützung von fremden Scannersystemen."));
    QCOMPARE(ui(*window).cmdSysInfo->text(), QStringLiteral("&System Info..."));

#ifndef Q_OS_WIN
    // no registry here, so no system information tool
    QString value = QStringLiteral("old");
    // Outside Windows, GetKeyValue must return false and clear the output. Value is set to "old"
    // beforehand to prove that the clearing happens.
    QVERIFY(!GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                         QStringLiteral("PATH"), &value));
    QVERIFY(value.isEmpty());
    // Without the tool, clicking the button shows exactly this one message and leaves the window
    // open.
    QTest::mouseClick(ui(*window).cmdSysInfo, Qt::LeftButton);
    QCOMPARE(install.dialogs.texts(), QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
    QVERIFY(window->isVisible());
#endif

    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_F1);
    auto *help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
    QVERIFY(help);
    QCOMPARE(help->currentTopic(), QStringLiteral("index.htm"));
    help->close();

    // As in the imprint test, OK must delete the window, after which the main window is shown
    // again.
    QTest::mouseClick(ui(*window).cmdOK, Qt::LeftButton);
    QTRY_VERIFY(!window);
    QVERIFY(main.isVisible());
}

QTEST_MAIN(TestInfo)
#include "tst_info.moc"
