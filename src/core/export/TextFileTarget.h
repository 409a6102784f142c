#pragma once

#include "core/export/ExportTarget.h"

#include <QByteArray>

// The delimited text file: a header line, one quoted line per selection row,
// appended to the file or replacing it, in Windows-1252 with CR LF; then,
// when switched on, a program started on the new file.
class TextFileTarget : public ExportTarget
{
public:
    QString key() const override { return QStringLiteral("TXT"); }
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                         ExportContext &context) override;

    // The file's bytes for ROWS: the header line (always with semicolons)
    // and the data lines joined by DELIMITER, numbered from 1. With QUANTITY
    // a sixth column "Menge" holds each row's packages.
    static QByteArray fileContent(const QList<SelectionRow> &rows, const QString &delimiter, bool quantity = false);
    // The program and its arguments: the parameter text is split into
    // arguments first, then "[Dateiname]" and "[Verzeichnis]" are expanded in
    // each, so a path with blanks stays one argument.
    static QStringList startArguments(const QString &parameters, const ExportPath &path);
};
