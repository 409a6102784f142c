/*
 * Fills an xlsx workbook with the selection and can print it and open it afterwards. The workbook
 * is either a copy of the template Vorlage.xltx or, when continuing, the existing target file.
 * announce fixes the path and whether an existing file is continued, and stores both in
 * m_announced. run takes that over, calling announce itself when it was not called first, and
 * passes it to write. write opens the source, appends the rows, saves, prints on request and sets
 * m_toShow, which afterwards uses up to open the file once. Failures up to the save end the step;
 * failures in printing or showing only add warnings.
 */
#include "core/export/WorkbookTarget.h"

#include "core/db/Database.h"
#include "core/export/xlsx/XlsxWorkbook.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <optional>
#include <utility>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportXLS");
const QString targetName = QStringLiteral("Die Excel-Datei");

bool sameFile(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a path that does not exist, so a target not yet created never
    // counts as the template.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// A whole number as a number cell, anything else as text.
void putValue(xlsx::Workbook &book, int row, int column, const QString &value)
{
    bool number = false;
    const qint64 n = value.toLongLong(&number);
    // The round trip keeps leading zeros and signs as text: "42" becomes the number 42, but "007"
    // and "+5" do not equal QString::number of their value and stay text.
    if (number && value == QString::number(n))
        book.setNumber(row, column, n);
    else
        book.setText(row, column, value);
}

// The file was written, but printing or showing it failed: notes it in the
// event log and says so; the run goes on.
Notice reportAfterSave(ExportContext &context, const QString &title, const QString &what, const QString &path,
                       const QString &cause)
{
    std::ignore = LogEvent(context.app, operation, context.computerName,
                           QStringLiteral("%1 schlug fehl: %2: %3").arg(title, path, cause));
    return {Notice::Icon::Warning, title,
            QStringLiteral("Die Excel-Datei wurde geschrieben, %1:\r\n%2\r\n\r\n%3").arg(what, path, cause)};
}

// The file of the run: the names from the settings, where a name ending in
// ".xls" gets the ".xlsx" its content needs (a workbook of today's format,
// which Excel refuses under an ".xls" name).
ExportPath workbookPath(const ExportSettings &settings, const AppContext &app)
{
    ExportPath path = ExpandExportPath(app, settings["XLS_Verzeichnis"], settings["XLS_Datei"], app.now());
    // The case of the added letter follows the last one: "Liste.XLS" becomes "Liste.XLSX" and
    // "a.xls" becomes "a.xlsx". fileName and fullPath are extended alike.
    if (path.fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        const QChar x = path.fileName.back().isUpper() ? QLatin1Char('X') : QLatin1Char('x');
        path.fileName += x;
        path.fullPath += x;
    }
    return path;
}

} // namespace

QString WorkbookTarget::sheetName() { return QStringLiteral("Tabelle1"); }

QStringList WorkbookTarget::headings()
{
    return {QStringLiteral("ANR"), QStringLiteral("Anzahl"), QStringLiteral("ScanID"), QStringLiteral("Benutzer"),
            QStringLiteral("Datum")};
}

Outcome WorkbookTarget::printSheet(PageDevice &device, const QString &title, const QList<QStringList> &rows)
{
    const auto failed = [](const QString &cause) {
        return Failure{QStringLiteral("Die Excel-Datei konnte nicht gedruckt werden."), cause,
                       QStringLiteral("Drucken")};
    };
    device.setDocName(title);
    QPagedPaintDevice &printer = device.pages();
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(QStringLiteral("Der Drucker \"%1\" kann nicht benutzt werden.").arg(device.printerName()));
    painter.setFont(QFont(QStringLiteral("Sans Serif"), 9));
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    const int pageWidth = page.width();
    const int pageHeight = page.height();
    // 1.3 times the font height in integer arithmetic, so a 15-pixel font gives 19-pixel lines.
    const int lineHeight = metrics.height() * 13 / 10;
    const int padding = metrics.averageCharWidth();

    // each column as wide as its widest text, narrowed together to the page
    int columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, int(row.size()));
    QList<int> widths(columns, 0);
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(row.at(c)) + 3 * padding);
    }
    int total = 0;
    for (int w : widths)
        total += w;
    // The columns shrink in proportion: widths of 300 and 500 on a 600-pixel page become 225 and
    // 375. Integer division can leave the sum a little under the page width.
    if (total > pageWidth) {
        for (int &w : widths)
            w = w * pageWidth / total;
    }

    int y = 0;
    painter.drawText(QRect(0, y, pageWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The title and one empty line come before the rows, on the first page only.
    y += lineHeight * 2;
    for (const QStringList &row : rows) {
        // A row that would cross the bottom edge starts a new page at the top, without repeating
        // the title.
        if (y + lineHeight > pageHeight) {
            if (!printer.newPage())
                return failed(QStringLiteral("Der Drucker hat eine neue Seite abgelehnt."));
            y = 0;
        }
        int x = 0;
        for (int c = 0; c < columns; ++c) {
            // row.value gives an empty text for a row shorter than the widest one, so short rows
            // print blank cells.
            const QString text = metrics.elidedText(row.value(c), Qt::ElideRight, widths[c] - 2 * padding);
            painter.drawText(QRect(x + padding, y, widths[c] - 2 * padding, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
            x += widths[c];
        }
        // A light grey cosmetic line under each row, as long as the summed column widths.
        painter.setPen(QPen(Qt::lightGray, 0));
        painter.drawLine(0, y + lineHeight, x, y + lineHeight);
        painter.setPen(Qt::black);
        y += lineHeight;
    }
    if (!painter.end())
        return failed(QStringLiteral("Der Druckauftrag konnte nicht abgeschlossen werden."));
    return {};
}

Notices WorkbookTarget::announce(const ExportSettings &settings, ExportContext &context)
{
    Target file{workbookPath(settings, context.app), false};
    Notices notices;
    // continuing: the existing file is opened instead of the template
    if (settings["XLS_Modus"] == QLatin1String("0")) {
        file.continued = FileExists(file.path.fullPath);
        // The notice says only "Wahr" or "Falsch", that is, whether the existing file is
        // continued.
        notices << Notice{Notice::Icon::Information, QString::fromLatin1(AppTitle),
                          file.continued ? QStringLiteral("Wahr") : QStringLiteral("Falsch")};
    }
    m_announced = file;
    return notices;
}

ExportStepResult WorkbookTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                     ExportContext &context)
{
    // Called on its own, the target tells what it would have announced first.
    const Notices first = m_announced ? Notices() : announce(settings, context);
    // Emptying m_announced makes the next run announce again. The dereference holds because
    // announce always sets it.
    const Target file = *std::exchange(m_announced, std::nullopt);
    ExportStepResult result = write(selection, settings, context, file);
    // What announce said comes before the notices of the write.
    result.notices = first + result.notices;
    return result;
}

ExportStepResult WorkbookTarget::write(const ExportSelection &selection, const ExportSettings &settings,
                                       ExportContext &context, const Target &file)
{
    const ExportPath &path = file.path;
    const QString target = QDir::fromNativeSeparators(path.fullPath);
    const QString templateFile = context.app.templateFile(QStringLiteral("Vorlage.xltx"));
    const QString source = file.continued ? target : templateFile;

    // A failure from here on is reported; the file is not listed as written,
    // and the run goes on with the next target.
    const auto fail = [&](const QString &cause) {
        return ReportExportFailure(context, operation, targetName, path.fullPath, cause);
    };
    if (const QString empty = EmptyExportFolderCause(settings, QStringLiteral("XLS_Verzeichnis"),
                                                     QStringLiteral("Excel (.xlsx)"));
        !empty.isEmpty())
        return fail(empty);
    // This check keeps an existing template from being opened as the target and written over.
    if (sameFile(target, templateFile))
        return fail(QStringLiteral("Die Excel-Vorlage %1 wird nicht beschrieben; bitte einen anderen "
                                   "Dateinamen einstellen.")
                        .arg(QDir::toNativeSeparators(templateFile)));

    // Without a usable template there is no workbook to fill: K005.
    std::optional<xlsx::Workbook> opened;
    try {
        opened.emplace(xlsx::Workbook::open(source));
    } catch (const xlsx::XlsxError &error) {
        // A broken target file is an ordinary failure of this target; only a template that cannot
        // be opened is reported as K005.
        if (source != templateFile)
            return fail(error.message());
        const QString shownPath = QDir::toNativeSeparators(templateFile);
        std::ignore = LogEvent(context.app, operation, context.computerName,
                               QStringLiteral("Excel-Vorlage fehlt oder ist beschädigt [err-K005]: %1: %2")
                                   .arg(shownPath, error.message()));
        // A K005 warning is returned directly rather than through ReportExportFailure.
        return ExportStepResult::failure(
            {{Notice::Icon::Warning, QStringLiteral("Excel fehlt"),
              QStringLiteral("Excel-Vorlage fehlt oder ist beschädigt: %1 [#err-K005]").arg(shownPath)}});
    }

    QList<QStringList> printed;
    try {
        xlsx::Workbook &book = *opened;
        // Row 1 holds the template's headings, so data starts at row 2.
        int row = 2;
        if (source == target) {
            // When continuing, writing starts below the filled rows: with column A filled in rows
            // 2 to 10, the first new row is 11.
            while (row < xlsx::Workbook::maxRows && !book.isEmpty(row, 1))
                ++row;
        }
        const QList<SelectionRow> rows = selection.rows();
        // The last row written must not pass maxRows: starting at row 11 with 3 rows ends at row
        // 13.
        if (row + rows.size() - 1 > xlsx::Workbook::maxRows)
            return fail(QStringLiteral("Das Tabellenblatt \"%1\" hat keinen Platz für %2 weitere Zeilen.")
                            .arg(book.firstSheetName())
                            .arg(rows.size()));
        for (const SelectionRow &selected : rows) {
            book.setText(row, 1, selected.ANR);
            putValue(book, row, 2, selected.Anzahl);
            putValue(book, row, 3, selected.ScanID);
            book.setText(row, 4, selected.Benutzer);
            book.setText(row, 5, selected.DatumA);
            ++row;
        }
        book.selectA1();

        // The folder is created only once the workbook is filled, right before the save.
        if (const Outcome folder = MakeExportFolder(path.fullPath); !folder)
            return fail(folder.failure().cause);
        book.save(target);
        // The used range is taken from the saved book, so the printout matches the file.
        if (settings["XLS_Print"] == QLatin1String("0"))
            printed = book.usedRange();
    } catch (const xlsx::XlsxError &error) {
        return fail(error.message());
    }

    Notices notices;
    if (settings["XLS_Print"] == QLatin1String("0")) {
        // Excel's way: the system's default printer with its defaults
        std::unique_ptr<PageDevice> printer;
        // A makePrinter that is set comes before the window's printer; with neither, printer stays
        // empty and a "no printer" warning follows.
        if (makePrinter)
            printer = makePrinter(QString());
        else if (context.windows)
            printer = context.windows->printer(QString());
        const auto notPrinted = [&](const QString &cause) {
            notices << reportAfterSave(context, QStringLiteral("Drucken"), QStringLiteral("aber nicht gedruckt"),
                                       path.fullPath, cause);
        };
        if (!printer)
            notPrinted(QStringLiteral("Es ist kein Drucker eingerichtet."));
        else if (const Outcome done = printSheet(*printer, QFileInfo(target).fileName(), printed); !done)
            notPrinted(done.failure().cause);
    }
    // Opening the file waits until afterwards, once the run's notices are out.
    if (settings["XLS_Start"] == QLatin1String("0"))
        m_toShow = path;
    return ExportStepResult::wrote(QStringLiteral("Excel-Datei: ") + path.fullPath, notices);
}

Notices WorkbookTarget::afterwards(ExportContext &context)
{
    const std::optional<ExportPath> path = std::exchange(m_toShow, std::nullopt);
    if (!path)
        return {};
    const QUrl url = QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(path->fullPath)).absoluteFilePath());
    // An openDocument that is set is used instead of QDesktopServices, and its return value
    // decides success.
    if (openDocument ? openDocument(url) : QDesktopServices::openUrl(url))
        return {};
    return {reportAfterSave(context, QStringLiteral("Anzeigen"), QStringLiteral("aber nicht angezeigt"), path->fullPath,
                            QStringLiteral("Für Excel-Dateien ist keine Anwendung eingerichtet."))};
}
