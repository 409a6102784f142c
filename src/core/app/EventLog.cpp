/*
 * Wraps AppContext::WriteEventLog with logUser() and turns a DbError into a Failure, whose cause
 * is the database's message, instead of letting it escape.
 */
#include "core/app/EventLog.h"

#include "core/app/AppContext.h"
#include "core/db/Database.h"

Outcome LogEvent(AppContext &app, const QString &operation, const QString &reference, const QString &remark,
                 const QString &success)
{
    try {
        app.WriteEventLog(operation, reference, remark, app.logUser(), success);
    } catch (const DbError &error) {
        return Failure{QStringLiteral("Das Ereignisprotokoll konnte nicht geschrieben werden."), error.message()};
    }
    return {};
}
