#pragma once

#include "core/app/Failure.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The shop's answers to orders that the journal does not hold yet: a small
// file beside the main database (DATA/Webshop-Antworten.txt), written before
// the journal is told, so that a code the shop gave is never lost when the
// program is killed or the database does not answer right then. The journal
// takes them over as soon as the database can be written again (OrderRepair).
//
// One answer a line, as a JSON object. The file is replaced as a whole on
// every change (written beside it, flushed to the disk, then renamed), so
// it always holds either the old or the new answers, never half of one.
namespace ShopAnswers {

struct Answer
{
    QString database; // the connection target of the journal the order is in
    qint64 order = 0; // its number there
    QString state;    // "übertragen", "abgelehnt", "unbekannt", "nicht übertragen"
    QString code;     // the shop's transfer code; "" when none
    QString remark;
    QDateTime at;

    bool operator==(const Answer &other) const = default;
};

// DATA/Webshop-Antworten.txt in DATAFOLDER.
QString file(const QString &dataFolder);

// Every answer kept; an unreadable line is passed over.
QList<Answer> read(const QString &dataFolder);
// Keeps ANSWER (replacing an earlier one of the same order). The failure's
// cause says why the file could not be written.
[[nodiscard]] Outcome add(const QString &dataFolder, const Answer &answer);
// Lets go of the answer of ORDER in DATABASE once the journal holds it; the
// file goes when it is empty.
[[nodiscard]] Outcome remove(const QString &dataFolder, const QString &database, qint64 order);

} // namespace ShopAnswers
