/*
 * Writes the selection as a delimited text file and can then start a configured program on it. run
 * builds the target path from the settings and the whole file content through fileContent, checks
 * and creates the folder, and writes any earlier content followed by the new content through a
 * QSaveFile. The old file is replaced only when that save is committed. A file error ends the step
 * through ReportExportFailure. A program that fails to start only adds a warning and a log entry,
 * and the step still counts as written.
 */
#include "core/export/TextFileTarget.h"

#include "core/settings/ComputerSettings.h"

#include "core/db/Database.h"
#include "core/app/AppContext.h"
#include "core/app/Cp1252.h"
#include "core/app/EventLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cerrno>

namespace {

const QString operation = QStringLiteral("ImportScan_ExportTXT");
const QString targetName = QStringLiteral("Die Textdatei");

// Appends VALUE between double quotes, its own double quotes left out.
void appendQuoted(QString &text, QStringView value)
{
    // Double quotes inside the value are dropped rather than doubled, so no value can close its
    // field early: ab"c is written as "abc".
    text += QLatin1Char('"');
    for (const QChar c : value) {
        if (c != QLatin1Char('"'))
            text += c;
    }
    text += QLatin1Char('"');
}

} // namespace

QByteArray TextFileTarget::fileContent(const QList<SelectionRow> &rows, const QString &delimiter, bool quantity)
{
    const QLatin1StringView lineEnd("\r\n");
    // The whole file as one text, encoded at once.
    QString text;
    // An estimate only: a header allowance plus about 48 characters and four delimiters per row;
    // longer rows simply let the string grow.
    text.reserve(64 + rows.size() * (48 + 4 * delimiter.size()));
    // The header keeps semicolons whatever TXT_Trennzeichen gives the data lines.
    text += QLatin1StringView("\"ID\";\"ANR\";\"ImportID\";\"Benutzer\";\"Datum\"");
    if (quantity)
        text += QLatin1StringView(";\"Menge\"");
    text += lineEnd;
    // The ID column is a running count from 1 for this content, not a stored value; in append mode
    // it starts again at 1 below the earlier lines.
    qint64 number = 1;
    for (const SelectionRow &row : rows) {
        appendQuoted(text, QString::number(number++));
        text += delimiter;
        appendQuoted(text, row.ANR);
        text += delimiter;
        appendQuoted(text, row.ScanID);
        text += delimiter;
        appendQuoted(text, row.Benutzer);
        text += delimiter;
        appendQuoted(text, row.DatumA);
        if (quantity) {
            text += delimiter;
            appendQuoted(text, row.Anzahl);
        }
        text += lineEnd;
    }
    return Cp1252::encode(text);
}

QStringList TextFileTarget::startArguments(const QString &parameters, const ExportPath &path)
{
    // Splitting first keeps an expanded path with blanks in one argument: "/p [Dateiname]" with
    // file name "a b.txt" gives the two arguments "/p" and "a b.txt".
    QStringList arguments = QProcess::splitCommand(parameters);
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("[Dateiname]"), path.fileName);
        argument.replace(QStringLiteral("[Verzeichnis]"), path.directory);
    }
    return arguments;
}

ExportStepResult TextFileTarget::run(const ExportSelection &selection, const ExportSettings &settings,
                                     ExportContext &context)
{
    const ExportPath path = ExpandExportPath(context.app, settings["TXT_Verzeichnis"],
                                             settings["TXT_Datei"], context.app.now());
    // Only "0" appends; any other value, the empty one included, replaces the file.
    const bool append = settings["TXT_Modus"] == QLatin1String("0");
    const QByteArray content =
        fileContent(selection.rows(), settings["TXT_Trennzeichen"],
                    ComputerSettings::TextFileQuantity(context.db, context.computerName));

    if (const QString empty =
            EmptyExportFolderCause(settings, QStringLiteral("TXT_Verzeichnis"), QStringLiteral("Datei (.txt .csv)"));
        !empty.isEmpty())
        return ReportExportFailure(context, operation, targetName, path.fullPath, empty);
    if (const Outcome folder = MakeExportFolder(path.fullPath); !folder)
        return ReportExportFailure(context, operation, targetName, path.fullPath, folder.failure().cause);
    // Both modes write the whole new file beside the old one and rename it
    // over it at the end: a full disk or a killed program leaves the earlier
    // file exactly as it was, never a header with half a line after it.
    const QString file = QDir::fromNativeSeparators(path.fullPath);
    const auto failed = [&](const QFileDevice &device) {
        return ReportExportFailure(context, operation, targetName, path.fullPath, FileErrorText(device));
    };
    QByteArray earlier;
    // In append mode a file that does not exist yet leaves earlier empty, so the first run starts
    // a fresh file.
    if (append && QFileInfo::exists(file)) {
        QFile old(file);
        // Cleared so that a value left from an earlier call is not taken as the cause of this
        // failure.
        errno = 0;
        if (!old.open(QIODevice::ReadOnly))
            return failed(old);
        earlier = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return failed(old);
    }
    QSaveFile out(file);
    errno = 0;
    // Each append writes the earlier bytes and then the new content with its own header line, so
    // every run adds one more header to the file. A short write skips commit, which leaves the
    // target untouched.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(earlier) != earlier.size()
        || out.write(content) != content.size() || !out.commit())
        return failed(out);

    ExportStepResult written = ExportStepResult::wrote(QStringLiteral("Textdatei: ") + path.fullPath);
    if (!settings.flag("TXT_Start"))
        return written;

    // The program is started directly with its arguments, never through a shell.
    QProcess process;
    // startDetached runs the program on its own; the step neither waits for it nor learns how it
    // ends.
    process.setProgram(ExportPlatformPath(settings["TXT_StartFile"]));
    process.setArguments(startArguments(settings["TXT_StartParam"], path));
    if (!process.startDetached()) {
        const QString program = process.program();
        const QString reason = QStringLiteral("Die Datei fehlt oder ist kein ausführbares Programm (%1).")
                                   .arg(process.errorString());
        written.notices << Notice{Notice::Icon::Warning, QStringLiteral("Programmstart"),
                                  QStringLiteral("Die Anwendung \"%1\" konnte nicht gestartet werden:\r\n%2\r\n\r\n"
                                                 "Die Textdatei wurde geschrieben:\r\n%3")
                                      .arg(program, reason, path.fullPath)};
        // Whether the log entry is written is ignored; the warning notice already tells the user.
        std::ignore = LogEvent(context.app, operation, context.computerName,
                               QStringLiteral("Programmstart schlug fehl: %1: %2").arg(program, reason));
    }
    return written;
}
