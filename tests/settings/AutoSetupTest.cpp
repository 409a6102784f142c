// The scanner frame of the basic settings window: the option buttons, the
// cable help and the detection of the scanner's port.

#include "SettingsFixture.h"
#include "SettingsTests.h"

#include "settings/HelpPicture.h"
#include "settings/SetSetupWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class AutoSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionButtonsSwitchDetectionAndList();
    void helpPicturesExplainOnYellow_data();
    void helpPicturesExplainOnYellow();
};

void AutoSetupTest::optionButtonsSwitchDetectionAndList()
{
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = new SetSetupWindow(f.install.context());
    setup->show();
    QVERIFY(setup->optScanner->isChecked());
    QTest::mouseClick(setup->optScannerNo, Qt::LeftButton);
    QVERIFY(!setup->cmdAutosetup->isEnabled());
    QVERIFY(!setup->SelectCOMcb->isEnabled());
    QTest::mouseClick(setup->optScanner, Qt::LeftButton);
    QVERIFY(setup->cmdAutosetup->isEnabled());
    QVERIFY(setup->SelectCOMcb->isEnabled());
}

void AutoSetupTest::helpPicturesExplainOnYellow_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("text");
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
    QVERIFY(setup->labHelp->text().isEmpty());
    auto *image = setup->findChild<HelpPicture *>(picture);
    QVERIFY(image);
    QTest::mouseClick(image, Qt::LeftButton);
    QCOMPARE(setup->labHelp->text(), text);
    const QImage shot = setup->labHelp->grab().toImage();
    QCOMPARE(shot.pixelColor(1, shot.height() - 2), QColor(Qt::yellow));
}

static RegisterSettingsTest<AutoSetupTest> registerAutoSetupTest;

#include "AutoSetupTest.moc"
