#include "ui/settings/SupportConsole.h"

#include <QStringList>

#include <cmath>

namespace {

QString pad(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Both codes share one shape: the second and the day each times a whole
// factor, the distance of one value from a pivot times a decimal factor (cut
// to a whole number), and the month times a factor written in front of the
// two-digit minute, all joined by exclusive-or. Only the constants differ.
// The rule stays in here; the window shows the reference number alone.
struct CodeConstants
{
    int secondFactor;
    int dayFactor;
    bool distanceOfMinute; // else of the second
    int pivot;
    double distanceFactor;
    int monthFactor;
};

constexpr CodeConstants debugConstants{27103, 14237, true, 37, 6.25, 31};
constexpr CodeConstants undebugConstants{31899, 35546, false, 37, 2.75, 68};

qint64 code(const QDateTime &reference, const CodeConstants &k)
{
    const int second = reference.time().second();
    const int day = reference.date().day();
    const int minute = reference.time().minute();
    const int month = reference.date().month();

    const qint64 secondTerm = qint64(second) * k.secondFactor;
    const qint64 dayTerm = qint64(day) * k.dayFactor;
    const int distanceBase = k.distanceOfMinute ? minute : second;
    const auto distanceTerm = static_cast<qint64>(std::floor(std::abs(distanceBase - k.pivot) * k.distanceFactor));
    const qint64 joinedTerm = (QString::number(month * k.monthFactor) + pad(minute)).toLongLong();
    return secondTerm ^ dayTerm ^ distanceTerm ^ joinedTerm;
}

} // namespace

namespace SupportConsole {

QString ReferenceNumber(const QDateTime &reference)
{
    return pad(reference.time().second()) + pad(reference.date().day()) + pad(reference.time().minute())
           + pad(reference.date().month());
}

qint64 DebugCode(const QDateTime &reference) { return code(reference, debugConstants); }

qint64 UndebugCode(const QDateTime &reference) { return code(reference, undebugConstants); }

Command MapCommand(const QString &typed, const QDateTime &reference, const QString &accessCode)
{
    Command result = Command::None;
    if (typed == QString::number(DebugCode(reference)))
        result = Command::Debug;
    if (typed == QString::number(UndebugCode(reference)))
        result = Command::Undebug;
    if (!accessCode.isEmpty() && typed == accessCode)
        result = Command::CodeSet;
    return result;
}

QString SharedLogQuestion(const QString &computer, int entries)
{
    return (entries == 1 ? QStringLiteral("Das Logfile auf dem Datenbankserver teilen sich alle Computer. Gelöscht "
                                          "wird nur der 1 Eintrag dieses Computers (%1);")
                               .arg(computer)
                         : QStringLiteral("Das Logfile auf dem Datenbankserver teilen sich alle Computer. Gelöscht "
                                          "werden nur die %1 Einträge dieses Computers (%2);")
                               .arg(entries)
                               .arg(computer))
           + QStringLiteral(" die Einträge der anderen Computer bleiben erhalten.\r\n\r\nLogfile jetzt löschen?");
}

QString ClearLogQuestion(int entries)
{
    return (entries == 1 ? QStringLiteral("Das Logfile enthält 1 Eintrag. Er wird endgültig gelöscht.")
                         : QStringLiteral("Das Logfile enthält %1 Einträge. Sie werden endgültig gelöscht.")
                               .arg(entries))
           + QStringLiteral("\r\n\r\nLogfile jetzt löschen?");
}

} // namespace SupportConsole
