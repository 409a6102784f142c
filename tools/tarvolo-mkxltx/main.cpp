// tarvolo-mkxltx FILE: writes the workbook template of the Excel export, one
// sheet whose first row names the columns the export fills. The build makes
// DATA/Vorlage.xltx with it; it can also restore a lost template.

#include "core/export/WorkbookTarget.h"
#include "core/export/xlsx/XlsxWorkbook.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 1 || args.first() == QStringLiteral("--help")) {
        err << "Aufruf: tarvolo-mkxltx DATEI\n"
               "Schreibt die Excel-Vorlage (Spalten "
            << WorkbookTarget::headings().join(QStringLiteral(", ")) << ") in DATEI.\n";
        return args.size() == 1 ? 0 : 2;
    }
    try {
        xlsx::createTemplate(args.first(), WorkbookTarget::sheetName(), WorkbookTarget::headings());
    } catch (const xlsx::XlsxError &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
