#pragma once

#include "core/app/Failure.h"

#include <QObject>
#include <QString>

#include <memory>

class DbConnection;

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

    // Listens on the database TARGET names, unless it listens there already
    // on a connection that still works; on the local file it stops
    // listening. The failure, when the server cannot be reached.
    Outcome listen(const QString &target);
    bool listening() const { return m_connection != nullptr; }

Q_SIGNALS:
    // A batch was stored (by this program or another one).
    void stored();

private:
    std::unique_ptr<DbConnection> m_connection;
    QString m_target;
};
