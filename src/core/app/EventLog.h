#pragma once

#include "core/app/Failure.h"

#include <QString>

class AppContext;

// Writes one event log entry if it can: OPERATION, REFERENCE (VorgangID),
// REMARK, the program's log user and SUCCESS ("1" or "0") as
// AppContext::WriteEventLog does, but never throws. The log lives in the
// same database as everything else: when that fails, the caller has told the
// user already (or carries on regardless), so the entry is dropped and the
// failure only handed back for a caller that wants to mention it.
Outcome LogEvent(AppContext &app, const QString &operation, const QString &reference, const QString &remark,
                 const QString &success = QStringLiteral("0"));
