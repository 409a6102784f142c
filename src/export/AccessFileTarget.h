#pragma once

#include "export/ExportTarget.h"

// The Access file: the selection goes into the table Tarvolo_ArtikelScan of
// an Access 2000 database (.mdb). A missing file is copied from the template
// DATA/Vorlage.mdb first; an existing one is extended ("Anhängen", mode "0")
// or its table emptied first ("Überschreiben", any other mode). The template
// itself is never written to.
class AccessFileTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("MDB"); }
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;
};
