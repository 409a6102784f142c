#pragma once

#include "core/export/ExportTarget.h"

// The Access file: the selection goes into the table Tarvolo_ArtikelScan of
// an Access 2000 database (.mdb). A missing file is made from the template
// DATA/Vorlage.mdb; an existing one is extended ("Anhängen", mode "0") or its
// table emptied first ("Überschreiben", any other mode). The new state is
// written beside the file and renamed over it, so a failed step leaves the
// earlier file as it was; a damaged file is refused. The template itself is
// only ever read.
class AccessFileTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("MDB"); }
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;
};
