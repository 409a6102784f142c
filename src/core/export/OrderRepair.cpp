/*
 * Settles export runs that ended without recording every target outcome. RunMark gives each run a
 * random token, written into its target remarks, and holds a lock file named after it in the data
 * folder while the object lives. run first carries shop answers kept in files into the journal. It
 * then uses that lock to judge runs of this computer, and the age of the rows for other runs.
 */
#include "core/export/OrderRepair.h"

#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/OrderJournal.h"
#include "core/export/ShopAnswers.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

namespace OrderRepair {

namespace {

const QLatin1String markPrefix("Lauf ");

QString lockFile(const QString &dataFolder, const QString &token)
{
    return QDir(dataFolder).filePath(QStringLiteral("Lauf-%1.lock").arg(token));
}

// The token of a run's remark; "" when the remark is none.
QString tokenOf(const QString &remark)
{
    // The remark must be exactly "Lauf " plus 36 lowercase hex and dash characters, the form of
    // the brace-less UUID the constructor makes.
    static const QRegularExpression token(QStringLiteral("^Lauf ([0-9a-f-]{36})$"));
    const QRegularExpressionMatch match = token.match(remark);
    return match.hasMatch() ? match.captured(1) : QString();
}

const QString noOutcome = QStringLiteral(
    "Kein Ergebnis festgehalten: das Programm wurde während der Bestellung beendet oder die Datenbank war nicht "
    "erreichbar. Bitte im Webshop prüfen.");

struct Unfinished
{
    qint64 row = 0;
    QString target;
    QString state;
    QString remark;
    QDateTime at;
};

} // namespace

RunMark::RunMark(const QString &dataFolder) : m_token(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    auto lock = std::make_unique<QLockFile>(lockFile(dataFolder, m_token));
    lock->setStaleLockTime(0);
    // without the lock (a data folder that cannot be written) a repair on
    // this computer takes the run for ended; its outcome still comes last
    if (lock->tryLock(0))
        m_lock = std::move(lock);
}

RunMark::~RunMark()
{
    // Only a lock that was taken is released; the object must live as long as the run for its lock
    // to mark the run as going.
    if (m_lock)
        m_lock->unlock();
}

QString RunMark::remark() const { return markPrefix + m_token; }

bool RunMark::stillGoing(const QString &dataFolder, const QString &remark)
{
    const QString token = tokenOf(remark);
    if (token.isEmpty())
        return false;
    // a lock whose process ended (killed, power gone) is stale and taken here
    QLockFile lock(lockFile(dataFolder, token));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    // Only a lock held by another process counts as going; any other error is taken as ended.
    return lock.error() == QLockFile::LockFailedError;
}

Repaired run(DbConnection &db, const QString &dataFolder, const QString &database, const QString &computer,
             const QDateTime &now)
{
    Repaired repaired;
    const QString sending = QString::fromUtf8(OrderJournal::Sending);
    const QString unknown = QString::fromUtf8(OrderJournal::Unknown);
    const QString pending = QString::fromUtf8(OrderJournal::Pending);

    // The shop's answers kept beside the database while it could not take them.
    for (const ShopAnswers::Answer &answer : ShopAnswers::read(dataFolder)) {
        // Answers kept for another database stay in the file for that database's repair.
        if (answer.database != database)
            continue;
        // Only a shop row still Sending or Unknown takes the answer, so a later outcome already in
        // the journal is kept and changed is 0.
        const int changed =
            db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Code = ?, Bemerkung = ?, Datum = ? "
                                   "WHERE BestellID = ? AND Ziel = ? AND Status IN (?, ?)"),
                    {answer.state, answer.code, answer.remark.left(5000), DbText::fromDateTime(answer.at),
                     answer.order, QStringLiteral("XML"), sending, unknown});
        if (changed > 0) {
            ++repaired.carried;
            repaired.log << QStringLiteral("Antwort des Webshops zu Bestellung %1 nachgetragen: %2")
                                .arg(answer.order)
                                .arg(answer.code.isEmpty() ? answer.state
                                                           : QStringLiteral("%1 (Code %2)").arg(answer.state, answer.code));
        }
        // the journal holds it now (or a later outcome): the file lets it go;
        // if it cannot, the next repair finds the row done and lets it go then
        std::ignore = ShopAnswers::remove(dataFolder, database, answer.order);
    }

    // Runs that ended without an outcome.
    QHash<qint64, QString> computerOf;
    QHash<qint64, QList<Unfinished>> unfinished;
    {
        DbRows rows = db.query(QStringLiteral("SELECT z.ID AS ID, z.BestellID AS BestellID, z.Ziel AS Ziel, "
                                              "z.Status AS Status, z.Bemerkung AS Bemerkung, z.Datum AS Datum, "
                                              "b.Computername AS Computername FROM db31_BestellZiele z "
                                              "JOIN db30_Bestellungen b ON b.ID = z.BestellID "
                                              "WHERE z.Status IN (?, ?) ORDER BY z.ID"),
                               {sending, pending});
        while (rows.next()) {
            const qint64 order = rows.value(QStringLiteral("BestellID")).toLongLong();
            computerOf.insert(order, rows.text(QStringLiteral("Computername")));
            unfinished[order].append({rows.value(QStringLiteral("ID")).toLongLong(), rows.text(QStringLiteral("Ziel")),
                                      rows.text(QStringLiteral("Status")), rows.text(QStringLiteral("Bemerkung")),
                                      DbText::toDateTime(rows.text(QStringLiteral("Datum")))});
        }
    }
    const QDateTime bound = now.addSecs(-std::chrono::duration_cast<std::chrono::seconds>(OtherComputerBound).count());
    for (auto it = unfinished.cbegin(); it != unfinished.cend(); ++it) {
        const qint64 order = it.key();
        QString mark;
        QDateTime newest;
        for (const Unfinished &target : it.value()) {
            // The first run mark among the order's rows and its newest valid Datum decide below
            // whether the run ended.
            if (mark.isEmpty() && !tokenOf(target.remark).isEmpty())
                mark = target.remark;
            if (target.at.isValid() && (!newest.isValid() || target.at > newest))
                newest = target.at;
        }
        bool ended = false;
        // A run of this computer with a mark is judged by its lock file. A run of another
        // computer, or one without a mark, counts as ended when its newest row is older than bound
        // or no row has a readable date.
        if (computerOf.value(order) == computer && !mark.isEmpty())
            ended = !RunMark::stillGoing(dataFolder, mark);
        else
            ended = !newest.isValid() || newest < bound;
        if (!ended)
            continue;
        bool shop = false;
        for (const Unfinished &target : it.value()) {
            if (target.state == sending) {
                // The Status check leaves alone a row the run settled since it was read; shop is
                // true only when a Sending row really became Unknown.
                shop = db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Bemerkung = ?, Datum = ? "
                                              "WHERE ID = ? AND Status = ?"),
                               {unknown, noOutcome, DbText::fromDateTime(now), target.row, sending})
                       > 0;
                repaired.unknown += shop ? 1 : 0;
            } else {
                // exec gives the rows changed, so closed counts only rows actually moved from
                // Pending.
                repaired.closed += db.exec(QStringLiteral("UPDATE db31_BestellZiele SET Status = ?, Datum = ? "
                                                          "WHERE ID = ? AND Status = ?"),
                                           {QString::fromUtf8(OrderJournal::NotRun), DbText::fromDateTime(now),
                                            target.row, pending});
            }
        }
        // One log line per ended order, even when nothing changed because its rows had been
        // settled meanwhile.
        repaired.log << (shop ? QStringLiteral("Bestellung %1 von %2: Ergebnis unbekannt, der Export wurde nicht "
                                               "zu Ende geführt [err-K021]")
                              : QStringLiteral("Bestellung %1 von %2: Export nicht zu Ende geführt"))
                                .arg(order)
                                .arg(computerOf.value(order));
    }
    return repaired;
}

Result<Repaired> run(AppContext &app)
{
    const QString computer = LocalComputerName();
    // The connection is opened inside the lambda, so a failure while opening it goes through
    // HandedBack like one during the repair.
    Result<Repaired> repaired = HandedBack([&] {
        const QString database = app.GetConnectionString();
        DbConnection db(database);
        return run(db, app.dataFolder(), database, computer, app.now());
    });
    // Log lines go to the event log only after the repair succeeded; a failed entry is ignored and
    // the result still comes back.
    if (repaired) {
        for (const QString &remark : std::as_const(repaired->log))
            std::ignore = LogEvent(app, QStringLiteral("Bestellungen"), computer, remark);
    }
    return repaired;
}

} // namespace OrderRepair
