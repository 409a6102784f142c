#pragma once

#include "core/app/Failure.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// The statements of the batch selector: one entry per batch, user and day,
// newest batch first ("12  |  05.02.2009  |  default  |  37 Pos."), read a
// number of batches at a time. Each call opens its own connection to TARGET;
// a call whose database fails hands the failure back as its result, the
// database's words as its cause.
class BatchesQuery
{
public:
    explicit BatchesQuery(QString target = QString()) : m_target(std::move(target)) {}
    void setTarget(const QString &target) { m_target = target; }

    // One entry of the selector: its text and its batch number (null for
    // the positions without one), which the selector keeps as item data.
    struct Entry
    {
        QString text;
        QVariant batch;
    };
    struct Part
    {
        QList<Entry> entries;
        QVariant lowest;   // the lowest batch number among them; null when none
        bool last = false; // no batch number below them
    };
    // The entries of the next BATCHES batch numbers below BELOW (from the
    // highest when BELOW is null); no batch is split between two parts.
    Result<Part> below(const QVariant &below, int batches) const;
    // The entries of every batch numbered above HIGHEST, newest first.
    Result<QList<Entry>> above(const QVariant &highest) const;
    // The entries of the positions without a batch number, one per user and day.
    Result<QList<Entry>> withoutNumber() const;

private:
    QString m_target;
};
