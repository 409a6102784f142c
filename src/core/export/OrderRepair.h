#pragma once

#include "core/app/Failure.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class AppContext;
class DbConnection;

// Every order's fate, whatever failed on the way: the journal mends what a
// run could not finish (the program killed, the power gone, the database
// away between "wird gesendet" and the outcome).
namespace OrderRepair {

// How long a run of another computer may be under way before its unfinished
// targets count as ended: a shop request takes at most its time-out (30 s)
// and the outcome's write the database's deadline (35 s) once its request
// left; the "wird gesendet" row is dated when it leaves.
inline constexpr std::chrono::minutes OtherComputerBound{10};

// The mark of one export run on this computer while it lives: a lock file
// in the data folder that its process holds (gone or stale once the process
// ended, however it ended). Its token stands in the journal's remark of
// the run's unfinished targets ("Lauf …"), so a repair on this computer
// knows at once whether that run is still going.
class RunMark
{
public:
    explicit RunMark(const QString &dataFolder);
    ~RunMark();
    RunMark(const RunMark &) = delete;
    RunMark &operator=(const RunMark &) = delete;

    // "Lauf 1b4e…": the remark of the run's targets until their outcome.
    QString remark() const;

    // True when the run that left REMARK on this computer's data folder is
    // still going (its process holds the lock).
    static bool stillGoing(const QString &dataFolder, const QString &remark);

private:
    QString m_token;
    std::unique_ptr<QLockFile> m_lock;
};

struct Repaired
{
    int unknown = 0;  // shop orders that became "unbekannt"
    int carried = 0;  // answers of the shop taken from the local file
    int closed = 0;   // other targets that became "nicht ausgeführt"
    QStringList log;  // event log remarks, one per order mended
};

// First takes the shop's answers that wait in the local file beside the
// database (ShopAnswers) for DATABASE (the connection target) into the
// journal; then every order whose run cannot still be going (this
// computer's: its process ended; another computer's: its unfinished target
// is older than OtherComputerBound by NOW) has its shop order still "wird
// gesendet" made "unbekannt" and its other targets still "offen" made "nicht
// ausgeführt". Throws DbError; what was carried over stays carried.
Repaired run(DbConnection &db, const QString &dataFolder, const QString &database, const QString &computer,
             const QDateTime &now);

// The same on a connection of its own to the program's database, with an
// event log entry per order mended; a failed database comes back as the
// result (the answers then wait in their file for the next time).
Result<Repaired> run(AppContext &app);

} // namespace OrderRepair
