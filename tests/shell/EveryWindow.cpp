/*
 * Builds the shared data table for the tests that run over every window. Each row names one window
 * and holds two values: an Opener that creates it and shows it over an already started main
 * window, and whether the installation starts without a settings row. Windows that have a plain
 * open function taking only the AppContext go through a small adapter that ignores the main
 * window. The other windows are built here, often with canned input, set to delete themselves on
 * close and shown before they are returned.
 */
#include "EveryWindow.h"

#include "core/app/AppContext.h"
#include "ui/export/DialogXmlWindow.h"
#include "ui/export/OrderReviewWindow.h"
#include "ui/export/OrdersWindow.h"
#include "ui/info/InfoWindows.h"
#include "ui/scanner/FileImportWindow.h"
#include "ui/scanner/ScanInputWindow.h"
#include "ui/scanner/SetScanWindow.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"
#include "TestClasses.h"

#include <QtTest>

void EveryWindowRows()
{
    // The column names are the ones the tests read with QFETCH, and the columns must exist before
    // the first newRow.
    QTest::addColumn<Opener>("open");
    QTest::addColumn<bool>("firstRun");
    // Wraps a free open function as an Opener; the function pointer is captured by value, so the
    // lambda stays usable after this function returns.
    const auto named = [](QWidget *(*open)(AppContext &)) {
        return Opener([open](AppContext &context, MainWindow &) { return open(context); });
    };
    // The main window itself is the window under test, so the checks run on the already started
    // shell.
    QTest::newRow("main window") << Opener([](AppContext &, MainWindow &main) -> QWidget * { return &main; })
                                 << false;
    // On a first run the start has already opened frmSetSetup, so that window is reused; it is
    // only opened when none is visible.
    QTest::newRow("first run") << Opener([](AppContext &context, MainWindow &) {
        return VisibleWindow(QStringLiteral("frmSetSetup")) ? VisibleWindow(QStringLiteral("frmSetSetup"))
                                                             : OpenSetSetup(context);
    }) << true;
    QTest::newRow("basic settings") << named(&OpenSetSetup) << false;
    // The logfile settings are reached from the basic settings window, which is passed to
    // OpenSetLogfiles.
    QTest::newRow("advanced settings") << Opener([](AppContext &context, MainWindow &) {
        QWidget *setup = OpenSetSetup(context);
        return OpenSetLogfiles(context, setup);
    }) << false;
    QTest::newRow("export settings") << named(&OpenSetExport) << false;
    QTest::newRow("scanner tools") << named(&OpenSetScan) << false;
    // The date window is built on top of the scanner tools window, so that one is opened first.
    QTest::newRow("scanner date") << Opener([](AppContext &context, MainWindow &) -> QWidget * {
        auto *tools = qobject_cast<SetScanWindow *>(OpenSetScan(context));
        auto *date = new SetScanDateWindow(context, *tools);
        date->setAttribute(Qt::WA_DeleteOnClose);
        date->show();
        return date;
    }) << false;
    QTest::newRow("imprint") << named(&OpenHelpImp) << false;
    QTest::newRow("version") << named(&OpenHelpVers) << false;
    QTest::newRow("suggestion") << named(&OpenHelpVerb) << false;
    // Opens help at one fixed topic page, so the window has content to lay out.
    QTest::newRow("help") << Opener([](AppContext &context, MainWindow &) -> QWidget * {
        return HelpWindow::showTopic(context, QStringLiteral("Sourcecode/def/3lokal.htm#a63"));
    }) << false;
    // The preview gets the file's bytes directly: a header and two records, the second with fewer
    // fields than the header.
    QTest::newRow("barcode file preview") << Opener([](AppContext &context, MainWindow &main) -> QWidget * {
        auto *preview = new FileImportWindow(
            *main.scannerFrame(), main, context, QStringLiteral("/media/usb/SCAN0001.TXT"),
            QByteArray("Barcode;Menge;Datum;Typ\r\n4711-0815;2;05.03.2026;Code 39\r\nX-1;05.03.2026\r\n"));
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
        return preview;
    }) << false;
    QTest::newRow("scanning") << Opener([](AppContext &context, MainWindow &main) -> QWidget * {
        return ScanInputWindow::Open(*main.scannerFrame(), main, context);
    }) << false;
    QTest::newRow("order review") << Opener([](AppContext &context, MainWindow &main) -> QWidget * {
        // the review outlives the window, as the export run's does
        static OrderReview review;
        // Because the review is static, each call resets it so that repeated rows do not pile up
        // lines.
        review = OrderReview{};
        review.targets = {QStringLiteral("TXT"), QStringLiteral("XLS"), QStringLiteral("PRN"),
                          QStringLiteral("MDB"), QStringLiteral("XML")};
        // Forty lines make the table long; the numbers are zero-padded to four digits, so n = 7
        // gives "4711-0007".
        for (int n = 0; n < 40; ++n)
            review.lines.append({QStringLiteral("4711-%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("20"),
                                 QStringLiteral("-VB"), QStringLiteral("05.03.2026"), 2, 2});
        auto *window = new OrderReviewWindow(review, &main, &context);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }) << false;
    QTest::newRow("orders") << Opener([](AppContext &context, MainWindow &main) -> QWidget * {
        // The callback that receives an order's qint64 does nothing here, so choosing an order has
        // no effect.
        auto *window = new OrdersWindow(context, [](qint64) {}, &main);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }) << false;
    // The transfer window is given an import URL to wait on.
    QTest::newRow("transfer wait") << Opener([](AppContext &context, MainWindow &) -> QWidget * {
        auto *wait = new DialogXmlWindow(context, QStringLiteral("https://www.quarnholt.example/_global/nubrel/import.asp"));
        wait->setAttribute(Qt::WA_DeleteOnClose);
        wait->show();
        return wait;
    }) << false;
}
