// The workbook step of the export run on a temporary installation with the
// build's template. The files written are read back with python3-openpyxl,
// printed pages with pdftotext.

#include "TestInstall.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/WorkbookTarget.h"
#include "core/export/xlsx/XlsxWorkbook.h"
#include "ui/shell/CommonServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Absolute interpreter path shared by both helpers below. Every check that reads a file back needs
// python3 with openpyxl installed at exactly this location.
const char *const python = "/usr/bin/python3";

// The first sheet of FILE as openpyxl sees it: one "a|b|c" line per row,
// numbers marked with "#" so that a number never passes for a text.
struct Sheet
{
    // The first worksheet's title, as openpyxl reports it.
    QString name;
    // True when [Content_Types].xml mentions a template main content type, meaning the file would
    // open as a template and not as a normal workbook.
    bool isTemplate = false;
    // Set when any zip part name contains calcChain or the content types list one. The continuing
    // tests require it to be false, so no list of formula cells may remain in a written file.
    bool hasCalcChain = false;
    // Each row joined with "|", with empty cells as empty fields. A five-column row whose last
    // four cells are empty therefore reads "Kopf||||".
    QStringList rows;
    // All sheet names in workbook order. Used to show that the other sheets of a continued file
    // survive the export.
    QStringList sheetNames;
    // Empty when the sheet view carries no selection element.
    QString selected;  // the first view's selection
    // Read with a regular expression from the raw xl/worksheets/sheet1.xml, not through openpyxl.
    // This way a prefixed element such as x:dimension is found too. It is empty when no dimension
    // element exists.
    QString dimension; // the used range the sheet names for itself
    // Whatever the python process wrote to stderr. The tests treat any text here as a failed read.
    QString error;
};

// Runs the embedded script in its own python3 process, with FILE as argv[1], and maps the single
// JSON line it prints onto a Sheet. If the script fails, stdout stays empty, every field keeps its
// default, and only error carries the traceback.
Sheet readWorkbook(const QString &file)
{
    // cell() marks numbers with "#" but leaves out bool, which Python treats as an int subtype. So
    // 5 becomes "#5" while the text "5" stays "5". The dimension is always taken from the part
    // sheet1.xml, whichever part the first sheet uses.
    static const char *script = R"(
import json, re, sys, zipfile, openpyxl
f = sys.argv[1]
wb = openpyxl.load_workbook(f)
ws = wb.worksheets[0]
def cell(v):
    if v is None: return ""
    if isinstance(v, (int, float)) and not isinstance(v, bool): return "#" + str(v)
    return str(v)
rows = ["|".join(cell(v) for v in r) for r in ws.iter_rows(values_only=True)]
ct = zipfile.ZipFile(f).read("[Content_Types].xml").decode()
names = zipfile.ZipFile(f).namelist()
calc = any("calcChain" in n for n in names) or "calcChain" in ct
sel = ws.sheet_view.selection[0].sqref if ws.sheet_view.selection else ""
dim = re.search(r'<(?:\w+:)?dimension\b[^>]*\bref=.([A-Z0-9:]*)', zipfile.ZipFile(f).read("xl/worksheets/sheet1.xml").decode())
print(json.dumps({"name": ws.title, "template": "template.main" in ct, "rows": rows, "sheets": wb.sheetnames, "calc": calc,
                  "selected": sel, "dimension": dim.group(1) if dim else ""}))
)";
    QProcess p;
    // The script and path are passed as separate arguments, so neither needs shell quoting.
    p.start(QString::fromLatin1(python), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    // A process that does not finish within 60 seconds leaves no JSON behind, which shows up below
    // as empty fields.
    p.waitForFinished(60000);
    Sheet sheet;
    // Empty or non-JSON output gives an empty object, so each lookup below falls back to an empty
    // string, false or an empty list instead of failing.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    sheet.error = QString::fromUtf8(p.readAllStandardError());
    sheet.name = o.value(QLatin1String("name")).toString();
    sheet.isTemplate = o.value(QLatin1String("template")).toBool();
    sheet.hasCalcChain = o.value(QLatin1String("calc")).toBool();
    // The order from iter_rows is kept, so rows[0] is always row 1 of the sheet.
    for (const QJsonValue &row : o.value(QLatin1String("rows")).toArray())
        sheet.rows << row.toString();
    for (const QJsonValue &name : o.value(QLatin1String("sheets")).toArray())
        sheet.sheetNames << name.toString();
    sheet.selected = o.value(QLatin1String("selected")).toString();
    sheet.dimension = o.value(QLatin1String("dimension")).toString();
    return sheet;
}

// Runs python code with openpyxl imported and F the file name.
bool pythonWrites(const QString &code, const QString &file)
{
    // The snippet runs after a preamble that imports sys and openpyxl and binds f to FILE. The
    // data tables can therefore use f and openpyxl directly.
    QProcess p;
    p.start(QString::fromLatin1(python),
            {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\nf = sys.argv[1]\n") + code, file});
    // Returns true only if the process ended within 60 seconds with exit code 0. An uncaught
    // python exception exits non-zero and so yields false.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Python code giving the workbook F (written by openpyxl) a first sheet of
// another writer, whose elements all carry a prefix: HEAD, the rows CELLS
// and TAIL, with the shared strings SHARED.
QString prefixedSheet()
{
    // Read from the test data at run time and appended after a snippet that must already bind
    // shared, head, cells and tail. If the file cannot be opened, an empty string is appended, and
    // the snippet then only saves the plain openpyxl workbook.
    QFile code(TestDataPath(QStringLiteral("prefixed-sheet.py")));
    return code.open(QIODevice::ReadOnly) ? QString::fromUtf8(code.readAll()) : QString();
}

// SHA-256 of the whole file. Tests compare hashes to show that a file stayed byte for byte the
// same.
QByteArray hashOf(const QString &file)
{
    QFile f(file);
    // A missing path or a directory gives an empty array. A before/after comparison therefore also
    // holds when no file existed at either time.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Row 1 of the template as readWorkbook renders it: five text cells with no "#", because headings
// are text.
const QString heading = QStringLiteral("ANR|Anzahl|ScanID|Benutzer|Datum");

// A temporary installation with the build's workbook template, a settings
// row for the workbook and a fixed clock (16.02.2008 09:15).
struct Install
{
    // Owns the temporary folder, database, scripted dialogs and context that every helper below
    // reaches through.
    TestInstall install;

    // Mode defaults to "1", the replacing mode in these tests. MORE is appended after the
    // defaults, so a key such as XLS_Verzeichnis appears twice. The failure tests expect the later
    // value to be the one used.
    explicit Install(const QString &fileName = QStringLiteral("Tarvolo[Datum].xlsx"),
                     const QString &mode = QStringLiteral("1"), const DbValues &more = {})
    {
        // Copies the built template into the installation's DATA folder. Tests damage or hash this
        // copy, never the build's own file.
        QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")), templateFile());
        install.addSettingsRow(DbValues{{QStringLiteral("XLS_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                                        {QStringLiteral("XLS_Datei"), fileName},
                                        {QStringLiteral("XLS_Modus"), mode},
                                        {QStringLiteral("XLS_Print"), QStringLiteral("1")},
                                        {QStringLiteral("XLS_Start"), QStringLiteral("1")}}
                               + more);
        // The fixed clock makes [Datum] expand the same way every time: 16.02.2008 09:15 gives
        // "2008-02-16_0915". The default name therefore ends in "2008-02-16_0915.xlsx".
        install.context().clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    }

    QString templateFile() { return install.path(QStringLiteral("DATA/Vorlage.xltx")); }
    QString exportFile(const QString &name) { return install.path(QStringLiteral("EXPORT/") + name); }

    // Adds one scan row with Status "1". Scans with the same ANR and batch end up as one sheet row
    // with a count. For example, two scans of "A&B<1>" in batch 7 read back as "A&B<1>|#2|#7|…".
    // The Datum cell shows only the date part of WHEN.
    void scan(const QString &anr, const QString &user, int batch, const QString &when = QStringLiteral("16.02.2008 08:00:00"))
    {
        install.db()->insert(QStringLiteral("db03_ArtikelScan"),
                             {{QStringLiteral("ANR"), anr},
                              {QStringLiteral("ScanID"), batch},
                              {QStringLiteral("Benutzer"), user},
                              {QStringLiteral("Datum"), when},
                              {QStringLiteral("Status"), QStringLiteral("1")}});
    }

    // "Export durchführen" with only the workbook ticked; TARGET replaces
    // the program's own workbook target when given.
    void exportAll(std::function<std::unique_ptr<ExportTarget>()> target = {})
    {
        // Only XLS is set, so the run exercises the workbook target alone.
        ExportRequest request;
        request.XLS = true;
        ExportRun run(install.context());
        if (target)
            run.createTarget = [target](const QString &) { return target(); };
        // The run's result is dropped. Outcomes are checked through the dialogs shown, the log
        // table and the files on disk.
        std::ignore = run.run(request);
    }

    // One "Vorgang|VorgangID|Bemerkung|Erfolg" line per log row, in ID order. Successful runs
    // expect no lines; failures expect one line ending in "|0".
    QStringList logEntries()
    {
        QStringList entries;
        const auto db = install.db();
        DbRows rows = db->query(QStringLiteral("SELECT Vorgang, VorgangID, Bemerkung, Erfolg "
                                                         "FROM db15_LogfileNubrel ORDER BY ID"));
        while (rows.next())
            entries << QStringList{rows.text(QStringLiteral("Vorgang")), rows.text(QStringLiteral("VorgangID")),
                                   rows.text(QStringLiteral("Bemerkung")), rows.text(QStringLiteral("Erfolg"))}
                           .join(QLatin1Char('|'));
        return entries;
    }
};

// The last dialog of a successful run. The path uses native separators, and the CRLF breaks must
// match exactly.
QString closingWith(const QString &path)
{
    return QStringLiteral("Export abgeschlossen!\r\n\r\nExcel-Datei: %1\r\n").arg(QDir::toNativeSeparators(path));
}

} // namespace

// Each slot builds its own Install or temporary folder, so test functions share no state. Every
// _data slot feeds rows to the slot of the same name without the suffix.
class WorkbookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newWorkbookFromTemplate();
    void continuingAndReplacing_data();
    void continuingAndReplacing();
    void failureIsNoSuccess_data();
    void failureIsNoSuccess();
    void unusableTemplateIsK005_data();
    void unusableTemplateIsK005();
    void xlsNameGetsXlsx_data();
    void xlsNameGetsXlsx();
    void emptySelectionWritesNothing();
    void printsAndShows();
    void escapesReadBack_data();
    void escapesReadBack();
    void readsSheetsOfOtherWriters_data();
    void readsSheetsOfOtherWriters();
};

void WorkbookTest::newWorkbookFromTemplate()
{
    Install install;
    // Hashed before the export, so the last checks can show the template was used as a source but
    // not written to.
    const QByteArray templateHash = hashOf(install.templateFile());
    // The values test text handling: ampersand and angle brackets, a trailing blank, and "0815",
    // whose leading zero would be lost if it were stored as a number.
    install.scan(QStringLiteral("A&B<1>"), QStringLiteral("Müller "), 7);
    install.scan(QStringLiteral("A&B<1>"), QStringLiteral("Müller "), 7, QStringLiteral("16.02.2008 17:30:00"));
    install.scan(QStringLiteral("0815"), QStringLiteral("lager"), 8, QStringLiteral("17.02.2008 08:00:00"));

    install.exportAll();

    // The configured name with [Datum] expanded by the fixed clock.
    const QString file = install.exportFile(QStringLiteral("Tarvolo2008-02-16_0915.xlsx"));
    QCOMPARE(install.install.dialogs.texts(), QStringList{closingWith(file)});
    const Sheet sheet = readWorkbook(file);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    QCOMPARE(sheet.name, WorkbookTarget::sheetName());
    QVERIFY(!sheet.isTemplate); // an .xlsx Excel opens, not a template
    // row 1 is the template's; text stays text (leading zero, blanks, markup)
    QCOMPARE(sheet.rows, (QStringList{heading, QStringLiteral("0815|#1|#8|lager|17.02.2008"),
                                      QStringLiteral("A&B<1>|#2|#7|Müller |16.02.2008")}));
    QCOMPARE(hashOf(install.templateFile()), templateHash);
    // A successful export leaves the log table empty.
    QVERIFY(install.logEntries().isEmpty());
}

void WorkbookTest::continuingAndReplacing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("existing"); // openpyxl code writing the target before the runs
    QTest::addColumn<int>("runs");
    QTest::addColumn<QStringList>("answers"); // the existence messages of the runs
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("sheets");

    // The template's sheet name, which a file started from the template must keep.
    const QString tabelle = WorkbookTarget::sheetName();
    // No file exists at first. Run one starts from the template and answers "Falsch". Run two
    // finds the file, answers "Wahr" and appends both scans again, giving the heading plus four
    // rows.
    QTest::newRow("continuing: template first, then the file")
        << "0" << QString() << 2 << QStringList{"Falsch", "Wahr"}
        << QStringList{heading, "A1|#1|#5|u|16.02.2008", "B2|#1|#5|u|16.02.2008", "A1|#1|#5|u|16.02.2008",
                       "B2|#1|#5|u|16.02.2008"}
        << QStringList{tabelle};
    // The data rows 1 to 3 stay, so the export writes rows 4 and 5. Row 4 is replaced across its
    // full width: the note in D4 and the formula in E4 are gone. The second sheet is kept, and the
    // injected calcChain must be removed.
    QTest::newRow("continuing a file of another program")
        << "0"
        << "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Bestellung'\n"
           "ws.append(['Artikel', 'Menge']); ws.append(['X1', 3]); ws.append(['X2', 4])\n"
           "ws['D4'] = 'Notiz'; ws['A1'].font = openpyxl.styles.Font(bold=True)\n"
           "ws['E4'] = '=1+1'; wb.create_sheet('Notizen')['A1'] = 'bleibt'; wb.save(f)\n"
           // Excel's list of formula cells, which must not outlive the formula
           "import zipfile\n"
           "z = zipfile.ZipFile(f); parts = {n: z.read(n) for n in z.namelist()}; z.close()\n"
           "parts['xl/calcChain.xml'] = b'<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"E4\" i=\"1\"/></calcChain>'\n"
           "parts['[Content_Types].xml'] = parts['[Content_Types].xml'].replace(b'</Types>', b'<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>')\n"
           "parts['xl/_rels/workbook.xml.rels'] = parts['xl/_rels/workbook.xml.rels'].replace(b'</Relationships>', b'<Relationship Id=\"rIdCalc\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>')\n"
           "z = zipfile.ZipFile(f, 'w'); [z.writestr(n, d) for n, d in parts.items()]; z.close()\n"
        << 1 << QStringList{"Wahr"}
        << QStringList{"Artikel|Menge|||", "X1|#3|||", "X2|#4|||", "A1|#1|#5|u|16.02.2008",
                       "B2|#1|#5|u|16.02.2008"}
        << QStringList{"Bestellung", "Notizen"};
    // Writing starts right under the heading because row 2 is empty. Row 3 ("alt", 99) is
    // overwritten by the second scan row, and row 4 stays as it was.
    QTest::newRow("continuing where row 2 is empty overwrites below it")
        << "0"
        << "wb = openpyxl.Workbook(); ws = wb.active\n"
           "ws['A1'] = 'Kopf'; ws['A3'] = 'alt'; ws['B3'] = 99; ws['A4'] = 'bleibt'; wb.save(f)\n"
        << 1 << QStringList{"Wahr"}
        << QStringList{"Kopf||||", "A1|#1|#5|u|16.02.2008", "B2|#1|#5|u|16.02.2008", "bleibt||||"}
        << QStringList{"Sheet"};
    // another writer's sheet whose elements all carry a prefix, with a
    // formula in A3 (no value yet) and cells without their reference
    QTest::newRow("continuing a sheet written with namespace prefixes")
        << "0"
        << "wb = openpyxl.Workbook(); wb.save(f)\n"
           "shared = ['Artikel', 'Menge']\n"
           "head = ('<x:dimension ref=\"A1:B3\"/><x:sheetViews><x:sheetView workbookViewId=\"0\">'\n"
           "  '<x:selection activeCell=\"B3\" sqref=\"B3\"/></x:sheetView></x:sheetViews>')\n"
           "cells = ('<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c></x:row>\\n'\n"
           "  '<x:row><x:c t=\"inlineStr\"><x:is><x:t>X1</x:t></x:is></x:c><x:c><x:v>3</x:v></x:c></x:row>\\n'\n"
           "  '<x:row r=\"3\"><x:c r=\"A3\"><x:f>\"X\"&amp;\"2\"</x:f></x:c></x:row>')\n"
           "tail = '<x:pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>'\n"
            + prefixedSheet()
        << 1 << QStringList{"Wahr"}
        << QStringList{"Artikel|Menge|||", "X1|#3|||", "=\"X\"&\"2\"||||", "A1|#1|#5|u|16.02.2008",
                       "B2|#1|#5|u|16.02.2008"}
        << QStringList{"Sheet"};
    // In replacing mode, neither run asks a question. Each run starts again from the template, so
    // the old cells, including A9, vanish and only one set of scan rows remains, giving dimension
    // A1:E3.
    QTest::newRow("replacing an existing file starts from the template")
        << "1"
        << "wb = openpyxl.Workbook(); ws = wb.active\n"
           "ws['A1'] = 'alt'; ws['A2'] = 'alt'; ws['A9'] = 'alt'; wb.save(f)\n"
        << 2 << QStringList{}
        << QStringList{heading, "A1|#1|#5|u|16.02.2008", "B2|#1|#5|u|16.02.2008"} << QStringList{tabelle};
}

void WorkbookTest::continuingAndReplacing()
{
    QFETCH(QString, mode);
    QFETCH(QString, existing);
    QFETCH(int, runs);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, sheets);

    // A fixed name without a placeholder, so repeated runs and the prepared file all use the same
    // path.
    Install install(QStringLiteral("Bestand.xlsx"), mode);
    const QString file = install.exportFile(QStringLiteral("Bestand.xlsx"));
    // An empty snippet means no file exists before the first run.
    if (!existing.isEmpty())
        QVERIFY(pythonWrites(existing, file));
    // The expected rows list A1 before B2, so the sheet does not follow the order in which the
    // scans were inserted.
    install.scan(QStringLiteral("B2"), QStringLiteral("u"), 5);
    install.scan(QStringLiteral("A1"), QStringLiteral("u"), 5);

    QStringList expected;
    // Per run, the expected dialogs are the existence answer (only when the row lists answers)
    // followed by the closing message. Any non-empty answers list must therefore hold one entry
    // per run.
    for (int run = 0; run < runs; ++run) {
        install.exportAll();
        if (!answers.isEmpty())
            expected << answers.at(run);
        expected << closingWith(file);
    }
    QCOMPARE(install.install.dialogs.texts(), expected);
    // Only the existence messages are checked for the program's title.
    for (const ScriptedDialogs::Shown &shown : std::as_const(install.install.dialogs.shown)) {
        if (answers.contains(shown.text))
            QCOMPARE(shown.title, QStringLiteral("Tarvolo"));
    }
    const Sheet sheet = readWorkbook(file);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    QCOMPARE(sheet.rows, rows);
    QCOMPARE(sheet.sheetNames, sheets);
    // No calcChain may remain, including the one injected into the other program's file.
    QVERIFY(!sheet.hasCalcChain);
    // The selection is reset to A1, even when the prefixed sheet had B3 selected.
    QCOMPARE(sheet.selected, QStringLiteral("A1"));
    // Columns A to E and exactly the rows read back; five rows give "A1:E5". This holds even for
    // files whose data reached only column B.
    QCOMPARE(sheet.dimension, QStringLiteral("A1:E%1").arg(rows.size()));
}

void WorkbookTest::failureIsNoSuccess_data()
{
    // "<kind> <relative path>": folder creates a directory at the path, while file and garbage
    // write a small non-zip file there.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("cause"); // the start of the cause; %1 is the install folder

    // A directory named like the target file blocks writing in replacing mode.
    QTest::newRow("a folder where the file should be")
        << "folder EXPORT/Bestand.xlsx" << "[AppPath]EXPORT\\" << "1" << "Die Datei kann nicht geschrieben werden: an ihrer Stelle liegt ein Ordner.";
    // A plain file sits where the export folder should be created, and the folder setting points
    // there.
    QTest::newRow("a file where the folder should be")
        << "file belegt" << "[AppPath]belegt\\" << "1" << "Der Ordner \"%1belegt\" kann nicht angelegt werden.";
    // In continuing mode, an existing non-zip file must be reported as no workbook. The separator
    // comes from QDir::separator() to match the native path in the message.
    QTest::newRow("continuing a file that is no workbook")
        << "garbage EXPORT/Bestand.xlsx" << "[AppPath]EXPORT\\" << "0"
        << "Die Datei %1EXPORT" + QString(QDir::separator()) + "Bestand.xlsx ist keine Excel-Arbeitsmappe";
}

void WorkbookTest::failureIsNoSuccess()
{
    QFETCH(QString, setup);
    QFETCH(QString, directory);
    QFETCH(QString, mode);
    QFETCH(QString, cause);

    // The extra XLS_Verzeichnis value redirects the export folder for this row.
    Install install(QStringLiteral("Bestand.xlsx"), mode, {{QStringLiteral("XLS_Verzeichnis"), directory}});
    // Installation folder with a trailing separator, used to fill %1 in the cause.
    const QString folder = QDir::toNativeSeparators(install.install.folder() + QLatin1Char('/'));
    // Everything after the first blank: "folder EXPORT/Bestand.xlsx" gives "EXPORT/Bestand.xlsx".
    const QString what = setup.section(QLatin1Char(' '), 1);
    if (setup.startsWith(QLatin1String("folder")))
        QVERIFY(QDir().mkpath(install.install.path(what)));
    // The file and garbage setups write the same bytes; they differ only in where the bytes land.
    if (setup.startsWith(QLatin1String("file")) || setup.startsWith(QLatin1String("garbage"))) {
        QFile f(install.install.path(what));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Zip-Archiv");
    }
    install.scan(QStringLiteral("A1"), QStringLiteral("u"), 5);
    // For the folder row this hashes a directory, which gives an empty array both before and
    // after.
    const QByteArray before = hashOf(install.exportFile(QStringLiteral("Bestand.xlsx")));

    install.exportAll();

    // Turns the setting into a path relative to the installation: "[AppPath]belegt\\" becomes
    // "belegt/".
    QString relative = directory;
    relative.remove(QStringLiteral("[AppPath]")).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir::toNativeSeparators(install.install.path(relative + QStringLiteral("Bestand.xlsx")));
    if (cause.contains(QLatin1String("%1")))
        cause = cause.arg(folder);
    QStringList texts = install.install.dialogs.texts();
    // In continuing mode the run first reports whether the file exists. Removing that answer lets
    // the remaining checks be the same for both modes.
    if (mode == QLatin1String("0"))
        QCOMPARE(texts.takeFirst(), QFile::exists(install.exportFile(QStringLiteral("Bestand.xlsx"))) ? "Wahr" : "Falsch");
    // the failure is named with path and cause; the run goes on and claims no file
    QCOMPARE(texts.size(), 2);
    // Only the beginning is compared, so the message may go on after the cause.
    const QString head = QStringLiteral("Die Excel-Datei konnte nicht geschrieben werden:\r\n%1\r\n\r\n%2")
                             .arg(path, cause);
    QVERIFY2(texts.at(0).startsWith(head), qPrintable(texts.at(0) + "\n---\n" + head));
    QCOMPARE(texts.at(1), QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\nExcel-Datei\r\n"));
    const QStringList log = install.logEntries();
    QCOMPARE(log.size(), 1);
    // Log line: the operation, the computer name, then the path and cause. The final field "0"
    // marks the failure.
    QVERIFY2(log.first().startsWith(QStringLiteral("ImportScan_ExportXLS|%1|Export schlug fehl: %2: %3")
                                        .arg(LocalComputerName(), path, cause)),
             qPrintable(log.first()));
    QVERIFY(log.first().endsWith(QLatin1String("|0")));
    // nothing written over what was there
    QCOMPARE(hashOf(install.exportFile(QStringLiteral("Bestand.xlsx"))), before);
}

// Without a usable template there is no workbook: K005, logged, and the
// closing message names the workbook as not made.
void WorkbookTest::unusableTemplateIsK005_data()
{
    // Each snippet gets the installation's template copy as f.
    QTest::addColumn<QString>("damage"); // python code changing the template F

    QTest::newRow("missing") << "import os; os.remove(f)";
    // Keeps only the first half of the bytes.
    QTest::newRow("cut off") << "d = open(f, 'rb').read(); open(f, 'wb').write(d[:len(d) // 2])";
    QTest::newRow("no zip at all") << "open(f, 'wb').write(b'kein Zip-Archiv')";
    // Rewrites the zip without any worksheet parts, so the archive still opens but holds no sheet.
    QTest::newRow("zip without a worksheet")
        << "import zipfile\n"
           "z = zipfile.ZipFile(f); parts = {n: z.read(n) for n in z.namelist() if 'worksheets/' not in n}; z.close()\n"
           "z = zipfile.ZipFile(f, 'w'); [z.writestr(n, d) for n, d in parts.items()]; z.close()";
}

void WorkbookTest::unusableTemplateIsK005()
{
    QFETCH(QString, damage);

    Install install;
    // Damages only the installation's copy; the build's template is untouched.
    QVERIFY(pythonWrites(damage, install.templateFile()));
    install.scan(QStringLiteral("A1"), QStringLiteral("u"), 5);

    install.exportAll();

    const QString templatePath = QDir::toNativeSeparators(install.templateFile());
    const QList<ScriptedDialogs::Shown> shown = install.install.dialogs.shown;
    // Exactly two dialogs: the K005 warning, then the closing message.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first().icon, Dialogs::Icon::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("Excel fehlt"));
    QCOMPARE(shown.first().text, QStringLiteral("Excel-Vorlage fehlt oder ist beschädigt: %1 [#err-K005]").arg(templatePath));
    QCOMPARE(shown.last().text, QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\nExcel-Datei\r\n"));
    const QStringList log = install.logEntries();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral("ImportScan_ExportXLS|%1|Excel-Vorlage fehlt oder ist beschädigt "
                                                   "[err-K005]: %2")
                                        .arg(LocalComputerName(), templatePath)),
             qPrintable(log.first()));
    QVERIFY(log.first().endsWith(QLatin1String("|0")));
    // Nothing lands in the export folder when the template cannot be read.
    QVERIFY(QDir(install.install.path(QStringLiteral("EXPORT"))).isEmpty());
}

// An ".xls" name would put .xlsx content under a name Excel refuses: the file
// is written as ".xlsx", named so in the closing message, and continued
// under that name.
void WorkbookTest::xlsNameGetsXlsx_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("mode");

    // The placeholder is expanded, and ".xls" is extended to ".xlsx".
    QTest::newRow("default name") << "Tarvolo[Datum].xls" << "Tarvolo2008-02-16_0915.xlsx" << "1";
    // The extension's case is kept: ".XLS" becomes ".XLSX".
    QTest::newRow("upper case") << "BESTAND.XLS" << "BESTAND.XLSX" << "1";
    QTest::newRow("already .xlsx") << "Bestand.xlsx" << "Bestand.xlsx" << "1";
    // The second run must find the file under its .xlsx name, hence "Falsch" on the first run and
    // "Wahr" on the second.
    QTest::newRow("continuing") << "Bestand.xls" << "Bestand.xlsx" << "0";
}

void WorkbookTest::xlsNameGetsXlsx()
{
    QFETCH(QString, setting);
    QFETCH(QString, written);
    QFETCH(QString, mode);

    Install install(setting, mode);
    install.scan(QStringLiteral("A1"), QStringLiteral("u"), 5);
    install.exportAll();
    // Only continuing mode gets a second run, which appends a second row.
    if (mode == QLatin1String("0"))
        install.exportAll();

    const QString file = install.exportFile(written);
    QStringList expected{closingWith(file)};
    if (mode == QLatin1String("0"))
        expected = QStringList{QStringLiteral("Falsch"), closingWith(file), QStringLiteral("Wahr"), closingWith(file)};
    QCOMPARE(install.install.dialogs.texts(), expected);
    // Exactly one file in EXPORT: nothing is also written under the .xls name.
    QCOMPARE(QDir(install.install.path(QStringLiteral("EXPORT"))).entryList(QDir::Files), QStringList{written});
    const Sheet sheet = readWorkbook(file);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    QStringList rows{heading, QStringLiteral("A1|#1|#5|u|16.02.2008")};
    if (mode == QLatin1String("0"))
        rows << QStringLiteral("A1|#1|#5|u|16.02.2008");
    QCOMPARE(sheet.rows, rows);
}

void WorkbookTest::emptySelectionWritesNothing()
{
    // No scans are inserted, so nothing can be selected for the workbook.
    Install install;
    install.exportAll();
    QCOMPARE(install.install.dialogs.shown.size(), 1);
    QCOMPARE(install.install.dialogs.shown.first().icon, Dialogs::Icon::Warning);
    QCOMPARE(install.install.dialogs.shown.first().title, QStringLiteral("Keine Artikel"));
    QCOMPARE(install.install.dialogs.shown.first().text,
             QStringLiteral("Keine Artikel ausgewählt für Excel-Export! [#err-K007]"));
    // The detail after the colon is empty for this message.
    QCOMPARE(install.logEntries(),
             QStringList{QStringLiteral("ImportScan_ExportXLS|%1|Export XLS nichts gewählt [err-K007]: |0")
                             .arg(LocalComputerName())});
    QVERIFY(QDir(install.install.path(QStringLiteral("EXPORT"))).isEmpty());
}

void WorkbookTest::printsAndShows()
{
    // With XLS_Print and XLS_Start both "0", the test expects the file to be printed and shown.
    Install install(QStringLiteral("Druck.xlsx"), QStringLiteral("1"),
                    {{QStringLiteral("XLS_Print"), QStringLiteral("0")}, {QStringLiteral("XLS_Start"), QStringLiteral("0")}});
    install.scan(QStringLiteral("ART-4711"), QStringLiteral("Müller"), 5);
    install.scan(QStringLiteral("ART-0042"), QStringLiteral("lager"), 6);
    const QString file = install.exportFile(QStringLiteral("Druck.xlsx"));
    const QString pdf = install.install.path(QStringLiteral("druck.pdf"));
    QList<QUrl> opened;
    bool openWorks = true;
    bool toPdf = true;
    QStringList printerNames;
    // The lambda captures locals by reference, so openWorks and toPdf as set before each run shape
    // the next target it builds.
    const auto target = [&]() -> std::unique_ptr<ExportTarget> {
        auto workbook = std::make_unique<WorkbookTarget>();
        if (toPdf) {
            // Hands the target a PDF writer in the installation folder so the printed text can be
            // read back, and records the printer name the target asks for.
            workbook->makePrinter = [&](const QString &name) -> std::unique_ptr<PageDevice> {
                auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(pdf);
                printerNames << name;
                return std::make_unique<PrinterPageDevice>(std::move(printer));
            };
        }
        // Records the URL instead of opening it; the returned flag stands for whether the desktop
        // could show the file.
        workbook->openDocument = [&](const QUrl &url) {
            opened << url;
            return openWorks;
        };
        return workbook;
    };

    install.exportAll(target);
    QCOMPARE(install.install.dialogs.texts(), QStringList{closingWith(file)});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    // One empty name: the default printer, requested once.
    QCOMPARE(printerNames, QStringList{QString()}); // the default printer
    QProcess text;
    // -layout keeps each table row on one text line, and "-" sends the text to stdout.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"Druck.xlsx", "ANR", "Anzahl", "Benutzer", "ART-0042", "ART-4711", "Müller", "16.02.2008"})
        QVERIFY2(printed.contains(QString::fromUtf8(expected)), qPrintable(printed));
    // On the printed page, ART-0042 must come before ART-4711.
    QVERIFY(printed.indexOf(QLatin1String("ART-0042")) < printed.indexOf(QLatin1String("ART-4711")));

    // a desktop that cannot show the file: said so, the file still counts
    openWorks = false;
    // Only dialogs are cleared, so the single log entry counted below comes from the failed
    // display.
    install.install.dialogs.clear();
    install.exportAll(target);
    const QStringList texts = install.install.dialogs.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.first().startsWith(QStringLiteral("Die Excel-Datei wurde geschrieben, aber nicht angezeigt:\r\n")
                                      + QDir::toNativeSeparators(file)),
             qPrintable(texts.first()));
    QCOMPARE(texts.last(), closingWith(file));
    QCOMPARE(install.logEntries().size(), 1);

    // no printer installed: said so instead of pretending to print
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this computer has a printer; printing on it is not tested");
    // Reached only on machines with no printers. With toPdf false, makePrinter keeps the target's
    // own default.
    install.install.dialogs.clear();
    openWorks = true;
    toPdf = false;
    install.exportAll(target);
    // The missing printer is reported, yet the closing message still counts the file as written.
    QVERIFY2(install.install.dialogs.texts().first().contains(QStringLiteral("Es ist kein Drucker eingerichtet.")),
             qPrintable(install.install.dialogs.texts().join("\n")));
    QCOMPARE(install.install.dialogs.texts().last(), closingWith(file));
}

// Text the workbook editor writes into a cell reads back as it was, in the
// form Excel uses for what XML cannot carry; openpyxl, which leaves the
// escapes as they stand, shows that form.
void WorkbookTest::escapesReadBack_data()
{
    // text is what is written into the cell; stored is the raw text openpyxl reads back.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    // Characters 0x01 and 0x1F become _xHHHH_ with four upper-case hex digits.
    QTest::newRow("control characters") << QString::fromLatin1("a\x01" "b\x1F") << QStringLiteral("a_x0001_b_x001F_");
    QTest::newRow("non-characters") << QStringLiteral("\uFFFE\uFFFF") << QStringLiteral("_xFFFE__xFFFF_");
    // A literal that already looks like an escape gets its leading underscore written as _x005F_,
    // so reading it back does not decode it.
    QTest::newRow("text that looks like an escape") << QStringLiteral("_x0041_") << QStringLiteral("_x005F_x0041_");
    QTest::newRow("the escaped underscore itself") << QStringLiteral("x_x005F_") << QStringLiteral("x_x005F_x005F_");
    // Only an underscore, lower-case x, four hex digits and an underscore count as an escape.
    // "_x41_" is too short, "_xZZZZ_" is not hex, and "_X0041_" has an upper-case X, so all of
    // these stay unchanged.
    QTest::newRow("no escapes") << QStringLiteral("_x41_ _xZZZZ_ a_b _X0041_") << QStringLiteral("_x41_ _xZZZZ_ a_b _X0041_");
    // Tab and line break are valid in XML and are stored as they are.
    QTest::newRow("tab and line break stay") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
}

void WorkbookTest::escapesReadBack()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Escapes.xlsx"));
    // Opens the build's template directly; this test needs no installation.
    xlsx::Workbook book = xlsx::Workbook::open(BuildPath(QStringLiteral("DATA/Vorlage.xltx")));
    // Row 2, column 1: the first data row under the heading.
    book.setText(2, 1, text);
    QCOMPARE(book.text(2, 1), text);
    book.save(file);

    const Sheet sheet = readWorkbook(file);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    // Row 1 is the heading. The text is in the first of five columns, so four empty fields follow
    // it.
    QCOMPARE(sheet.rows.value(1), stored + QStringLiteral("||||"));
    // read from the file, and again after the cell was carried over unchanged
    xlsx::Workbook reopened = xlsx::Workbook::open(file);
    QCOMPARE(reopened.text(2, 1), text);
    // Writing another cell and saving carries row 2 over as it was read. The last check shows the
    // escape survives that round trip, with usedRange row 0 being the heading.
    reopened.setText(3, 1, QStringLiteral("z"));
    reopened.save(file);
    QCOMPARE(xlsx::Workbook::open(file).usedRange().value(1).value(0), text);
}

// Sheets as other programs write them, all with prefixed elements: shared
// strings with escapes, inline strings, rich text with a phonetic reading.
void WorkbookTest::readsSheetsOfOtherWriters_data()
{
    // The file is first saved by openpyxl, then its first sheet is replaced by the prefixed one.
    QTest::addColumn<QString>("write"); // python code writing the file F with openpyxl
    QTest::addColumn<QList<QStringList>>("used");

    // "X_x0031_" decodes to "X1", "_x005F_x0041_" to the literal "_x0041_", and "a_x0041" lacks
    // its closing underscore so it stays. The number in A2 reads as "5", and C1 is empty because
    // the range reaches column C.
    QTest::newRow("shared strings with escapes")
        << "wb = openpyxl.Workbook(); wb.save(f)\n"
           "shared = ['X_x0031_', '_x005F_x0041_', 'a_x0041', 'Gr&#246;&#223;e']; head = ''; tail = ''\n"
           "cells = ('<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>1</x:v></x:c></x:row>'\n"
           "  '<x:row r=\"2\"><x:c r=\"A2\"><x:v>5</x:v></x:c><x:c r=\"B2\" t=\"s\"><x:v>2</x:v></x:c>'\n"
           "  '<x:c r=\"C2\" t=\"s\"><x:v>3</x:v></x:c></x:row>')\n"
            + prefixedSheet()
        << QList<QStringList>{{"X1", "_x0041_", ""}, {"5", "a_x0041", "Größe"}};
    // The range still starts at row 1, which is all empty. A cell without r follows B2 as C2, and
    // a row without r follows row 2 as row 3. A3's cached value "_x0041_1" reads as "A1", and the
    // style-only B3 is empty.
    QTest::newRow("inline strings and cells without their reference")
        << "wb = openpyxl.Workbook(); wb.save(f)\n"
           "shared = ['geteilt']; head = ''; tail = ''\n"
           "cells = ('<x:row r=\"2\"><x:c r=\"B2\" t=\"s\"><x:v>0</x:v></x:c>'\n"
           "  '<x:c t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\"> &lt;A&amp;B&gt; </x:t></x:is></x:c></x:row>'\n"
           "  '<x:row><x:c r=\"A3\" t=\"str\"><x:f>1</x:f><x:v>_x0041_1</x:v></x:c><x:c r=\"B3\" s=\"0\"/></x:row>')\n"
            + prefixedSheet()
        << QList<QStringList>{{"", "", ""}, {"", "geteilt", " <A&B> "}, {"A1", "", ""}};
    // The rich text runs are joined into one text, and the phonetic reading in rPh is left out.
    QTest::newRow("rich text without its phonetic reading")
        << "wb = openpyxl.Workbook(); wb.save(f)\n"
           "shared = []; head = ''; tail = ''\n"
           "cells = ('<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:r><x:t>Gr</x:t></x:r>'\n"
           "  '<x:r><x:rPr><x:b/></x:rPr><x:t>&#246;&#223;e</x:t></x:r><x:rPh sb=\"0\" eb=\"1\"><x:t>gu-ro</x:t></x:rPh>'\n"
           "  '</x:is></x:c></x:row>')\n"
            + prefixedSheet()
        << QList<QStringList>{{"Größe"}};
}

void WorkbookTest::readsSheetsOfOtherWriters()
{
    QFETCH(QString, write);
    QFETCH(QList<QStringList>, used);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Fremd.xlsx"));
    QVERIFY(pythonWrites(write, file));
    // usedRange yields one list of cell texts per row, compared as a whole against the expected
    // table.
    QCOMPARE(xlsx::Workbook::open(file).usedRange(), used);
}

QTEST_MAIN(WorkbookTest)
#include "tst_workbook.moc"
