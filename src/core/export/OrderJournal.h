#pragma once

#include "core/app/Failure.h"
#include "core/export/OrderLines.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DbConnection;

// The order journal: every export run with what it selected, the lines it
// sent with their quantities, and per target what became of it. Kept in
// tables of the program's own (db30_Bestellungen, db31_BestellZiele,
// db32_BestellImporte); every function throws DbError.
namespace OrderJournal {

// The states of a target. A shop order is "wird gesendet" from before its
// request leaves until the answer; then "übertragen" (with the shop's code),
// "abgelehnt" (the shop answered without taking it), "nicht übertragen" (the
// request never left) or "unbekannt" (it left, and no answer came).
inline constexpr const char *Sending = "wird gesendet";
inline constexpr const char *Sent = "übertragen";
inline constexpr const char *Refused = "abgelehnt";
inline constexpr const char *NotSent = "nicht übertragen";
inline constexpr const char *Unknown = "unbekannt";
// The user chose not to order batches at the shop again; the files of the
// run were still written.
inline constexpr const char *Declined = "nicht gesendet";
// The file targets and the print.
inline constexpr const char *Pending = "offen";
inline constexpr const char *Written = "geschrieben";
inline constexpr const char *Printed = "gedruckt";
inline constexpr const char *Failed = "fehlgeschlagen";
inline constexpr const char *NotRun = "nicht ausgeführt";

// The target keys in the order a run calls them, and their names.
QStringList TargetKeys();
QString TargetName(const QString &key); // "Textdatei", "Excel-Datei", "Druck", "Accessdatei", "Webshop"

// An earlier shop order of a batch in a state that may have reached the shop.
struct EarlierOrder
{
    qint64 order = 0;
    qint64 batch = 0;
    QString date;     // "13.12.2026 10:32:05"
    QString computer;
    QString state;
    QString code;
};
// The newest such order of each of BATCHES that ordered something of it
// (a batch whose lines an order left out at 0 Pakete is not ordered by it),
// by batch.
QList<EarlierOrder> EarlierShopOrders(DbConnection &db, const QList<qint64> &batches);
// "Import-Nr. 20 wurde am 13.12.2026 um 10:32 von PC-A bestellt (Code 101)."
// An order whose outcome is unknown: "… bestellt (Ergebnis unbekannt — bitte
// im Webshop prüfen)."
QString EarlierOrderText(const EarlierOrder &earlier);
// The review's hint on a line of such a batch: "bereits bestellt am
// 13.12.2026 (Code 101)", "bestellt am 13.12.2026, Ergebnis unbekannt — bitte
// im Webshop prüfen", "wird gerade gesendet (seit 13.12.2026 10:32)".
QString EarlierOrderHint(const EarlierOrder &earlier);
// The question for ORDERS, ending "Trotzdem noch einmal bestellen?".
QString AskAgainText(const QList<EarlierOrder> &orders);

struct NewOrder
{
    QDateTime at;
    QString computer;
    QString user;
    QString selection;    // "Import-Nr. 20", "Artikel-Nr. 4711", "alle", "Bestellung 7 noch einmal"
    QStringList targets;  // keys, in run order
    QList<OrderLine> lines;
    qint64 repeats = 0;   // the order this one repeats; 0 for none
    // Why the shop target is left out although ticked (the user did not
    // want batches ordered there before ordered again): its row is written
    // "nicht gesendet" with this remark, and no earlier order is asked
    // about. Empty: the shop gets the order when ticked.
    QString shopLeftOut = {};
    // The remark of its targets until their outcome: the mark of the run
    // that is placing it (OrderRepair::RunMark).
    QString runMark = {};
};

struct Begun
{
    qint64 order = 0;                // 0 when not written
    QList<EarlierOrder> unconfirmed; // why not: earlier shop orders to ask about
};

// Writes ORDER with the batches it orders something of and a row per target
// ("wird gesendet" for the shop, "offen" for the others) in one transaction
// that locks the journal. When the order goes to the shop, the same
// transaction first looks for earlier shop orders of those batches (any
// computer) that are not in
// CONFIRMED: if there are any, nothing is written and they come back to be
// asked about. Two computers starting the same order at the same moment:
// the second one waits for the first and finds its order.
Begun Begin(DbConnection &db, const NewOrder &order, const QSet<qint64> &confirmed);

// What became of TARGET of ORDER.
void SetOutcome(DbConnection &db, qint64 order, const QString &target, const QString &state,
                const QString &code = QString(), const QStringList &files = QStringList(),
                const QString &remark = QString(), const QDateTime &at = QDateTime());
// Every target of ORDER still "offen" becomes "nicht ausgeführt", a shop
// order still "wird gesendet" whose request never left "nicht übertragen".
void CloseUnfinished(DbConnection &db, qint64 order, bool shopRequestLeft, const QDateTime &at);

struct TargetOutcome
{
    QString key;
    QString state;
    QString code;
    QStringList files;
    QString remark;
};

struct OrderSummary
{
    qint64 id = 0;
    QString date;
    QString computer;
    QString user;
    QString selection;
    QString batches;  // "20, 21"
    int lineCount = 0;
    int packages = 0;
    bool changed = false; // quantities differ from what was scanned
    QList<TargetOutcome> targets;
    // "Webshop: übertragen (Code 101); Textdatei: geschrieben"
    QString outcomeText() const;
    // The shop's code, "" when none.
    QString code() const;
};

// The journal, newest first; at most LIMIT orders.
QList<OrderSummary> List(DbConnection &db, int limit = 1000);
// The lines of ORDER as sent.
QList<OrderLine> Lines(DbConnection &db, qint64 order);
// The same, each on its own connection to the database TARGET names (the
// text AppContext::GetConnectionString() gives), as the journal window reads:
// a failed database comes back as the result.
Result<QList<OrderSummary>> List(const QString &target, int limit = 1000);
Result<QList<OrderLine>> Lines(const QString &target, qint64 order);

} // namespace OrderJournal
