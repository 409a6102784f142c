#pragma once

#include "core/app/Failure.h"
#include "core/app/FileErrors.h"
#include "core/app/Notice.h"
#include "core/settings/SettingsRecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class AppContext;
class DbConnection;
class ExportWindows;
class QWidget;

// What every export target shares: the grouped selection, the settings row
// of the run, the placeholders in paths and file names, and the interface
// through which the export run calls each target.
//
// A target is called only when its box on the main window is ticked and the
// selection is not empty: the run itself tests the selection before each
// target and shows that target's "Keine Artikel ausgewählt …" message. A
// target writes its files and returns the summary lines of the files it
// really wrote, whether the run goes on, and the notices it wants shown; it
// opens no message box itself.

// One row of the selection: positions grouped by article, batch, user and day.
struct SelectionRow
{
    QString ANR;
    QString Benutzer;
    QString ScanID;
    QString Anzahl; // number of positions in the group = packages to order
    QString DatumA; // the day, first ten characters of Datum
};

// The selection of one run: its rows read once, in ascending ANR. Every
// target writes from the same rows, whatever is stored meanwhile.
class ExportSelection
{
public:
    // Reads the rows of FILTER (the WHERE part with its bound values) now.
    ExportSelection(DbConnection &db, QString filter, QVariantList filterValues);
    // The rows a run decided on (the lines of its order).
    explicit ExportSelection(QList<SelectionRow> rows);

    const QList<SelectionRow> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The query text with its placeholders, for the debug view and tests.
    static QString queryText(const QString &filter);

private:
    QList<SelectionRow> m_rows;
};

// The settings row the run read (this computer's newest settings record).
using ExportSettings = SettingsRecord;

// The directory, file name and full path of one target file with its
// placeholders expanded. fullPath is directory + fileName joined without a
// separator in between; all three use the platform's separators.
struct ExportPath
{
    QString directory;
    QString fileName;
    QString fullPath;
};

// What a target gets besides the selection and settings.
struct ExportContext
{
    ExportContext(AppContext &app, DbConnection &db, QString computerName, QWidget *owner = nullptr,
                  std::function<void(const QString &)> notice = {})
        : app(app), db(db), computerName(std::move(computerName)), owner(owner), notice(std::move(notice))
    {
    }

    AppContext &app;
    DbConnection &db;      // the run's connection to the main database
    QString computerName;  // VorgangID of the run's event log entries
    QWidget *owner = nullptr; // owner window of the print preview and the wait window
    // A line for the main window's protocol box and status bar; none when
    // the run has no main window.
    std::function<void(const QString &)> notice;
    // The printers, print preview and wait window; none without windows.
    ExportWindows *windows = nullptr;
    // Set by the web shop step once the shop has taken the order.
    bool orderSent = false;
    // Set by the web shop step once the order's request may have left.
    bool shopRequestLeft = false;
    // The run's order in the journal (0 for none) and the remark that marks
    // it as going (OrderRepair::RunMark): the web shop step dates its
    // "wird gesendet" row when the request leaves, and keeps the shop's
    // answer in the file beside the database before the journal hears it.
    qint64 journalOrder = 0;
    QString runMark;
    // Set by the web shop step when the shop's answer is kept in that file.
    bool shopAnswerKept = false;
};

struct ExportStepResult
{
    // Lines for the closing message, one per file really written, such as
    // "Textdatei: " + full path. The run adds the CR LF.
    QStringList written;
    // The target failed: it has logged why, and its notices say so. The run
    // goes on with the next target and names this one in its closing message.
    bool failed = false;
    // False ends the whole run: later targets do not run and no closing
    // message is shown. Only an empty selection does that; the target's
    // notices tell the user.
    bool goOn = true;

    // What the order journal keeps of the target beside the files: the
    // state of a shop order ("übertragen", "abgelehnt", "nicht übertragen",
    // "unbekannt") or of a print ("Druck abgebrochen"), the shop's transfer
    // code and a remark (the cause of a failure). Empty: the run decides
    // from the fields above.
    QString state;
    QString code;
    QString remark;

    // What the user is told of the step, in order: the run hands them to the
    // windows as soon as the step is done, before anything else happens.
    Notices notices;

    static ExportStepResult wrote(const QString &line, Notices notices = {})
    {
        return {{line}, false, true, {}, {}, {}, std::move(notices)};
    }
    static ExportStepResult failure(Notices notices = {}) { return {{}, true, true, {}, {}, {}, std::move(notices)}; }
    static ExportStepResult stop(Notices notices = {}) { return {{}, false, false, {}, {}, {}, std::move(notices)}; }
    // The user ended the target before it was done ("Druck abgebrochen"):
    // named under "Nicht erstellt" by STATE.
    static ExportStepResult cancelled(const QString &state) { return {{}, true, true, state, {}, {}, {}}; }
};

class ExportTarget
{
public:
    virtual ~ExportTarget() = default;

    // "TXT", "XLS", "PRN", "MDB" or "XML": the target's column and box.
    virtual QString key() const = 0;
    // What the target tells before it starts; the run shows these notices
    // before it calls run(). None unless a target has such a notice.
    virtual Notices announce(const ExportSettings &settings, ExportContext &context)
    {
        Q_UNUSED(settings)
        Q_UNUSED(context)
        return {};
    }
    virtual ExportStepResult run(const ExportSelection &selection, const ExportSettings &settings,
                                 ExportContext &context) = 0;
    // What the target still does for the user once the notices of run() are
    // shown (opening the written file or the shop's page), and the notices of
    // that, which the run shows next. Nothing unless a target has such a step.
    virtual Notices afterwards(ExportContext &context)
    {
        Q_UNUSED(context)
        return {};
    }
};

// The target for KEY as this program version builds it (see ExportTargets.cpp);
// a target that is not built yet is one that says so and lets the run go on.
std::unique_ptr<ExportTarget> CreateExportTarget(const QString &key);

// --- helpers the targets share ---------------------------------------------

// The current local date and time as 2008-02-16_0915.
QString ExportDateStamp(const QDateTime &now);
// "[AppPath]" in DIRECTORY becomes the program folder with a trailing separator.
QString ExpandExportDirectory(const AppContext &app, const QString &directory);
// "[Datum]" in FILENAME becomes ExportDateStamp(now). Case-sensitive.
QString ExpandExportFileName(const QString &fileName, const QDateTime &now);
// Both of the above; backslashes are read as separators where they are none.
ExportPath ExpandExportPath(const AppContext &app, const QString &directory, const QString &fileName,
                            const QDateTime &now);
// A path from the settings in the platform's form: backslashes are read as
// separators where they are none.
QString ExportPlatformPath(const QString &path);
// Why a target cannot write when its folder setting KEY ("TXT_Verzeichnis")
// in the export settings' tab TAB is empty: a file name alone would land in
// whatever folder the program was started from. Empty when it is set.
QString EmptyExportFolderCause(const ExportSettings &settings, const QString &key, const QString &tab);

// Creates the folder FULLPATH lies in when it is missing; the failure's cause
// names the folder that could not be made.
[[nodiscard]] Outcome MakeExportFolder(const QString &fullPath);

// The text without double and single quotes.
QString StripQuotes(const QString &text);
// The text without double quotes.
QString StripDoubleQuotes(const QString &text);
// True when the file's length can be read.
bool FileExists(const QString &path);

// A target whose file could not be written: writes the event log entry
// OPERATION ("ImportScan_ExportTXT" …), Bemerkung "Export schlug fehl: " +
// path + ": " + cause, Erfolg "0", and returns ExportStepResult::failure()
// with the notice "TARGETNAME konnte nicht geschrieben werden" ("Die
// Textdatei") with the path and cause, for the target to hand back.
ExportStepResult ReportExportFailure(ExportContext &context, const QString &operation, const QString &targetName,
                         const QString &path, const QString &cause);
