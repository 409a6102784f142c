#pragma once

#include "core/app/Failure.h"

// A statement, connection or transaction on the main database failed; the
// message says why in German.
class DbError : public CoreError
{
public:
    // CODE: the engine's own error number where it gave one (SQLite's
    // result code, such as 5 for a database locked by another program).
    explicit DbError(const QString &message, int code = 0) : CoreError(message), m_code(code) {}
    int code() const { return m_code; }
    // True when the database may have stored what the failed step wrote: the
    // answer to its COMMIT did not come.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    DbError &markOutcomeUnknown()
    {
        m_outcomeUnknown = true;
        return *this;
    }

private:
    int m_code = 0;
    bool m_outcomeUnknown = false;
};
