/*
 * Keeps the shop's answers in a text file in the data folder, one compact JSON object per line,
 * keyed by database and order number. add and remove rewrite the whole file from what read
 * returns, so a new answer replaces any earlier one for the same database and order. The file is
 * deleted once its last answer is removed. read skips lines it cannot use and returns an empty
 * list when the file cannot be opened.
 */
#include "core/export/ShopAnswers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ShopAnswers {

namespace {

QByteArray line(const Answer &answer)
{
    // The order number is stored as a string and read back with toLongLong; the time is stored as
    // ISO 8601 text.
    return QJsonDocument(QJsonObject{{QStringLiteral("datenbank"), answer.database},
                                     {QStringLiteral("bestellung"), QString::number(answer.order)},
                                     {QStringLiteral("status"), answer.state},
                                     {QStringLiteral("code"), answer.code},
                                     {QStringLiteral("bemerkung"), answer.remark},
                                     {QStringLiteral("zeit"), answer.at.toString(Qt::ISODate)}})
               .toJson(QJsonDocument::Compact)
           + '\n';
}

Outcome write(const QString &dataFolder, const QList<Answer> &answers)
{
    const QString path = file(dataFolder);
    const auto failed = [&path](const QString &cause) {
        return Failure(QStringLiteral("Die Antwort des Webshops konnte nicht in %1 festgehalten werden.")
                           .arg(QDir::toNativeSeparators(path)),
                       cause, QStringLiteral("Webshop"));
    };
    // An empty list deletes the file instead of writing an empty one; a file that does not exist
    // counts as success.
    if (answers.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return failed(QStringLiteral("Die Datei kann nicht gelöscht werden."));
        return {};
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file as it was.
    QSaveFile save(path);
    if (!save.open(QIODevice::WriteOnly))
        return failed(save.errorString());
    for (const Answer &answer : answers) {
        if (save.write(line(answer)) < 0)
            return failed(save.errorString());
    }
    // commit() flushes the new file to the disk before it replaces the old one
    if (!save.commit())
        return failed(save.errorString());
    return {};
}

} // namespace

QString file(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Webshop-Antworten.txt"));
}

QList<Answer> read(const QString &dataFolder)
{
    QList<Answer> answers;
    QFile in(file(dataFolder));
    if (!in.open(QIODevice::ReadOnly))
        return answers;
    // Lines that are empty, not JSON, or without a positive order number are skipped, including
    // the empty piece after the final newline.
    for (const QByteArray &text : in.readAll().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(text).object();
        const qint64 order = object.value(QStringLiteral("bestellung")).toString().toLongLong();
        if (order <= 0)
            continue;
        answers.append({object.value(QStringLiteral("datenbank")).toString(), order,
                        object.value(QStringLiteral("status")).toString(),
                        object.value(QStringLiteral("code")).toString(),
                        object.value(QStringLiteral("bemerkung")).toString(),
                        QDateTime::fromString(object.value(QStringLiteral("zeit")).toString(), Qt::ISODate)});
    }
    return answers;
}

Outcome add(const QString &dataFolder, const Answer &answer)
{
    QList<Answer> answers = read(dataFolder);
    // Removing before appending keeps one answer per database and order, with the newest at the
    // end of the file.
    answers.removeIf([&](const Answer &kept) { return kept.database == answer.database && kept.order == answer.order; });
    answers.append(answer);
    return write(dataFolder, answers);
}

Outcome remove(const QString &dataFolder, const QString &database, qint64 order)
{
    QList<Answer> answers = read(dataFolder);
    const qsizetype before = answers.size();
    answers.removeIf([&](const Answer &kept) { return kept.database == database && kept.order == order; });
    // When no answer matched, the file is left untouched.
    if (answers.size() == before)
        return {};
    return write(dataFolder, answers);
}

} // namespace ShopAnswers
