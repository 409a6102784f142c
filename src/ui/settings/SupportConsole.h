#pragma once

#include <QDateTime>
#include <QString>

// The support console of the advanced settings window: the reference number
// shown to the user, the two debug codes the maker's support works out from
// it, and the questions before the event log is cleared. No widget in here.
namespace SupportConsole {

enum class Command { None, Debug, Undebug, CodeSet };

// Two digits each of second, day, minute and month of REFERENCE ("03050703"
// for 10:07:03 on 5 March).
QString ReferenceNumber(const QDateTime &reference);

// The codes that switch debug mode on and off for REFERENCE, as the support
// reads them off the reference number.
qint64 DebugCode(const QDateTime &reference);
qint64 UndebugCode(const QDateTime &reference);

// What the typed text asks for. TYPED is compared as it is, without trimming;
// ACCESSCODE is the support access code of the system record, compared exactly
// (an empty access code accepts nothing). A later match overrides an earlier one.
Command MapCommand(const QString &typed, const QDateTime &reference, const QString &accessCode);

// The question before the log is cleared, for ENTRIES entries (at least one).
QString ClearLogQuestion(int entries);
// The question before the ENTRIES entries of COMPUTER go from a server's shared log.
QString SharedLogQuestion(const QString &computer, int entries);

inline constexpr const char *EmptyLogText = "Keine Logdaten vorhanden.";

} // namespace SupportConsole
