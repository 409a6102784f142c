#pragma once

#include "core/app/Failure.h"

#include <QList>
#include <QString>

class DbConnection;

// The event log as the advanced settings window lists and clears it. Each
// call opens its own connection to the database TARGET names (the text
// AppContext::GetConnectionString() gives) and hands back the database's
// failure instead of a value.
class EventLogTable
{
public:
    explicit EventLogTable(QString target);

    // One entry as the window lists it.
    struct Entry
    {
        QString id;
        QString date;      // Datum, dd.MM.yyyy HH:mm:ss
        QString operation; // Vorgang
        QString reference; // VorgangID, usually the computer
        QString success;   // Erfolg, "1" or "0"
        QString remark;    // Bemerkung
        QString user;      // Benutzer
    };
    // The whole log, newest first.
    Result<QList<Entry>> entries() const;

    // What "Logfile löschen" would remove for COMPUTER: the local file's
    // whole log; of a server's log, which every computer shares, only the
    // entries of COMPUTER (their VorgangID).
    struct Clearing
    {
        bool shared = false; // a server's log
        QString computer;    // whose entries go; "" for the whole log
        int entries = 0;     // how many entries go
    };
    Result<Clearing> clearing(const QString &computer) const;
    // Removes what CLEARING names.
    Outcome clear(const Clearing &clearing) const;

private:
    static QList<Entry> entriesOf(DbConnection &db);
    static Clearing clearingOf(DbConnection &db, const QString &computer);

    QString m_target;
};
