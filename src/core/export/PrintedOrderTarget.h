#pragma once

#include "core/export/ExportTarget.h"
#include "core/export/ExportWindows.h"

#include <functional>
#include <memory>

class QWidget;

// The printed order form: a heading, the supplier's address block, the
// batch, day and user of the first row and one line per article with its
// number of packages, in Courier New so the columns line up. It goes to the
// printer chosen in the export settings (or the system's default printer),
// through a preview first when the settings ask for one. The printer and the
// preview come from the windows (ExportContext::windows) unless replaced.
class PrintedOrderTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("PRN"); }
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;

    // The lines of the form in printing order. The first is the heading;
    // "" is an empty line; tabs stay in the text and are laid out when
    // printing.
    static QStringList documentLines(const QList<SelectionRow> &rows);
    // The column of the "|" of the article lines: 28 (two print zones of
    // fourteen characters after the header "  Artikel-Nr."), or further
    // right so that two blanks stay after the longest article number.
    static int barColumn(const QStringList &lines);
    // TEXT with its tabs laid out: the two tabs before "|" fill up to
    // BARCOLUMN, every other tab fills up to the next column that is a
    // multiple of fourteen.
    static QString expandTabs(const QString &text, int barColumn = 28);
    // Draws LINES on PRINTER, starting a new page wherever one is full. The
    // failure's cause says how the printer refused.
    [[nodiscard]] static Outcome printLines(PageDevice &printer, const QStringList &lines);

    // The printer for a device name, "" for the system's default printer;
    // nullptr when there is no such printer. Unset: the windows' printers.
    // Tests print into PDF files.
    std::function<std::unique_ptr<PageDevice>(const QString &printerName)> makePrinter;
    // Shows the preview of the form; PAINT draws it on the device it is
    // given. True when the user printed from the preview. Unset: the
    // windows' preview.
    using Paint = ExportWindows::Paint;
    std::function<bool(PageDevice &, QWidget *owner, const Paint &paint)> preview;

private:
    // No printer set up: the form as a PDF file FILE, written whole or not at all.
    static ExportStepResult savePdf(const QString &file, const QStringList &lines, ExportContext &context);
};
