#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// An event log entry; none when OPERATION is empty.
struct LogEntry
{
    QString operation;
    QString reference; // VorgangID, mostly the computer's name
    QString remark;
};

// What went wrong, told in German: MESSAGE says what the program could not
// do ("Die Bestellung konnte nicht gedruckt werden."), CAUSE why, in the
// words of the system, the database engine or the device. TITLE is the
// caption of the message box that shows it, LOG the entry (Erfolg "0") that
// reporting it leaves in the event log.
struct Failure
{
    Failure() = default;
    Failure(QString message, QString cause, QString title = QStringLiteral("Datenbankfehler aufgetreten!"),
            LogEntry log = {})
        : message(std::move(message)), cause(std::move(cause)), title(std::move(title)), log(std::move(log))
    {
    }

    QString message;
    QString cause;
    QString title;
    LogEntry log;

    // The text a message box shows: the message, an empty line, the cause.
    QString text() const { return message + QStringLiteral("\r\n\r\n") + cause; }
};

// The base of the exceptions the core throws where a step cannot go on: the
// database (DbError), the Access file writer (jet::JetError) and the workbook
// (xlsx::XlsxError). Each carries its German cause; where the core hands a
// failure over instead of throwing it, failure() turns it into one.
class CoreError : public std::runtime_error
{
public:
    explicit CoreError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

    QString message() const { return m_message; }
    // WHAT the program was doing, with this error as its cause.
    Failure failure(const QString &what) const { return {what, m_message}; }

private:
    QString m_message;
};

// Nothing, or the failure of a step that returns nothing else. A caller that
// drops it on purpose says so (std::ignore = …).
class [[nodiscard]] Outcome
{
public:
    Outcome() = default;
    Outcome(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const Failure &failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};

// A value, or the failure that kept a step from making it. A step whose
// failure says more than a message (the web shop's: where the request got)
// names its own failure type E.
template <typename T, typename E = Failure>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    T &value() { return std::get<0>(m_state); }
    const T &value() const { return std::get<0>(m_state); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    // Only when !ok().
    const E &failure() const { return std::get<1>(m_state); }
    Outcome outcome() const
        requires std::is_same_v<E, Failure>
    {
        return ok() ? Outcome() : Outcome(failure());
    }

private:
    std::variant<T, E> m_state;
};
