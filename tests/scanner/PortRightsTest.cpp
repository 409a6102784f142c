// A serial port the user may not open (not in the group dialout): the
// driver, the main window's protocol and its message say so in German and
// name the fix, instead of "Port COM1 konnte nicht geöffnet werden!" alone.

#include "TestInstall.h"
#include "TestMain.h"

#include "core/scanner/Cs1504Driver.h"
#include "ui/shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <unistd.h>

class PortRightsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portWithoutRightsNamesTheFix()
    {
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("TARVOLO_TEST_AS_USER")) {
            // root opens every device: the check runs as a user without rights
            QProcess user;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TARVOLO_TEST_AS_USER"), QStringLiteral("1"));
            env.insert(QStringLiteral("HOME"), QDir::tempPath());
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            user.setProcessEnvironment(env);
            user.setProcessChannelMode(QProcess::MergedChannels);
            user.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("portWithoutRightsNamesTheFix")});
            if (!user.waitForStarted())
                QSKIP("setpriv is missing: no user without rights to run as");
            QVERIFY(user.waitForFinished(120000));
            const QByteArray output = user.readAll();
            QVERIFY2(user.exitStatus() == QProcess::NormalExit && user.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : PortRightsTest::portWithoutRightsNamesTheFix()"), output.constData());
            return;
        }

        TestInstall install;
        install.addSettingsRow({{"CheckUpdates", "0"}, {"COMport", "1"}});
        // a serial device of root's group dialout, as this user sees it: there, not writable
        const QString device = install.path(QStringLiteral("ttyUSB0"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::setPermissions(device, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QVERIFY(QDir().mkpath(install.path(QStringLiteral("DATA/ports"))));
        QVERIFY(QFile::link(device, install.path(QStringLiteral("DATA/ports/COM1"))));
        const QString fix = QStringLiteral("Keine Berechtigung für %1: Benutzer zur Gruppe dialout hinzufügen, dann "
                                           "neu anmelden.")
                                .arg(install.path(QStringLiteral("DATA/ports/COM1")));

        Cs1504Driver driver(install.folder());
        QVERIFY(driver.csp2Init(0) != 0);
        QCOMPARE(driver.lastError(), fix);

        MainWindow main(install.context());
        QCOMPARE(main.startUp(), MainWindow::StartResult::Ready);
        QTest::mouseClick(main.findChild<QPushButton *>(QStringLiteral("ReadBarCode")), Qt::LeftButton);
        const QString protocol = main.findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText();
        QCOMPARE(install.dialogs.texts(), QStringList{QStringLiteral("COM1 konnte nicht geöffnet werden. ") + fix});
        QVERIFY2(protocol.contains(QStringLiteral("Port COM1 konnte nicht geöffnet werden!")) && protocol.contains(fix),
                 qPrintable(protocol));
    }
};

TARVOLO_TEST_MAIN(PortRightsTest, StaysWithoutWindows)

#include "PortRightsTest.moc"
