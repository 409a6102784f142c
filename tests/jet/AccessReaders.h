#pragma once

// Access files read back by programs we did not write: mdbtools (mdb-export,
// mdb-count, …) and, where npm could install it, the mdb-reader package.

#include "core/export/AccessTable.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using Rows = QList<QStringList>;

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline Rows mdbExport(const QString &file, const QString &table = AccessTable::name())
{
    const QString out = run(QStringLiteral("mdb-export"),
                            {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\t"),
                             file, table});
    Rows rows;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

inline int mdbCount(const QString &file, const QString &table = AccessTable::name())
{
    return run(QStringLiteral("mdb-count"), {file, table}).trimmed().toInt();
}

inline QString mdbReaderModule()
{
    return BuildPath(QStringLiteral("node/node_modules/mdb-reader"));
}

inline bool haveMdbReader()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
           && QFileInfo::exists(mdbReaderModule());
}

// Rows as mdb-reader reads them; the script must sit where Node finds the
// package, so it is copied next to node_modules, under a name of this
// process's own: the Access test programs run side by side.
inline QJsonObject mdbReader(const QString &file, const QString &table)
{
    const QString script =
        BuildPath(QStringLiteral("node/read-mdb-%1.mjs")).arg(QCoreApplication::applicationPid());
    QFile::remove(script);
    QFile::copy(TestDataPath(QStringLiteral("read-mdb.mjs")), script);
    int code = -1;
    const QString out = run(QStringLiteral("node"), {script, file, table}, &code);
    QFile::remove(script);
    if (code != 0)
        return {};
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

inline Rows jsonRows(const QJsonObject &o)
{
    Rows rows;
    for (const QJsonValue &r : o.value(QStringLiteral("rows")).toArray()) {
        QStringList row;
        for (const QJsonValue &v : r.toArray())
            row.append(v.toString());
        rows.append(row);
    }
    return rows;
}

// Every reader sees exactly ROWS in the table, in that order.
inline void expectRows(const QString &file, const Rows &rows, const QString &table = AccessTable::name())
{
    QCOMPARE(mdbExport(file, table), rows);
    QCOMPARE(mdbCount(file, table), rows.size());
    if (haveMdbReader()) {
        const QJsonObject o = mdbReader(file, table);
        QCOMPARE(o.value(QStringLiteral("rowCount")).toInt(), rows.size());
        QCOMPARE(jsonRows(o), rows);
    }
}

inline QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
