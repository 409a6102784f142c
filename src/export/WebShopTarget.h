#pragma once

#include "export/ExportTarget.h"

// The order sent to the web shop: the selection as an item list in a
// "SendNubrel" request, posted while the wait window frmDialogXML is shown;
// then, when the settings say so, the shop's order import page opened in the
// browser with the transfer code the shop returned.
class WebShopTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("XML"); }
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;

    // "<ITEMS>" + one ITEM (ANR, M, ScanID, U, D) per row + "</ITEMS>",
    // values escaped.
    static QString itemsText(const QList<SelectionRow> &rows);
};
