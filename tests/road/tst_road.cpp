// The whole road of an order on the real windows, as a customer walks it on a
// new computer: a fresh installation folder and database, the first-run
// window saved, the scanner read out and erased, the batch chosen, and one
// export with every target ticked. Every file is read back by a reader we did
// not write, and the order is read where the shop server received it.

#include "Cs1504Emulator.h"
#include "ShopSim.h"
#include "PgCluster.h"
#include "TestInstall.h"
#include "MainControls.h"
#include "WindowControls.h"
#include "ReviewAnswers.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/AccessTable.h"
#include "ui/export/ExportFrame.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/PrintedOrderTarget.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"
#include "core/shop/ShopClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTableView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTreeView>
#include <QtTest>

namespace {

const QDateTime FixedNow(QDate(2026, 3, 5), QTime(14, 3, 27));
const QString Day = QStringLiteral("05.03.2026");
const QString Stamp = QStringLiteral("2026-03-05_1403");
const QString User = QStringLiteral("default"); // the user an import stores

// Packages per article, in the order of the export (ascending article
// number); the EAN-13 code is no label of the supplier: it starts at 0 in
// the review and is put back in by the user.
const QList<std::pair<QString, int>> Ordered{
    {QStringLiteral("0933-0840"), 8},      {QStringLiteral("4006381333931"), 1},
    {QStringLiteral("4711-0815"), 12},     {QStringLiteral("AB-12345"), 9},
    {QStringLiteral("Gewst-M10x1m"), 4},   {QStringLiteral("ISO7380-M5x12"), 6},
};

QString symbologyOf(const QString &anr)
{
    if (anr == QLatin1String("4006381333931"))
        return QStringLiteral("EAN-13");
    return anr.contains(QRegularExpression(QStringLiteral("[a-z]"))) || anr.startsWith(QLatin1String("AB"))
               ? QStringLiteral("Code 128")
               : QStringLiteral("Code 39");
}

// The 40 labels in the order a round through the shelves scans them: the
// articles mixed, each label of an article as often as it was scanned.
QStringList scannedLabels()
{
    QList<std::pair<QString, int>> left = Ordered;
    QStringList lines;
    bool any = true;
    while (any) {
        any = false;
        for (auto &[anr, count] : left) {
            if (count-- > 0) {
                lines << symbologyOf(anr) + QLatin1Char('\t') + anr;
                any = true;
            }
        }
    }
    return lines;
}

const QJsonObject Catalogue{
    {QStringLiteral("0933-0840"), QStringLiteral("Sechskantschraube DIN 933|M8 x 40|Stahl 8.8|E|1|100|1000|K")},
    {QStringLiteral("4711-0815"), QStringLiteral("Scheibe DIN 125|8,4 mm|Stahl verzinkt|E|1|500|5000|G")},
    {QStringLiteral("AB-12345"), QStringLiteral("Kabelbinder|4,8 x 200 mm|Polyamid|G|100|0|1000|S")},
    {QStringLiteral("Gewst-M10x1m"), QStringLiteral("Gewindestange DIN 976|M10 x 1000 mm|Stahl 4.8|S|1|0|0|S")},
    {QStringLiteral("ISO7380-M5x12"), QStringLiteral("Linsenkopfschraube ISO 7380|M5 x 12|A2-70|E|1|200|2000|K")},
};

QWidget *visibleWindow(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

struct Output
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Output runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    Output result;
    if (!p.waitForFinished(120000)) {
        result.err = program + QStringLiteral(" did not finish: ") + p.errorString();
        return result;
    }
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.out = p.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(p.readAllStandardError());
    return result;
}

// The text file with Python's csv module and the workbook's first sheet with
// openpyxl, as {"text": [[fields]...], "sheet": [[cells]...]}.
const char *const pythonReader = R"(
import csv, json, sys, openpyxl
with open(sys.argv[1], encoding="cp1252", newline="") as f:
    text = [row for row in csv.reader(f, delimiter=";")]
ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
sheet = [["" if v is None else str(v) for v in r] for r in ws.iter_rows(values_only=True)]
print(json.dumps({"text": text, "sheet": sheet}))
)";

QList<QStringList> rowsOf(const QJsonValue &value)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : value.toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace

class RoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeRoad_data();
    void wholeRoad();
};

// The road on the local file and on a database server the test starts.
void RoadTest::wholeRoad_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void RoadTest::wholeRoad()
{
    // A fresh installation: the database made by tarvolo-initdb, the export
    // templates the build made, one printer.
    QFETCH(bool, server);
    TestInstall install(false);
    QStringList initdbArguments{install.databaseFile()};
    if (server) {
        QString why;
        PgCluster *cluster = PgCluster::shared(&why);
        if (!cluster)
            QSKIP(qPrintable(why));
        initdbArguments = QStringList{QStringLiteral("--server"), cluster->newDatabase(), install.folder()};
    }
    const Output initdb = runTool(TestInstall::toolPath(QStringLiteral("tarvolo-initdb")), initdbArguments);
    QVERIFY2(initdb.exitCode == 0, qPrintable(initdb.err));
    for (const char *file : {"Vorlage.mdb", "Vorlage.xltx"})
        QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/")) + QLatin1String(file),
                            install.path(QStringLiteral("DATA/")) + QLatin1String(file)));
    AppContext &context = install.context();
    context.clock = [] { return FixedNow; };
    context.printers = [] { return InstalledPrinters{{QStringLiteral("Büro PDF")}, QStringLiteral("Büro PDF")}; };
    ShopSim shop;
    QVERIFY2(shop.start({{QStringLiteral("articles"), Catalogue}, {QStringLiteral("code"), QStringLiteral("R7D")}}),
             qPrintable(shop.error()));
    shop.useIn(install);

    // 1. The first start finds no settings for this computer: the first-run
    // window, saved with the defaults but without the print preview.
    MainWindow window(context);
    // the review window "Bestellung prüfen" is confirmed as a user would,
    // who orders the foreign barcode's article as well
    const ReviewAnswers reviews([](QDialog &review) {
        auto *table = review.findChild<QTableView *>(QStringLiteral("lvwBestellung"));
        QAbstractItemModel *model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == QLatin1String("4006381333931")) {
                QCOMPARE(model->index(row, 4).data().toInt(), 0);
                QCOMPARE(model->index(row, 5).data().toString(), QStringLiteral("kein Lieferanten-Barcode"));
                model->setData(model->index(row, 4), QStringLiteral("1"));
            }
        }
        ReviewAnswers::confirm(review);
    });
    QCOMPARE(window.startUp(), MainWindow::StartResult::FirstRun);
    QPointer<SetSetupWindow> setup = qobject_cast<SetSetupWindow *>(visibleWindow("frmSetSetup"));
    QVERIFY(setup);
    QCOMPARE(ui(*setup).SelectCOMcb->currentText(), QStringLiteral("COM1"));
    QCOMPARE(ui(*setup).cmboPrinter->currentText(), QStringLiteral("Büro PDF"));
    QVERIFY(ui(*setup).chkInternetFix->isChecked());
    ui(*setup).chkDruckvorschau->click();
    QVERIFY(!ui(*setup).chkDruckvorschau->isChecked());
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    QTRY_VERIFY(setup.isNull());
    QVERIFY(window.isVisible());
    QVERIFY(ui(window).chkReadDel->isChecked());
    QCOMPARE(ui(window).SelectCOMcb->currentText(), QStringLiteral("COM1"));
    QVERIFY2(install.dialogs.shown.isEmpty(), qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));

    // 2. The scanner with 40 labels on COM1, read out and erased.
    Cs1504Emulator scanner(install.path(QStringLiteral("DATA/ports/COM1")), scannedLabels());
    QVERIFY2(scanner.started(), qPrintable(scanner.error()));
    QCOMPARE(scanner.state(QStringLiteral("barcodes")), 40);
    QTest::mouseClick(ui(window).ReadBarCode, Qt::LeftButton);
    // one box: the count, the erase and the foreign-barcode warning
    QCOMPARE(install.dialogs.shown.size(), 1);
    QVERIFY(install.dialogs.shown[0].text.startsWith(
        QStringLiteral("40 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.\r\n\r\nEs wurde 1 Barcode "
                       "gescannt, der kein Quarnholt-Barcode ist.")));
    QCOMPARE(scanner.state(QStringLiteral("barcodes")), 0);
    QCOMPARE(scanner.state(QStringLiteral("clears")), 1);

    // 3. The new batch is listed and chosen; the article panel shows what
    // the shop knows of the first position.
    QCOMPARE(ui(window).cboScanID->count(), 2);
    QCOMPARE(ui(window).cboScanID->itemText(0), QStringLiteral("alle"));
    QCOMPARE(ui(window).cboScanID->itemText(1), QStringLiteral("1  |  %1  |  %2  |  40 Pos.").arg(Day, User));
    ui(window).cboScanID->setCurrentIndex(0);
    ui(window).cboScanID->setCurrentIndex(1);
    const QAbstractItemModel *list = ui(window).lvwCustomer->model();
    QCOMPARE(list->rowCount(), 40);
    for (int row = 0; row < list->rowCount(); ++row)
        QCOMPARE(list->index(row, 2).data().toString(), QStringLiteral("1"));
    const QString shownArticle = ui(window).labANR->text();
    const QString designation =
        Catalogue.value(shownArticle).toString(QStringLiteral("nicht gefunden")).section(QLatin1Char('|'), 0, 0);
    QCOMPARE(ui(window).labName->text(), designation);

    // 4. Every export target ticked; the printer of the first-run window
    // prints into a PDF file.
    QStringList printersAsked;
    const QString pdf = install.path(QStringLiteral("order.pdf"));
    window.exportFrame()->createTarget = [&](const QString &key) -> std::unique_ptr<ExportTarget> {
        if (key != QLatin1String("PRN"))
            return CreateExportTarget(key);
        auto target = std::make_unique<PrintedOrderTarget>();
        target->makePrinter = [&](const QString &name) -> std::unique_ptr<PageDevice> {
            printersAsked << name;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return std::make_unique<PrinterPageDevice>(std::move(printer));
        };
        return target;
    };
    for (QCheckBox *box : {ui(window).chkTXT, ui(window).chkXLS, ui(window).chkPRN, ui(window).chkMDB, ui(window).chkXML}) {
        if (!box->isChecked())
            box->click();
        QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
    }
    install.dialogs.clear();
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    // the closing message names the files and offers their folder; the sent
    // order is confirmed in the protocol box and the status bar
    QCOMPARE(install.dialogs.shown.size(), 1);
    QVERIFY2(install.dialogs.shown[0].text.startsWith(QLatin1String("Export abgeschlossen!\r\n\r\nTextdatei: ")),
             qPrintable(install.dialogs.texts().join(QLatin1Char('\n'))));
    QCOMPARE(install.dialogs.shown[0].action, QStringLiteral("Ordner öffnen"));
    const QString sent = QStringLiteral("Bestellung an den Webshop übertragen (Code R7D)");
    QVERIFY2(ui(window).Text1->toPlainText().trimmed().endsWith(sent), qPrintable(ui(window).Text1->toPlainText()));
    QCOMPARE(ui(window).StatusBar->currentMessage(), sent);
    QVERIFY(ui(window).cmdExport->isEnabled());
    QCOMPARE(printersAsked, QStringList{QStringLiteral("Büro PDF")});

    // 5. Every file read back by a reader we did not write.
    const QString exportFolder = install.path(QStringLiteral("EXPORT/"));
    const QString textFile = exportFolder + QStringLiteral("Tarvolo%1.txt").arg(Stamp);
    const QString workbook = exportFolder + QStringLiteral("Tarvolo%1.xlsx").arg(Stamp);
    const QString accessFile = exportFolder + QStringLiteral("Tarvolo%1.mdb").arg(Stamp);
    QCOMPARE(QDir(exportFolder).entryList(QDir::Files),
             (QStringList{QFileInfo(accessFile).fileName(), QFileInfo(textFile).fileName(),
                          QFileInfo(workbook).fileName()}));

    const Output python = runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(pythonReader),
                                                              textFile, workbook});
    QVERIFY2(python.exitCode == 0, qPrintable(python.err));
    const QJsonObject read = QJsonDocument::fromJson(python.out).object();
    QList<QStringList> expectedText{{"ID", "ANR", "ImportID", "Benutzer", "Datum"}};
    QList<QStringList> expectedSheet;
    QList<QStringList> expectedAccess;
    QStringList expectedPrint;
    QJsonArray expectedItems;
    for (const auto &[anr, count] : Ordered) {
        const QString packages = QString::number(count);
        expectedText << QStringList{QString::number(expectedText.size()), anr, "1", User, Day};
        expectedSheet << QStringList{anr, packages, "1", User, Day};
        expectedAccess << QStringList{anr, User, "1", packages, Day};
        expectedPrint << anr + QStringLiteral(" | ") + packages;
        expectedItems << QJsonObject{{"ANR", anr}, {"M", packages}, {"ScanID", "1"}, {"U", User}, {"D", Day}};
    }
    QCOMPARE(rowsOf(read.value(QStringLiteral("text"))), expectedText);
    const QList<QStringList> sheet = rowsOf(read.value(QStringLiteral("sheet")));
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(sheet.mid(1), expectedSheet);

    const Output printed = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
    QStringList printedArticles;
    for (const QString &line : QString::fromUtf8(printed.out).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char('|')) && !line.contains(QLatin1String("Artikel-Nr.")))
            printedArticles << line.simplified();
    }
    QCOMPARE(printedArticles, expectedPrint);

    const Output access = runTool(QStringLiteral("mdb-export"), {QStringLiteral("-H"), QStringLiteral("-Q"),
                                                                 QStringLiteral("-d"), QStringLiteral("\t"),
                                                                 accessFile, AccessTable::name()});
    QVERIFY2(access.exitCode == 0, qPrintable(access.err));
    QList<QStringList> accessRows;
    for (const QString &line : QString::fromUtf8(access.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        accessRows << line.split(QLatin1Char('\t'));
    QCOMPARE(accessRows, expectedAccess);
    // and with mdb-reader where npm could install it
    const QString nodeFolder = BuildPath(QStringLiteral("node"));
    if (!QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        && QFileInfo::exists(nodeFolder + QStringLiteral("/node_modules/mdb-reader"))) {
        // a name of its own: the Access tests copy their reader there at the same time
        const QString script = nodeFolder + QStringLiteral("/road-read-mdb.mjs");
        QFile::remove(script);
        QVERIFY(QFile::copy(SourcePath(QStringLiteral("tests/jet/read-mdb.mjs")), script));
        const Output node = runTool(QStringLiteral("node"), {script, accessFile, AccessTable::name()});
        QVERIFY2(node.exitCode == 0, qPrintable(node.err));
        QCOMPARE(rowsOf(QJsonDocument::fromJson(node.out).object().value(QStringLiteral("rows"))), expectedAccess);
    }

    // 6. The shop received the order with the right packages per article.
    QList<QJsonObject> orders;
    for (const QJsonObject &request : shop.requests()) {
        if (request.value(QStringLiteral("action")).toString() == QLatin1String("SendNubrel"))
            orders << request;
    }
    QCOMPARE(orders.size(), 1);
    QVERIFY(orders.first().value(QStringLiteral("wellFormed")).toBool());
    QCOMPARE(orders.first().value(QStringLiteral("items")).toArray(), expectedItems);
    ShopClient client(context);
    QCOMPARE(install.openedUrls,
             (QStringList{QStringLiteral("about:blank"), client.OrderImportUrl(QStringLiteral("R7D"))}));

    // 7. The event log tells the road, and the scanner stayed empty.
    QStringList log;
    {
        auto db = install.db();
        DbRows rows = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID"));
        while (rows.next()) {
            QCOMPARE(rows.text(QStringLiteral("VorgangID")), LocalComputerName());
            log << rows.text(QStringLiteral("Vorgang")) + QLatin1Char('|') + rows.text(QStringLiteral("Bemerkung"))
                       + QLatin1Char('|') + rows.text(QStringLiteral("Erfolg"));
        }
    }
    QCOMPARE(log, (QStringList{QStringLiteral("ImportScan_StartSetup|Setup wird gestartet|1"),
                               QStringLiteral("SetSetup|Erstelle neuen Computer|1"),
                               QStringLiteral("DialogXML|XML Dialog gestartet|1"),
                               QStringLiteral("ImportScan_ExportXML|") + sent + QStringLiteral("|1")}));
    QCOMPARE(scanner.state(QStringLiteral("barcodes")), 0);
    QCOMPARE(scanner.state(QStringLiteral("clears")), 1);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RoadTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_road.moc"
