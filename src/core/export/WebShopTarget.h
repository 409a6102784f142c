#pragma once

#include "core/export/ExportTarget.h"

#include <chrono>
#include <optional>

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
    // The shop's import page in the browser, once the order was sent.
    Notices afterwards(ExportContext &context) override;

    // The item list of an order and what it could not carry unchanged.
    struct Items
    {
        QString text;        // "<ITEMS>" + one ITEM (ANR, M, ScanID, U, D) per row + "</ITEMS>"
        int count = 0;       // ITEM elements in it
        QStringList leftOut; // article numbers (as shown) of the rows left out
        QStringList changed; // article numbers of the rows sent with characters removed
    };
    // Values escaped. A character an XML 1.0 document cannot carry (a control
    // character such as GS or ESC) would make the whole order unreadable to
    // the shop: a row whose article number holds one is left out, since a
    // changed number could order another article; in the other values the
    // character is removed.
    static Items itemsText(const QList<SelectionRow> &rows);

    // How long the shop may take to answer (30 s).
    std::chrono::milliseconds timeout{30000};
    // "Ob die Bestellung beim Webshop angekommen ist, ist unbekannt (CAUSE). …"
    static QString unknownText(const QString &cause);
    // The event log entry of an order whose outcome is unknown starts so,
    // followed by that text: its own words and code, never K002's.
    static constexpr const char *UnknownLogPrefix = "Ergebnis der Bestellung unbekannt [err-K021]: ";

private:
    // Keeps what became of the order in the file beside the database
    // (ShopAnswers) until the journal holds it.
    static void keepAnswer(ExportContext &context, const QString &state, const QString &code, const QString &remark);

    std::optional<QString> m_importPageFor; // the transfer code of a sent order whose page is to be opened
};
