/*
 * Builds the printed order form as text lines, lays out its tab columns and draws it page by page
 * on a printer or into a PDF file. run first turns the selection into lines, then picks a device:
 * the printer named in the settings while it is installed, else the default one. It then prints at
 * once or through a preview, or, when no printer exists at all, asks for a PDF file and writes it
 * through savePdf. documentLines, barColumn and expandTabs only work on text, and printLines is
 * the one drawing path shared by the printer, the preview and the PDF.
 */
#include "core/export/PrintedOrderTarget.h"

#include "core/db/Database.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "core/app/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QPageSize>

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPainter>

#include <algorithm>

namespace {

const QString separator = QStringLiteral("  ") + QString(68, QLatin1Char('-'));

// The supplier's address block of the form.
const char *const supplierStreet = "Lindenweg 12";
const char *const supplierPostalCode = "34117";
const char *const supplierTown = "Kassel";
const char *const supplierPhone = "0561 7300-0";
const char *const supplierFax = "0561 7300-99";
const char *const supplierMail = "bestellung@quarnholt.example";
const char *const supplierWeb = "www.quarnholt.example";

// Only the first line drawn uses this font; every later line uses the fixed-pitch body font, so
// the blanks from expandTabs line up.
QFont headingFont()
{
    QFont font(QStringLiteral("Arial"), 16, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont bodyFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace

QStringList PrintedOrderTarget::documentLines(const QList<SelectionRow> &rows)
{
    // Every entry but the heading and the closing line is followed by an
    // empty line.
    QStringList lines{QStringLiteral("    Tarvolo-BESTELLUNG")};
    // Appends the text and then an empty line, which printLines turns into a blank gap.
    const auto entry = [&lines](const QString &text) { lines << text << QString(); };
    entry(separator);
    entry(QStringLiteral("  AN: Quarnholt GmbH, %1, D-%2 %3")
              .arg(QLatin1String(supplierStreet), QLatin1String(supplierPostalCode), QLatin1String(supplierTown)));
    entry(QStringLiteral("      Telefon: %1, Telefax: %2")
              .arg(QLatin1String(supplierPhone), QLatin1String(supplierFax)));
    entry(QStringLiteral("      Email: %1    -   %2").arg(QLatin1String(supplierMail), QLatin1String(supplierWeb)));
    entry(separator);
    if (!rows.isEmpty()) {
        // a selection across batches is named by its first row
        const SelectionRow &first = rows.first();
        // Only the first row's batch, date and user are printed. With no rows this line is left
        // out, but the table header and closing line still appear.
        entry(QStringLiteral("  ScanID: %1\t\t vom: %2\t Benutzer: %3").arg(first.ScanID, first.DatumA, first.Benutzer));
    }
    entry(QStringLiteral("  Artikel-Nr.\t\t| Pakete"));
    entry(separator);
    for (const SelectionRow &row : rows)
        entry(QStringLiteral("  %1\t\t| %2").arg(row.ANR, row.Anzahl));
    lines << QStringLiteral("#### Ende des Dokuments ####");
    return lines;
}

namespace {
// Two tabs and the bar mark an article line; barColumn and expandTabs find that column by this
// exact sequence.
const QString beforeBar = QStringLiteral("\t\t|");
} // namespace

int PrintedOrderTarget::barColumn(const QStringList &lines)
{
    // article numbers up to 24 characters (EAN-13 and the like) keep the
    // column of the header; longer ones move it for the whole form
    int column = 28;
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(beforeBar);
        if (bar >= 0)
            column = std::max(column, int(bar) + 2);
    }
    return column;
}

QString PrintedOrderTarget::expandTabs(const QString &text, int barColumn)
{
    const qsizetype bar = text.indexOf(beforeBar);
    if (bar >= 0) {
        // The text before the tabs is laid out on its own and padded to barColumn, always by at
        // least two blanks. The rest, starting at the bar, is laid out recursively.
        const QString before = expandTabs(text.left(bar), barColumn);
        return before + QString(std::max<qsizetype>(barColumn - before.size(), 2), QLatin1Char(' '))
               + expandTabs(text.mid(bar + 2), barColumn);
    }
    // print zones of fourteen characters
    constexpr int tabWidth = 14;
    QString expanded;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            expanded += QString(tabWidth - expanded.size() % tabWidth, QLatin1Char(' '));
        else
            expanded += c;
    }
    return expanded;
}

Outcome PrintedOrderTarget::printLines(PageDevice &device, const QStringList &lines)
{
    const auto failed = [](const QString &cause) {
        return Failure{QStringLiteral("Die Bestellung konnte nicht gedruckt werden."), cause,
                       QStringLiteral("Druckfehler")};
    };
    QPagedPaintDevice &printer = device.pages();
    QPainter painter;
    // The printer name, when known, goes into the cause when the device cannot be opened.
    if (!painter.begin(&printer)) {
        return failed(device.printerName().isEmpty()
                          ? QStringLiteral("Der Drucker ließ sich nicht öffnen.")
                          : QStringLiteral("Der Drucker \"%1\" ließ sich nicht öffnen.").arg(device.printerName()));
    }
    // Positions are in millimetres from the top of the printable area.
    const double dotsPerMm = printer.logicalDpiY() / 25.4;
    const double pageHeight = printer.height();
    double y = 5 * dotsPerMm;
    const int bar = barColumn(lines);
    bool first = true;
    for (const QString &line : lines) {
        const QFont font = first ? headingFont() : bodyFont();
        first = false;
        painter.setFont(font);
        // The metrics are taken against the printer, so the line spacing is in its units and not
        // the screen's.
        const QFontMetricsF metrics(painter.font(), &printer);
        const double height = metrics.lineSpacing();
        if (line.isEmpty()) {
            // an empty line at the foot of a page does not start the next one
            y += height;
            continue;
        }
        // Because y must be above 0, a line at the top of a page is drawn even when it is taller
        // than the page, rather than starting another page for it.
        if (y + height > pageHeight && y > 0) {
            if (!printer.newPage()) {
                painter.end();
                return failed(QStringLiteral("Der Drucker nahm keine weitere Seite an."));
            }
            y = 0;
        }
        painter.drawText(QPointF(0, y + metrics.ascent()), expandTabs(line, bar));
        y += height;
    }
    // device.failed() also catches errors the device reports after the painter has ended.
    if (!painter.end() || device.failed())
        return failed(QStringLiteral("Der Drucker meldete einen Fehler beim Abschluss des Dokuments."));
    return {};
}

ExportStepResult PrintedOrderTarget::savePdf(const QString &file, const QStringList &lines, ExportContext &context)
{
    const auto failed = [&](const QString &cause) {
        return ReportExportFailure(context, QStringLiteral("ImportScan_ExportPRN"), QStringLiteral("Die PDF-Datei"),
                                   file, cause);
    };
    if (const Outcome folder = MakeExportFolder(file); !folder)
        return failed(folder.failure().cause);
    // all or nothing: the page goes into a file beside it, which then takes
    // the name; an earlier file of that name stays until then
    const QString part = file + QStringLiteral(".part");
    // A leftover .part file from an earlier attempt is removed, so the checks below judge only
    // this run's output.
    QFile::remove(part);
    Outcome painted;
    {
        // The block ends the device's lifetime before its file is checked and renamed.
        PdfPageDevice pdf(part);
        pdf.setDocName(QStringLiteral("Tarvolo-Bestellung"));
        pdf.pages().setPageSize(QPageSize(QPageSize::A4));
        pdf.pages().setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        painted = printLines(pdf, lines);
    }
    QFile written(part);
    // A missing or empty file counts as a failure even when painting succeeded; the system error
    // text for code 0 then serves as the cause.
    if (!painted || !written.exists() || written.size() == 0) {
        QFile::remove(part);
        return failed(painted ? SystemErrorText(0, part) : painted.failure().cause);
    }
    // The earlier file of that name is removed only here, so it stays in place through any failure
    // before this point.
    QFile::remove(file);
    if (!written.rename(file)) {
        const QString cause = FileErrorText(written);
        QFile::remove(part);
        return failed(cause);
    }
    // The result of logging is ignored, because the PDF is already written by now.
    std::ignore = LogEvent(context.app, QStringLiteral("ImportScan_ExportPRN"), context.computerName,
                           QStringLiteral("Kein Drucker eingerichtet: als PDF gespeichert: ") + file);
    return ExportStepResult::wrote(QStringLiteral("Bestellung als PDF: ") + QDir::toNativeSeparators(file));
}

ExportStepResult PrintedOrderTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                         ExportContext &context)
{
    const auto log = [&context](const QString &remark) {
        std::ignore = LogEvent(context.app, QStringLiteral("ImportScan_ExportPRN"), context.computerName, remark);
    };
    const auto fail = [&](const QString &cause) {
        log(QStringLiteral("Druck schlug fehl: ") + cause);
        return ExportStepResult::failure(
            {{Notice::Icon::Critical, QStringLiteral("Druckfehler"),
              QStringLiteral("Die Bestellung konnte nicht gedruckt werden.\r\n\r\n%1").arg(cause)}});
    };

    // the rows are read before anything reaches the printer
    const QStringList lines = documentLines(selection.rows());

    // The printer chosen in the settings while it is installed, else the
    // system's default printer.
    QString printerName = settings["PRN_Drucker"].trimmed();
    // A configured name that is not among the installed printers is cleared, which falls back to
    // the default printer.
    if (!printerName.isEmpty() && !context.app.printers().names.contains(printerName))
        printerName.clear();
    std::unique_ptr<PageDevice> printer;
    // makePrinter takes precedence over the windows; with neither set, printer stays null.
    if (makePrinter)
        printer = makePrinter(printerName);
    else if (context.windows)
        printer = context.windows->printer(printerName);
    // The PDF route applies only when the default printer is missing too. A named printer that
    // cannot be made ends as a failure instead.
    if (!printer && printerName.isEmpty()) {
        // No printer at all: the same page goes into a PDF file the user names.
        const QString suggested =
            QDir(ExpandExportDirectory(context.app, QStringLiteral("[AppPath]EXPORT")))
                .filePath(QStringLiteral("Tarvolo-Bestellung_%1.pdf").arg(ExportDateStamp(context.app.now())));
        // Without windows no file can be chosen, which ends the same way as a cancelled file
        // dialog.
        const QString file = context.windows ? context.windows->pdfFile(suggested, context.owner) : QString();
        if (file.isEmpty())
            return fail(QStringLiteral("Es ist kein Drucker eingerichtet."));
        return savePdf(file, lines, context);
    }
    if (!printer)
        return fail(QStringLiteral("Der Drucker \"%1\" wurde nicht gefunden.").arg(printerName));
    printer->setDocName(QStringLiteral("Tarvolo-Bestellung"));
    printer->pages().setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);

    QString cause;
    // The same drawing routine serves the preview and direct printing. cause keeps the last
    // failure, so a failed drawing can be told apart from a closed preview.
    const Paint paint = [&lines, &cause](PageDevice &target) {
        const Outcome printed = printLines(target, lines);
        cause = printed ? QString() : printed.failure().cause;
        return printed.ok();
    };
    // "0" asks for the preview, "1" prints at once
    if (settings["PRN_Vorschau"] != QLatin1String("1")) {
        const bool printed = preview ? preview(*printer, context.owner, paint)
                                     : context.windows && context.windows->preview(*printer, context.owner, paint);
        if (!printed) {
            // the order is not on paper: a target not done, not a success
            log(QStringLiteral("Druck in der Vorschau abgebrochen"));
            return ExportStepResult::cancelled(QStringLiteral("Druck abgebrochen"));
        }
        // The user printed from the preview but the drawing failed, so this is reported as a
        // failure, not as a cancellation.
        if (!cause.isEmpty())
            return fail(cause);
        return {};
    }
    if (!paint(*printer))
        return fail(cause);
    return {};
}
