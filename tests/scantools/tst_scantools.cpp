// The scanner tools window and the scanner date window, on the real driver
// against the emulator over a pseudo-terminal.

#include "Cs1504Emulator.h"
#include "MainControls.h"
#include "RealFaults.h"
#include "TestInstall.h"
#include "WindowControls.h"

#include "core/scanner/Cs1504Driver.h"
#include "ui/scanner/ScannerFrame.h"
#include "ui/scanner/SetScanWindow.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

namespace {

const QDateTime FixedNow(QDate(2026, 3, 5), QTime(14, 3, 27));

// Splits a text box on every run of CR and LF characters and drops empty pieces, so "\r\n" endings
// and blank lines never yield empty entries. An empty box gives an empty list, which the checks
// for an empty protocol rely on.
QStringList lines(const QPlainTextEdit *box)
{
    return box->toPlainText().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

// A tools window on a temporary installation whose settings name COM3, with
// the real driver reading CTS from the emulator. SERVER: the database is a
// new one on the tests' PostgreSQL server; onServer tells whether it could be made.
struct Tools
{
    // The members are built in declaration order, not in the order of this list. `install` is
    // declared before `driver` and `context`, so `install.folder()` already names a ready folder
    // when the driver and context take it; moving `install` below them would break that.
    explicit Tools(bool server = false)
        : driver(install.folder(), std::make_unique<EmulatorSerialLine>()),
          context(install.folder(), install.dialogs, driver)
    {
        // The server is chosen before the settings row is written and before the window is
        // created. On failure `onServer` stays false and `noServer` holds the reason the test
        // prints when it skips.
        if (server)
            onServer = install.useServer(&noServer);
        // The stored port "3" is why the port box shows COM3 at load. It is index 2 of the box,
        // which is the index the tests pass when they open a port on the emulator.
        install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("3")}});
        // Every time the tests expect, such as "um 14:03:27" or "3/5/2026 14:3:27", comes from
        // this fixed clock.
        context.clock = [] { return FixedNow; };
        // This sets the driver's retry count before any window exists. The window's retry box
        // still reads "0" at load, so it only takes the driver's value when "DLLSettingsRefresh"
        // is clicked.
        driver.csp2SetRetryCount(1);
        window = new SetScanWindow(context);
        window->show();
    }
    // `window` is a QPointer, so if Qt has already destroyed the window, `data()` is null and the
    // delete does nothing.
    ~Tools() { delete window.data(); }

    // This is where the emulator's pseudo-terminal is linked for port COM<com>. With no emulator
    // on a port, as for COM5, opening that port fails.
    QString link(int com = 3) const { return install.path(QStringLiteral("DATA/ports/COM%1").arg(com)); }
    // The click goes 5 pixels in from the left edge and halfway down. That point lies inside both
    // a push button and a check box's indicator, whereas the centre of a wide check box may miss
    // its clickable part.
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2)); }
    // QVERIFY inside this helper only returns from the helper. The failure is recorded, but the
    // calling test keeps running.
    void open()
    {
        click(ui(*window).OpenCom);
        QVERIFY(window->connected());
    }
    QStringList protocol() const { return lines(ui(*window).Text1); }
    // MAIN started on this installation; with PORT it holds that zero-based port.
    void startMain(MainWindow &main, int port = -1)
    {
        QCOMPARE(main.startUp(), MainWindow::StartResult::Ready);
        QVERIFY(!main.scannerFrame()->connected());
        if (port < 0)
            return;
        ui(main).SelectCOMcb->setCurrentIndex(port);
        QTest::mouseClick(ui(main).OpenCom, Qt::LeftButton);
        QVERIFY(main.scannerFrame()->connected());
    }
    // This counts event log rows for the "SetScan" operation whose remark is `remark`, with the
    // user and success columns fixed as shown. The remark is bound as a parameter, not pasted into
    // the SQL.
    int logEntries(const QString &remark) const
    {
        return install.db()
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel WHERE Vorgang = 'SetScan' AND "
                                    "Bemerkung = ? AND Benutzer = '-VB' AND Erfolg = '0'"),
                     {remark})
            .toInt();
    }

    TestInstall install;
    bool onServer = false;
    QString noServer;
    Cs1504Driver driver;
    AppContext context;
    QPointer<SetScanWindow> window;
};

// Fails the test at once if the emulator could not start, and shows the emulator's own error text.
#define START(emulator) QVERIFY2((emulator).started(), qPrintable((emulator).error()))

} // namespace

class TestScanTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Traces: "   -7 x" skips the blanks and keeps the sign, giving -7. " &H1f" is hexadecimal 1f,
    // which is 31. "3.6" rounds to 4, but "2.5" rounds to the even 2. In "1.2.3" the second point
    // ends the number at 1.2, which rounds to 1.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("text after the number") << "12abc" << qint64(12);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("no number") << "abc" << qint64(0);
        QTest::newRow("leading blanks, sign") << "   -7 x" << qint64(-7);
        QTest::newRow("hexadecimal") << " &H1f" << qint64(31);
        QTest::newRow("decimal rounded") << "3.6" << qint64(4);
        QTest::newRow("half to even") << "2.5" << qint64(2);
        QTest::newRow("second point ends") << "1.2.3" << qint64(1);
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(LeadingNumber(text), number);
    }

    // Checks the window as the constructor leaves it: the title, the five tabs with the first one
    // current, 16 ports with the stored COM3 selected, and a stopped one-second CTS timer.
    void windowAtLoad()
    {
        Tools t;
        SetScanWindow *w = t.window;
        QCOMPARE(w->objectName(), QStringLiteral("frmSetScan"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Tarvolo - Einstellungen für Scanner"));
        QStringList tabs;
        for (int i = 0; i < ui(*w).FunctionsTab->count(); ++i)
            tabs << ui(*w).FunctionsTab->tabText(i);
        QCOMPARE(tabs, (QStringList{"Basis", "Experte", "DLL Einstellungen", "Barcodes lesen", "Geräte-Info"}));
        QCOMPARE(ui(*w).FunctionsTab->currentIndex(), 0);
        // 16 entries; the stored "3" selects the third, COM3.
        QCOMPARE(ui(*w).SelectCOMcb->count(), 16);
        QCOMPARE(ui(*w).SelectCOMcb->currentText(), QStringLiteral("COM3")); // the stored port
        QCOMPARE(ui(*w).tbDeviceState->text(), QStringLiteral("Nicht verbunden"));
        QCOMPARE(ui(*w).SelectedComPort->text(), QStringLiteral("Communications"));
        QVERIFY(!ui(*w).dllVersionTb->text().isEmpty());
        QVERIFY(ui(*w).Status->text().isEmpty());
        QVERIFY(ui(*w).Text1->isReadOnly());
        QCOMPARE(ui(*w).CTSStateTimer->interval(), 1000);
        QVERIFY(!ui(*w).CTSStateTimer->isActive());
        QCOMPARE(ui(*w).DLLRetryCountText->text(), QStringLiteral("0"));
        QVERIFY(ui(*w).cmdOK->isDefault());
        // what needs a connection is off; parameters, retry count, erase and info are not
        for (QPushButton *b : {ui(*w).GetTime, ui(*w).SetTime, ui(*w).SetDefaults, ui(*w).PowerDown, ui(*w).WakeUp, ui(*w).ReadBarCode,
                               ui(*w).AutoDownloadApply, ui(*w).CloseCom})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!ui(*w).AutoDownloadEnabled->isEnabled());
        for (QPushButton *b : {ui(*w).GetParam, ui(*w).SetParam, ui(*w).DLLSettingsApply, ui(*w).DLLSettingsDefault,
                               ui(*w).DLLSettingsRefresh, ui(*w).ClearBarcodes, ui(*w).CS1504InfoRefresh, ui(*w).OpenCom})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(t.protocol().isEmpty()); // the port is not opened at load
    }

    // F1 on the parameter field, a click on the help image and F1 in the date window all open the
    // same help topic.
    void helpTopic()
    {
        Tools t;
        // Returns the first visible HelpWindow among the top-level windows, or null if none is
        // shown. That is why each QVERIFY(help()) checks that the key or click opened help.
        const auto help = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<HelpWindow *>(w); found && found->isVisible())
                    return found;
            }
            return static_cast<HelpWindow *>(nullptr);
        };
        const QString topic = QStringLiteral("Sourcecode/def/3lokal.htm#a63");
        // A key click only reaches the focused widget of the active window. So the test waits
        // until the window is exposed, activates it, and retries until the field really has focus.
        QVERIFY(QTest::qWaitForWindowExposed(t.window.data()));
        t.window->activateWindow();
        ui(*t.window).FunctionsTab->setCurrentIndex(1);
        ui(*t.window).GetParamNum->setFocus();
        QTRY_VERIFY(ui(*t.window).GetParamNum->hasFocus());
        QTest::keyClick(ui(*t.window).GetParamNum, Qt::Key_F1);
        QVERIFY(help());
        QCOMPARE(help()->currentTopic(), topic);
        // F1 opens help without typing anything into the field.
        QVERIFY(ui(*t.window).GetParamNum->text().isEmpty());
        help()->close();
        QTest::mouseClick(ui(*t.window).imgHelp, Qt::LeftButton);
        QVERIFY(help());
        QCOMPARE(help()->currentTopic(), topic);
        help()->close();

        // The date window is built on the same context with the tools window as its parent, so its
        // F1 must lead to the same topic.
        SetScanDateWindow date(t.context, *t.window);
        date.show();
        QVERIFY(QTest::qWaitForWindowExposed(&date));
        date.activateWindow();
        ui(date).DTPicker1->setFocus();
        QTRY_VERIFY(ui(date).DTPicker1->hasFocus());
        QTest::keyClick(ui(date).DTPicker1, Qt::Key_F1);
        QVERIFY(help());
        QCOMPARE(help()->currentTopic(), topic);
        help()->close();
    }

    // The emulator holds one label, so once COM3 is open the CTS line reads "ON".
    void openCloseAndCts()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(1, 6));
        START(emu);
        SetScanWindow *w = t.window;

        // a refused open still starts the timer, which then shows "Fehler"
        ui(*w).SelectCOMcb->setCurrentIndex(4);
        t.click(ui(*w).OpenCom);
        QCOMPARE(t.protocol(), QStringList{"Fehler beim Öffnen von COM5"});
        QVERIFY(!w->connected());
        QVERIFY(ui(*w).CTSStateTimer->isActive());
        QVERIFY(!ui(*w).CloseCom->isEnabled());
        QVERIFY(ui(*w).OpenCom->isEnabled());
        // The tick is called directly so the test need not wait the timer's full second.
        w->CtsTimerTick();
        QCOMPARE(ui(*w).CTSState->text(), QStringLiteral("Fehler"));

        ui(*w).SelectCOMcb->setCurrentIndex(2);
        t.click(ui(*w).OpenCom);
        QCOMPARE(t.protocol().last(), QStringLiteral("COM3 geöffnet"));
        QCOMPARE(ui(*w).tbDeviceState->text(), QStringLiteral("Verbunden"));
        QVERIFY(!ui(*w).OpenCom->isEnabled() && !ui(*w).SelectCOMcb->isEnabled() && ui(*w).CloseCom->isEnabled());
        QVERIFY(ui(*w).GetTime->isEnabled() && ui(*w).ReadBarCode->isEnabled() && ui(*w).AutoDownloadEnabled->isEnabled());
        w->CtsTimerTick();
        // After the erase, the next tick shows "OFF", so the CTS display follows what the scanner
        // holds.
        QCOMPARE(ui(*w).CTSState->text(), QStringLiteral("ON")); // the scanner holds a barcode
        t.click(ui(*w).ClearBarcodes);
        w->CtsTimerTick();
        QCOMPARE(ui(*w).CTSState->text(), QStringLiteral("OFF"));
        // the open port is not stored
        QCOMPARE(t.install.db()->scalar(QStringLiteral("SELECT COMport FROM db07_Einstellungen")),
                 QStringLiteral("3"));

        t.click(ui(*w).CloseCom);
        // After closing, the timer is stopped, the buttons return to their load state and the
        // driver reports a negative CTS.
        QCOMPARE(t.protocol().last(), QStringLiteral("COM Port Geschlossen"));
        QVERIFY(!ui(*w).CTSStateTimer->isActive());
        QCOMPARE(ui(*w).tbDeviceState->text(), QStringLiteral("Nicht verbunden"));
        QVERIFY(ui(*w).OpenCom->isEnabled() && !ui(*w).CloseCom->isEnabled() && !ui(*w).GetTime->isEnabled());
        QVERIFY(t.driver.csp2GetCTS() < 0); // released
    }

    // Each emulator label is type, code and time separated by tabs. The box shows a header with
    // the label count and the clock time, then the mode, then per label its type on one line and
    // an indented code plus time on the next.
    void readAndEraseMemory()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), {QStringLiteral("Code 39\tABC-123\t05.03.2024 09:07:03"),
                                      QStringLiteral("EAN-13\t4006381333931\t06.03.2024 10:00:00")});
        START(emu);
        t.open();
        SetScanWindow *w = t.window;
        t.click(ui(*w).ReadBarCode);
        QCOMPARE(lines(ui(*w).BarCodeData),
                 (QStringList{"Lese 2 Barcodes um 14:03:27", "ASCII Mode ON", "Code 39",
                              " ABC-123 05.03.2024 09:07:03", "EAN-13", " 4006381333931 06.03.2024 10:00:00"}));
        QCOMPARE(t.protocol().last(), QStringLiteral("Reading 2 Barcodes um 14:03:27"));
        // Reading leaves both labels in the emulator and writes no rows to db03_ArtikelScan.
        QCOMPARE(emu.state(QStringLiteral("barcodes")), 2); // reading stores and erases nothing
        QCOMPARE(t.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan")),
                 QStringLiteral("0"));

        // erasing asks nothing
        t.click(ui(*w).ClearBarcodes);
        QCOMPARE(t.protocol().last(), QStringLiteral("Lösche Barcodes im Scanner"));
        QCOMPARE(emu.state(QStringLiteral("barcodes")), 0);
        // The erase goes ahead without any dialog being recorded.
        QVERIFY(t.install.dialogs.shown.isEmpty());

        t.click(ui(*w).ClearDisplay);
        QVERIFY(ui(*w).BarCodeData->toPlainText().isEmpty());
        t.click(ui(*w).ReadBarCode);
        // A read with an empty memory writes only "Keine Barcodes zu Lesen.".
        QCOMPARE(lines(ui(*w).BarCodeData), QStringList{"Keine Barcodes zu Lesen."});
    }

    // Each row runs a read and then an erase. Only the first lines of the barcode box are
    // compared, and the protocol line may appear anywhere. For one label the box says "Barcode"
    // but the protocol says "Barcodes".
    void readFaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("barcodeBox");
        QTest::addColumn<QString>("protocol");
        QTest::newRow("binary mode") << QStringList{"--binary"}
                                     << QStringList{"Lese 1 Barcode um 14:03:27", "Binary Mode ON"}
                                     << "Reading 1 Barcodes um 14:03:27";
        QTest::newRow("erase refused") << QStringList{"--refuse", "2"}
                                       << QStringList{"Lese 1 Barcode um 14:03:27", "ASCII Mode ON", "Code 39"}
                                       << "Löschen schlug fehl!";
        QTest::newRow("no answer to the upload")
            << QStringList{"--no-answer"} << QStringList{"Keine Barcodes zu Lesen."}
            << "Fehler: Lesen des Speichers (Der Scanner antwortet nicht)";
    }
    void readFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, barcodeBox);
        QFETCH(QString, protocol);
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(1, 6), arguments);
        START(emu);
        t.open();
        t.click(ui(*t.window).ReadBarCode);
        t.click(ui(*t.window).ClearBarcodes);
        // `mid(0, size)` keeps the comparison to the expected opening lines and ignores whatever
        // follows.
        QCOMPARE(lines(ui(*t.window).BarCodeData).mid(0, barcodeBox.size()), barcodeBox);
        QVERIFY2(t.protocol().contains(protocol), qPrintable(t.protocol().join(" | ")));
    }

    // Two labels are in memory, so once auto download is applied, the first tick finds CTS on and
    // reads and erases on its own.
    void autoDownload()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(2, 6));
        START(emu);
        t.open();
        SetScanWindow *w = t.window;

        // "Anwenden" only while the box differs from what is active
        QVERIFY(ui(*w).AutoDownloadApply->isEnabled()); // as the connection left it
        // Switching to tab 3 disables "Anwenden" again, because the box then matches the active
        // state.
        ui(*w).FunctionsTab->setCurrentIndex(3);
        QVERIFY(!ui(*w).AutoDownloadApply->isEnabled());
        t.click(ui(*w).AutoDownloadEnabled);
        QVERIFY(ui(*w).AutoDownloadApply->isEnabled());
        t.click(ui(*w).AutoDownloadApply);
        QVERIFY(w->autoDownloadActive());
        QVERIFY(!ui(*w).AutoDownloadApply->isEnabled());
        // While auto download is active, the manual read and erase buttons stay off.
        QVERIFY(!ui(*w).ReadBarCode->isEnabled() && !ui(*w).ClearBarcodes->isEnabled());

        // CTS on: read and erase although their buttons are off
        w->CtsTimerTick();
        QCOMPARE(ui(*w).CTSState->text(), QStringLiteral("ON"));
        // `mid(1)` skips "COM3 geöffnet". Six box lines are the header, the mode, and a type line
        // plus a code line for each of the two labels.
        QCOMPARE(t.protocol().mid(1), (QStringList{"Auto Download aktiviert!", "Reading 2 Barcodes um 14:03:27",
                                                   "Lösche Barcodes im Scanner"}));
        QCOMPARE(lines(ui(*w).BarCodeData).size(), 6);
        QCOMPARE(emu.state(QStringLiteral("barcodes")), 0);
        // erased, the line is off and nothing more happens
        w->CtsTimerTick();
        QCOMPARE(ui(*w).CTSState->text(), QStringLiteral("OFF"));
        // Four protocol lines means the second tick, with the memory empty, added nothing.
        QCOMPARE(t.protocol().size(), 4);

        // Turning the box off and applying again turns the manual buttons back on.
        t.click(ui(*w).AutoDownloadEnabled);
        t.click(ui(*w).AutoDownloadApply);
        QVERIFY(!w->autoDownloadActive());
        QVERIFY(ui(*w).ReadBarCode->isEnabled() && ui(*w).ClearBarcodes->isEnabled());
    }

    void deviceInfo_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("protocol");
        // When connected, the boxes show what the emulator's options set. When not connected, each
        // box shows question marks and the protocol gets one error line per value read.
        QTest::newRow("connected") << true << QStringList{"0xABCDEF10110", "0x31", "0x16", "NBRXY", "0x1", "0x1"}
                                   << QStringList{"COM3 geöffnet"};
        QTest::newRow("not connected")
            << false << QStringList{"0x??????????", "0x??", "0x????", "????????", "0x????", "0x????"}
            << QStringList{"Fehler: Device-ID lesen", "Fehler: Protokollversion lesen", "Fehler: Systemstatus lesen",
                           "Fehler: Firmwareversion lesen", "Fehler: ASCII Modus lesen", "Fehler: RTC Modus lesen"};
    }
    void deviceInfo()
    {
        QFETCH(bool, connect);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, protocol);
        Tools t;
        // No labels here, only device details given as emulator options.
        Cs1504Emulator emu(t.link(), {}, {"--serial", "0A0B0C0D0E0F1011", "--firmware", "NBRXY", "--low-battery"});
        START(emu);
        if (connect)
            t.open();
        SetScanWindow *w = t.window;
        t.click(ui(*w).CS1504InfoRefresh);
        QCOMPARE((QStringList{ui(*w).DeviceIDText->text(), ui(*w).Protocoltext->text(), ui(*w).SystemStatusText->text(),
                              ui(*w).SWVersionText->text(), ui(*w).AsciiModeText->text(), ui(*w).RTCModeText->text()}),
                 boxes);
        // When connected the protocol holds just the open line, so a successful refresh writes
        // nothing there.
        QCOMPARE(t.protocol(), protocol);
    }

    void clock()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), {}, {"--clock", "05.03.2024 09:07:03"});
        START(emu);
        t.open();
        SetScanWindow *w = t.window;
        t.click(ui(*w).GetTime);
        // `mid(1, 1)` is the line after "COM3 geöffnet". The time follows as M/D/YYYY H:M:S
        // without leading zeros, and the seconds may be 3 to 9 because the emulator's clock keeps
        // running during the test.
        QCOMPARE(t.protocol().mid(1, 1), QStringList{"CS1504 Lese Zeit: "});
        QVERIFY2(QRegularExpression(QStringLiteral("^3/5/2024 9:7:[3-9]$")).match(t.protocol().last()).hasMatch(),
                 qPrintable(t.protocol().join(" | ")));

        // "Zeit einstellen" opens the date window modally; "Abbruch" sends nothing
        const int received = emu.state(QStringLiteral("received"));
        bool sawModal = false;
        // The click on "Zeit einstellen" blocks in the modal window's event loop, so this
        // zero-delay timer runs inside that loop. It checks the window and cancels it. A QCOMPARE
        // failing here only leaves the lambda, which is why `sawModal` is checked afterwards.
        QTimer::singleShot(0, [&] {
            auto *date = qobject_cast<SetScanDateWindow *>(QApplication::activeModalWidget());
            sawModal = date && date->objectName() == QLatin1String("frmSetScanDate");
            if (date) {
                QCOMPARE(date->windowTitle(), QStringLiteral("Tarvolo - Scannerdatum"));
                // The window opens on the context clock's date and time.
                QCOMPARE(ui(*date).MonthView1->selectedDate(), FixedNow.date());
                QCOMPARE(ui(*date).DTPicker1->time(), FixedNow.time());
                ui(*date).CancelButton->click();
            }
        });
        t.click(ui(*w).SetTime);
        QVERIFY(sawModal);
        QCOMPARE(emu.state(QStringLiteral("received")), received);

        // a date up to 2000 sends 0 as the year byte
        {
            // Here the window is built directly rather than run modally. Clicking OK still sends
            // the time and sets the result to Accepted.
            SetScanDateWindow date(t.context, *w);
            ui(date).MonthView1->setSelectedDate(QDate(1999, 12, 31));
            ui(date).DTPicker1->setTime(QTime(23, 59, 50));
            ui(date).OKButton->click();
            QCOMPARE(date.result(), int(QDialog::Accepted));
        }
        // 31.12.1999 goes out with year byte 0, so the protocol reports the year as 2000.
        QCOMPARE(t.protocol().mid(t.protocol().size() - 2), (QStringList{"Date/Time Set to:", "12/31/2000 23:59:50"}));
        QByteArray stored;
        QCOMPARE(t.driver.csp2GetTime(stored), 0);
        // The driver reads the time back from the emulator. From byte 3 on it must match the day,
        // month and zero year byte sent above, so the zero byte is checked on the device and not
        // just in the text.
        QCOMPARE(stored.mid(3), QByteArray::fromHex("1f0c00"));

        // the system time, with calendar and picker switched off
        {
            // With "UseSystemDT" checked, the selected 2030 date is ignored and the context clock
            // is sent, which gives "3/5/2026 14:3:27".
            SetScanDateWindow date(t.context, *w);
            ui(date).MonthView1->setSelectedDate(QDate(2030, 1, 1));
            QTest::mouseClick(ui(date).UseSystemDT, Qt::LeftButton, {}, QPoint(5, ui(date).UseSystemDT->height() / 2));
            QVERIFY(!ui(date).MonthView1->isEnabled() && !ui(date).DTPicker1->isEnabled());
            ui(date).OKButton->click();
        }
        QCOMPARE(t.protocol().last(), QStringLiteral("3/5/2026 14:3:27"));

        // a scanner that does not answer
        emu.stop();
        {
            SetScanDateWindow date(t.context, *w);
            ui(date).OKButton->click();
        }
        QCOMPARE(t.protocol().last(), QStringLiteral("Error: Could not set Date/Time"));
    }

    void parameters()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), {}, {"--param", "12=171"});
        START(emu);
        SetScanWindow *w = t.window;
        t.open();

        // "12abc" reads as parameter 12. The emulator holds 171 there, which shows as 0xAB.
        ui(*w).GetParamNum->setText(QStringLiteral("12abc"));
        t.click(ui(*w).GetParam);
        QCOMPARE(lines(ui(*w).AdvancedText), (QStringList{"Get Param 12", "Wert:  0xAB"}));

        // "&H1f" is 31 and is shown as "1F". A successful set adds one "ParameterModify" log row.
        ui(*w).ParamValue->setText(QStringLiteral("&H1f"));
        t.click(ui(*w).SetParam);
        QCOMPARE(lines(ui(*w).AdvancedText).last(), QStringLiteral("Setze Parameter 12 auf 1F"));
        QCOMPARE(t.logEntries(QStringLiteral("ParameterModify")), 1);
        t.click(ui(*w).GetParam);
        QCOMPARE(lines(ui(*w).AdvancedText).last(), QStringLiteral("Wert:  0x1F"));

        // an unknown parameter; an empty field reads parameter 0
        ui(*w).GetParamNum->setText(QStringLiteral("300"));
        t.click(ui(*w).GetParam);
        QCOMPARE(t.protocol().last(), QStringLiteral("Fehler: Lesen von Parameter 300"));
        t.click(ui(*w).SetParam);
        QCOMPARE(t.protocol().mid(t.protocol().size() - 2),
                 (QStringList{"Fehler beim Ändern von Parameter 300", "   auf 1F"}));
        QCOMPARE(t.logEntries(QStringLiteral("ParameterModify")), 2);
        // An empty field reads as 0, just as LeadingNumber gives 0 for "".
        ui(*w).GetParamNum->clear();
        t.click(ui(*w).GetParam);
        QCOMPARE(t.protocol().last(), QStringLiteral("Fehler: Lesen von Parameter 0"));

        // a value that is no byte is not sent and not logged
        const int received = emu.state(QStringLiteral("received"));
        // 256 does not fit in a byte. It is refused before anything is sent, so neither the
        // emulator's count nor the log count changes.
        ui(*w).GetParamNum->setText(QStringLiteral("12"));
        ui(*w).ParamValue->setText(QStringLiteral("256"));
        t.click(ui(*w).SetParam);
        QVERIFY(t.protocol().last().startsWith(QStringLiteral("Fehler: Parameter Wert 256")));
        QCOMPARE(emu.state(QStringLiteral("received")), received);
        QCOMPARE(t.logEntries(QStringLiteral("ParameterModify")), 2);
    }

    // The event log entry comes first: when it cannot be written, the
    // parameter is not sent, and the protocol box says why.
    void parameterNotLoggedIsNotSent_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    // The database is unavailable only inside the block, while "SetParam" runs. Once `away` is
    // gone the log count can be read again. It shows 0 rows, and reading the parameter still gives
    // the old 0xAB.
    void parameterNotLoggedIsNotSent()
    {
        QFETCH(bool, server);
        Tools t(server);
        if (server && !t.onServer)
            QSKIP(qPrintable(t.noServer));
        Cs1504Emulator emu(t.link(), {}, {"--param", "12=171"});
        START(emu);
        SetScanWindow *w = t.window;
        t.open();
        ui(*w).GetParamNum->setText(QStringLiteral("12"));
        ui(*w).ParamValue->setText(QStringLiteral("31"));
        {
            DatabaseAway away(t.install);
            if (!away.held())
                QSKIP(qPrintable(away.why()));
            t.click(ui(*w).SetParam);
        }
        QCOMPARE(t.protocol().last(), QStringLiteral("Parameter 12 nicht gesendet"));
        QVERIFY2(t.protocol().join(QLatin1Char('|')).contains(QStringLiteral("Ereignisprotokoll konnte nicht geschrieben werden")),
                 qPrintable(t.protocol().join(QLatin1Char('|'))));
        QCOMPARE(t.logEntries(QStringLiteral("ParameterModify")), 0);
        t.click(ui(*w).GetParam);
        QCOMPARE(lines(ui(*w).AdvancedText).last(), QStringLiteral("Wert:  0xAB"));
    }

    // No emulator is needed here; the retry count lives in the driver.
    void retryCount()
    {
        Tools t;
        SetScanWindow *w = t.window;
        t.driver.csp2SetRetryCount(3);
        t.click(ui(*w).DLLSettingsRefresh);
        QCOMPARE(ui(*w).RetryCount->value(), 3);
        QCOMPARE(ui(*w).DLLRetryCountText->text(), QStringLiteral("3"));
        QCOMPARE(t.protocol().last(), QStringLiteral("Get Retry Count ergab 3"));

        // "Standard" sends nothing until "Speichern"
        t.click(ui(*w).DLLSettingsDefault);
        QCOMPARE(ui(*w).DLLRetryCountText->text(), QStringLiteral("5"));
        QCOMPARE(t.driver.csp2GetRetryCount(), 3);
        t.click(ui(*w).DLLSettingsApply);
        QCOMPARE(t.driver.csp2GetRetryCount(), 5);
        QCOMPARE(t.protocol().last(), QStringLiteral("Setze Retry Zähler auf 5"));
        QCOMPARE(ui(*w).RetryCount->maximum(), Cs1504Driver::MaxRetryCount);
    }

    void deviceButtons_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("reset declined") << false;
        QTest::newRow("reset confirmed") << true;
    }
    // The scripted answer decides the reset. Either way the question is recorded once with its
    // title and text. Only a confirmed reset erases both labels and logs "FactoryDefault".
    void deviceButtons()
    {
        QFETCH(bool, confirm);
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(2, 6));
        START(emu);
        t.open();
        SetScanWindow *w = t.window;
        t.install.dialogs.answers = {confirm};
        t.click(ui(*w).SetDefaults);
        QCOMPARE(t.install.dialogs.shown.size(), 1);
        QCOMPARE(t.install.dialogs.shown[0].title, QStringLiteral("Scanner Werkstzustand Reset"));
        QCOMPARE(t.install.dialogs.shown[0].text,
                 QStringLiteral("Dies Löscht alle Daten auf dem \r\nScanner. Wollen Sie alle Daten löschen?"));
        QCOMPARE(emu.state(QStringLiteral("barcodes")), confirm ? 0 : 2);
        QCOMPARE(t.logEntries(QStringLiteral("FactoryDefault")), confirm ? 1 : 0);

        // switch-off and wake-up write no protocol line
        const int before = t.protocol().size();
        t.click(ui(*w).PowerDown);
        QCOMPARE(emu.state(QStringLiteral("asleep")), 1);
        t.click(ui(*w).WakeUp);
        QCOMPARE(t.protocol().size(), before);
    }

    // The main window opens COM3 and is hidden; then the tools window opens COM3 too. Escape
    // closes the tools window, and once posted deferred deletes have run the window must be gone.
    // The main window is then shown again, the port is released and the main window's protocol
    // ends with "COM Port Geschlossen!", with an exclamation mark that the tools window's line
    // lacks.
    void closingReleasesThePort()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(1, 6));
        START(emu);
        // the main window holds the port when the tools window opens
        MainWindow main(t.context);
        t.startMain(main, 2);
        main.hide();

        QPointer<QWidget> tools = OpenSetScan(t.context);
        QCOMPARE(tools->objectName(), QStringLiteral("frmSetScan"));
        auto *w = qobject_cast<SetScanWindow *>(tools.data());
        QVERIFY(w);
        ui(*w).SelectCOMcb->setCurrentIndex(2);
        QTest::mouseClick(ui(*w).OpenCom, Qt::LeftButton);
        QVERIFY(ui(*w).CTSStateTimer->isActive());
        QTest::keyClick(w, Qt::Key_Escape); // "Speichern" is the cancel button too
        QVERIFY(tools.isNull() || !tools->isVisible());
        // Flushing deferred deletes is what lets `tools.isNull()` prove the window was deleted
        // rather than just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tools.isNull());

        QVERIFY(main.isVisible());
        QVERIFY(t.driver.csp2GetCTS() < 0); // released
        QVERIFY(!main.scannerFrame()->connected());
        QVERIFY(ui(main).OpenCom->isEnabled());
        QCOMPARE(lines(ui(main).Text1).constLast(), QStringLiteral("COM Port Geschlossen!"));
    }

    // The port search of the basic settings window takes over the port the
    // main window holds and releases it: the main window says so at once, and
    // "Auslesen" opens the port again on its own.
    void detectionReleasesTheMainWindowsPort()
    {
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(1, 4));
        START(emu);
        MainWindow main(t.context);
        t.startMain(main, 2);

        // The port search finds the emulator at index 2, which is COM3. The main window then shows
        // "Nicht Verbunden" (capital V, unlike the tools window's "Nicht verbunden") with
        // "OpenCom" back on.
        SetSetupWindow setup(t.context);
        setup.show();
        QTest::mouseClick(ui(setup).cmdAutosetup, Qt::LeftButton);
        QCOMPARE(ui(setup).SelectCOMcb->currentIndex(), 2);

        QCOMPARE(ui(main).tbDeviceState->text(), QStringLiteral("Nicht Verbunden"));
        QVERIFY(ui(main).OpenCom->isEnabled());
        QVERIFY(!ui(main).CloseCom->isEnabled());
        QCOMPARE(lines(ui(main).Text1).constLast(), QStringLiteral("COM Port Geschlossen!"));

        // Reading in the main window afterwards must reopen the port by itself; the protocol shows
        // the read and no "Kein COM-Port" line.
        QTest::mouseClick(ui(main).ReadBarCode, Qt::LeftButton);
        QVERIFY2(ui(main).Text1->toPlainText().contains(QStringLiteral("Lese 1 Barcode")),
                 qPrintable(ui(main).Text1->toPlainText()));
        QVERIFY(!ui(main).Text1->toPlainText().contains(QStringLiteral("Kein COM-Port")));
    }

    // Whoever erases the scanner, the exactly-once import hears of it: with
    // its clock off the scanner's memory read after the labels were scanned
    // again looks exactly like the memory read before. After an erase the
    // import stores it; after an erase that may or may not have happened it
    // stores it and says it may repeat the earlier batch; after one the
    // scanner refused, or one that could not be recorded and so was not
    // sent, it is the stored batch.
    void eraseElsewhereIsKnown_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("how");          // "tools", "reset", "main": which erase
        QTest::addColumn<QStringList>("faults");   // the scanner's
        QTest::addColumn<bool>("databaseAway");    // while the erase runs
        QTest::addColumn<QString>("reading");      // the second reading: "new", "maybe" or "stored"
        // Every case runs once on SQLite and once on PostgreSQL. `row` adds the test row, puts
        // `server` first, and returns the row so the remaining columns can be chained onto it.
        for (const bool server : {false, true}) {
            const char *engine = server ? "PostgreSQL" : "SQLite";
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", name, engine) << server;
            };
            // The fourth column is the expected state of the second reading. "new" means a
            // distinct import; "maybe" means stored with a warning that it may repeat import 1;
            // "stored" means refused as import 1 again.
            row("tools window erase") << "tools" << QStringList() << false << "new";
            row("factory reset") << "reset" << QStringList() << false << "new";
            row("main window erase") << "main" << QStringList() << false << "new";
            row("erase unanswered") << "tools" << QStringList{"--hang-on", "2"} << false << "maybe";
            row("factory reset unanswered") << "reset" << QStringList{"--hang-on", "4"} << false << "maybe";
            row("erase refused") << "tools" << QStringList{"--refuse", "2"} << false << "stored";
            row("database away during the erase") << "tools" << QStringList() << true << "stored";
        }
    }
    void eraseElsewhereIsKnown()
    {
        QFETCH(bool, server);
        QFETCH(QString, how);
        QFETCH(QStringList, faults);
        QFETCH(bool, databaseAway);
        QFETCH(QString, reading);
        Tools t(server);
        if (server && !t.onServer)
            QSKIP(qPrintable(t.noServer));
        // Four labels, plus `--refill-on-clear`. As the check before the second read shows, after
        // any erase the memory again holds the same four labels.
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(4, 6),
                           QStringList{"--param", "35=0", "--refill-on-clear"} + faults);
        START(emu);
        MainWindow main(t.context);
        t.startMain(main, 2);
        // The box is unchecked before the first read, which stores import 1 with 4 barcodes and
        // shows one dialog.
        ui(main).chkReadDel->setChecked(false);
        QTest::mouseClick(ui(main).ReadBarCode, Qt::LeftButton);
        QCOMPARE(t.install.dialogs.texts(), QStringList{"4 Barcodes gespeichert."});
        t.install.dialogs.clear();

        {
            // `DatabaseAway` exists only for rows that ask for it. It ends with the block, so the
            // database is back for the second read.
            std::unique_ptr<DatabaseAway> away;
            if (databaseAway) {
                away = std::make_unique<DatabaseAway>(t.install);
                if (!away->held())
                    QSKIP(qPrintable(away->why()));
            }
            if (how == QLatin1String("main")) {
                t.install.dialogs.answers = {true}; // "Ja" to the question before the erase
                QTest::mouseClick(ui(main).ClearBarcodes, Qt::LeftButton);
                t.install.dialogs.clear();
            } else {
                // The tools window opens the port as stored (COM3) while the main window holds it.
                // The erase then comes either from "SetDefaults" after a scripted "Ja", or from
                // "ClearBarcodes" on tab 3.
                t.click(ui(*t.window).OpenCom);
                if (how == QLatin1String("reset")) {
                    t.install.dialogs.answers = {true};
                    t.click(ui(*t.window).SetDefaults);
                    t.install.dialogs.clear();
                } else {
                    ui(*t.window).FunctionsTab->setCurrentIndex(3);
                    t.click(ui(*t.window).ClearBarcodes);
                }
            }
        }
        // The emulator counts an erase only in the "new" rows. Unanswered, refused and unlogged
        // erases all leave the count at 0.
        QCOMPARE(emu.state(QStringLiteral("clears")), reading == QLatin1String("new") ? 1 : 0);
        if (databaseAway)
            QVERIFY2(ui(*t.window).Text1->toPlainText().contains(
                         QStringLiteral("Lösche Barcodes im Scanner\nNicht gelöscht: Das Löschen kann nicht in der "
                                        "Datenbank vermerkt werden: ")),
                     qPrintable(t.protocol().join(QLatin1Char('|'))));

        // the same labels once more (scanned again, or never erased)
        QCOMPARE(emu.state(QStringLiteral("barcodes")), 4);
        QTest::mouseClick(ui(main).ReadBarCode, Qt::LeftButton);
        QCOMPARE(t.install.dialogs.shown.size(), 1);
        const ScriptedDialogs::Shown shown = t.install.dialogs.shown.first();
        auto db = t.install.db();
        // "stored": 4 positions and the "already import 1" text. "new": 8 positions, 4 of them
        // with ScanID 2, shown as information. "maybe": 8 positions too, but with a warning, a
        // protocol line and a log remark that all name import 1 and import 2.
        const QString positions = db->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan"));
        if (reading == QLatin1String("stored")) {
            QCOMPARE(shown.text, QStringLiteral("Diese Barcodes wurden bereits als Import-Nr. 1 gespeichert."));
            QCOMPARE(positions, QStringLiteral("4"));
            return;
        }
        QCOMPARE(positions, QStringLiteral("8"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ScanID = 2")),
                 QStringLiteral("4"));
        if (reading == QLatin1String("new")) {
            QCOMPARE(shown.icon, Dialogs::Icon::Information);
            QCOMPARE(shown.text, QStringLiteral("4 Barcodes gespeichert."));
            return;
        }
        QCOMPARE(shown.icon, Dialogs::Icon::Warning);
        QVERIFY2(shown.text.startsWith(QStringLiteral("4 Barcodes gespeichert.\r\n\r\nAchtung: Diese Barcodes sind "
                                                      "möglicherweise dieselben wie in Import-Nr. 1.")),
                 qPrintable(shown.text));
        QVERIFY(lines(ui(main).Text1)
                    .contains(QStringLiteral("Möglicherweise dieselben Barcodes wie Import-Nr. 1 (als Import-Nr. 2 "
                                             "gespeichert)")));
        // The rows are sorted by ID, highest first, so the remark compared is the one from the
        // newest event log row.
        QCOMPARE(db->scalar(QStringLiteral("SELECT Bemerkung FROM db15_LogfileNubrel ORDER BY ID DESC")),
                 QStringLiteral("Möglicherweise dieselben Barcodes wie Import-Nr. 1 (als Import-Nr. 2 gespeichert)"));
    }

    // The tools window opening the port shows in the main window too.
    void toolsWindowOpeningShowsInMainWindow()
    {
        // The main window starts disconnected. Opening COM3 in the tools window must switch the
        // main window to connected, with COM3 selected, its close button on and "COM3 geöffnet" in
        // its protocol. Closing in the tools window shows "Nicht Verbunden" there.
        Tools t;
        Cs1504Emulator emu(t.link(), Cs1504Emulator::code39Labels(1, 2));
        START(emu);
        MainWindow main(t.context);
        t.startMain(main);
        ui(*t.window).SelectCOMcb->setCurrentIndex(2);
        t.click(ui(*t.window).OpenCom);
        QCOMPARE(ui(main).tbDeviceState->text(), QStringLiteral("Verbunden"));
        QCOMPARE(ui(main).SelectCOMcb->currentIndex(), 2);
        QVERIFY(ui(main).CloseCom->isEnabled());
        QCOMPARE(lines(ui(main).Text1).constLast(), QStringLiteral("COM3 geöffnet"));
        t.click(ui(*t.window).CloseCom);
        QCOMPARE(ui(main).tbDeviceState->text(), QStringLiteral("Nicht Verbunden"));
    }
};

// QTEST_MAIN creates the application object the windows need and runs each private slot as a test,
// with its data function first where it has one.
QTEST_MAIN(TestScanTools)
#include "tst_scantools.moc"
