#pragma once

#include "core/app/Failure.h"

#include <QObject>
#include <QString>


class DbConnection;
class DbListener;

// Word of the batches other computers store on a shared server: the import
// announces its batch in the transaction that stores it, and every program
// on that server that listens learns of it when the transaction commits.
// On the local file nothing is told; the program looks again when its
// window becomes active.
class BatchNotices : public QObject
{
    Q_OBJECT
public:
    explicit BatchNotices(QObject *parent = nullptr);
    ~BatchNotices() override;

    // Tells the listening programs, when DB's transaction commits, that a
    // batch was stored. Throws DbError.
    static void announce(DbConnection &db);

    // Listens on the database TARGET names, unless it listens there
    // already; on the local file it stops listening. The database thread
    // keeps the listening connection and subscribes again within a few
    // seconds when the server went away and came back (then stored() is
    // told, as batches may have come meanwhile). The failure, when the
    // server cannot be reached now.
    Outcome listen(const QString &target);
    bool listening() const;

Q_SIGNALS:
    // A batch was stored (by this program or another one).
    void stored();

private:
    DbListener *m_listener;
};
