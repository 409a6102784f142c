// The advanced settings window: event log listing and clearing, the
// reference number and the support codes.

#include "MainControls.h"
#include "TestInstall.h"
#include "TestMain.h"

#include "db/Schema.h"
#include "settings/SetLogfilesWindow.h"
#include "settings/SupportConsole.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QDateTime fixedTime(QDate(2026, 3, 5), QTime(10, 7, 3));

void typeCommand(SetLogfilesWindow &window, const QString &text)
{
    window.txtKommando->clear();
    QTest::keyClicks(window.txtKommando, text);
    QTest::keyClick(window.txtKommando, Qt::Key_Return);
}

} // namespace

class LogfilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void referenceNumber_data();
    void referenceNumber();
    void codesArePinnedAndDistinct();
    void listingNewestFirstAndClearing();
    void debugAndUndebug();
    void wrongCodesDoNothing_data();
    void wrongCodesDoNothing();
    void codesetStoresMarker();
    void accessCodeComesFromSystemRecord();
    void closingReturnsToBasicSettings();
};

void LogfilesTest::referenceNumber_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("number");
    QTest::newRow("10:07:03 on 5 March") << fixedTime << QStringLiteral("03050703");
    QTest::newRow("23:59:59 on 31 December")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << QStringLiteral("59315912");
    QTest::newRow("midnight on 1 January")
        << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)) << QStringLiteral("00010001");
}

void LogfilesTest::referenceNumber()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, number);
    TestInstall install;
    install.context().clock = [time] { return time; };
    SetLogfilesWindow window(install.context(), nullptr);
    QCOMPARE(window.Label3->text(), number);
}

void LogfilesTest::codesArePinnedAndDistinct()
{
    // The support works the codes out on its own side: the rule must not drift.
    QCOMPARE(SupportConsole::DebugCode(fixedTime), 3948LL);
    QCOMPARE(SupportConsole::UndebugCode(fixedTime), 232569LL);

    // For no reference time may one code switch debug mode both on and off.
    for (int month = 1; month <= 12; ++month) {
        const int days = QDate(2000, month, 1).daysInMonth();
        for (int day = 1; day <= days; ++day) {
            for (int minute = 0; minute < 60; ++minute) {
                for (int second = 0; second < 60; ++second) {
                    const QDateTime t(QDate(2000, month, day), QTime(0, minute, second), Qt::UTC);
                    if (SupportConsole::DebugCode(t) == SupportConsole::UndebugCode(t))
                        QFAIL(qPrintable(QStringLiteral("same codes for %1").arg(SupportConsole::ReferenceNumber(t))));
                }
            }
        }
    }
}

void LogfilesTest::listingNewestFirstAndClearing()
{
    TestInstall install;
    {
        auto db = install.db();
        db->insert(QStringLiteral("db15_LogfileNubrel"),
                   {{QStringLiteral("Datum"), QStringLiteral("01.02.2026 08:00:00")},
                    {QStringLiteral("Vorgang"), QStringLiteral("SetSetup")},
                    {QStringLiteral("VorgangID"), QStringLiteral("PC1")},
                    {QStringLiteral("Erfolg"), QStringLiteral("1")},
                    {QStringLiteral("Benutzer"), QStringLiteral("-VB")},
                    {QStringLiteral("Bemerkung"), QStringLiteral("Erstelle neuen Computer")}});
        db->insert(QStringLiteral("db15_LogfileNubrel"),
                   {{QStringLiteral("Datum"), QStringLiteral("02.02.2026 09:30:15")},
                    {QStringLiteral("Vorgang"), QStringLiteral("modExport")},
                    {QStringLiteral("VorgangID"), QStringLiteral("PC1")},
                    {QStringLiteral("Erfolg"), QStringLiteral("0")},
                    {QStringLiteral("Benutzer"), QStringLiteral("-VB")},
                    {QStringLiteral("Bemerkung"), QStringLiteral("Fehler [err-K002]")}});
    }
    {
        SetLogfilesWindow window(install.context(), nullptr);
        QCOMPARE(window.txtVerlauf->toPlainText(),
                 QStringLiteral("2  |  modExport  |  PC1  |  Fehler [err-K002]  |  0  |  02.02.2026 09:30:15  |  -VB\n"
                                "1  |  SetSetup  |  PC1  |  Erstelle neuen Computer  |  1  |  01.02.2026 08:00:00  |  -VB\n"));
        // asked first; "Nein", the default, keeps every entry
        const QString listed = window.txtVerlauf->toPlainText();
        QTest::mouseClick(window.cmdLogdel, Qt::LeftButton);
        QCOMPARE(install.dialogs.shown.size(), 1);
        QVERIFY(install.dialogs.shown[0].question);
        QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Logfile löschen"));
        QCOMPARE(install.dialogs.shown[0].text,
                 QStringLiteral("Das Logfile enthält 2 Einträge. Sie werden endgültig gelöscht.\r\n\r\n"
                                "Logfile jetzt löschen?"));
        QCOMPARE(window.txtVerlauf->toPlainText(), listed);
        QCOMPARE(install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel")), QStringLiteral("2"));

        install.dialogs.answers = {true};
        QTest::mouseClick(window.cmdLogdel, Qt::LeftButton);
        QCOMPARE(install.dialogs.shown.size(), 2);
        QCOMPARE(window.txtVerlauf->toPlainText(), QStringLiteral("Keine Logdaten vorhanden."));
        // an empty log has nothing to lose: no question
        QTest::mouseClick(window.cmdLogdel, Qt::LeftButton);
        QCOMPARE(install.dialogs.shown.size(), 2);
    }
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel")), QStringLiteral("0"));
    SetLogfilesWindow reopened(install.context(), nullptr);
    QCOMPARE(reopened.txtVerlauf->toPlainText(), QStringLiteral("Keine Logdaten vorhanden."));
}

void LogfilesTest::debugAndUndebug()
{
    TestInstall install;
    install.context().clock = [] { return fixedTime; };
    MainWindow main(install.context());
    main.show();
    SetLogfilesWindow window(install.context(), nullptr);
    QVERIFY(!ui(main).txtXML->isVisibleTo(&main));

    typeCommand(window, QString::number(SupportConsole::DebugCode(fixedTime)));
    QVERIFY(install.context().switches.DebugMode);
    QVERIFY(ui(main).txtXML->isVisibleTo(&main));
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown.last().text, QStringLiteral("Debugmodus wurde aktiviert"));
    QCOMPARE(install.dialogs.shown.last().icon, Dialogs::Icon::Critical);
    QCOMPARE(install.dialogs.shown.last().title, QStringLiteral("Tarvolo"));

    // the clock moving on does not change the codes of an open window
    install.context().clock = [] { return fixedTime.addSecs(3600); };
    typeCommand(window, QString::number(SupportConsole::UndebugCode(fixedTime)));
    QVERIFY(!install.context().switches.DebugMode);
    QVERIFY(!ui(main).txtXML->isVisibleTo(&main));
    QCOMPARE(install.dialogs.shown.last().text, QStringLiteral("Debugmodus wurde DE-aktiviert"));
    QCOMPARE(install.dialogs.shown.size(), 2);
    QCOMPARE(window.txtKommando->text(), QString::number(SupportConsole::UndebugCode(fixedTime)));
}

void LogfilesTest::wrongCodesDoNothing_data()
{
    QTest::addColumn<QString>("typed");
    const QString debug = QString::number(SupportConsole::DebugCode(fixedTime));
    QTest::newRow("code with a trailing blank") << debug + QLatin1Char(' ');
    QTest::newRow("code with a leading zero") << QLatin1Char('0') + debug;
    QTest::newRow("code of another minute")
        << QString::number(SupportConsole::DebugCode(fixedTime.addSecs(60)));
    QTest::newRow("the reference number") << SupportConsole::ReferenceNumber(fixedTime);
    QTest::newRow("access code with capital") << QStringLiteral("5130867K");
    QTest::newRow("empty") << QString();
}

void LogfilesTest::wrongCodesDoNothing()
{
    QFETCH(QString, typed);
    TestInstall install;
    install.context().clock = [] { return fixedTime; };
    SetLogfilesWindow window(install.context(), nullptr);
    typeCommand(window, typed);
    QVERIFY(install.dialogs.shown.isEmpty());
    QVERIFY(!install.context().switches.DebugMode);
    QVERIFY(!install.context().switches.ForeignBarcodeMode);
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System")), QStringLiteral("-"));
}

void LogfilesTest::codesetStoresMarker()
{
    TestInstall install;
    SetLogfilesWindow window(install.context(), nullptr);
    QTest::keyClicks(window.txtKommando, QStringLiteral("5130867k"));
    QTest::mouseClick(window.cmdKommando, Qt::LeftButton);
    QVERIFY(install.context().switches.ForeignBarcodeMode);
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System WHERE ID = '1'")),
             QString::fromLatin1(Schema::ForeignBarcodeMarker));
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown.first().icon, Dialogs::Icon::Information);
    QCOMPARE(install.dialogs.shown.first().text,
             QStringLiteral("Scannen von Barcodes außer Code-39 und Code-128 wurde freigeschalten"));
    QVERIFY(!install.context().switches.DebugMode);
}

void LogfilesTest::accessCodeComesFromSystemRecord()
{
    TestInstall install;
    install.db()->exec(QStringLiteral("UPDATE db20_System SET SupportCode = ?"), {QStringLiteral("x7'Q 9")});
    SetLogfilesWindow window(install.context(), nullptr);
    typeCommand(window, QStringLiteral("5130867k"));
    QVERIFY(install.dialogs.shown.isEmpty());
    typeCommand(window, QStringLiteral("x7'Q 9"));
    QVERIFY(install.context().switches.ForeignBarcodeMode);

    // without an access code in the record, nothing (not even an empty text) unlocks it
    TestInstall bare;
    bare.db()->exec(QStringLiteral("UPDATE db20_System SET SupportCode = NULL"));
    SetLogfilesWindow other(bare.context(), nullptr);
    typeCommand(other, QString());
    QVERIFY(!bare.context().switches.ForeignBarcodeMode);
    QVERIFY(bare.dialogs.shown.isEmpty());
}

void LogfilesTest::closingReturnsToBasicSettings()
{
    TestInstall install;
    QWidget basic;
    basic.setObjectName(QStringLiteral("frmSetSetup"));
    QPointer<SetLogfilesWindow> window = new SetLogfilesWindow(install.context(), &basic);
    window->show();
    QVERIFY(!basic.isVisible());
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    QVERIFY(basic.isVisible());
    QTRY_VERIFY(window.isNull());
}

TARVOLO_TEST_MAIN(LogfilesTest, GermanFormats | StaysWithoutWindows)

#include "LogfilesTest.moc"
