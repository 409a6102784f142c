#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace Settings {

// Whether a flag column is on: exactly when its text, blanks around it
// removed, is "1". Every reader of a flag decides by this.
bool flagOn(const QString &text);

} // namespace Settings

// One settings row as column name and text ("" for NULL or a column that
// was not read). Holds only the columns read or set.
class SettingsRecord
{
public:
    SettingsRecord() = default;
    explicit SettingsRecord(QHash<QString, QString> values) : m_values(std::move(values)) {}

    QString value(const QString &column) const { return m_values.value(column); }
    QString operator[](const char *column) const { return value(QString::fromLatin1(column)); }
    bool flag(const char *column) const { return Settings::flagOn((*this)[column]); }
    bool contains(const QString &column) const { return m_values.contains(column); }
    // The stored scanner port (COMport, 1 = COM1); nothing unless it reads
    // as a whole number from 1 to 16.
    std::optional<int> port() const;

    void set(const QString &column, const QString &text) { m_values.insert(column, text); }
    void set(const char *column, const QString &text) { set(QString::fromLatin1(column), text); }

    // The columns held, in table order (ID first when held).
    QStringList columns() const;

    bool operator==(const SettingsRecord &other) const { return m_values == other.m_values; }

private:
    QHash<QString, QString> m_values;
};
