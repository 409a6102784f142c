// The scanner: the wire protocol, the driver against the emulator over a real
// pseudo-terminal, and the connection, import and erase of the main window.

#include "Cs1504Emulator.h"
#include "MainControls.h"
#include "TestInstall.h"
#include "TestMain.h"

#include "core/app/LocalNames.h"
#include "ui/browser/ScanBrowser.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/scanner/Cs1504Protocol.h"
#include "ui/scanner/ScannerFrame.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QtTest>

using namespace Cs1504;

namespace {

// Every Window's clock returns this moment, so the Datum settings, the dates of stored positions
// and the times in the protocol's "Lese … um" lines can be compared as fixed text.
const QDateTime FixedNow(QDate(2026, 3, 5), QTime(14, 3, 27));

// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside the expected
// frames below only group fields for the reader and add no bytes.
QByteArray bytes(const char *hexText) { return QByteArray::fromHex(hexText); }

// A main window on a temporary installation with a settings row, a fixed
// clock, and the real driver.
struct Window
{
    // SERVER: the installation's database is a new one on the tests'
    // PostgreSQL server; onServer tells whether that could be made.
    explicit Window(const DbValues &settings = {}, bool server = false)
    {
        // useServer writes its reason into noServer; when it returns false, onServer stays false
        // and ENGINE_WINDOW skips the row with that text.
        if (server)
            onServer = install.useServer(&noServer);
        // Every window starts on COM1 with erasing and closing after a read both off; the pairs
        // passed in settings are appended after these three.
        DbValues row{{QStringLiteral("COMport"), QStringLiteral("1")},
                     {QStringLiteral("ScanReadDelAfter"), QStringLiteral("0")},
                     {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("0")}};
        row.append(settings);
        install.addSettingsRow(row);
        // The clock is replaced before the window exists, so startUp and every later save already
        // stamp FixedNow.
        install.context().clock = [] { return FixedNow; };
        // One retry keeps the fault tests short; it is set on the scanner held by the context,
        // which the window receives through install.context().
        install.context().scanner.csp2SetRetryCount(1);
        // startUp's result is not checked here; tests that depend on a Ready start check it
        // themselves.
        window = std::make_unique<MainWindow>(install.context());
        window->startUp();
    }
    // Emulators are created at this link path. COM numbers are one above the selector index, so
    // index 15 in openAndClose means the link of COM16.
    QString link(int com = 1) const { return install.path(QStringLiteral("DATA/ports/COM%1").arg(com)); }
    QStringList protocol() const
    {
        // Splitting on any run of CR and LF and dropping empty parts turns "a\r\n\r\nb" into two
        // lines, so blank lines never appear in the compared lists.
        return ui(*window).Text1->toPlainText().split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                  Qt::SkipEmptyParts);
    }
    // Connection is judged only by the device-state label; any text other than "Verbunden" counts
    // as not connected.
    bool connected() const { return ui(*window).tbDeviceState->text() == QLatin1String("Verbunden"); }
    QString setting(const char *column) const
    {
        // The column name is spliced into the SQL unquoted, so only plain column names written in
        // the tests may be passed.
        return install.db()->scalar(QStringLiteral("SELECT %1 FROM db07_Einstellungen").arg(QLatin1String(column)));
    }
    QString counter() const
    {
        // Row ID '1' holds the last batch number handed out; an import takes the next one, so
        // importMix sets 41 and expects 42.
        return install.db()->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'"));
    }
    int positions() const
    {
        // Counts the positions of every batch together, not only those of the latest import.
        return install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan")).toInt();
    }
    // A real mouse click reaches a button only while it is enabled, so a click on a disabled
    // button does nothing.
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Members are destroyed in reverse order, so the window goes before install and can still
    // reach the database and the port links while it closes.
    TestInstall install;
    bool onServer = false;
    QString noServer;
    // Held by pointer so a test can drop the window and let other processes use the installation,
    // then build a new window on the same install.
    std::unique_ptr<MainWindow> window;
};

// Every row of an import test runs on the local file and on the server.
// Its table starts with the column "server".
void eachEngine(const std::function<void(const char *engine, bool server)> &rows)
{
    // The local SQLite file first, then the server; each row name gets the engine appended and
    // server as its first column.
    rows("SQLite", false);
    rows("PostgreSQL", true);
}

// Declares both server and w, so it can appear only once per test function; when the server
// database could not be made the row is skipped with useServer's reason.
#define ENGINE_WINDOW(w)                                                                                          \
    QFETCH(bool, server);                                                                                         \
    Window w({}, server);                                                                                         \
    if (server && !w.onServer)                                                                                    \
        QSKIP(qPrintable(w.noServer));

// Fails at once with the emulator's own error text when it could not start, instead of a later
// timeout at the port.
#define START(emulator) QVERIFY2((emulator).started(), qPrintable((emulator).error()))

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows of the slot with the same name.
class TestScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- the wire protocol -------------------------------------------------
    void crc_data();
    void crc();
    void timeStamp_data();
    void timeStamp();
    void responseReading_data();
    void responseReading();

    // --- driver and emulator ----------------------------------------------
    void portDevices();
    void driverOperations();
    void driverParametersAndDefaults();
    void ctsFromEmulator();
    void driverFaults_data();
    void driverFaults();
    void retryRecovers();
    void emulatorAnswers_data();
    void emulatorAnswers();

    // --- the main window --------------------------------------------------
    void openAndClose();
    void optionsStored();
    void importMix_data();
    void importMix();
    void emptyScanner();
    void binaryMode();
    void shortPacket();
    void eraseAfterRead_data();
    void eraseAfterRead();
    void connectionAfterImport_data();
    void connectionAfterImport();
    void importFaults_data();
    void importFaults();
    void importCannotOpenPort();
    void importDatabaseFails_data();
    void importDatabaseFails();
    void importListsItsOwnBatch();
    void eraseButton_data();
    void eraseButton();
    void eraseAsksFirst_data();
    void eraseAsksFirst();
    // Starts this test binary twice as worker processes, which main sends to importWorker through
    // the --import-worker arguments.
    void twoProgramsNeverShareABatch();
    void readAgainBeforeTheErase_data();
    void readAgainBeforeTheErase();
    void sameLabelsAgain_data();
    void sameLabelsAgain();
};

// --- the wire protocol -----------------------------------------------------

void TestScanner::crc_data()
{
    // Each input is a frame without its last two bytes, and crc holds those two bytes as they
    // appear on the wire.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("crc");
    // The nine ASCII digits are a plain text check of crcBytes apart from any frame.
    QTest::newRow("check text") << QByteArray("123456789") << bytes("B4C8");
    QTest::newRow("interrogate") << bytes("010200") << bytes("9FDE");
    QTest::newRow("clear") << bytes("020200") << bytes("9F2E");
    QTest::newRow("set parameters") << bytes("030202020102040000") << bytes("BD3F");
    QTest::newRow("set defaults") << bytes("0402010100") << bytes("D77B");
    QTest::newRow("power down") << bytes("050200") << bytes("5E9F");
    QTest::newRow("upload") << bytes("070200") << bytes("9E3E");
    QTest::newRow("get time") << bytes("0A0200") << bytes("5DAF");
    // The same two bytes close the "ok to clear" stream of responseReading, 06 02 00 followed by
    // 5E 6F.
    QTest::newRow("ok response") << bytes("060200") << bytes("5E6F");
}

void TestScanner::crc()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, crc);
    // crcBytes must return exactly the two bytes in wire order, so swapping them fails every row.
    QCOMPARE(crcBytes(input), crc);
}

void TestScanner::timeStamp_data()
{
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("2007") << bytes("AD9A8647") << QDateTime(QDate(2007, 9, 1), QTime(21, 25, 43));
    QTest::newRow("2024") << bytes("EBBBFF18") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
    QTest::newRow("2000") << bytes("8CCAE680") << QDateTime(QDate(2000, 10, 25), QTime(21, 12, 35));
    // With no stamp only the round trip is tested, at the earliest and latest moments the stamp
    // must hold.
    QTest::newRow("first") << QByteArray() << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0));
    QTest::newRow("last") << QByteArray() << QDateTime(QDate(2063, 12, 31), QTime(23, 59, 59));
    // seconds field 61: out of range, refused instead of a wrong date
    QTest::newRow("bad seconds") << bytes("F59A8647") << QDateTime();
}

void TestScanner::timeStamp()
{
    QFETCH(QByteArray, stamp);
    QFETCH(QDateTime, time);
    // An invalid expected time marks a stamp that must be refused, both by decodeTimeStamp and by
    // the driver's printed form.
    if (!time.isValid()) {
        QVERIFY(!decodeTimeStamp(stamp).has_value());
        Cs1504Driver driver(QDir::tempPath());
        // The driver prints question marks in the place of each digit rather than a wrong date.
        QCOMPARE(driver.csp2TimeStamp2Str(stamp), QStringLiteral("??.??.???? ??:??:??"));
        return;
    }
    // Rows with a stamp fix the exact encoding; the round trip below runs for every valid row.
    if (!stamp.isEmpty())
        QCOMPARE(encodeTimeStamp(time), stamp);
    // value_or makes a refused decode compare as an invalid time and fail the check, rather than
    // throwing as value() would.
    QCOMPARE(decodeTimeStamp(encodeTimeStamp(time)).value_or(QDateTime()), time);
}

void TestScanner::responseReading_data()
{
    // The command selects how long the fixed part of its answer is, through fixedResponseBytes at
    // the reader's construction.
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("stream");
    // These names are the ones derived by the conditional chain after the bytes are fed.
    QTest::addColumn<QString>("outcome"); // complete, error, incomplete, malformed, badcrc
    QTest::addColumn<int>("strings");
    // The shortest complete answer: three header bytes and the two CRC bytes also listed in
    // crc_data.
    QTest::newRow("ok to clear") << 2 << bytes("0602005E6F") << "complete" << 0;
    QTest::newRow("set defaults") << 4 << bytes("06020201010 0AAD7") << "complete" << 1;
    QTest::newRow("time") << 10 << bytes("0602062 30C15190A00003ECE") << "complete" << 1;
    QTest::newRow("interrogate") << 1 << bytes("06023100010203040506070 84E4252494B414141009FD5") << "complete" << 0;
    // okResponse builds the whole frame, so this row carries zero bytes inside the fixed part and
    // the reader must not stop at them.
    QTest::newRow("interrogate, serial with zeros")
        << 1 << okResponse(bytes("3100 0001000203000405") + QByteArray("NBRIKAAA")) << "complete" << 0;
    QTest::newRow("upload, empty") << 7 << bytes("0602010203040506070800 1D82") << "complete" << 0;
    // Two records make strings() hold two entries, compared after the frame is read.
    QTest::newRow("upload, two records")
        << 7
        << bytes("0602010203040506070812 0B39373830383032313432373333AD9A8647 0C034142432D313233EBBBFF18 00E872")
        << "complete" << 2;
    // A single status byte is an error answer for any command; no CRC is checked for it.
    QTest::newRow("unsupported") << 6 << bytes("05") << "error" << 0;
    QTest::newRow("crc error") << 7 << bytes("07") << "error" << 0;
    QTest::newRow("character error") << 7 << bytes("08") << "error" << 0;
    QTest::newRow("general error") << 7 << bytes("09") << "error" << 0;
    // The stream stops inside the first record, so the reader must still be waiting for bytes.
    QTest::newRow("cut off") << 7 << bytes("0602010203040506070812 0B3937") << "incomplete" << 0;
    // Only the last byte differs from the "ok to clear" stream, 6E instead of 6F: a whole frame
    // whose CRC does not match.
    QTest::newRow("flipped crc byte") << 2 << bytes("0602005E6E") << "badcrc" << 0;
    // The second byte is 03 where every complete frame above has 02, so the reader rejects the
    // frame's shape before any CRC.
    QTest::newRow("no stx") << 2 << bytes("0603005E6F") << "malformed" << 0;
    QTest::newRow("count 251") << 8 << bytes("0602FB00") << "malformed" << 0;
}

void TestScanner::responseReading()
{
    QFETCH(int, command);
    QFETCH(QByteArray, stream);
    QFETCH(QString, outcome);
    QFETCH(int, strings);
    // A new reader per row, fed one byte per call to match real serial reads.
    FrameReader reader(true, fixedResponseBytes(quint8(command)), MaxResponseBytes);
    // arriving byte by byte must read the same as all at once
    for (char c : stream)
        reader.feed(QByteArray(1, c));
    // The order matters: shape first, then error status, then CRC, so a malformed frame is never
    // reported as a CRC fault and an error byte is never CRC-checked.
    const QString seen = reader.state() == FrameReader::State::Incomplete ? QStringLiteral("incomplete")
                         : reader.state() == FrameReader::State::Malformed ? QStringLiteral("malformed")
                         : reader.isErrorStatus()                         ? QStringLiteral("error")
                         : reader.crcOk()                                 ? QStringLiteral("complete")
                                                                          : QStringLiteral("badcrc");
    QCOMPARE(seen, outcome);
    // Only complete frames have strings and a frame worth comparing.
    if (outcome == QLatin1String("complete")) {
        QCOMPARE(reader.strings().size(), strings);
        // The frame must equal the fed bytes exactly, so nothing is dropped or doubled when
        // feeding in single bytes.
        QCOMPARE(reader.frame(), stream);
        // Only Interrogate answers carry the software version; it starts at offset 10 of the fixed
        // part.
        if (command == 1)
            QCOMPARE(reader.fixed().mid(10), QByteArray("NBRIKAAA"));
    }
}

// --- driver and emulator ---------------------------------------------------

void TestScanner::portDevices()
{
    TestInstall install;
    // Any openable device behind the link serves as a port; /dev/null is enough for portDevice.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), install.path(QStringLiteral("DATA/ports/COM3"))));
    QVERIFY(QFile::link(install.path(QStringLiteral("gone")), install.path(QStringLiteral("DATA/ports/COM4"))));
    // The index is zero based: index 2 resolves to the link named COM3.
    QCOMPARE(Cs1504Driver::portDevice(install.folder(), 2), install.path(QStringLiteral("DATA/ports/COM3")));
    // a link whose device is gone still names the port; opening it fails
    QCOMPARE(Cs1504Driver::portDevice(install.folder(), 3), install.path(QStringLiteral("DATA/ports/COM4")));
    // With no link the device falls back to /dev/ttyUSB followed by the index itself, not the COM
    // number, so 0 gives ttyUSB0 and 15 gives ttyUSB15.
    QCOMPARE(Cs1504Driver::portDevice(install.folder(), 0), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(Cs1504Driver::portDevice(install.folder(), 15), QStringLiteral("/dev/ttyUSB15"));

    Cs1504Driver driver(install.folder());
    // Index 3 is COM4, whose link points at a missing file: the open fails and the error names the
    // port.
    QVERIFY(driver.csp2Init(3) != 0);
    QVERIFY(driver.lastError().contains(QStringLiteral("COM4")));
    // After a failed Init no port is open, so reading returns a negative value with its own
    // message.
    QVERIFY(driver.csp2ReadData() < 0);
    QCOMPARE(driver.lastError(), QStringLiteral("Kein COM-Port geöffnet"));
}

void TestScanner::driverOperations()
{
    TestInstall install;
    // The emulator answers with this serial and clock and flags a low battery; the third label has
    // a symbology but no barcode text.
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM2")),
                       {QStringLiteral("EAN-13\t9780802142733\t01.09.2007 21:25:43"),
                        QStringLiteral("Code 128\tÄB-123\t31.12.2024 23:59:58"),
                        QStringLiteral("Code 39\t")},
                       {QStringLiteral("--serial"), QStringLiteral("0200FACE06196242"), QStringLiteral("--clock"),
                        QStringLiteral("05.03.2024 09:07:03"), QStringLiteral("--low-battery")});
    START(emu);
    Cs1504Driver driver(install.folder());
    // Index 1 opens COM2, where the emulator listens.
    QCOMPARE(driver.csp2Init(1), 0);

    // device information from the Interrogate answer
    QByteArray id;
    // The buffer holds 10 bytes while the serial has 8, so the return is 8 and the two remaining
    // bytes are zero.
    QCOMPARE(driver.csp2GetDeviceId(id, 10), 8);
    QCOMPARE(id, bytes("0200FACE06196242") + QByteArray(2, '\0'));
    QCOMPARE(driver.csp2GetProtocol(), 0x31);
    // The status value is the one the emulator reports when started with --low-battery.
    QCOMPARE(driver.csp2GetSystemStatus(), 22);
    QCOMPARE(driver.csp2GetSwVersion(), QStringLiteral("NBRIKAAA"));
    QCOMPARE(driver.csp2GetRTCMode(), 1);
    QCOMPARE(driver.csp2GetASCIIMode(), 1);

    // barcodes: packet layout, symbology names, time stamps, Windows-1252 bytes
    QCOMPARE(driver.csp2ReadData(), 3);
    QByteArray packet;
    // 19 bytes are one length byte, one type byte, 13 barcode bytes and a four-byte stamp; the
    // leading 0x12 = 18 counts the rest.
    QCOMPARE(driver.csp2GetPacket(packet, 0, 100), 19);
    // at(1) is the type and right(4) the stamp, as the next two lines use them.
    QCOMPARE(packet, bytes("120B39373830383032313432373333AD9A8647"));
    QCOMPARE(driver.csp2GetCodeType(quint8(packet.at(1))), QStringLiteral("EAN-13"));
    QCOMPARE(driver.csp2TimeStamp2Str(packet.right(4)), QStringLiteral("01.09.2007 21:25:43"));
    // Ä is the single byte C4 in Windows-1252, so "ÄB-123" takes six bytes: 1 + 1 + 6 + 4 = 12.
    QCOMPARE(driver.csp2GetPacket(packet, 1, 100), 12);
    QCOMPARE(packet.mid(1, 7), bytes("03C4422D313233"));
    QCOMPARE(driver.csp2GetCodeType(3), QStringLiteral("Code 128"));
    // An empty barcode still yields the length byte, the type byte and the stamp: 1 + 1 + 0 + 4 =
    // 6.
    QCOMPARE(driver.csp2GetPacket(packet, 2, 100), 6);
    // Index 3 is past the three barcodes, so no packet comes back.
    QVERIFY(driver.csp2GetPacket(packet, 3, 100) <= 0);
    QCOMPARE(driver.csp2GetCodeType(0x13), QStringLiteral("Code 39 Full ASCII"));
    // Unknown codes are named by their hex value instead of failing.
    QCOMPARE(driver.csp2GetCodeType(0x7E), QStringLiteral("unbekannt (0x7E)"));

    // clock
    QByteArray clock;
    QCOMPARE(driver.csp2GetTime(clock), 0);
    QCOMPARE(clock.mid(1), bytes("0709050318")); // minute, hour, day, month, year; the second moves on
    // Only the fields from the first byte on are compared after the set, since the seconds keep
    // running.
    const QByteArray newClock = encodeClock(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(driver.csp2SetTime(newClock), 0);
    QCOMPARE(driver.csp2GetTime(clock), 0);
    QCOMPARE(clock.mid(1), newClock.mid(1));
    QVERIFY(driver.csp2SetTime(bytes("3C0000010118")) != 0); // second 60 is refused

    // erase, then the memory is empty and the emulator saw one clear
    QCOMPARE(driver.csp2ClearData(), 0);
    // The emulator counts each clear it received, so an extra or repeated erase would show here.
    QCOMPARE(emu.state(QStringLiteral("clears")), 1);
    QCOMPARE(driver.csp2ReadData(), 0);

    // after power down the next operation wakes the scanner with a new Interrogate
    QCOMPARE(driver.csp2PowerDown(), 0);
    QCOMPARE(emu.state(QStringLiteral("asleep")), 1);
    QCOMPARE(driver.csp2GetTime(clock), 0);
    QCOMPARE(emu.state(QStringLiteral("session")), 1);
    QCOMPARE(driver.csp2WakeUp(), 0);

    // Restore closes the port; afterwards GetTime fails with -1 and zero-fills its six bytes.
    QCOMPARE(driver.csp2Restore(), 0);
    QCOMPARE(driver.csp2GetTime(clock), -1);
    QCOMPARE(clock, QByteArray(6, '\0'));
    // Restoring a driver that is already closed also succeeds.
    QCOMPARE(driver.csp2Restore(), 0);
}

void TestScanner::driverParametersAndDefaults()
{
    TestInstall install;
    // The --param argument presets scanner parameter 2 before the driver reads it.
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(2, 8),
                       {QStringLiteral("--param"), QStringLiteral("2=1")});
    START(emu);
    Cs1504Driver driver(install.folder());
    QCOMPARE(driver.csp2Init(0), 0);
    QByteArray value;
    // Each parameter read is one exchange; 1024 is the room given for the value.
    QCOMPARE(driver.csp2GetParam(2, value, 1024), 0);
    QCOMPARE(value, QByteArray(1, 1));
    QCOMPARE(driver.csp2SetParam(2, QByteArray(1, 3)), 0);
    QCOMPARE(driver.csp2GetParam(2, value, 1024), 0);
    QCOMPARE(value, QByteArray(1, 3));
    // unknown to the scanner, and one it refuses to change while holding barcodes
    QVERIFY(driver.csp2GetParam(200, value, 1024) != 0);
    QVERIFY(driver.csp2SetParam(16, QByteArray(1, 1)) != 0);
    // A parameter number of 256 is also refused.
    QVERIFY(driver.csp2SetParam(256, QByteArray(1, 1)) != 0);

    // factory reset: parameters back, barcodes gone
    QCOMPARE(driver.csp2SetDefaults(), 0);
    QCOMPARE(driver.csp2GetParam(2, value, 1024), 0);
    QCOMPARE(value, QByteArray(1, 3));
    QCOMPARE(driver.csp2ReadData(), 0);

    // A new driver starts with 5 retries; a negative count is refused and leaves the last accepted
    // count in place.
    QCOMPARE(driver.csp2GetRetryCount(), 5);
    QCOMPARE(driver.csp2SetRetryCount(2), 0);
    QCOMPARE(driver.csp2GetRetryCount(), 2);
    QVERIFY(driver.csp2SetRetryCount(-1) != 0);
    QCOMPARE(driver.csp2GetRetryCount(), 2);
    QVERIFY(driver.csp2GetDllVersion().startsWith(QStringLiteral("Tarvolo CS1504")));
}

void TestScanner::ctsFromEmulator()
{
    TestInstall install;
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(1, 6));
    START(emu);
    // The emulator's own line replaces the serial line, so CTS comes from the emulator's state
    // instead of modem lines.
    Cs1504Driver driver(install.folder(), std::make_unique<EmulatorSerialLine>());
    QVERIFY(driver.csp2GetCTS() < 0); // no port open
    QCOMPARE(driver.csp2Init(0), 0);
    // CTS follows the emulator's barcodes: 1 while it holds some, 0 after the clear.
    QCOMPARE(driver.csp2GetCTS(), 1); // awake with barcodes
    QCOMPARE(driver.csp2ClearData(), 0);
    QCOMPARE(driver.csp2GetCTS(), 0);
    // The first driver must give the port up before the second one opens the same link.
    driver.csp2Restore();

    // the real serial line reads the modem lines, which a pseudo-terminal lacks
    Cs1504Driver real(install.folder());
    QCOMPARE(real.csp2Init(0), 0);
    QVERIFY(real.csp2GetCTS() < 0);
}

void TestScanner::driverFaults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // Each fault argument makes the emulator damage its answer in one way; error is the exact
    // lastError text the driver must give.
    QTest::newRow("no answer") << QStringList{QStringLiteral("--no-answer")}
                               << QStringLiteral("Der Scanner antwortet nicht");
    QTest::newRow("reply cut off") << QStringList{QStringLiteral("--cut-after"), QStringLiteral("30")}
                                   << QStringLiteral("Die Antwort des Scanners brach ab");
    QTest::newRow("bad crc") << QStringList{QStringLiteral("--bad-crc")}
                             << QStringLiteral("Die Antwort des Scanners ist beschädigt (Prüfsumme falsch)");
    QTest::newRow("unplugged") << QStringList{QStringLiteral("--unplug-after"), QStringLiteral("30")}
                               << QStringLiteral("Die Verbindung zum Scanner wurde unterbrochen");
}

void TestScanner::driverFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    TestInstall install;
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(5, 10),
                       arguments);
    START(emu);
    Cs1504Driver driver(install.folder());
    // With one retry the same fault repeats and the read fails quickly.
    QCOMPARE(driver.csp2SetRetryCount(1), 0);
    QCOMPARE(driver.csp2Init(0), 0);
    QVERIFY(driver.csp2ReadData() < 0);
    QCOMPARE(driver.lastError(), error);
    QByteArray packet;
    QVERIFY(driver.csp2GetPacket(packet, 0, 100) <= 0); // nothing half-read is offered
    // All five barcodes remain and no clear reached the emulator, so a failed read never erases.
    QCOMPARE(emu.state(QStringLiteral("barcodes")), 5);
    QCOMPARE(emu.state(QStringLiteral("clears")), 0);
}

void TestScanner::retryRecovers()
{
    TestInstall install;
    // the first upload reply is damaged, the second is fine
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(4, 10),
                       {QStringLiteral("--bad-crc"), QStringLiteral("--fault-count"), QStringLiteral("1")});
    START(emu);
    Cs1504Driver driver(install.folder());
    QCOMPARE(driver.csp2Init(0), 0);
    // With zero retries the damaged reply is not repeated, so the first read fails; the next read
    // gets a good reply and all 4 barcodes.
    QCOMPARE(driver.csp2SetRetryCount(0), 0);
    QVERIFY(driver.csp2ReadData() < 0);
    QCOMPARE(driver.csp2ReadData(), 4);
}

void TestScanner::emulatorAnswers_data()
{
    QTest::addColumn<QByteArrayList>("commands"); // sent in order; the answer to the last is checked
    QTest::addColumn<QByteArray>("answer");      // empty: silence
    const QByteArray interrogate = commandFrame(Interrogate);
    // Before any Interrogate the emulator stays silent even to a valid frame.
    QTest::newRow("nothing before interrogate") << QByteArrayList{commandFrame(Upload)} << QByteArray();
    QTest::newRow("interrogate") << QByteArrayList{interrogate}
                                 << bytes("06023100010203040506070 84E4252494B414141009FD5");
    // Command numbers the emulator does not serve get the single status byte 05 instead of
    // silence.
    QTest::newRow("command 6") << QByteArrayList{interrogate, commandFrame(6)} << bytes("05");
    QTest::newRow("command 0B") << QByteArrayList{interrogate, commandFrame(0x0B)} << bytes("05");
    // A frame with a CRC of FFFF is answered with the error byte 07, the same byte as the "crc
    // error" row of responseReading.
    QTest::newRow("bad crc") << QByteArrayList{interrogate, bytes("070200FFFF")} << bytes("07");
    QTest::newRow("bad crc before interrogate") << QByteArrayList{bytes("070200FFFF")} << QByteArray();
    // The answer is an ok frame whose string repeats the sent fields with the first and fifth
    // bytes set to FF.
    QTest::newRow("set time, bad fields")
        << QByteArrayList{interrogate, commandFrame(SetTime, {bytes("603008102000")})}
        << okResponse({}, {bytes("FF300810FF00")});
    QTest::newRow("set time, bad count")
        << QByteArrayList{interrogate, commandFrame(SetTime, {bytes("6030")})} << bytes("060201FF007742");
    // After a clear the upload answer equals the "upload, empty" stream of responseReading.
    QTest::newRow("upload after clear")
        << QByteArrayList{interrogate, commandFrame(ClearBarcodes), commandFrame(Upload)}
        << bytes("060201020304050607080 01D82");
    QTest::newRow("silence after power down")
        << QByteArrayList{interrogate, commandFrame(PowerDown), commandFrame(GetTime)} << QByteArray();
}

void TestScanner::emulatorAnswers()
{
    QFETCH(QByteArrayList, commands);
    QFETCH(QByteArray, answer);
    TestInstall install;
    Cs1504Emulator emu(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(2, 6));
    START(emu);
    // The line is opened directly, bypassing the driver, so the raw frames and answers can be
    // compared.
    QSerialPortLine line;
    QVERIFY(line.open(emu.link()));
    QByteArray last;
    for (const QByteArray &command : commands) {
        QVERIFY(line.write(command));
        // last is emptied for each command, so only the answer to the final command is compared.
        last.clear();
        // whole answers arrive within a moment; silence is a quiet half second
        while (true) {
            // The first chunk may take 500 ms; once bytes arrive, 100 ms of quiet ends the answer.
            const QByteArray chunk = line.read(last.isEmpty() ? 500 : 100);
            if (chunk.isEmpty())
                break;
            last += chunk;
        }
    }
    // Comparing spaced hex text makes a failure print readable bytes.
    QCOMPARE(last.toHex(' '), answer.toHex(' '));
}

// --- the main window -------------------------------------------------------

void TestScanner::openAndClose()
{
    Window w;
    // The window's setting says COM1, so only selecting COM16 below reaches this emulator.
    Cs1504Emulator emu(w.link(16));
    START(emu);
    // COM16: the port is opened and stored
    ui(*w.window).SelectCOMcb->setCurrentIndex(15);
    w.click(ui(*w.window).OpenCom);
    QCOMPARE(w.protocol(), QStringList{QStringLiteral("COM16 geöffnet")});
    QVERIFY(w.connected());
    QVERIFY(!ui(*w.window).OpenCom->isEnabled() && !ui(*w.window).SelectCOMcb->isEnabled());
    QVERIFY(ui(*w.window).CloseCom->isEnabled());
    // A successful open stores the port number and stamps Datum with the clock.
    QCOMPARE(w.setting("COMport"), QStringLiteral("16"));
    QCOMPARE(w.setting("Datum"), DbText::fromDateTime(FixedNow));

    // closing twice: two lines, not connected
    w.click(ui(*w.window).CloseCom);
    // The second close goes straight through the scanner frame to show that closing an already
    // closed port still writes a line.
    w.window->scannerFrame()->CloseScannerPort();
    QCOMPARE(w.protocol().mid(1),
             (QStringList{QStringLiteral("COM Port Geschlossen!"), QStringLiteral("COM Port Geschlossen!")}));
    QVERIFY(!w.connected());
    QVERIFY(ui(*w.window).OpenCom->isEnabled() && !ui(*w.window).CloseCom->isEnabled());

    // a refused port: one line, nothing else changes
    ui(*w.window).SelectCOMcb->setCurrentIndex(2);
    w.click(ui(*w.window).OpenCom);
    QCOMPARE(w.protocol().last(), QStringLiteral("Port COM3 konnte nicht geöffnet werden!"));
    QCOMPARE(ui(*w.window).tbDeviceState->text(), QStringLiteral("Nicht Verbunden"));
    // The stored port stays 16: a refused port is never saved, and no dialog is shown.
    QCOMPARE(w.setting("COMport"), QStringLiteral("16"));
    QVERIFY(w.install.dialogs.shown.isEmpty());
}

void TestScanner::optionsStored()
{
    Window w;
    // The clock is read at save time, so changing it after startUp shows in the next Datum.
    w.install.context().clock = [] { return FixedNow.addDays(1); };
    // setChecked alone saves the setting at once, without any further button.
    ui(*w.window).chkReadDel->setChecked(true);
    QCOMPARE(w.setting("ScanReadDelAfter"), QStringLiteral("1"));
    QCOMPARE(w.setting("Datum"), DbText::fromDateTime(FixedNow.addDays(1)));
    QTest::mouseClick(ui(*w.window).chkSeparateCom, Qt::LeftButton);
    QCOMPARE(w.setting("ScanReadCloseAfter"), QStringLiteral("1"));
    // Each click toggles and saves only its own column; ScanReadDelAfter keeps the value set
    // above.
    QTest::mouseClick(ui(*w.window).chkSeparateCom, Qt::LeftButton);
    QCOMPARE(w.setting("ScanReadCloseAfter"), QStringLiteral("0"));
    QCOMPARE(w.setting("ScanReadDelAfter"), QStringLiteral("1"));
}

void TestScanner::importMix_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<bool>("foreignMode");
    QTest::addColumn<QString>("warning"); // first line of the warning, empty: none
    // The spaces around the first label are trimmed on import while the German letters and inner
    // spaces of the second are kept.
    const QStringList ours{QStringLiteral("Code 39\t  4711-0815  "), QStringLiteral("Code 128\tÄÖü-12 ab"),
                           QStringLiteral("Code 39 Full ASCII\tX-1")};
    eachEngine([&](const char *engine, bool server) {
        // Every row gets the engine in its name and server in its first column, as ENGINE_WINDOW
        // expects.
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, engine) << server; };
        row("ours only") << ours << false << QString();
        row("one foreign") << ours + QStringList{QStringLiteral("EAN-13\t4006381333931")} << false
                           << QStringLiteral("Es wurde 1 Barcode gescannt, der kein Quarnholt-Barcode ist.");
        row("two foreign") << ours + QStringList{QStringLiteral("EAN-13\t4006381333931"), QStringLiteral("UPCA\t036000291452")}
                           << false << QStringLiteral("Es wurden 2 Barcodes gescannt, die kein Quarnholt-Barcode sind.");
        // In foreign barcode mode the same mix gives no warning and keeps the Information icon.
        row("foreign barcode mode") << ours + QStringList{QStringLiteral("EAN-13\t4006381333931")} << true << QString();
    });
}

void TestScanner::importMix()
{
    QFETCH(QStringList, barcodes);
    QFETCH(bool, foreignMode);
    QFETCH(QString, warning);
    ENGINE_WINDOW(w)
    w.install.context().switches.ForeignBarcodeMode = foreignMode;
    { // an earlier batch: the new one takes the next number
        auto db = w.install.db();
        // Counter 41 stands for earlier batches, so this import must become batch 42.
        db->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '41' WHERE ID = '1'"));
    }
    Cs1504Emulator emu(w.link(), barcodes);
    START(emu);
    w.click(ui(*w.window).OpenCom);
    w.click(ui(*w.window).ReadBarCode);

    QCOMPARE(w.counter(), QStringLiteral("42"));
    auto db = w.install.db();
    // Every stored row belongs to batch 42 with the default user, status n and the date of
    // FixedNow.
    DbRows rows = db->query(QStringLiteral("SELECT * FROM db03_ArtikelScan ORDER BY ID"));
    QStringList anrs;
    while (rows.next()) {
        anrs << rows.text(QStringLiteral("ANR"));
        QCOMPARE(rows.text(QStringLiteral("ScanID")), QStringLiteral("42"));
        QCOMPARE(rows.text(QStringLiteral("Benutzer")), QStringLiteral("default"));
        QCOMPARE(rows.text(QStringLiteral("Status")), QStringLiteral("n"));
        QCOMPARE(rows.text(QStringLiteral("Datum")), QStringLiteral("05.03.2026 14:03:27"));
    }
    // Our barcodes come first in scanner order; the size check shows the foreign ones are stored
    // as well.
    QCOMPARE(anrs.mid(0, 3), (QStringList{QStringLiteral("4711-0815"), QStringLiteral("ÄÖü-12 ab"),
                                           QStringLiteral("X-1")}));
    QCOMPARE(anrs.size(), barcodes.size());
    // the list shows the new batch, chosen in the selector right after "alle"
    QCOMPARE(ui(*w.window).cboScanID->currentIndex(), 1);
    QVERIFY(ui(*w.window).cboScanID->currentText().contains(QStringLiteral("42")));
    QCOMPARE(ui(*w.window).lvwCustomer->model()->rowCount(), barcodes.size());

    // Exactly two lines: the open and the read count with the time of FixedNow, and no erase line
    // since erasing is off.
    QCOMPARE(w.protocol(), (QStringList{QStringLiteral("COM1 geöffnet"),
                                        QStringLiteral("Lese %1 Barcodes um 14:03:27").arg(barcodes.size())}));
    QVERIFY(w.connected());
    // Erasing after reading is off, so every barcode stays on the scanner.
    QCOMPARE(emu.state(QStringLiteral("barcodes")), barcodes.size()); // not erased
    auto &shown = w.install.dialogs.shown;
    // one box: the count and, for foreign barcodes, the warning as flowing paragraphs
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, warning.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("Erfolgreich"));
    const QString count = QStringLiteral("%1 Barcodes gespeichert.").arg(barcodes.size());
    if (warning.isEmpty()) {
        QCOMPARE(shown[0].text, count);
    } else {
        // The paragraphs are separated by a blank line, CRLF twice.
        const QStringList paragraphs = shown[0].text.split(QStringLiteral("\r\n\r\n"));
        QCOMPARE(paragraphs, (QStringList{
                                 count, warning,
                                 QStringLiteral("Scannen Sie bitte nur Barcodes von unseren Etiketten. Andere Barcodes "
                                                "(z.B. die typischen EAN-13 Codes \"wie aus dem Supermarkt\") können "
                                                "Sie mit unserer Software nicht verarbeiten, da diese nicht unseren "
                                                "Artikelnummern entsprechen.")}));
        // A line break right after "Barcodes " would break a sentence in two inside its paragraph.
        QVERIFY(!shown[0].text.contains(QStringLiteral("Barcodes \r\n")));
    }
}

void TestScanner::emptyScanner()
{
    // Erasing is on in both the setting and the box, yet an empty scanner is never cleared.
    Window w({{QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")}});
    ui(*w.window).chkReadDel->setChecked(true);
    Cs1504Emulator emu(w.link());
    START(emu);
    w.click(ui(*w.window).OpenCom);
    w.click(ui(*w.window).ReadBarCode);
    // Each of the two readings raises the counter, so it ends at 2 while no position is stored.
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(w.counter(), QStringLiteral("2"));
    QCOMPARE(w.positions(), 0);
    // The second dialog is an error with the same text the protocol holds twice, once per reading.
    QCOMPARE(w.install.dialogs.shown.size(), 2);
    QCOMPARE(w.install.dialogs.shown[1].icon, Dialogs::Icon::Critical);
    QCOMPARE(w.install.dialogs.shown[1].title, QStringLiteral("Fehler"));
    QCOMPARE(w.install.dialogs.shown[1].text, QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!"));
    QCOMPARE(w.protocol().count(QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!")), 2);
    QCOMPARE(emu.state(QStringLiteral("clears")), 0);
    QVERIFY(w.connected());
}

void TestScanner::binaryMode()
{
    Window w({{QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")},
              {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("1")}});
    ui(*w.window).chkReadDel->setChecked(true);
    ui(*w.window).chkSeparateCom->setChecked(true);
    // The port is not opened first; ReadBarCode opens it itself.
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(3, 8), {QStringLiteral("--binary")});
    START(emu);
    w.click(ui(*w.window).ReadBarCode); // opens the port itself
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(w.install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    QCOMPARE(w.install.dialogs.shown[0].text, QStringLiteral("Binärmodus am Scanner aktiv [#err-K011]"));
    auto db = w.install.db();
    DbRows log = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel"));
    QVERIFY(log.next());
    QCOMPARE(log.text(QStringLiteral("Vorgang")), QStringLiteral("ImportScan_ReadBarCode"));
    // The log row names this computer, user "-VB" and Erfolg 0.
    QCOMPARE(log.text(QStringLiteral("VorgangID")), LocalComputerName());
    QCOMPARE(log.text(QStringLiteral("Bemerkung")), QStringLiteral("Binärmodus Scanner aktiv [err-K011]"));
    QCOMPARE(log.text(QStringLiteral("Benutzer")), QStringLiteral("-VB"));
    QCOMPARE(log.text(QStringLiteral("Erfolg")), QStringLiteral("0"));
    QCOMPARE(w.positions(), 0);
    // The read used batch number 1 even though nothing was stored.
    QCOMPARE(w.counter(), QStringLiteral("1"));
    QCOMPARE(emu.state(QStringLiteral("clears")), 0);
    QVERIFY(w.connected()); // the port stays open on this path
    QCOMPARE(w.protocol(), (QStringList{QStringLiteral("COM1 geöffnet"), QStringLiteral("Lese 3 Barcodes um 14:03:27")}));
}

void TestScanner::shortPacket()
{
    Window w;
    // One label has no barcode text and the other only spaces; both are stored with an empty ANR
    // in batch 1.
    Cs1504Emulator emu(w.link(), {QStringLiteral("Code 39\t"), QStringLiteral("Code 39\t   ")});
    START(emu);
    // ReadBarCode opens the port itself.
    w.click(ui(*w.window).ReadBarCode);
    auto db = w.install.db();
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ANR = '' AND ScanID = 1")),
             QStringLiteral("2"));
    QCOMPARE(w.install.dialogs.texts(), QStringList{QStringLiteral("2 Barcodes gespeichert.")});
}

void TestScanner::eraseAfterRead_data()
{
    QTest::addColumn<bool>("erase");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left"); // barcodes left in the scanner
    // The emulator refuses command 2, the clear, as in the "ok to clear" row of responseReading,
    // so the erase after reading fails.
    const QStringList clearFails{QStringLiteral("--refuse"), QStringLiteral("2")};
    QTest::newRow("one, kept") << false << 1 << QStringList() << QStringLiteral("1 Barcode gespeichert.") << 1;
    QTest::newRow("one, erased") << true << 1 << QStringList()
                                 << QStringLiteral("1 Barcode gespeichert; Scanner-Speicher wurde gelöscht.") << 0;
    QTest::newRow("three, erased") << true << 3 << QStringList()
                                   << QStringLiteral("3 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.") << 0;
    QTest::newRow("one, erase fails")
        << true << 1 << clearFails << QStringLiteral("1 Barcode gespeichert; Scanner-Speicher konnte nicht gelöscht werden!")
        << 1;
}

void TestScanner::eraseAfterRead()
{
    QFETCH(bool, erase);
    QFETCH(int, count);
    QFETCH(QStringList, faults);
    QFETCH(QString, message);
    QFETCH(int, left);
    Window w;
    ui(*w.window).chkReadDel->setChecked(erase);
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(count, 10), faults);
    START(emu);
    w.click(ui(*w.window).OpenCom);
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(w.install.dialogs.texts(), QStringList{message});
    // Warning only when an erase was asked for and barcodes stayed on the scanner; a kept or
    // cleared memory gives Information.
    QCOMPARE(w.install.dialogs.shown[0].icon, left && erase ? Dialogs::Icon::Warning : Dialogs::Icon::Information);
    QCOMPARE(w.positions(), count);
    QCOMPARE(emu.state(QStringLiteral("barcodes")), left);
    QStringList expected{QStringLiteral("COM1 geöffnet"),
                         QStringLiteral("Lese %1 %2 um 14:03:27").arg(count).arg(count == 1 ? "Barcode" : "Barcodes")};
    if (erase)
        expected << QStringLiteral("Lösche Barcodes vom Scanner");
    if (erase && left)
        expected << QStringLiteral("Löschen schlug fehl!");
    QCOMPARE(w.protocol(), expected);
}

void TestScanner::connectionAfterImport_data()
{
    QTest::addColumn<bool>("openedBefore");
    QTest::addColumn<bool>("separate");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("connectedAfter");
    // Each count runs four rows; only a port opened by the user without separate closing stays
    // connected after the read.
    for (int count : {2, 0}) {
        const QByteArray tag = count ? "barcodes" : "empty";
        QTest::newRow(tag + ", opened, stays") << true << false << count << true;
        QTest::newRow(tag + ", opened, separate") << true << true << count << false;
        // A port the read opened itself is closed after the read whatever the separate box says.
        QTest::newRow(tag + ", self-opened") << false << false << count << false;
        QTest::newRow(tag + ", self-opened, separate") << false << true << count << false;
    }
}

void TestScanner::connectionAfterImport()
{
    QFETCH(bool, openedBefore);
    QFETCH(bool, separate);
    QFETCH(int, count);
    QFETCH(bool, connectedAfter);
    Window w;
    ui(*w.window).chkSeparateCom->setChecked(separate);
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(count, 6));
    START(emu);
    if (openedBefore)
        w.click(ui(*w.window).OpenCom);
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(w.connected(), connectedAfter);
    // The open appears once, whether the user or the read opened the port.
    QCOMPARE(w.protocol().count(QStringLiteral("COM1 geöffnet")), 1);
    // The last line is the close exactly when the window ends up disconnected.
    QCOMPARE(w.protocol().last() == QLatin1String("COM Port Geschlossen!"), !connectedAfter);
    QCOMPARE(w.positions(), count);
}

void TestScanner::importFaults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no answer") << QStringList{QStringLiteral("--no-answer")}
                               << QStringLiteral("Der Scanner antwortet nicht");
    QTest::newRow("cut off") << QStringList{QStringLiteral("--cut-after"), QStringLiteral("40")}
                             << QStringLiteral("Die Antwort des Scanners brach ab");
    QTest::newRow("bad crc") << QStringList{QStringLiteral("--bad-crc")}
                             << QStringLiteral("Die Antwort des Scanners ist beschädigt (Prüfsumme falsch)");
    QTest::newRow("unplugged mid-upload") << QStringList{QStringLiteral("--unplug-after"), QStringLiteral("40")}
                                          << QStringLiteral("Die Verbindung zum Scanner wurde unterbrochen");
    // --fault-on 8 limits the cut to command 8, so the earlier exchanges succeed and the import
    // fails at that one.
    QTest::newRow("no answer to the mode")
        << QStringList{QStringLiteral("--fault-on"), QStringLiteral("8"), QStringLiteral("--cut-after"),
                       QStringLiteral("3")}
        << QStringLiteral("Die Antwort des Scanners brach ab");
}

void TestScanner::importFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, cause);
    Window w;
    // Erasing is on, yet a failed read stores nothing and the emulator still holds all 8 barcodes
    // with no clear.
    ui(*w.window).chkReadDel->setChecked(true);
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(8, 10), arguments);
    START(emu);
    w.click(ui(*w.window).OpenCom);
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(w.positions(), 0);
    QCOMPARE(emu.state(QStringLiteral("clears")), 0);
    QCOMPARE(emu.state(QStringLiteral("barcodes")), 8);
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(w.install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    // The message starts with the driver's cause and a period; the rest tells the user nothing was
    // stored or erased.
    QVERIFY2(w.install.dialogs.shown[0].text.startsWith(
                 QStringLiteral("Die Barcodes konnten nicht vom Scanner gelesen werden: %1.").arg(cause)),
             qPrintable(w.install.dialogs.shown[0].text));
    QVERIFY(w.install.dialogs.shown[0].text.contains(QStringLiteral("nichts gespeichert und nichts vom Scanner gelöscht")));
    QVERIFY(w.protocol().contains(QStringLiteral("Auslesen fehlgeschlagen: %1").arg(cause)));
    QVERIFY(!w.protocol().contains(QStringLiteral("Lösche Barcodes vom Scanner")));
    // The log remark carries the same text as the protocol line.
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT Bemerkung FROM db15_LogfileNubrel")),
             QStringLiteral("Auslesen fehlgeschlagen: %1").arg(cause));
}

void TestScanner::importCannotOpenPort()
{
    Window w;
    ui(*w.window).SelectCOMcb->setCurrentIndex(7); // COM8: no link, no device
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(w.protocol(), QStringList{QStringLiteral("Port COM8 konnte nicht geöffnet werden!")});
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QVERIFY(w.install.dialogs.shown[0].text.startsWith(QStringLiteral("COM8 konnte nicht geöffnet werden.")));
    // A port that cannot be opened must not be reported as an empty scanner.
    QVERIFY(!w.install.dialogs.contains(QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!")));
    QVERIFY(!w.connected());
    QCOMPARE(w.positions(), 0);
    // The read button stays enabled so the user can try again.
    QVERIFY(ui(*w.window).ReadBarCode->isEnabled());
}

void TestScanner::importDatabaseFails_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("counterChange"); // SQL run on the real database before the import
    QTest::addColumn<QString>("counterAfter");  // the counter as it must stay ("-": no row)
    eachEngine([&](const char *engine, bool server) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, engine) << server; };
        // "-" means the counter row is gone and must stay gone.
        row("counter row missing") << "DELETE FROM db09_tmp_Nummernkreise" << "-";
        // a counter that is no number must not start again at batch 1, which an
        // earlier import holds already
        row("counter NULL") << "UPDATE db09_tmp_Nummernkreise SET Wert = NULL" << "<NULL>";
        row("counter text") << "UPDATE db09_tmp_Nummernkreise SET Wert = 'zwölf'" << "zwölf";
        row("counter empty") << "UPDATE db09_tmp_Nummernkreise SET Wert = ''" << "";
        row("counter number with text") << "UPDATE db09_tmp_Nummernkreise SET Wert = '7a'" << "7a";
        // a counter behind the batches stored would merge this import into
        // batch 1; one that cannot be raised would wrap round
        row("counter behind the batches") << "UPDATE db09_tmp_Nummernkreise SET Wert = '0'" << "0";
        // The largest 64-bit value, which cannot be raised by one; the server row uses the largest
        // 32-bit value for its batch column.
        row("counter at the largest number") << "UPDATE db09_tmp_Nummernkreise SET Wert = '9223372036854775807'"
                                             << "9223372036854775807";
        if (server)
            row("counter at the largest batch number of the server")
                << "UPDATE db09_tmp_Nummernkreise SET Wert = '2147483647'" << "2147483647";
    });
}

// The positions cannot be stored: nothing of the import is kept, the scanner
// keeps its barcodes although erasing after reading is on, and the user is told.
void TestScanner::importDatabaseFails()
{
    QFETCH(QString, counterChange);
    QFETCH(QString, counterAfter);
    ENGINE_WINDOW(w)
    ui(*w.window).chkReadDel->setChecked(true);
    {
        auto db = w.install.db();
        // An earlier batch 1, so a counter started again at 1 would merge this import into it.
        db->insert(QStringLiteral("db03_ArtikelScan"), {{QStringLiteral("ANR"), QStringLiteral("EARLIER")},
                                                       {QStringLiteral("ScanID"), 1},
                                                       {QStringLiteral("Benutzer"), QStringLiteral("default")},
                                                       {QStringLiteral("Datum"), QStringLiteral("01.03.2026 10:00:00")},
                                                       {QStringLiteral("Status"), QStringLiteral("n")}});
        // The counter is broken after the earlier position exists.
        db->exec(counterChange);
    }
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(3, 8));
    START(emu);
    w.click(ui(*w.window).ReadBarCode);
    // Only the earlier position remains: none of the three barcodes was stored.
    QCOMPARE(w.positions(), 1);
    {
        auto db = w.install.db();
        DbRows counter = db->query(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'"));
        // "-" when the row is missing, "<NULL>" for NULL, else the text; it must equal the value
        // written before, so the failed import left the counter untouched.
        QString after = QStringLiteral("-");
        if (counter.next())
            after = counter.isNull(QStringLiteral("Wert")) ? QStringLiteral("<NULL>") : counter.text(QStringLiteral("Wert"));
        QCOMPARE(after, counterAfter);
    }
    // With erasing on, the scanner still holds all three barcodes and saw no clear.
    QCOMPARE(emu.state(QStringLiteral("barcodes")), 3);
    QCOMPARE(emu.state(QStringLiteral("clears")), 0);
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(w.install.dialogs.shown[0].text.startsWith(
                 QStringLiteral("Die Barcodes konnten nicht gespeichert werden; der Scanner wurde nicht gelöscht.")),
             qPrintable(w.install.dialogs.shown[0].text));
    // The message names the counter as the cause.
    QVERIFY2(w.install.dialogs.shown[0].text.contains(QStringLiteral("Nummernkreis")),
             qPrintable(w.install.dialogs.shown[0].text));
    QVERIFY(w.protocol().contains(QStringLiteral("Barcodes konnten nicht gespeichert werden!")));
    QVERIFY(!w.protocol().contains(QStringLiteral("Lösche Barcodes vom Scanner")));
    QVERIFY(!w.connected()); // it opened the port itself
}

// Another computer on the same database stores a batch while this import
// erases its scanner: the list and the selector (and so the export) show
// this import's batch, not the newest one.
void TestScanner::importListsItsOwnBatch()
{
    Window w;
    ui(*w.window).chkReadDel->setChecked(true);
    // The labels start with OWN so this import's rows can be told from the other computer's.
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(3, 8, QStringLiteral("OWN")));
    START(emu);

    bool otherStored = false;
    // textChanged fires for each protocol line; the handler acts once, on the erase line, while
    // ReadBarCode is still running after the store.
    connect(ui(*w.window).Text1, &QPlainTextEdit::textChanged, this, [&] {
        if (otherStored || !ui(*w.window).Text1->toPlainText().contains(QStringLiteral("Lösche Barcodes vom Scanner")))
            return;
        otherStored = true;
        // the other computer's import, on its own connection
        auto other = w.install.db();
        DbTransaction transaction(*other);
        // Reads the counter this import already raised to 1, so the other batch becomes 2.
        const qint64 scanId =
            other->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'")).toLongLong() + 1;
        other->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = ? WHERE ID = '1'"), {QString::number(scanId)});
        for (const char *anr : {"OTHER-1", "OTHER-2"})
            other->insert(QStringLiteral("db03_ArtikelScan"), {{QStringLiteral("ANR"), QString::fromLatin1(anr)},
                                                              {QStringLiteral("ScanID"), scanId},
                                                              {QStringLiteral("Benutzer"), QStringLiteral("default")},
                                                              {QStringLiteral("Datum"), QStringLiteral("05.03.2026 14:03:28")},
                                                              {QStringLiteral("Status"), QStringLiteral("n")}});
        transaction.commit();
    });
    w.click(ui(*w.window).ReadBarCode);
    // Shows the erase line really appeared and the other batch was stored in between.
    QVERIFY(otherStored);
    // This import took 1 and the other computer 2.
    QCOMPARE(w.counter(), QStringLiteral("2"));

    // The selector keeps this import's batch 1 although batch 2 is newer.
    QVERIFY2(ui(*w.window).cboScanID->currentText().startsWith(QLatin1String("1  |")),
             qPrintable(ui(*w.window).cboScanID->currentText()));
    // Item 1 after "alle" is the newest batch, the other computer's.
    QCOMPARE(ui(*w.window).cboScanID->itemText(1).left(4), QStringLiteral("2  |")); // the other batch is the newest
    QAbstractItemModel *list = ui(*w.window).lvwCustomer->model();
    QCOMPARE(list->rowCount(), 3);
    // Every listed row has an OWN barcode in column 1 and batch 1 in column 2.
    for (int row = 0; row < list->rowCount(); ++row) {
        QVERIFY(list->index(row, 1).data().toString().startsWith(QLatin1String("OWN")));
        QCOMPARE(list->index(row, 2).data().toString(), QStringLiteral("1"));
    }
    QCOMPARE(w.install.dialogs.texts(), QStringList{QStringLiteral("3 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.")});
}

void TestScanner::eraseButton_data()
{
    QTest::addColumn<bool>("openedBefore");
    QTest::addColumn<bool>("fails");
    QTest::newRow("connected") << true << false;
    QTest::newRow("self-opened") << false << false;
    QTest::newRow("self-opened, fails") << false << true;
}

void TestScanner::eraseButton()
{
    QFETCH(bool, openedBefore);
    QFETCH(bool, fails);
    Window w;
    ui(*w.window).chkSeparateCom->setChecked(true); // not consulted by the erase
    Cs1504Emulator emu(w.link(), Cs1504Emulator::code39Labels(3, 6),
                       fails ? QStringList{QStringLiteral("--refuse"), QStringLiteral("2")} : QStringList());
    START(emu);
    if (openedBefore)
        w.click(ui(*w.window).OpenCom);
    // The scripted dialogs answer the next question with true, one answer per question.
    w.install.dialogs.answers = {true}; // "Ja" to the question before the erase
    w.click(ui(*w.window).ClearBarcodes);
    // A refused clear leaves the 3 barcodes; a port opened for the erase is closed again.
    QCOMPARE(emu.state(QStringLiteral("barcodes")), fails ? 3 : 0);
    QCOMPARE(w.connected(), openedBefore);
    QStringList expected{QStringLiteral("COM1 geöffnet"), QStringLiteral("Lösche Barcodes vom Scanner")};
    if (fails)
        expected << QStringLiteral("Löschen schlug fehl!");
    if (!openedBefore)
        expected << QStringLiteral("COM Port Geschlossen!");
    QCOMPARE(w.protocol(), expected);
    // Two dialogs: the question, then the outcome.
    QCOMPARE(w.install.dialogs.shown.size(), 2);
    QVERIFY(w.install.dialogs.shown[0].question);
    const auto &shown = w.install.dialogs.shown[1];
    if (fails) {
        QCOMPARE(shown.icon, Dialogs::Icon::Critical);
        QCOMPARE(shown.title, QStringLiteral("Löschen fehlgeschlagen"));
    } else {
        QCOMPARE(shown.icon, Dialogs::Icon::Information);
        QCOMPARE(shown.title, QStringLiteral("Löschen erfolgreich"));
        QCOMPARE(shown.text, QStringLiteral("Barcodes vom Scanner gelöscht!"));
    }
}

// Two programs import at the same time into one database file, each from its
// own scanner; every batch must hold the barcodes of exactly one import.
void TestScanner::twoProgramsNeverShareABatch()
{
    Window w;
    // Each worker imports this many times, so both together need 24 batch numbers.
    const int imports = 12;
    // each import erases its scanner, and the same labels are scanned again
    const QStringList again{QStringLiteral("--refill-on-clear")};
    Cs1504Emulator first(w.link(1), Cs1504Emulator::code39Labels(5, 8, QStringLiteral("A")), again);
    // The second scanner has its own serial, so the two are distinct devices.
    Cs1504Emulator second(w.link(2), Cs1504Emulator::code39Labels(5, 8, QStringLiteral("B")),
                          again + QStringList{QStringLiteral("--serial"), QStringLiteral("0202030405060708")});
    START(first);
    START(second);
    // No window stays open in this process while the two workers use the installation.
    w.window.reset();

    QList<QProcess *> workers;
    for (int port : {0, 1}) {
        auto *worker = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        worker->setProcessEnvironment(env);
        worker->setProcessChannelMode(QProcess::ForwardedChannels);
        // Port index 0 or 1 selects COM1 or COM2; the final "1" turns erasing after reading on in
        // the worker.
        worker->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--import-worker"), w.install.folder(), QString::number(port),
                       QString::number(imports), QStringLiteral("1")});
        workers << worker;
    }
    for (QProcess *worker : workers) {
        // Each worker gets up to two minutes; exit code 0 means all its dialogs showed success.
        QVERIFY(worker->waitForFinished(120000));
        QCOMPARE(worker->exitCode(), 0);
        delete worker;
    }

    // The counter equals the number of imports, so no batch number was skipped or handed out
    // twice.
    QCOMPARE(w.counter(), QString::number(2 * imports));
    auto db = w.install.db();
    // The first character of ANR is A or B by scanner; lo equal to hi means a batch holds one
    // scanner's labels, and n of 5 means exactly one import.
    DbRows batches = db->query(QStringLiteral("SELECT ScanID, COUNT(*) AS n, MIN(substr(ANR, 1, 1)) AS lo, "
                                              "MAX(substr(ANR, 1, 1)) AS hi FROM db03_ArtikelScan GROUP BY ScanID"));
    int count = 0;
    while (batches.next()) {
        ++count;
        QCOMPARE(batches.text(QStringLiteral("n")), QStringLiteral("5"));
        QCOMPARE(batches.text(QStringLiteral("lo")), batches.text(QStringLiteral("hi")));
    }
    QCOMPARE(count, 2 * imports);
    // Each emulator saw one clear per import.
    QCOMPARE(first.state(QStringLiteral("clears")), imports);
    QCOMPARE(second.state(QStringLiteral("clears")), imports);
}

namespace {

// Labels with the time stamps the scanner gave them when they were scanned.
QStringList stampedLabels(const QString &prefix)
{
    QStringList lines;
    // Four labels with distinct stamps: for i = 2 the barcode is "K-2" with minute 12 and second
    // 02.
    for (int i = 0; i < 4; ++i)
        lines << QStringLiteral("Code 39\t%1-%2\t05.03.2026 09:1%2:0%2").arg(prefix).arg(i);
    return lines;
}

// Sentence shown when a reading matches a stored batch; %1 is that batch's number.
const QString AlreadyStored = QStringLiteral("Diese Barcodes wurden bereits als Import-Nr. %1 gespeichert.");

} // namespace

void TestScanner::readAgainBeforeTheErase_data()
{
    QTest::addColumn<bool>("killed");  // the program killed during the erase, else the scanner unplugged by it
    QTest::addColumn<bool>("clockOff"); // the scanner stores no time stamps
    QTest::addColumn<bool>("erase");    // erasing after reading is on for the second reading
    QTest::newRow("program killed") << true << false << true;
    QTest::newRow("program killed, clock off") << true << true << true;
    QTest::newRow("unplugged at the erase") << false << false << true;
    QTest::newRow("unplugged at the erase, clock off, keep") << false << true << false;
}

// The batch is stored but the scanner is not erased: the program is killed
// while the erase waits for the scanner, or the scanner is unplugged as the
// erase goes out. Reading the same memory again stores nothing new, when the
// time stamps show it is the same memory. Without them the same labels
// scanned again after an erase would look the same; and whether the erase
// happened is not known: the reading is stored anew, and the user is told it
// may repeat the batch.
void TestScanner::readAgainBeforeTheErase()
{
    QFETCH(bool, killed);
    QFETCH(bool, clockOff);
    QFETCH(bool, erase);
    // Only a scanner without stamps can repeat a batch, since without them the same memory cannot
    // be recognized.
    const bool repeats = clockOff;
    Window w({{QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")}});
    { // an earlier batch of another scanner
        auto db = w.install.db();
        // Counter 6 makes the first reading here batch 7.
        db->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '6' WHERE ID = '1'"));
    }
    const QStringList labels = stampedLabels(QStringLiteral("K"));
    QStringList memory{QStringLiteral("--serial"), QStringLiteral("1122334455667788")};
    // For clockOff the emulator receives this parameter, so its labels carry no time stamps.
    if (clockOff)
        memory << QStringLiteral("--param") << QStringLiteral("35=0");

    if (killed) {
        // The first import runs in a worker process that can be killed, not in this window.
        w.window.reset();
        // --hang-on 2 makes the emulator hang on the clear, so the worker waits at the erase.
        Cs1504Emulator hanging(w.link(), labels, memory + QStringList{QStringLiteral("--hang-on"), QStringLiteral("2")});
        START(hanging);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--import-worker"), w.install.folder(), QStringLiteral("0"), QStringLiteral("1"),
                       QStringLiteral("1")});
        QVERIFY(program.waitForStarted());
        // the erase has reached the scanner: the batch is committed
        QTRY_COMPARE_WITH_TIMEOUT(hanging.state(QStringLiteral("last")), int(ClearBarcodes), 60000);
        // A kill gives CrashExit, and the scanner still holds all 4 barcodes.
        program.kill();
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(hanging.state(QStringLiteral("barcodes")), 4);
        // A fresh window on the same installation, as if the program were started again.
        w.window = std::make_unique<MainWindow>(w.install.context());
        QCOMPARE(w.window->startUp(), MainWindow::StartResult::Ready);
    } else {
        // The unplug comes when the clear arrives, with no bytes of an answer.
        Cs1504Emulator unplugged(w.link(), labels,
                                 memory + QStringList{QStringLiteral("--fault-on"), QStringLiteral("2"),
                                                      QStringLiteral("--unplug-after"), QStringLiteral("0")});
        START(unplugged);
        w.click(ui(*w.window).ReadBarCode);
        // Waits until the emulator has ended before checking the dialog.
        QTRY_VERIFY(!unplugged.running());
        QCOMPARE(w.install.dialogs.shown.size(), 1);
        QCOMPARE(w.install.dialogs.shown[0].text,
                 QStringLiteral("4 Barcodes gespeichert; Scanner-Speicher konnte nicht gelöscht werden!"));
        // Dialogs and protocol are cleared so the second reading's checks start empty.
        w.install.dialogs.shown.clear();
        ui(*w.window).Text1->clear();
    }
    // Either way batch 7 holds the 4 barcodes before the second reading.
    QCOMPARE(w.counter(), QStringLiteral("7"));
    QCOMPARE(w.positions(), 4);

    // plugged in again with the same memory
    Cs1504Emulator emu(w.link(), labels, memory);
    START(emu);
    ui(*w.window).chkReadDel->setChecked(erase);
    w.click(ui(*w.window).ReadBarCode);
    QCOMPARE(emu.state(QStringLiteral("clears")), erase ? 1 : 0);
    QCOMPARE(emu.state(QStringLiteral("barcodes")), erase ? 0 : 4);
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    const auto &shown = w.install.dialogs.shown[0];
    // Without stamps the reading becomes batch 8 and the warning points to batch 7.
    if (repeats) {
        QCOMPARE(w.counter(), QStringLiteral("8"));
        QCOMPARE(w.positions(), 8);
        QCOMPARE(shown.icon, Dialogs::Icon::Warning);
        QVERIFY2(shown.text.startsWith(erase ? QStringLiteral("4 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.")
                                             : QStringLiteral("4 Barcodes gespeichert.")),
                 qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QStringLiteral("möglicherweise dieselben wie in Import-Nr. 7")),
                 qPrintable(shown.text));
        QVERIFY2(ui(*w.window).cboScanID->currentText().startsWith(QLatin1String("8  |")),
                 qPrintable(ui(*w.window).cboScanID->currentText()));
        return;
    }
    // The reading is recognized: no number is used, nothing is stored, and batch 7 is named.
    QCOMPARE(w.counter(), QStringLiteral("7")); // no number used up
    QCOMPARE(w.positions(), 4);
    QCOMPARE(shown.icon, Dialogs::Icon::Information);
    QCOMPARE(shown.text.split(QStringLiteral("\r\n")).first(), AlreadyStored.arg(7));
    // The erase is mentioned in the message and protocol only when erasing is on.
    QCOMPARE(shown.text.contains(QStringLiteral("Scanner-Speicher wurde gelöscht.")), erase);
    QVERIFY2(w.protocol().contains(AlreadyStored.arg(7)), qPrintable(w.protocol().join(QLatin1Char('|'))));
    QCOMPARE(w.protocol().contains(QStringLiteral("Lösche Barcodes vom Scanner")), erase);
    auto db = w.install.db();
    // The newest log row, by descending ID.
    DbRows log = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID DESC"));
    QVERIFY(log.next());
    QCOMPARE(log.text(QStringLiteral("Vorgang")), QStringLiteral("ImportScan_ReadBarCode"));
    QCOMPARE(log.text(QStringLiteral("Bemerkung")), AlreadyStored.arg(7));
    // the stored batch is shown
    QVERIFY2(ui(*w.window).cboScanID->currentText().startsWith(QLatin1String("7  |")),
             qPrintable(ui(*w.window).cboScanID->currentText()));
    QCOMPARE(ui(*w.window).lvwCustomer->model()->rowCount(), 4);
}

void TestScanner::sameLabelsAgain_data()
{
    QTest::addColumn<bool>("clockOff");
    QTest::addColumn<QString>("between"); // "": read twice; "erase": erased after reading; "button": the erase
                                          // button; "other": another memory of the same scanner read between
    QTest::addColumn<QList<int>>("batches"); // batch numbers the readings store (0: already stored)
    QTest::newRow("read twice") << false << QString() << QList<int>{1, 0};
    QTest::newRow("read twice, clock off") << true << QString() << QList<int>{1, 0};
    QTest::newRow("scanned again") << false << QStringLiteral("erase") << QList<int>{1, 2};
    QTest::newRow("scanned again, clock off") << true << QStringLiteral("erase") << QList<int>{1, 2};
    QTest::newRow("erase button, clock off") << true << QStringLiteral("button") << QList<int>{1, 2};
    QTest::newRow("other labels between") << false << QStringLiteral("other") << QList<int>{1, 2, 0};
    QTest::newRow("other labels between, clock off") << true << QStringLiteral("other") << QList<int>{1, 2, 3};
}

// The same labels read again: the same memory is stored once; labels scanned
// again after an erase are a new batch. Without time stamps the two cannot
// be told apart, so only a reading right after the last one of that scanner,
// with no erase between, counts as the same.
void TestScanner::sameLabelsAgain()
{
    QFETCH(bool, clockOff);
    QFETCH(QString, between);
    QFETCH(QList<int>, batches);
    Window w;
    // After an erase the same labels come back, like labels scanned again.
    QStringList arguments{QStringLiteral("--refill-on-clear")};
    if (clockOff)
        arguments << QStringLiteral("--param") << QStringLiteral("35=0");
    const QStringList labels = stampedLabels(QStringLiteral("S"));
    auto emu = std::make_unique<Cs1504Emulator>(w.link(), labels, arguments);
    START(*emu);
    // Erasing after reading is on only for "erase".
    ui(*w.window).chkReadDel->setChecked(between == QLatin1String("erase"));
    QStringList expected;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        // "button" erases between readings through the erase button with Ja.
        if (i > 0 && between == QLatin1String("button")) {
            w.install.dialogs.answers = {true};
            w.click(ui(*w.window).ClearBarcodes);
        }
        if (i > 0 && between == QLatin1String("other")) {
            // the scanner with other labels, then with these ones once more
            emu.reset();
            // The second reading sees T labels, the third the S labels again.
            emu = std::make_unique<Cs1504Emulator>(w.link(), i == 1 ? stampedLabels(QStringLiteral("T")) : labels,
                                                   arguments);
            START(*emu);
        }
        w.install.dialogs.shown.clear();
        w.click(ui(*w.window).ReadBarCode);
        QCOMPARE(w.install.dialogs.shown.size(), 1);
        const QString text = w.install.dialogs.shown[0].text;
        // A 0 means the reading matched the first batch, named by batches[0].
        if (batches[i] == 0) {
            QCOMPARE(text.split(QStringLiteral("\r\n")).first(), AlreadyStored.arg(batches[0]));
        } else {
            QVERIFY2(text.startsWith(QStringLiteral("4 Barcodes gespeichert")), qPrintable(text));
            // The stored batch has exactly the number listed in batches[i] and holds 4 rows.
            QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db03_ArtikelScan WHERE ScanID = ?"),
                                            {batches[i]}),
                     QStringLiteral("4"));
        }
    }
    // For "other labels between" with stamps {1, 2, 0} gives 2 batches, 8 positions and counter 2;
    // without stamps {1, 2, 3} gives 12 and 3.
    const int stored = int(batches.size() - batches.count(0));
    QCOMPARE(w.positions(), 4 * stored);
    QCOMPARE(w.counter(), QString::number(stored));
}

void TestScanner::eraseAsksFirst_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("clockOff");
    QTest::addColumn<bool>("readBefore"); // "Auslesen" stored the memory (without erasing) before "Löschen"
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: erased without a question
    const QStringList four = stampedLabels(QStringLiteral("E"));
    // Text for barcodes not yet stored; 1298 is the text once they are stored as batch 1.
    const QString unstored = QStringLiteral("Der Scanner hält 4 Barcodes. Sie sind noch nicht gespeichert und gehen "
                                            "beim Löschen verloren; „Auslesen“ speichert sie.\r\n\r\n"
                                            "Scanner-Speicher trotzdem löschen?");
    const QString stored = QStringLiteral("Der Scanner hält 4 Barcodes. Sie sind bereits als Import-Nr. 1 "
                                          "gespeichert.\r\n\r\nScanner-Speicher löschen?");
    eachEngine([&](const char *engine, bool server) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, engine) << server; };
        row("not stored, Nein") << four << false << false << false << unstored;
        row("not stored, Ja") << four << false << false << true << unstored;
        row("stored, Nein") << four << false << true << false << stored;
        row("stored, Ja") << four << false << true << true << stored;
        row("stored, clock off, Ja") << four << true << true << true << stored;
        // A single barcode switches the question to singular forms.
        row("one not stored, Nein")
            << QStringList{four[0]} << false << false << false
            << QStringLiteral("Der Scanner hält 1 Barcode. Er ist noch nicht gespeichert und geht beim Löschen "
                              "verloren; „Auslesen“ speichert ihn.\r\n\r\nScanner-Speicher trotzdem löschen?");
        // An empty scanner is erased without a question.
        row("empty") << QStringList() << false << false << false << QString();
    });
}

// "Löschen" says what the erase would take and erases only after "Ja";
// "Nein", the default, leaves every barcode on the scanner.
void TestScanner::eraseAsksFirst()
{
    QFETCH(QStringList, labels);
    QFETCH(bool, clockOff);
    QFETCH(bool, readBefore);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    ENGINE_WINDOW(w);
    QStringList arguments;
    if (clockOff)
        arguments << QStringLiteral("--param") << QStringLiteral("35=0");
    Cs1504Emulator emu(w.link(), labels, arguments);
    START(emu);
    // Reading first stores the labels without erasing, since erasing after reading is off.
    if (readBefore) {
        w.click(ui(*w.window).ReadBarCode);
        QCOMPARE(w.positions(), int(labels.size()));
    }
    w.install.dialogs.shown.clear();
    ui(*w.window).Text1->clear();
    // One scripted answer, Ja or Nein, for the expected question.
    w.install.dialogs.answers = {yes};
    w.click(ui(*w.window).ClearBarcodes);

    // The erase happens on Ja, or at once when no question is asked.
    const bool erased = yes || question.isEmpty();
    QCOMPARE(emu.state(QStringLiteral("barcodes")), erased ? 0 : int(labels.size()));
    QCOMPARE(emu.state(QStringLiteral("clears")), erased ? 1 : 0);
    QStringList protocol{QStringLiteral("COM1 geöffnet")};
    if (erased)
        protocol << QStringLiteral("Lösche Barcodes vom Scanner");
    // The erase opened the port itself, so the protocol always ends with the close.
    protocol << QStringLiteral("COM Port Geschlossen!");
    QCOMPARE(w.protocol(), protocol);
    QVERIFY(!w.connected());

    QStringList shown;
    if (!question.isEmpty())
        shown << question;
    if (erased)
        shown << QStringLiteral("Barcodes vom Scanner gelöscht!");
    QCOMPARE(w.install.dialogs.texts(), shown);
    if (!question.isEmpty()) {
        QVERIFY(w.install.dialogs.shown[0].question);
        QCOMPARE(w.install.dialogs.shown[0].title, QStringLiteral("Scanner löschen"));
        // Icon Question when the labels are already stored, Warning when they would be lost.
        QCOMPARE(w.install.dialogs.shown[0].icon, readBefore ? Dialogs::Icon::Question : Dialogs::Icon::Warning);
    }
    // nothing was stored by the erase
    QCOMPARE(w.positions(), readBefore ? int(labels.size()) : 0);
}

// Another program: imports IMPORTS times from COM(PORT+1), erasing the
// scanner after each when ERASE.
static int importWorker(const QString &folder, int port, int imports, bool erase)
{
    // The worker builds its own context, scripted dialogs and driver, separate from any test
    // window.
    ScriptedDialogs dialogs;
    Cs1504Driver driver(folder);
    AppContext context(folder, dialogs, driver);
    InstallWindowServices(context);
    MainWindow window(context);
    if (window.startUp() != MainWindow::StartResult::Ready)
        return 2;
    // port is the selector index, 0 for COM1 and 1 for COM2.
    ui(window).SelectCOMcb->setCurrentIndex(port);
    ui(window).chkReadDel->setChecked(erase);
    // click() runs each import to its end before the next starts.
    for (int i = 0; i < imports; ++i)
        ui(window).ReadBarCode->click();
    // Any dialog other than the success text returns 3, a dialog count other than imports returns
    // 4, and a failed start returns 2.
    const QString stored = erase ? QStringLiteral("5 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.")
                                 : QStringLiteral("5 Barcodes gespeichert.");
    for (const auto &shown : dialogs.shown) {
        if (shown.text != stored) {
            qWarning("worker %d: %s", port, qPrintable(shown.text));
            return 3;
        }
    }
    return dialogs.shown.size() == imports ? 0 : 4;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With exactly six arguments and the worker flag the process imports instead of running tests,
    // before QtTest reads the arguments.
    if (argc == 6 && qstrcmp(argv[1], "--import-worker") == 0)
        return importWorker(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                            QByteArray(argv[5]).toInt() != 0);
    QTEST_SET_MAIN_SOURCE_PATH
    return runTest<TestScanner>(argc, argv, PlainApplication);
}

#include "tst_scanner.moc"
