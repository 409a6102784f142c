#pragma once

#include "core/export/ExportTarget.h"
#include "core/export/ExportWindows.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The Excel workbook: one row per selection row (ANR, Anzahl, ScanID,
// Benutzer, day in columns A to E) from row 2 of the first sheet, in a
// workbook made from the template DATA/Vorlage.xltx, or, when continuing
// ("Anhängen", mode "0") and the file exists, below the rows of the existing
// file. Saved as .xlsx (a name ending in ".xls" gets the ".xlsx" its
// content needs); then printed and shown when switched on. A missing or
// damaged template is K005; like every failure it lets the run go on.
class WorkbookTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("XLS"); }
    // When continuing, whether the file exists ("Wahr" or "Falsch"), before
    // anything is written.
    Notices announce(const ExportSettings &settings, ExportContext &context) override;
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;
    // The written file shown in the desktop's application, when switched on.
    Notices afterwards(ExportContext &context) override;

    // The first sheet of the template and the headings of its first row.
    static QString sheetName();
    static QStringList headings();

    // Prints the used cells of the sheet (all rows, as text) on PRINTER; the
    // failure's cause says why the printer could not be used.
    [[nodiscard]] static Outcome printSheet(PageDevice &printer, const QString &title, const QList<QStringList> &rows);

    // The printer for a device name, "" (always, here) for the system's
    // default printer; nullptr when there is none. Unset: the windows'
    // printers. Tests print into PDF files.
    std::function<std::unique_ptr<PageDevice>(const QString &printerName)> makePrinter;
    // Opens the written file with the desktop's application for it.
    std::function<bool(const QUrl &)> openDocument;

private:
    // The file as announced: its path, and whether the existing file is
    // continued.
    struct Target
    {
        ExportPath path;
        bool continued = false;
    };
    ExportStepResult write(const ExportSelection &selection, const ExportSettings &settings, ExportContext &context,
                           const Target &file);

    std::optional<Target> m_announced;
    std::optional<ExportPath> m_toShow; // the file written, to be shown afterwards
};
