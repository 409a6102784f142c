// The scanner frame of the basic settings window: the option buttons, the
// cable help and the detection of the scanner's port.

#include "Cs1504Emulator.h"
#include "ObservedDriver.h"
#include "RealFaults.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "core/scanner/Cs1504Driver.h"
#include "ui/shell/CommonServices.h"

#include "ui/shell/HelpPicture.h"
#include "ui/settings/SetSetupWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <optional>

namespace {

// Grabs the button as an image and reads one pixel an eighth of the way across and half way down.
// This reads the button face to the left of a centred caption, so the result is the fill colour
// and not the colour of the text.
QColor buttonColour(QPushButton *button)
{
    const QImage shot = button->grab().toImage();
    return shot.pixelColor(shot.width() / 8, shot.height() / 2);
}

} // namespace

class AutoSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionButtonsSwitchDetectionAndList();
    void helpPicturesExplainOnYellow_data();
    void helpPicturesExplainOnYellow();
    void detection_data();
    void detection();
    // The rows come from EngineRows, which LogfilesTest::codesetWithDatabaseAway also uses.
    void detectionWithDatabaseAway_data() { EngineRows(); }
    void detectionWithDatabaseAway();
};

void AutoSetupTest::optionButtonsSwitchDetectionAndList()
{
    SettingsFixture f;
    // A fresh fixture and window per test, so the option state below is the window's starting
    // state and not one left over from another test.
    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    QVERIFY(ui(*setup).optScanner->isChecked());
    // Choosing "no scanner" must disable both the detection button and the port list; choosing the
    // scanner again must enable both.
    QTest::mouseClick(ui(*setup).optScannerNo, Qt::LeftButton);
    QVERIFY(!ui(*setup).cmdAutosetup->isEnabled());
    QVERIFY(!ui(*setup).SelectCOMcb->isEnabled());
    QTest::mouseClick(ui(*setup).optScanner, Qt::LeftButton);
    QVERIFY(ui(*setup).cmdAutosetup->isEnabled());
    QVERIFY(ui(*setup).SelectCOMcb->isEnabled());
}

void AutoSetupTest::helpPicturesExplainOnYellow_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("text");
    // The first column is the object name that findChild looks up below. The text must match the
    // label exactly, including the CRLF line breaks.
    QTest::newRow("scanner cable") << "img3"
                                   << "1. Stecken Sie alle Kabel aus\r\n2. Stecken Sie das Kabel an den PC an\r\n"
                                      "3. Stecken Sie das Kabel danach an den Scanner an\r\n"
                                      "4. Klicken Sie jetzt auf 'Scanner automatisch erkennen'";
    QTest::newRow("shop login")
        << "img2"
        << "Wenn Sie Kunde in unserem Online-Shop sind, können Sie Ihren Benutzername und das Kennwort "
           "eintippen. Nach einer kurzen Prüfung der Daten merkt sich unser Webserver Ihren Computer und Sie "
           "müssen sich künftig nicht mehr anmelden.";
}

void AutoSetupTest::helpPicturesExplainOnYellow()
{
    QFETCH(QString, picture);
    QFETCH(QString, text);
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    // The help label starts empty, so the comparison after the click proves that the click filled
    // it.
    QVERIFY(ui(*setup).labHelp->text().isEmpty());
    auto *image = setup->findChild<HelpPicture *>(picture);
    QVERIFY(image);
    QTest::mouseClick(image, Qt::LeftButton);
    QCOMPARE(ui(*setup).labHelp->text(), text);
    const QImage shot = ui(*setup).labHelp->grab().toImage();
    // Pixel (1, height-2) lies in the label's bottom-left corner, clear of the wrapped text, so it
    // shows the label's background and not a glyph.
    QCOMPARE(shot.pixelColor(1, shot.height() - 2), QColor(Qt::yellow));
}

void AutoSetupTest::detection_data()
{
    QTest::addColumn<int>("scannerPort");        // where the emulator hangs, -1: nowhere
    QTest::addColumn<QStringList>("emuOptions");
    // The number of ports the driver was asked to try, checked against driver.portsTried.
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("chosen");             // port list entry afterwards
    QTest::addColumn<QString>("remark");         // the one event log entry
    QTest::addColumn<QString>("warning");        // title of the warning box, empty: none

    // Port index 0 maps to the port file COM1 (scannerPort + 1), so detection stops after one try
    // and the list entry becomes 0.
    QTest::newRow("scanner on COM1") << 0 << QStringList() << 1 << "Scanner gefunden an COM 1" << 0
                                     << "Scanner gefunden COM 1" << QString();
    // An emulator at index 2 gives three tries (COM1, COM2, COM3, in that order) and list entry 2.
    QTest::newRow("scanner on COM3") << 2 << QStringList() << 3 << "Scanner gefunden an COM 3" << 2
                                     << "Scanner gefunden COM 3" << QString();
    // Without an emulator, all 21 tries (indexes 0 to 20) run, and the list falls back to entry 0,
    // which is the COM 1 that the warning text names.
    QTest::newRow("no scanner") << -1 << QStringList() << 21 << "Scanner nicht gefunden." << 0
                                << "Kein Scanner im Autosetup" << "Kein Scanner erkannt";
    // An emulator sits on COM2 but is started with --no-answer, and detection still runs the full
    // 21 tries as if nothing were there.
    QTest::newRow("port opens, clock reads all zero")
        << 1 << QStringList{QStringLiteral("--no-answer")} << 21 << "Scanner nicht gefunden." << 0
        << "Kein Scanner im Autosetup" << "Kein Scanner erkannt";
    // Index 16 is found on the 17th try, yet the list stays at entry 0 and a "nicht nutzbar"
    // warning follows.
    QTest::newRow("scanner on COM17, beyond the list")
        << 16 << QStringList() << 17 << "Scanner an COM 17 nicht nutzbar" << 0
        << "Scanner gefunden COM 17, nicht nutzbar" << "Scanner nicht nutzbar";
}

void AutoSetupTest::detection()
{
    QFETCH(int, scannerPort);
    QFETCH(QStringList, emuOptions);
    QFETCH(int, tries);
    QFETCH(QString, caption);
    QFETCH(int, chosen);
    QFETCH(QString, remark);
    QFETCH(QString, warning);

    ObservedDriver driver;
    SettingsFixture f(&driver);
    // The fixture is given the observed driver, whose inner driver is a real Cs1504Driver for the
    // install folder. The test reads the recorded tries and hooks from the observed driver.
    driver.inner = std::make_unique<Cs1504Driver>(f.install.folder());
    // Held in an optional so that rows with scannerPort -1 start no emulator at all.
    std::optional<Cs1504Emulator> emu;
    if (scannerPort >= 0) {
        // The emulator's path follows the same 1-based naming, so scannerPort 2 gives
        // DATA/ports/COM3 inside the install.
        emu.emplace(f.install.path(QStringLiteral("DATA/ports/COM%1").arg(scannerPort + 1)), QStringList(),
                    emuOptions);
        // Ends the row with the emulator's own error text if it could not start.
        QVERIFY2(emu->started(), qPrintable(emu->error()));
    }

    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    // Moving the list to entry 5 first means a final index of 0 proves that detection set it,
    // rather than the list keeping its starting value.
    ui(*setup).SelectCOMcb->setCurrentIndex(5);
    // before each try the button already tells which port is tried, on yellow
    QStringList captions;
    // Runs before each port attempt, while the click is still being handled. A failing QCOMPARE
    // here only returns from the lambda, but QtTest still records the failure.
    driver.beforeInit = [&](int) {
        captions << ui(*setup).cmdAutosetup->text();
        QCOMPARE(buttonColour(ui(*setup).cmdAutosetup), QColor(Qt::yellow));
    };
    // Detection runs inside this click, since every check on tries and captions follows it
    // directly.
    QTest::mouseClick(ui(*setup).cmdAutosetup, Qt::LeftButton);

    // Ports are tried from index 0 upwards without gaps. For example, try index 2 must have shown
    // "Prüfe COM 3" on the button.
    QCOMPARE(driver.portsTried.size(), tries);
    for (int i = 0; i < tries; ++i) {
        QCOMPARE(driver.portsTried[i], i);
        QCOMPARE(captions[i], QStringLiteral("Prüfe COM %1").arg(i + 1));
    }
    QCOMPARE(ui(*setup).cmdAutosetup->text(), caption);
    // A row counts as a success exactly when it expects no warning box.
    const bool found = warning.isEmpty();
    // The button ends green after a usable find and red otherwise, including the COM17 row where a
    // scanner did answer.
    QCOMPARE(buttonColour(ui(*setup).cmdAutosetup), found ? QColor(Qt::green) : QColor(Qt::red));
    QCOMPARE(ui(*setup).SelectCOMcb->currentIndex(), chosen);
    // Checked only when the emulator answers normally; with no emulator, or with --no-answer,
    // nothing is left to release.
    if (scannerPort >= 0 && emuOptions.isEmpty()) // the port that answered is released again
        QVERIFY(!driver.openAtEnd);
    // only a usable scanner turns "Speichern" green
    QCOMPARE(buttonColour(ui(*setup).cmdOK) == QColor(Qt::green), found);

    // Exactly one log entry, with fields joined by "|": the operation, this computer's name, the
    // row's remark, the user "-VB" and a final 0.
    QCOMPARE(f.eventLog(), QStringList{QStringLiteral("SetSetup|%1|%2|-VB|0").arg(LocalComputerName(), remark)});
    if (found) {
        QVERIFY(f.install.dialogs.shown.isEmpty());
    } else {
        QCOMPARE(f.install.dialogs.shown.size(), 1);
        QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(f.install.dialogs.shown[0].title, warning);
        // The fallback text is compared only where nothing answered; for the COM17 row only the
        // title and icon are checked.
        if (scannerPort < 0 || !emuOptions.isEmpty())
            QCOMPARE(f.install.dialogs.shown[0].text,
                     QStringLiteral("Der Scanner wurde nicht erkannt. Es wird standardmäßig COM 1 einstellt. Stellen "
                                    "Sie den COM-Port per Hand ein, wenn Sie einen Scanner besitzen."));
    }

    // the result is only a choice in the list until the window is saved
    QVERIFY(f.settingsRows(LocalComputerName()).isEmpty());
    // Saving writes the chosen port 1-based, so chosen 2 is stored as "3".
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    QCOMPARE(f.settingsRows(LocalComputerName())[0]["COMport"], QString::number(chosen + 1));
}

// The scanner is found while the database is away: its port is chosen all
// the same, the user learns that the log entry failed, and "Speichern" does
// not turn green.
void AutoSetupTest::detectionWithDatabaseAway()
{
    ObservedDriver driver;
    SettingsFixture f(&driver);
    ON_ENGINE(f.install);
    driver.inner = std::make_unique<Cs1504Driver>(f.install.folder());
    // The emulator is on COM3 with no options, so it answers on the third try.
    Cs1504Emulator emu(f.install.path(QStringLiteral("DATA/ports/COM3")), QStringList(), QStringList());
    QVERIFY2(emu.started(), qPrintable(emu.error()));

    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    {
        // The database is away only for this block's lifetime; the click falls inside it, and the
        // checks below run with the database back.
        DatabaseAway away(f.install);
        // Skips with the reason given when the database cannot be taken away for this engine.
        if (!away.held())
            QSKIP(qPrintable(away.why()));
        QTest::mouseClick(ui(*setup).cmdAutosetup, Qt::LeftButton);
    }
    QCOMPARE(ui(*setup).cmdAutosetup->text(), QStringLiteral("Scanner gefunden an COM 3"));
    QCOMPARE(buttonColour(ui(*setup).cmdAutosetup), QColor(Qt::green));
    // Entry 2 is COM 3: the found port is still chosen even though the log entry failed.
    QCOMPARE(ui(*setup).SelectCOMcb->currentIndex(), 2);
    QVERIFY(buttonColour(ui(*setup).cmdOK) != QColor(Qt::green));
    // The failed write leaves the log empty, as it would be without a log write.
    QVERIFY(f.eventLog().isEmpty());
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown shown = f.install.dialogs.shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    // Only the fixed opening of the text is compared; the full text is printed if it differs.
    QVERIFY2(shown.text.startsWith(QStringLiteral("Die Aktion wurde abgebrochen.\r\n\r\n")), qPrintable(shown.text));
}

TARVOLO_TEST_MAIN(AutoSetupTest, GermanFormats | StaysWithoutWindows)

#include "AutoSetupTest.moc"
