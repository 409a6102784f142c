/*
 * Tests the printed order: its text lines and tab expansion directly, and whole export runs whose
 * printer factory and preview hook are replaced so that the form is written to a PDF file, which
 * pdftotext reads back for its text layout and word positions. PrintRun builds an ExportRun whose
 * createTarget gives a PrintedOrderTarget with those hooks for "PRN", a LaterStep for "MDB" and
 * the program's own targets for other keys. It records each printer name asked for and how often
 * the preview ran. Each test fills an ExportFixture with settings and scans, runs the export, then
 * checks the fixture's dialogs and log entries together with the PDF.
 */
#include "ExportFixture.h"
#include "TestMain.h"

#include "core/app/LocalNames.h"
#include "core/export/ExportRun.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/PrintedOrderTarget.h"
#include "ui/shell/CommonServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The step after the printed order; notes that the run went on.
class LaterStep : public ExportTarget
{
public:
    // The flag is held by reference, so it must outlive the step; PrintRun passes its own
    // laterStepRan member.
    explicit LaterStep(bool &ran) : m_ran(ran) {}
    // PrintRun's factory maps this key to the step, so a request with MDB set reaches it after the
    // print.
    QString key() const override { return QStringLiteral("MDB"); }
    ExportStepResult run(const ExportSelection &, const ExportSettings &, ExportContext &) override
    {
        // Setting the flag is all the tests read: it shows whether a print failure let the run go
        // on.
        m_ran = true;
        return {};
    }

private:
    bool &m_ran;
};

// The export run with the printed order ticked, printing into PDF files of
// the installation folder and noting which printer was asked for and whether
// the preview was shown.
struct PrintRun
{
    // Holds the fixture by reference, so the fixture must outlive this object.
    explicit PrintRun(ExportFixture &fixture) : fixture(fixture) {}

    ExportFixture &fixture;
    // Each name passed to makePrinter, in order; the empty string when the target asks for the
    // default printer.
    QStringList printersAsked;
    // Counts calls of the preview hook.
    int previews = 0;
    // When false, the preview hook returns false without painting, as if the preview were closed
    // without printing.
    bool previewPrints = true;
    bool laterStepRan = false;
    // Empty means the default file order.pdf in the installation folder; see pdf().
    QString pdfPath;
    // The form goes to a PDF writer instead of a printer that writes PDF.
    bool pdfWriter = false;
    // No printer is set up at all.
    bool noPrinter = false;
    // The windows of the run (the offer of a PDF without printer); none when null.
    ExportWindows *windows = nullptr;

    // Writers and pdftotext both go through this, so the file written and the file read are always
    // the same path.
    QString pdf() const { return pdfPath.isEmpty() ? fixture.install.path(QStringLiteral("order.pdf")) : pdfPath; }

    // Runs one export with the printed order on, and also the "MDB" step when laterStep is true.
    void run(bool laterStep = false)
    {
        ExportRun run(fixture.context());
        // Keys other than "MDB" and "PRN" fall through to the program's own factory; "PRN" gets a
        // real PrintedOrderTarget whose printer and preview hooks are replaced below.
        run.createTarget = [this](const QString &key) -> std::unique_ptr<ExportTarget> {
            if (key == QLatin1String("MDB"))
                return std::make_unique<LaterStep>(laterStepRan);
            if (key != QLatin1String("PRN"))
                return CreateExportTarget(key);
            auto target = std::make_unique<PrintedOrderTarget>();
            target->makePrinter = [this](const QString &name) -> std::unique_ptr<PageDevice> {
                printersAsked << name;
                // A null device means no printer could be made: failureIsNoSuccess uses the name
                // "Kaputt", noPrinterSavesPdf the noPrinter flag.
                if (name == QLatin1String("Kaputt") || noPrinter)
                    return nullptr;
                // Two devices write the same form, PdfPageDevice directly or a QPrinter in PDF
                // mode inside PrinterPageDevice; printsTheOrderForm runs both.
                if (pdfWriter) {
                    auto writer = std::make_unique<PdfPageDevice>(pdf());
                    writer->pages().setPageSize(QPageSize(QPageSize::A4));
                    return writer;
                }
                auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setPageSize(QPageSize(QPageSize::A4));
                // When pdf() points into a folder that does not exist, opening this printer fails;
                // the "refuses" row of failureIsNoSuccess relies on that.
                printer->setOutputFileName(pdf());
                return std::make_unique<PrinterPageDevice>(std::move(printer));
            };
            // Replaces the preview window: counts the call and paints straight onto the device;
            // the return value tells the target whether it printed.
            target->preview = [this](PageDevice &printer, QWidget *, const PrintedOrderTarget::Paint &paint) {
                ++previews;
                // && short-circuits, so with previewPrints false paint is never called and no PDF
                // is written.
                return previewPrints && paint(printer);
            };
            return target;
        };
        // Null in most tests; noPrinterSavesPdf passes windows so the run can offer saving the
        // order as PDF.
        run.windows = windows;
        ExportRequest request;
        request.PRN = true;
        request.MDB = laterStep;
        // The result is dropped; tests judge the run by its dialogs, log entries and PDF.
        std::ignore = run.run(request);
    }

    // Runs pdftotext on pdf() with OPTION and "-" as output, so the text comes back on stdout.
    QString pdftotext(const QString &option) const
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {option, pdf(), QStringLiteral("-")});
        // On a timeout after 30 s or a nonzero exit it returns a marker with stderr, so
        // comparisons fail showing why instead of on empty text.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The PDF as pdftotext lays it out; pages are separated by form feeds.
    QString text() const { return pdftotext(QStringLiteral("-layout")); }
    // The left edge (in points) of every printed word WORD.
    QStringList words(const QString &word) const
    {
        QStringList edges;
        // In -bbox output each word is an element whose first attribute is xMin; group 1 takes
        // that value, group 2 the word.
        static const QRegularExpression box(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        // Edges are compared as text, so two bars line up only when pdftotext prints the same xMin
        // digits for both.
        for (const auto &match : box.globalMatch(pdftotext(QStringLiteral("-bbox")))) {
            if (match.captured(2) == word)
                edges << match.captured(1);
        }
        return edges;
    }
};

// The windows of a run as the program has them, but for the review window,
// which the order is confirmed in without being shown here.
class WindowsWithoutReview : public ExportWindowsUi
{
public:
    using ExportWindowsUi::ExportWindowsUi;
    // Always confirms, so the run goes past the review without a modal window.
    bool reviewOrder(OrderReview &, QWidget *) override { return true; }
};

// The page's lines without blank ones and without trailing blanks.
QStringList printed(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        // trimmed() drops both ends, so "  AN: ..." from the layout comes back as "AN: ..." and
        // indentation is not compared.
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

QString collapsed(const QString &line)
{
    // Collapses every run of blanks and tabs to one space, so "A100      | 2" becomes "A100 | 2"
    // whatever the column width.
    return line.simplified();
}

} // namespace

class PrintedOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentLines();
    void printsTheOrderForm_data();
    void printsTheOrderForm();
    void manyRowsBreakPages();
    void articleColumnLinesUp_data();
    void articleColumnLinesUp();
    void printerAndPreview_data();
    void printerAndPreview();
    void failureIsNoSuccess_data();
    void failureIsNoSuccess();
    void emptySelectionPrintsNothing();
    void previewDialogShowsTheForm();
    void noPrinterSavesPdf_data();
    void noPrinterSavesPdf();
};

// Checks the text lines directly, without a printer.
void PrintedOrderTest::documentLines()
{
    // Traced through the expected lines, each row gives article, user, scan ID, packet count and
    // date; the header line takes scan ID, date and user from the first row.
    const QList<SelectionRow> rows{{"A1", "anna", "7", "2", "05.02.2009"}, {"B22", "bert", "9", "1", "06.02.2009"}};
    const QStringList lines = PrintedOrderTarget::documentLines(rows);
    // Two blanks then 68 dashes, 70 characters, as checked below.
    const QString separator = QStringLiteral("  ") + QString(68, QLatin1Char('-'));
    QCOMPARE(lines.first(), QStringLiteral("    Tarvolo-BESTELLUNG"));
    QCOMPARE(lines.at(1), separator);
    QCOMPARE(separator.size(), 70);
    // The address lines are checked only by prefix and infix, not in full.
    QVERIFY(lines.at(3).startsWith(QLatin1String("  AN: Quarnholt GmbH, ")));
    QVERIFY(lines.at(3).contains(QLatin1String(", D-")));
    QVERIFY(lines.at(5).startsWith(QLatin1String("      Telefon: ")));
    QVERIFY(lines.at(5).contains(QLatin1String(", Telefax: ")));
    QVERIFY(lines.at(7).startsWith(QLatin1String("      Email: ")));
    QVERIFY(lines.at(7).contains(QLatin1String("    -   ")));
    // every entry after the heading, except the closing line, is followed by an empty line
    QCOMPARE(lines.mid(9),
             (QStringList{separator, "", "  ScanID: 7\t\t vom: 05.02.2009\t Benutzer: anna", "",
                          "  Artikel-Nr.\t\t| Pakete", "", separator, "", "  A1\t\t| 2", "", "  B22\t\t| 1", "",
                          "#### Ende des Dokuments ####"}));
    // Indexes 2, 4, 6 and 8 are the blank lines between the heading's entries.
    for (int i = 2; i < 9; i += 2)
        QCOMPARE(lines.at(i), QString());

    // "  A1" has 4 characters and the two tabs fill it to column 28; "  Artikel-Nr." has 13 and
    // its tabs also end at 28, so header and rows put '|' at the same column.
    QCOMPARE(PrintedOrderTarget::expandTabs(QStringLiteral("  A1\t\t| 2")),
             QStringLiteral("  A1") + QString(24, QLatin1Char(' ')) + QStringLiteral("| 2"));
    QCOMPARE(PrintedOrderTarget::expandTabs(QStringLiteral("  Artikel-Nr.\t\t| Pakete")).indexOf(QLatin1Char('|')),
             28);
}

void PrintedOrderTest::printsTheOrderForm_data()
{
    // Each row prints the same form through one of the two devices.
    QTest::addColumn<bool>("pdfWriter");
    QTest::newRow("printer") << false;
    QTest::newRow("PDF writer") << true;
}

void PrintedOrderTest::printsTheOrderForm()
{
    QFETCH(bool, pdfWriter);
    ExportFixture fixture;
    // "1" for PRN_Vorschau means no preview, as the previews count of 0 below confirms.
    fixture.addExportSettings({{QStringLiteral("PRN_Vorschau"), QStringLiteral("1")}});
    // two batches: the form names the batch of the first row (lowest article number)
    fixture.addScans({"B200|12|anna|05.02.2009 08:00:00", "A100|12|anna|05.02.2009 08:00:01",
                      "A100|12|anna|05.02.2009 08:00:02", "C300|12|anna|05.02.2009 08:00:03",
                      "A100|13|bert|06.02.2009 09:00:00"});
    PrintRun print(fixture);
    print.pdfWriter = pdfWriter;
    // Scans are "article|scan ID|user|date time"; A100 has two scans in batch 12 and one in batch
    // 13, so it prints as "| 2" and then "| 1".
    print.run();

    // One closing dialog and no log entry mean the print counted as a success.
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Export abgeschlossen!")});
    QVERIFY(fixture.logEntries().isEmpty());
    QCOMPARE(print.previews, 0);

    const QString text = print.text();
    // pdftotext ends each page with a form feed, so one form feed means one page.
    QCOMPARE(text.count(QLatin1Char('\f')), 1); // one page
    const QStringList lines = printed(text);
    const QString separator = QString(68, QLatin1Char('-'));
    // 14 lines: heading, separator, three address lines, separator, scan line, column header,
    // separator, four articles and the closing line.
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.at(0), QStringLiteral("Tarvolo-BESTELLUNG"));
    QCOMPARE(lines.at(1), separator);
    QCOMPARE(lines.at(2), QStringLiteral("AN: Quarnholt GmbH, Lindenweg 12, D-34117 Kassel"));
    QVERIFY2(lines.at(3).startsWith(QLatin1String("Telefon: ")), qPrintable(lines.at(3)));
    QVERIFY2(lines.at(4).startsWith(QLatin1String("Email: ")), qPrintable(lines.at(4)));
    QCOMPARE(lines.at(5), separator);
    QCOMPARE(collapsed(lines.at(6)), QStringLiteral("ScanID: 12 vom: 05.02.2009 Benutzer: anna"));
    QCOMPARE(collapsed(lines.at(7)), QStringLiteral("Artikel-Nr. | Pakete"));
    QCOMPARE(lines.at(8), separator);
    const QStringList articles{"A100 | 2", "A100 | 1", "B200 | 1", "C300 | 1"};
    for (int i = 0; i < articles.size(); ++i)
        QCOMPARE(collapsed(lines.at(9 + i)), articles.at(i));
    QCOMPARE(lines.at(13), QStringLiteral("#### Ende des Dokuments ####"));

    // the "|" column lines up under the header in the fixed-pitch font
    const QStringList bars = print.words(QStringLiteral("|"));
    // Five bars: the column header and the four article lines.
    QCOMPARE(bars.size(), 5);
    for (const QString &bar : bars)
        QCOMPARE(bar, bars.first());
    // each article line is followed by an empty line
    const QStringList raw = text.split(QLatin1Char('\n'));
    // printed() hides blank lines, so the raw text is searched for the first A100 line and the
    // line after it must be blank.
    const int firstArticle = raw.indexOf(raw.filter(QStringLiteral("A100")).first());
    QVERIFY(raw.at(firstArticle + 1).trimmed().isEmpty());
}

// 150 different articles in one batch, each scanned once, fill several pages.
void PrintedOrderTest::manyRowsBreakPages()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("PRN_Vorschau"), QStringLiteral("1")}});
    QStringList positions;
    for (int i = 1; i <= 150; ++i)
        positions << QStringLiteral("ART%1|5|anna|05.02.2009 08:00:00").arg(i, 4, 10, QLatin1Char('0'));
    fixture.addScans(positions);
    PrintRun print(fixture);
    print.run();
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Export abgeschlossen!")});

    // SkipEmptyParts drops the empty piece after the last form feed.
    const QStringList pages = print.text().split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // At least four pages; the exact count depends on the page layout.
    QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
    QStringList articles;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = printed(pages.at(p));
        QVERIFY(!lines.isEmpty());
        // the heading is not repeated on later pages
        QCOMPARE(lines.contains(QStringLiteral("Tarvolo-BESTELLUNG")), p == 0);
        QCOMPARE(lines.contains(QStringLiteral("#### Ende des Dokuments ####")), p == pages.size() - 1);
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("ART")))
                articles << collapsed(line);
        }
    }
    QCOMPARE(articles.size(), 150);
    for (int i = 0; i < 150; ++i)
        QCOMPARE(articles.at(i), QStringLiteral("ART%1 | 1").arg(i + 1, 4, 10, QLatin1Char('0')));
}

void PrintedOrderTest::articleColumnLinesUp_data()
{
    QTest::addColumn<QString>("longest");
    // Longest article numbers of 13, 20 and 30 characters.
    QTest::newRow("EAN-13") << "4006381333931";
    QTest::newRow("20 characters") << "ABCDEFGHIJ-123456789";
    QTest::newRow("30 characters") << "LANGE-ARTIKELNUMMER-0123456789";
}

void PrintedOrderTest::articleColumnLinesUp()
{
    QFETCH(QString, longest);
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("PRN_Vorschau"), QStringLiteral("1")}});
    // The longest number is scanned twice, so its line alone ends in "| 2".
    fixture.addScans({"A1|7|anna|05.02.2009 08:00:00", "4711-0815|7|anna|05.02.2009 08:00:01",
                      longest + "|7|anna|05.02.2009 08:00:02", longest + "|7|anna|05.02.2009 08:00:03"});
    PrintRun print(fixture);
    print.run();
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Export abgeschlossen!")});

    // the page as pdftotext lays it out, character by character
    QStringList table;
    for (const QString &line : print.text().split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char('|')))
            table << line;
    }
    // Only lines with a '|' are kept: the header, A1, 4711-0815 and the longest number.
    QCOMPARE(table.size(), 4); // header and three articles
    QVERIFY2(table.at(0).contains(QLatin1String("Artikel-Nr.")), qPrintable(table.at(0)));
    const QStringList longLine = table.filter(longest + QLatin1Char(' '));
    QCOMPARE(longLine.size(), 1);
    QVERIFY2(longLine.first().simplified().endsWith(QLatin1String("| 2")), qPrintable(longLine.first()));
    // Character column of the header's bar; in pdftotext's layout every row must have its bar at
    // the same index.
    const qsizetype column = table.at(0).indexOf(QLatin1Char('|'));
    for (const QString &line : table)
        QVERIFY2(line.indexOf(QLatin1Char('|')) == column, qPrintable(table.join(QLatin1Char('\n'))));
    // the column stands after the longest article number, with blanks between
    QVERIFY(column > longLine.first().indexOf(longest) + longest.size());
    // and on the page itself
    const QStringList bars = print.words(QStringLiteral("|"));
    // Four bars on the page: the header and three articles.
    QCOMPARE(bars.size(), 4);
    for (const QString &bar : bars)
        QCOMPARE(bar, bars.first());
}

void PrintedOrderTest::printerAndPreview_data()
{
    QTest::addColumn<QString>("printer");  // PRN_Drucker
    QTest::addColumn<QString>("preview");  // PRN_Vorschau
    // In the rows, "Alpha" is installed, "Gamma" is not (so the default is asked for), and a
    // PRN_Vorschau of "0" or "" shows the preview while "1" does not.
    QTest::addColumn<QString>("asked");    // printer the target asked for; "" = default
    QTest::addColumn<int>("previews");

    QTest::newRow("installed printer, no preview") << "Alpha" << "1" << "Alpha" << 0;
    QTest::newRow("installed printer, preview") << "Alpha" << "0" << "Alpha" << 1;
    QTest::newRow("no printer chosen: default") << "" << "1" << "" << 0;
    QTest::newRow("printer no longer installed: default") << "Gamma" << "1" << "" << 0;
    QTest::newRow("other preview value shows the preview") << "" << "" << "" << 1;
}

void PrintedOrderTest::printerAndPreview()
{
    QFETCH(QString, printer);
    QFETCH(QString, preview);
    QFETCH(QString, asked);
    QFETCH(int, previews);

    ExportFixture fixture;
    // Alpha and Beta are installed and Beta is the default.
    fixture.context().printers = [] { return InstalledPrinters{{"Alpha", "Beta"}, "Beta"}; };
    fixture.addExportSettings({{QStringLiteral("PRN_Drucker"), printer}, {QStringLiteral("PRN_Vorschau"), preview}});
    fixture.addScan(QStringLiteral("A1"), 3, QStringLiteral("anna"), QStringLiteral("05.02.2009 08:00:00"));
    PrintRun print(fixture);
    print.run();

    // Exactly one printer is asked for per run.
    QCOMPARE(print.printersAsked, QStringList{asked});
    QCOMPARE(print.previews, previews);
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Export abgeschlossen!")});
    QVERIFY(print.text().contains(QLatin1String("#### Ende des Dokuments ####")));
}

void PrintedOrderTest::failureIsNoSuccess_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message"); // "" = none
    QTest::addColumn<QString>("remark");
    // Every row expects true: no print failure stops the step after it.
    QTest::addColumn<bool>("goesOn");     // the Access step after it still runs

    QTest::newRow("no printer") << "no printer"
                                << "Die Bestellung konnte nicht gedruckt werden.\r\n\r\nDer Drucker \"Kaputt\" wurde "
                                   "nicht gefunden."
                                << "Druck schlug fehl: Der Drucker \"Kaputt\" wurde nicht gefunden." << true;
    QTest::newRow("printer refuses") << "refuses"
                                     << "Die Bestellung konnte nicht gedruckt werden.\r\n\r\nDer Drucker ließ sich "
                                        "nicht öffnen."
                                     << "Druck schlug fehl: Der Drucker ließ sich nicht öffnen." << true;
    QTest::newRow("preview cancelled") << "cancel" << "" << "Druck in der Vorschau abgebrochen" << true;
}

void PrintedOrderTest::failureIsNoSuccess()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(QString, remark);
    QFETCH(bool, goesOn);

    ExportFixture fixture;
    // Only "Kaputt" is installed, and it is the default.
    fixture.context().printers = [] { return InstalledPrinters{{"Kaputt"}, "Kaputt"}; };
    // Only the "no printer" row names Kaputt, whose factory returns null; the others ask for the
    // default, which the factory builds.
    fixture.addExportSettings({{QStringLiteral("PRN_Drucker"), failure == QLatin1String("no printer")
                                                                   ? QStringLiteral("Kaputt") : QString()},
                               {QStringLiteral("PRN_Vorschau"), failure == QLatin1String("cancel")
                                                                    ? QStringLiteral("0") : QStringLiteral("1")}});
    fixture.addScan(QStringLiteral("A1"), 3, QStringLiteral("anna"), QStringLiteral("05.02.2009 08:00:00"));
    PrintRun print(fixture);
    // Matters only in the "cancel" row, whose PRN_Vorschau of "0" shows the preview.
    print.previewPrints = false;
    // The "refuses" row writes into a folder that does not exist, so the printer cannot open.
    if (failure == QLatin1String("refuses"))
        print.pdfPath = fixture.install.path(QStringLiteral("missing/folder/order.pdf"));
    print.run(true);

    // No PDF is left in any row.
    QVERIFY(!QFile::exists(print.pdf()));
    // The cancelled preview shows no message, so only the log line is checked there.
    if (!message.isEmpty()) {
        // told at once; the closing message names the print as not made
        QCOMPARE(fixture.dialogs().texts(),
                 (QStringList{message, QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\n"
                                                      "Druck\r\n")}));
        QCOMPARE(fixture.dialogs().shown.first().title, QStringLiteral("Druckfehler"));
        QCOMPARE(int(fixture.dialogs().shown.first().icon), int(Dialogs::Icon::Critical));
    }
    // The remark is the part that differs per row; the other fields are the same in each.
    QCOMPARE(fixture.logEntries(),
             QStringList{QStringLiteral("ImportScan_ExportPRN|%1|%2|0").arg(LocalComputerName(), remark)});
    QCOMPARE(print.laterStepRan, goesOn);
}

void PrintedOrderTest::emptySelectionPrintsNothing()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("PRN_Vorschau"), QStringLiteral("0")}});
    fixture.addScan(QStringLiteral("A1"), 3, QStringLiteral("anna"), QStringLiteral("05.02.2009 08:00:00"));
    PrintRun print(fixture);
    // the run filters on an article that was never scanned
    ExportRequest request;
    request.PRN = true;
    // No scan has this article, so the selection comes out empty.
    request.articleText = QStringLiteral("ZZ9");
    // A separate run whose factory hands out a PrintedOrderTarget for any key, with a printer
    // factory that only records the name and gives no device.
    ExportRun plain(fixture.context());
    plain.createTarget = [&print](const QString &) -> std::unique_ptr<ExportTarget> {
        auto target = std::make_unique<PrintedOrderTarget>();
        target->makePrinter = [&print](const QString &name) -> std::unique_ptr<PageDevice> {
            print.printersAsked << name;
            return nullptr;
        };
        return target;
    };
    std::ignore = plain.run(request);

    // No printer is asked for, so the empty selection is caught before any device is made.
    QVERIFY(print.printersAsked.isEmpty());
    QCOMPARE(fixture.dialogs().texts(), QStringList{QStringLiteral("Keine Artikel ausgewählt für Druck! [#err-K008]")});
    QCOMPARE(fixture.dialogs().shown.first().title, QStringLiteral("Keine Druckdaten"));
    QCOMPARE(fixture.logEntries(), QStringList{QStringLiteral("ImportScan_ExportPRN|%1|Export PRN nichts gewählt "
                                                              "[err-K008]: |0")
                                                   .arg(LocalComputerName())});
    // the program's own printed order is this target
    QVERIFY(dynamic_cast<PrintedOrderTarget *>(CreateExportTarget(QStringLiteral("PRN")).get()));
}

void PrintedOrderTest::previewDialogShowsTheForm()
{
    QTemporaryDir dir;
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
    PrinterPageDevice printer(std::move(pdf));
    int paints = 0;
    bool shown = false;
    // the user looks at the preview and closes it without printing
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    // The preview is painted from an empty row list; printLines' result tells whether the paint
    // succeeded.
    const bool printed = ExportWindowsUi::previewDialog(printer, nullptr, [&paints](PageDevice &target) {
        ++paints;
        return PrintedOrderTarget::printLines(target, PrintedOrderTarget::documentLines({})).ok();
    });
    QVERIFY(shown);
    QVERIFY(!printed);
    // The dialog paints the form at least once while it is open.
    QVERIFY(paints >= 1);
    // A rejected preview writes no file.
    QVERIFY(!QFile::exists(printer.printer().outputFileName()));
}

TARVOLO_TEST_MAIN(PrintedOrderTest, GermanFormats)

#include "PrintedOrderTest.moc"

void PrintedOrderTest::noPrinterSavesPdf_data()
{
    // Column "saved": whether the save dialog returns a path.
    QTest::addColumn<bool>("saved"); // the user names a file in "Als PDF speichern"
    QTest::newRow("saved as PDF") << true;
    QTest::newRow("declined") << false;
}

// Without any printer the run offers "Als PDF speichern" through Qt's PDF
// writer: the same page, read back by pdftotext; declined, the print is
// not made and the user is told why.
void PrintedOrderTest::noPrinterSavesPdf()
{
    QFETCH(bool, saved);
    ExportFixture fixture;
    // An empty printer list: no printer is set up.
    fixture.context().printers = [] { return InstalledPrinters{}; };
    // The fixed clock makes the suggested file name predictable; the name checked below is built
    // from it.
    fixture.context().clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(0, 7)); };
    fixture.addExportSettings({{QStringLiteral("PRN_Drucker"), QString()}, {QStringLiteral("PRN_Vorschau"), QStringLiteral("1")}});
    fixture.addScans({"A100|12|anna|05.02.2009 08:00:00", "B200|12|anna|05.02.2009 08:00:01"});
    WindowsWithoutReview windows(fixture.context());
    PrintRun print(fixture);
    print.noPrinter = true;
    print.windows = &windows;
    // The PDF is written wherever the save dialog's pick points.
    print.pdfPath = fixture.install.path(QStringLiteral("Ablage/Bestellung.pdf"));
    if (saved)
        fixture.dialogs().picks = {print.pdfPath};
    print.run(true);

    // One save dialog was shown; first is its prompt, second the suggested file name.
    QCOMPARE(fixture.dialogs().savePicks.size(), 1);
    QVERIFY2(fixture.dialogs().savePicks.first().first.contains(QStringLiteral("Kein Drucker eingerichtet")),
             qPrintable(fixture.dialogs().savePicks.first().first));
    QVERIFY2(fixture.dialogs().savePicks.first().second.endsWith(QStringLiteral("Tarvolo-Bestellung_2026-12-14_0007.pdf")),
             qPrintable(fixture.dialogs().savePicks.first().second));
    // The later step runs whether the PDF was saved or declined.
    QVERIFY(print.laterStepRan);
    if (!saved) {
        QVERIFY(!QFile::exists(print.pdf()));
        QCOMPARE(fixture.dialogs().texts().first(),
                 QStringLiteral("Die Bestellung konnte nicht gedruckt werden.\r\n\r\nEs ist kein Drucker eingerichtet."));
        return;
    }
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nBestellung als PDF: %1\r\n")
                             .arg(QDir::toNativeSeparators(print.pdf()))});
    // No file with the .part suffix is left beside the PDF.
    QVERIFY(!QFile::exists(print.pdf() + QStringLiteral(".part")));
    const QStringList lines = printed(print.text());
    QCOMPARE(lines.first(), QStringLiteral("Tarvolo-BESTELLUNG"));
    QCOMPARE(collapsed(lines.at(6)), QStringLiteral("ScanID: 12 vom: 05.02.2009 Benutzer: anna"));
    QCOMPARE(collapsed(lines.at(9)), QStringLiteral("A100 | 1"));
    QCOMPARE(collapsed(lines.at(10)), QStringLiteral("B200 | 1"));
    QCOMPARE(lines.last(), QStringLiteral("#### Ende des Dokuments ####"));
}
