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
    QList<OrderJournal::EarlierOrder> earlier;
    QHash<QString, QString> designations; // by article number

    bool sends() const { return targets.contains(QStringLiteral("XML")); }
    // Scanned positions of all lines.
    int positions() const;
    // "N Positionen aus M Importen (Import-Nr. 20, 21)".
    QString selectionText() const;
    // "Textdatei, Excel-Datei, Webshop".
    QString targetsText() const;
    // "Zu bestellen: 12 Zeilen, 40 Pakete".
    QString totalText() const;
    // The name of the line's article, "–" when no lookup gave one.
    QString designation(const OrderLine &line) const;
    // Why the line deserves a look, "" when nothing: not a supplier label,
    // or its batch ordered at the shop before.
    QString mark(const OrderLine &line) const;
    // Lines with packages.
    int orderedLines() const;
};
