#pragma once

#include "TestInstall.h"

#include <QDateTime>
#include <QStringList>

// A temporary installation with a fixed clock (16.02.2008 09:15:30), helpers
// to add scan positions and the export settings a stored settings window
// leaves behind, and a reader for event log entries.
class ExportFixture
{
public:
    ExportFixture();

    TestInstall install;
    AppContext &context() { return install.context(); }
    ScriptedDialogs &dialogs() { return install.dialogs; }

    void addScan(const QString &anr, int scanId, const QString &user, const QString &datum);
    // Several positions in one transaction: "ANR|ScanID|Benutzer|Datum" each.
    void addScans(const QStringList &positions);
    // A settings row of this computer with the default export settings and
    // the values given on top; returns its ID.
    qint64 addExportSettings(const DbValues &values = {});
    // The settings column of row ID.
    QString setting(qint64 id, const QString &column) const;
    // "Vorgang|VorgangID|Bemerkung|Erfolg" of every event log entry, oldest first.
    QStringList logEntries() const;
};

