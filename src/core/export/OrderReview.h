#pragma once

#include "core/export/OrderJournal.h"
#include "core/export/OrderLines.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the review window "Bestellung prüfen" shows and changes before a run's
// targets are called: the lines with their quantities (the user's packages
// go into every target), the targets ticked, the articles' names from the
// article cache, and the earlier shop orders of the selection's batches.
struct OrderReview
{
    QList<OrderLine> lines;
    QStringList targets; // keys, in run order
    QList<OrderJournal::EarlierOrder> earlier; // by batch, ascending, as EarlierShopOrders gives them
    QHash<QString, QString> designations; // by article number
    // Barcodes that are no supplier labels are ordered as scanned (the
    // support code's foreign-barcode mode): they start with their packages.
    bool foreignBarcodesOrdered = false;
    // The text file is ticked and carries no quantities ("Menge als sechste
    // Spalte schreiben" off): packages changed here do not reach it.
    bool textWithoutQuantities = false;

    // What a person means by default: lines of batches ordered at the shop
    // before (when this order goes there) and barcodes that are no
    // supplier labels start at 0 Pakete; their hint says why. Typing a
    // number puts such a line back in.
    void leaveOutByDefault();

    bool sends() const { return targets.contains(QStringLiteral("XML")); }
    // Scanned positions of all lines.
    int positions() const;
    // "N Positionen aus M Importen (Import-Nr. 20, 21)".
    QString selectionText() const;
    // "Textdatei, Excel-Datei, Webshop".
    QString targetsText() const;
    // "Zu bestellen: 12 Zeilen, 40 Pakete", and the lines left out and why:
    // "; weggelassen: 3 Zeilen (2 bereits bestellt, 1 kein Lieferanten-Barcode)".
    // With nothing to order: "Nichts zu bestellen: alle Zeilen haben 0 Pakete."
    QString totalText() const;
    // The name of the line's article, "–" when no lookup gave one.
    QString designation(const OrderLine &line) const;
    // Why the line deserves a look, "" when nothing: not a supplier label
    // ("kein Lieferanten-Barcode"), or its batch ordered at the shop before
    // ("bereits bestellt am 13.12.2026 (Code 101)").
    QString mark(const OrderLine &line) const;
    // The earlier shop order of the line's batch; null when none.
    const OrderJournal::EarlierOrder *earlierOrderOf(const OrderLine &line) const;
    // Lines with packages.
    int orderedLines() const;
    // "Die Textdatei enthält keine Mengen: …" when the text file is ticked
    // without quantities and a line's packages differ from what was
    // scanned; "" otherwise.
    QString textFileHint() const;
};
