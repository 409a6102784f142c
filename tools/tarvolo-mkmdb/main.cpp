// tarvolo-mkmdb FILE: writes the Access export template, an empty Access 2000
// database (Jet 4) holding the table Tarvolo_ArtikelScan. The build makes
// DATA/Vorlage.mdb with it; it can also restore a lost template.

#include "core/export/AccessTable.h"
#include "core/export/jet/JetFormat.h"
#include "core/export/jet/JetTemplate.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 1 || args.first() == QStringLiteral("--help")) {
        err << "Aufruf: tarvolo-mkmdb DATEI\n"
               "Schreibt die leere Access-Vorlage (Tabelle "
            << AccessTable::name() << ") in DATEI.\n";
        return args.size() == 1 ? 0 : 2;
    }
    try {
        jet::createDatabase(args.first(), AccessTable::name(), AccessTable::columns());
    } catch (const jet::JetError &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
