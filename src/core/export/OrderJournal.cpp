/*
 * Records each export run in three tables: the order row with its packed lines, one row per
 * ordered batch, and one row per target with its state. Begin writes all three in one locked
 * transaction, after checking earlier shop orders of the same batches. SetOutcome and
 * CloseUnfinished then move each target row from its starting state to its result. List and Lines
 * read the rows back. Lines text is encoded by OrderLines and packed here when long, so reading
 * must unpack before decoding.
 */
#include "core/export/OrderJournal.h"

#include "core/db/Database.h"

#include <QHash>

namespace OrderJournal {

namespace {

const QString orders = QStringLiteral("db30_Bestellungen");

// Long lines texts are kept compressed behind a mark no lines text starts
// with (a lone backslash before "z"): the journal of a large order writes
// a fifth of the bytes. Short ones stay readable as they are.
const QLatin1String packedMark("\\z");

// The threshold counts UTF-16 characters of the encoded lines: 65535 characters are stored as they
// are, while 65536 are compressed at level 1 (the fastest). Base64 then keeps the result plain
// Latin-1 text for the text column.
QString packed(const QString &lines)
{
    if (lines.size() < 65536)
        return lines;
    return packedMark + QString::fromLatin1(qCompress(lines.toUtf8(), 1).toBase64());
}

// Reverses packed. Text without the mark comes back unchanged, so short journals read the same.
// Otherwise the mark is cut off, the base64 is decoded and uncompressed, and the bytes are read as
// UTF-8.
QString unpacked(const QString &stored)
{
    if (!stored.startsWith(packedMark))
        return stored;
    return QString::fromUtf8(qUncompress(QByteArray::fromBase64(QStringView(stored).mid(packedMark.size()).toLatin1())));
}

// State "übertragen" with code "101" gives "übertragen (Code 101)"; an empty code leaves the state
// alone.
QString stateText(const QString &state, const QString &code)
{
    return code.isEmpty() ? state : QStringLiteral("%1 (Code %2)").arg(state, code);
}

} // namespace

QStringList TargetKeys()
{
    return {QStringLiteral("TXT"), QStringLiteral("XLS"), QStringLiteral("PRN"), QStringLiteral("MDB"),
            QStringLiteral("XML")};
}

// Any key other than the first four, including an unknown one, is named "Webshop".
QString TargetName(const QString &key)
{
    if (key == QLatin1String("TXT"))
        return QStringLiteral("Textdatei");
    if (key == QLatin1String("XLS"))
        return QStringLiteral("Excel-Datei");
    if (key == QLatin1String("PRN"))
        return QStringLiteral("Druck");
    if (key == QLatin1String("MDB"))
        return QStringLiteral("Accessdatei");
    return QStringLiteral("Webshop");
}

QList<EarlierOrder> EarlierShopOrders(DbConnection &db, const QList<qint64> &batches)
{
    // The shop orders that may be there are few beside the batches a
    // selection can hold: they are read and matched here.
    const QSet<qint64> wanted(batches.begin(), batches.end());
    // Only shop rows in a state that may have reached the shop count; Refused, NotSent and
    // Declined rows never hold up a new order. Newest order comes first, so the first candidate
    // met for a batch is its newest.
    DbRows rows = db.query(
        QStringLiteral("SELECT i.ScanID AS ScanID, b.ID AS BestellID, b.Datum AS Datum, "
                       "b.Computername AS Computername, z.Status AS Status, z.Code AS Code "
                       "FROM db32_BestellImporte i JOIN db30_Bestellungen b ON b.ID = i.BestellID "
                       "JOIN db31_BestellZiele z ON z.BestellID = b.ID "
                       "WHERE z.Ziel = ? AND z.Status IN (?, ?, ?) ORDER BY b.ID DESC"),
        {QStringLiteral("XML"), QString::fromUtf8(Sent), QString::fromUtf8(Sending), QString::fromUtf8(Unknown)});
    QList<EarlierOrder> candidates;
    QSet<qint64> named;
    while (rows.next()) {
        const qint64 batch = rows.value(QStringLiteral("ScanID")).toLongLong();
        if (!wanted.contains(batch))
            continue;
        candidates.append({rows.value(QStringLiteral("BestellID")).toLongLong(), batch,
                           rows.text(QStringLiteral("Datum")), rows.text(QStringLiteral("Computername")),
                           rows.text(QStringLiteral("Status")), rows.text(QStringLiteral("Code"))});
    }
    // Journals of earlier versions name every batch of an order, also one
    // whose lines were all left out: only a line with packages orders it.
    QHash<qint64, QSet<qint64>> orderedOf; // by order, the batches it ordered something of
    QList<EarlierOrder> found;
    for (const EarlierOrder &candidate : std::as_const(candidates)) {
        // The batch already has its newest order that really ordered it, so older orders of it are
        // not asked about.
        if (named.contains(candidate.batch))
            continue;
        // One order can cover several batches, so its lines are decoded once and its ordered
        // batches are cached for its other candidates.
        auto ordered = orderedOf.find(candidate.order);
        if (ordered == orderedOf.end()) {
            const QList<qint64> batchesOrdered = OrderLines::OrderedBatches(Lines(db, candidate.order));
            ordered = orderedOf.insert(candidate.order, QSet<qint64>(batchesOrdered.begin(), batchesOrdered.end()));
        }
        // This order named the batch but left all its lines at 0 Pakete, so the loop moves on to
        // the next older order of the same batch.
        if (!ordered->contains(candidate.batch))
            continue;
        named.insert(candidate.batch);
        found.append(candidate);
    }
    std::sort(found.begin(), found.end(),
              [](const EarlierOrder &a, const EarlierOrder &b) { return a.batch < b.batch; });
    return found;
}

// A date DbText cannot read is shown as stored, without a time part.
QString EarlierOrderText(const EarlierOrder &earlier)
{
    const QDateTime at = DbText::toDateTime(earlier.date);
    const QString when = at.isValid() ? QStringLiteral("am %1 um %2")
                                            .arg(at.toString(QStringLiteral("dd.MM.yyyy")),
                                                 at.toString(QStringLiteral("HH:mm")))
                                      : QStringLiteral("am %1").arg(earlier.date);
    QString how;
    // Sending and Unknown replace the code note; in any other state the code is shown when there
    // is one.
    if (earlier.state == QLatin1String(Sending))
        how = QStringLiteral(" (wird gerade gesendet)");
    else if (earlier.state == QLatin1String(Unknown))
        how = QStringLiteral(" (Ergebnis unbekannt — bitte im Webshop prüfen)");
    else if (!earlier.code.isEmpty())
        how = QStringLiteral(" (Code %1)").arg(earlier.code);
    // The batch fills %1; when, computer and how then fill %2 to %4 in that order. With how empty,
    // the sentence ends right after "bestellt".
    return QStringLiteral("Import-Nr. %1 wurde %2 von %3 bestellt%4.")
        .arg(earlier.batch)
        .arg(when, earlier.computer, how);
}

QString EarlierOrderHint(const EarlierOrder &earlier)
{
    const QDateTime at = DbText::toDateTime(earlier.date);
    // Shows the day alone, or the stored text when it cannot be read; Sending instead shows day
    // and time.
    const QString day = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy")) : earlier.date;
    if (earlier.state == QLatin1String(Sending))
        return QStringLiteral("wird gerade gesendet (seit %1)")
            .arg(at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : earlier.date);
    if (earlier.state == QLatin1String(Unknown))
        return QStringLiteral("bestellt am %1, Ergebnis unbekannt — bitte im Webshop prüfen").arg(day);
    return earlier.code.isEmpty() ? QStringLiteral("bereits bestellt am %1").arg(day)
                                  : QStringLiteral("bereits bestellt am %1 (Code %2)").arg(day, earlier.code);
}

QString AskAgainText(const QList<EarlierOrder> &earlier)
{
    QStringList sentences;
    // At most ten sentences: with 12 earlier orders the first ten are listed and "… und 2 weitere
    // Importe." follows.
    for (qsizetype i = 0; i < earlier.size() && i < 10; ++i)
        sentences << EarlierOrderText(earlier.at(i));
    if (earlier.size() > 10)
        sentences << QStringLiteral("… und %1 weitere Importe.").arg(earlier.size() - 10);
    // Lines end in CRLF. A single sentence has the question on the same line after a space; more
    // sentences are set off from it by an empty line.
    return sentences.join(QStringLiteral("\r\n"))
           + (sentences.size() == 1 ? QStringLiteral(" ") : QStringLiteral("\r\n\r\n"))
           + QStringLiteral("Trotzdem noch einmal bestellen?");
}

Begun Begin(DbConnection &db, const NewOrder &order, const QSet<qint64> &confirmed)
{
    Begun begun;
    // a line left out at 0 Pakete orders nothing of its batch
    const QList<qint64> batches = OrderLines::OrderedBatches(order.lines);
    // The transaction and table lock last until commit, or until Begin returns early, so a second
    // Begin for the same batches waits and then finds the first one's import rows.
    DbTransaction transaction(db);
    db.lockTable(orders);
    // Confirmed holds order IDs, not batches, so an earlier order the user agreed to repeat is
    // skipped while a newer one of the same batch is still asked about.
    if (order.targets.contains(QStringLiteral("XML")) && order.shopLeftOut.isEmpty()) {
        for (const EarlierOrder &earlier : EarlierShopOrders(db, batches)) {
            if (!confirmed.contains(earlier.order))
                begun.unconfirmed << earlier;
        }
        if (!begun.unconfirmed.isEmpty())
            return begun; // rolled back: nothing written
    }
    // Pakete sums all lines, those at 0 included; Geaendert is set as soon as one line's packages
    // differ from its scanned count.
    int packages = 0;
    bool changed = false;
    for (const OrderLine &line : order.lines) {
        packages += line.packages;
        changed = changed || line.packages != line.scanned;
    }
    QStringList batchTexts;
    for (const qint64 batch : batches)
        batchTexts << QString::number(batch);
    const QString date = DbText::fromDateTime(order.at);
    const qint64 id = db.insert(orders, {{QStringLiteral("Datum"), date},
                                         {QStringLiteral("Computername"), order.computer},
                                         {QStringLiteral("Benutzer"), order.user},
                                         {QStringLiteral("Auswahl"), order.selection},
                                         {QStringLiteral("Importe"), batchTexts.join(QStringLiteral(", "))},
                                         {QStringLiteral("Ziele"), order.targets.join(QLatin1Char(' '))},
                                         {QStringLiteral("Positionen"), int(order.lines.size())},
                                         {QStringLiteral("Pakete"), packages},
                                         {QStringLiteral("Geaendert"), DbText::flag(changed)},
                                         {QStringLiteral("Vorlage"), order.repeats},
                                         {QStringLiteral("Zeilen"), packed(OrderLines::Encode(order.lines))}});
    // One row per ordered batch. EarlierShopOrders joins on these rows, so a batch left out
    // entirely is never found as ordered by this order.
    for (const qint64 batch : batches)
        db.exec(QStringLiteral("INSERT INTO db32_BestellImporte (BestellID, ScanID) VALUES (?, ?)"), {id, batch});
    // A left-out shop row starts as Declined with its reason, at most 5000 characters; another
    // shop row starts as Sending, and any other target as Pending. OrderRepair reads the run mark
    // in the remark.
    for (const QString &target : order.targets) {
        const bool shop = target == QLatin1String("XML");
        const bool leftOut = shop && !order.shopLeftOut.isEmpty();
        db.exec(QStringLiteral("INSERT INTO db31_BestellZiele (BestellID, Ziel, Status, Code, Dateien, Bemerkung, "
                               "Datum) VALUES (?, ?, ?, '', '', ?, ?)"),
                {id, target, QString::fromUtf8(leftOut ? Declined : shop ? Sending : Pending),
                 leftOut ? order.shopLeftOut.left(5000) : order.runMark, date});
    }
    transaction.commit();
    // Set only after the commit, so an order of 0 means nothing was written.
    begun.order = id;
    return begun;
}

void SetOutcome(DbConnection &db, qint64 order, const QString &target, const QString &state, const QString &code,
                const QStringList &files, const QString &remark, const QDateTime &at)
{
    // Files are joined by line feeds, which List splits on. The remark is cut to 5000 characters,
    // and an invalid time writes an empty Datum.
    db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Code = ?, Dateien = ?, Bemerkung = ?, Datum = ? "
                           "WHERE BestellID = ? AND Ziel = ?"),
            {state, code, files.join(QLatin1Char('\n')), remark.left(5000),
             at.isValid() ? DbText::fromDateTime(at) : QString(), order, target});
}

void CloseUnfinished(DbConnection &db, qint64 order, bool shopRequestLeft, const QDateTime &at)
{
    const QString date = DbText::fromDateTime(at);
    // Each update matches only rows still in the replaced state, so an outcome SetOutcome already
    // set is kept.
    db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Datum = ? WHERE BestellID = ? AND Status = ?"),
            {QString::fromUtf8(NotRun), date, order, QString::fromUtf8(Pending)});
    // a request that left and has no answer stays as it is: it may have arrived
    if (!shopRequestLeft)
        db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Datum = ? "
                               "WHERE BestellID = ? AND Ziel = ? AND Status = ?"),
                {QString::fromUtf8(NotSent), date, order, QStringLiteral("XML"), QString::fromUtf8(Sending)});
}

// Follows the target order List sorts into, e.g. "Textdatei: geschrieben; Webshop: übertragen
// (Code 101)".
QString OrderSummary::outcomeText() const
{
    QStringList parts;
    for (const TargetOutcome &target : targets)
        parts << TargetName(target.key) + QStringLiteral(": ") + stateText(target.state, target.code);
    return parts.join(QStringLiteral("; "));
}

QString OrderSummary::code() const
{
    for (const TargetOutcome &target : targets) {
        if (target.key == QLatin1String("XML"))
            return target.code;
    }
    return QString();
}

QList<OrderSummary> List(DbConnection &db, int limit)
{
    QList<OrderSummary> list;
    QHash<qint64, qsizetype> at;
    {
        DbRows rows = db.query(QStringLiteral("SELECT ID, Datum, Computername, Benutzer, Auswahl, Importe, Positionen, "
                                              "Pakete, Geaendert FROM db30_Bestellungen ORDER BY ID DESC LIMIT ?"),
                               {limit});
        while (rows.next()) {
            OrderSummary order;
            order.id = rows.value(QStringLiteral("ID")).toLongLong();
            order.date = rows.text(QStringLiteral("Datum"));
            order.computer = rows.text(QStringLiteral("Computername"));
            order.user = rows.text(QStringLiteral("Benutzer"));
            order.selection = rows.text(QStringLiteral("Auswahl"));
            order.batches = rows.text(QStringLiteral("Importe"));
            order.lineCount = rows.value(QStringLiteral("Positionen")).toInt();
            order.packages = rows.value(QStringLiteral("Pakete")).toInt();
            order.changed = rows.text(QStringLiteral("Geaendert")) == QLatin1String("1");
            at.insert(order.id, list.size());
            list.append(order);
        }
    }
    if (list.isEmpty())
        return list;
    // list.last() is the oldest order listed, because IDs came newest first. Target rows of orders
    // not in the list are skipped by the lookup below.
    DbRows rows = db.query(QStringLiteral("SELECT BestellID, Ziel, Status, Code, Dateien, Bemerkung FROM "
                                          "db31_BestellZiele WHERE BestellID >= ? ORDER BY ID"),
                           {list.last().id});
    const QStringList keys = TargetKeys();
    while (rows.next()) {
        const auto found = at.constFind(rows.value(QStringLiteral("BestellID")).toLongLong());
        if (found == at.constEnd())
            continue;
        const QString files = rows.text(QStringLiteral("Dateien"));
        list[*found].targets.append({rows.text(QStringLiteral("Ziel")), rows.text(QStringLiteral("Status")),
                                     rows.text(QStringLiteral("Code")),
                                     files.isEmpty() ? QStringList() : files.split(QLatin1Char('\n')),
                                     rows.text(QStringLiteral("Bemerkung"))});
    }
    // Targets sort by their key's position in TargetKeys; a key missing from it gets -1 and sorts
    // first.
    for (OrderSummary &order : list)
        std::sort(order.targets.begin(), order.targets.end(), [&keys](const TargetOutcome &a, const TargetOutcome &b) {
            return keys.indexOf(a.key) < keys.indexOf(b.key);
        });
    return list;
}

QList<OrderLine> Lines(DbConnection &db, qint64 order)
{
    return OrderLines::Decode(
        unpacked(db.scalar(QStringLiteral("SELECT Zeilen FROM db30_Bestellungen WHERE ID = ?"), {order})));
}

Result<QList<OrderSummary>> List(const QString &target, int limit)
{
    return OnDatabase(target, [limit](DbConnection &db) { return List(db, limit); });
}

Result<QList<OrderLine>> Lines(const QString &target, qint64 order)
{
    return OnDatabase(target, [order](DbConnection &db) { return Lines(db, order); });
}

} // namespace OrderJournal
