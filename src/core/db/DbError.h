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

private:
    int m_code = 0;
};
