/*
 * Drives the scanner frames of the main window. It opens and closes the serial port through the
 * shared scanner driver and mirrors the port state into the status box and buttons. It runs the
 * read and the erase through ScannerImport, showing a progress window while barcodes arrive. It
 * stores the two per-computer options and turns every result into protocol lines, signals or a
 * message box. Other import paths reuse the logging and reporting members, so all ways of
 * importing end the same way. The driver's port listener keeps the frame in step with port changes
 * made elsewhere, such as the scanner tools or the automatic port search.
 */
#include "ui/scanner/ScannerFrame.h"

#include "core/settings/StoredSettings.h"
#include "ui/scanner/FileImportWindow.h"
#include "core/scanner/ImportStep.h"
#include "ui/scanner/ScanInputWindow.h"
#include "core/scanner/ScannerDriver.h"
#include "core/scanner/SerialLine.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"
#include "core/app/Dialogs.h"
#include "core/app/LocalNames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace {

// applyPortState writes this text and connected() compares against it, so the status box alone
// decides whether the frame counts as connected; any other text, such as "Nicht Verbunden", means
// closed.
const QString Connected = QStringLiteral("Verbunden");

// The progress of a long upload: a window shown once the upload has taken
// half a second, told at most ten times a second how many barcodes have
// arrived. It paints only; clicks wait until the import is over.
class UploadProgress
{
public:
    // The clock starts when the object is built, so the half-second delay counts from the start of
    // the read.
    explicit UploadProgress(QWidget &window) : m_window(window) { m_reading.start(); }

    // Called from the driver's per-barcode callback with the running count. Most calls return at
    // once, so a fast upload is not slowed by repainting.
    void arrived(int barcodes)
    {
        // Example: calls at 300 ms, 520 ms, 560 ms and 650 ms. The first is too early. The second
        // shows the dialog, because 520 − 0 ≥ 100. The third is dropped (560 − 520 < 100). The
        // fourth updates the label.
        if (m_reading.elapsed() < 500 || m_reading.elapsed() - m_lastShown < 100)
            return;
        m_lastShown = m_reading.elapsed();
        // The dialog is created lazily, so a short upload never shows one.
        if (!m_dialog) {
            // Owned by the unique_ptr rather than by the window, so it disappears when the
            // UploadProgress goes out of scope.
            m_dialog = std::make_unique<QProgressDialog>(&m_window);
            m_dialog->setWindowTitle(QString::fromLatin1(AppTitle));
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setCancelButton(nullptr);
            // A range of 0 to 0 makes QProgressDialog show a busy indicator instead of a
            // percentage, since the total count is not known in advance.
            m_dialog->setRange(0, 0);
            m_dialog->show();
        }
        m_dialog->setLabelText(QStringLiteral("Lese Barcodes vom Scanner … %1 empfangen").arg(barcodes));
        // Lets the dialog paint while the read keeps the GUI thread busy. Mouse and key input
        // stays queued until later.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QWidget &m_window;
    QElapsedTimer m_reading;
    qint64 m_lastShown = 0;
    // Destroyed with the UploadProgress, which closes the dialog. The callers scope it in braces,
    // so the dialog is gone before any question or message box appears.
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// The import step gets WriteToLog as its protocol sink, so its lines end up in the protocolLine
// signal like the frame's own.
ScannerFrame::ScannerFrame(QWidget &window, const Controls &controls, AppContext &context)
    : QObject(&window), m_window(window), m_controls(controls), m_context(context),
      m_import(context, [this](const QString &text) { WriteToLog(text); })
{
    // Only the buttons are wired here. importFileAction is left for the owner to connect to
    // ImportBarcodeFile.
    connect(m_controls.openPortButton, &QPushButton::clicked, this, &ScannerFrame::OpenScannerPort);
    connect(m_controls.closePortButton, &QPushButton::clicked, this, &ScannerFrame::CloseScannerPort);
    connect(m_controls.readButton, &QPushButton::clicked, this, &ScannerFrame::ImportBarcodes);
    connect(m_controls.eraseButton, &QPushButton::clicked, this, &ScannerFrame::EraseScanner);
    connect(m_controls.scanButton, &QPushButton::clicked, this, &ScannerFrame::ScanByKeyboard);
    // Each toggle is stored at once under its settings column. storeOption reverts the box if the
    // store fails.
    connect(m_controls.eraseAfterReadCheck, &QCheckBox::toggled, this,
            [this] { storeOption(m_controls.eraseAfterReadCheck, "ScanReadDelAfter"); });
    connect(m_controls.closeAfterReadCheck, &QCheckBox::toggled, this,
            [this] { storeOption(m_controls.closeAfterReadCheck, "ScanReadCloseAfter"); });
    // The scanner tools and the automatic port search use the same port; the
    // frame shows whatever state they leave behind.
    m_portListener = m_context.scanner.addPortListener([this](int port) { showPortState(port); });
}

// The listener must go before the frame does, or a later port change would call showPortState on a
// destroyed object.
ScannerFrame::~ScannerFrame() { m_context.scanner.removePortListener(m_portListener); }

// Derived from the displayed text rather than from the driver, so the frame's buttons and logic
// always agree with what the user sees.
bool ScannerFrame::connected() const { return m_controls.deviceStateField->text() == Connected; }

// On failure the status box is left as it was. Callers test connected() afterwards to learn
// whether the port is now open.
void ScannerFrame::OpenScannerPort()
{
    // The combo index is zero-based, and COM numbers are one-based: index 2 is COM3.
    const int port = m_controls.portBox->currentIndex();
    // A nonzero return from csp2Init means the port did not open.
    if (m_context.scanner.csp2Init(port) != 0) {
        WriteToLog(QStringLiteral("Port COM%1 konnte nicht geöffnet werden!").arg(port + 1));
        // missing rights name their fix
        if (const QString why = m_context.scanner.lastError(); IsPortRightsProblem(why))
            WriteToLog(why);
        return;
    }
    // Goes through showPortState, so nothing is repeated if the listener already showed this port
    // as open.
    showPortState(port); // the driver tells nobody when this port was open already

    // The port is stored one-based (index 2 is saved as 3), with the context's current time.
    if (const Outcome saved =
            StoredSettings(m_context.GetConnectionString(), LocalComputerName()).savePort(port + 1, m_context.now());
        !saved) {
        // The port is open all the same; only remembering it failed.
        WriteToLog(QStringLiteral("COM-Port konnte nicht gespeichert werden: %1").arg(saved.failure().cause));
    }
}

// After this call the status box always reads closed and the open button and port box are enabled
// again.
void ScannerFrame::CloseScannerPort()
{
    // Closing says so every time, even when the port was closed already; when
    // the window shows an open port, the driver's release tells it.
    const bool toldByDriver = connected() && m_context.scanner.openPort() >= 0;
    // When the driver had an open port, its release calls the port listener, which runs
    // showPortState(-1).
    m_context.scanner.csp2Restore();
    if (!toldByDriver)
        applyPortState(-1);
}

// Also the listener's entry point, so it is called for port changes made by any user of the
// driver.
void ScannerFrame::showPortState(int port)
{
    const bool open = port >= 0;
    // Example: box on index 2 showing Verbunden, port 2 reported → returns. The same display with
    // port 4 reported → applied, moving the box to COM5. Closed reported while closed is shown →
    // returns.
    if (open == connected() && (!open || m_controls.portBox->currentIndex() == port))
        return;
    applyPortState(port);
}

// Always rewrites the display and writes a protocol line, with no check against the current state.
void ScannerFrame::applyPortState(int port)
{
    const bool open = port >= 0;
    if (open) {
        // A port beyond the combo's entries still shows as connected, but the box keeps its
        // selection.
        if (port < m_controls.portBox->count())
            m_controls.portBox->setCurrentIndex(port);
        m_controls.deviceStateField->setText(Connected);
        WriteToLog(QStringLiteral("COM%1 geöffnet").arg(port + 1));
    } else {
        m_controls.deviceStateField->setText(QStringLiteral("Nicht Verbunden"));
        WriteToLog(QStringLiteral("COM Port Geschlossen!"));
    }
    // While a port is open it cannot be changed; it must be closed first.
    m_controls.openPortButton->setEnabled(!open);
    m_controls.portBox->setEnabled(!open);
    m_controls.closePortButton->setEnabled(open);
}

// Kept separate so callers outside this frame can erase without the question and the message
// boxes.
EraseResult ScannerFrame::ClearScannerMemory() { return m_import.erase(); }

// Refused while the scanner read runs, or while this slot is already running.
void ScannerFrame::ScanByKeyboard()
{
    if (BusyGuard::holds(m_controls.readButton) || BusyGuard::holds(m_controls.scanButton))
        return;
    // Holds the scan button only until this function returns.
    const BusyGuard busy{m_controls.scanButton};
    ScanInputWindow::Open(*this, m_window, m_context);
}

// Refused while the scanner read runs, or while a file import already runs.
void ScannerFrame::ImportBarcodeFile()
{
    if (BusyGuard::holds(m_controls.readButton) || BusyGuard::holds(m_controls.importFileAction))
        return;
    // the picker, reading the file and the check against earlier imports
    const BusyGuard busy{m_controls.importFileAction};
    ::ImportBarcodeFile(*this, m_window, m_context);
}

// Only a running erase blocks a second one. Read and erase share the same guard, so the read
// button is held as well.
void ScannerFrame::EraseScanner()
{
    if (BusyGuard::holds(m_controls.eraseButton))
        return;
    // Holding both buttons means a read cannot start while the erase waits on its question.
    const BusyGuard busy{m_controls.readButton, m_controls.eraseButton};
    // When the frame opens the port itself, it also closes it again on every way out.
    const bool selfOpened = !connected();
    if (selfOpened)
        OpenScannerPort();
    // Nothing is erased before the user knows what it takes: how many
    // barcodes, and whether they are stored already.
    if (connected()) {
        // The barcodes are only looked at; m_import.look stores nothing. They are read so the
        // question can name their count and stored state.
        ScannerReading held;
        {
            // Scoped so the progress dialog closes before the question appears.
            UploadProgress progress(m_window);
            held = m_import.look([&progress](int barcodes) { progress.arrived(barcodes); });
        }
        // No question is asked when EraseQuestion returns none. When the port could not be opened,
        // this block is skipped and the erase runs without a question.
        if (const std::optional<ImportMessage> question = m_import.EraseQuestion(held)) {
            if (!m_context.dialogs.question(question->icon, question->title, question->text, &m_window)) {
                if (selfOpened)
                    CloseScannerPort();
                return;
            }
        }
    }
    // The port is closed before the result box, so the box does not block the close.
    const EraseResult erased = ClearScannerMemory();
    // A port opened by the user stays open after the erase.
    if (selfOpened)
        CloseScannerPort();
    // NotRecorded gets its own text because the scanner still holds its barcodes. Every other
    // result gets the cable-and-port text.
    if (erased == EraseResult::Erased) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Löschen erfolgreich"),
                                  QStringLiteral("Barcodes vom Scanner gelöscht!"), &m_window);
    } else if (erased == EraseResult::NotRecorded) {
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Löschen fehlgeschlagen"),
                                  QStringLiteral("Die Barcodes wurden nicht vom Scanner gelöscht: das Löschen "
                                                 "kann nicht in der Datenbank vermerkt werden. Prüfen Sie die "
                                                 "Verbindung zur Datenbank."),
                                  &m_window);
    } else {
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Löschen fehlgeschlagen"),
                                  QStringLiteral("Die Barcodes konnten nicht vom Scanner gelöscht werden! "
                                                 "Prüfen Sie Kabel, Scanner und COM-Port."),
                                  &m_window);
    }
}

// The erase button is not checked here, but the erase guard holds the read button, so the first
// check still refuses a read during an erase.
void ScannerFrame::ImportBarcodes()
{
    if (BusyGuard::holds(m_controls.readButton))
        return;
    // Holds both buttons so an erase cannot clear the scanner between the read and the store.
    const BusyGuard busy{m_controls.readButton, m_controls.eraseButton};

    // 1. Connection.
    const bool selfOpened = !connected();
    if (selfOpened) {
        // OpenScannerPort writes its own protocol lines. The box below names the port from the
        // combo text and shows the rights problem, if that is the cause.
        OpenScannerPort();
        // connected() is checked again because OpenScannerPort returns nothing.
        if (!connected()) {
            const QString why = m_context.scanner.lastError();
            m_context.dialogs.message(
                Dialogs::Icon::Critical, QStringLiteral("Fehler"),
                QStringLiteral("%1 konnte nicht geöffnet werden. %2")
                    .arg(m_controls.portBox->currentText(),
                         IsPortRightsProblem(why) ? why
                                                  : QStringLiteral("Prüfen Sie, ob der Scanner angeschlossen und "
                                                                   "der richtige COM-Port gewählt ist.")),
                &m_window);
            return;
        }
    }

    // 2. Read everything from the scanner before anything is stored; the
    // window takes no other input meanwhile.
    ScannerReading reading;
    {
        // Scoped so the progress dialog is gone before store() runs and presentImport shows its
        // boxes.
        UploadProgress progress(m_window);
        reading = m_import.read([&progress](int barcodes) { progress.arrived(barcodes); });
    }
    // 3. Store, then erase.
    presentImport(m_import.store(reading, m_controls.eraseAfterReadCheck->isChecked()), selfOpened);
}

// The port is handled first, so it is closed even when the import failed.
void ScannerFrame::presentImport(const ScannerImportResult &result, bool selfOpened)
{
    // keepPort from the import overrides both reasons to close. Otherwise a port the frame opened
    // itself is closed, and a port the user opened is closed only when the option is ticked.
    if (!result.keepPort && (selfOpened || m_controls.closeAfterReadCheck->isChecked()))
        CloseScannerPort();
    // A failure report ends the import: no batch is listed and no other box is shown.
    if (result.failure) {
        ReportFailure(m_context, &m_window, *result.failure);
        return;
    }
    // Emits batchStored before the box, so the batch selector already shows the new batch while
    // the box is open.
    if (result.batch)
        ListStoredBatch(result.batch);
    // The warnAboutStored path can add the foreign-barcode and changed-number parts. The other
    // path shows the message as it is.
    if (result.warnAboutStored)
        TellStored(result.message, result.outcome, &m_window);
    else
        m_context.tell(result.message, &m_window);
}

// Shared by every import path, so all of them log the same reading line.
void ScannerFrame::LogReading(int count)
{
    WriteToLog(ImportStep::ReadingText(count, m_context.now()));
}

// Only emits; the signal's receiver lists and selects the batch.
void ScannerFrame::ListStoredBatch(qint64 scanId)
{
    Q_EMIT batchStored(scanId);
}

// MESSAGE is taken by value, so the icon and title changes below stay local.
void ScannerFrame::TellStored(Notice message, const ImportOutcome &outcome, QWidget *parent,
                              const QList<int> &lineNumbers)
{
    QStringList parts;
    if (!message.text.isEmpty())
        parts << message.text;
    // Foreign barcodes are warned about only when the context's ForeignBarcodeMode switch is off.
    const bool foreign = outcome.foreign > 0 && !m_context.switches.ForeignBarcodeMode;
    if (foreign)
        parts << ImportStep::ForeignWarning(outcome.foreign);
    if (!outcome.changed.isEmpty())
        parts << ImportStep::ChangesText(outcome.changed, lineNumbers);
    // Example: an empty MESSAGE with no foreign and no changed barcodes shows nothing at all.
    if (parts.isEmpty())
        return;
    // Example: an empty MESSAGE with 3 foreign barcodes and the mode off gives a single part. An
    // Information icon becomes Warning, and the empty title becomes "Fremde Barcodes erkannt".
    // Foreign barcodes set the title even when numbers were also changed.
    if (foreign || !outcome.changed.isEmpty()) {
        if (message.icon == Notice::Icon::Information)
            message.icon = Notice::Icon::Warning;
        if (message.title.isEmpty())
            message.title = foreign ? QStringLiteral("Fremde Barcodes erkannt") : QStringLiteral("Artikelnummern geändert");
    }
    // Parts are separated by one blank line, with CRLF line ends.
    message.text = parts.join(QStringLiteral("\r\n\r\n"));
    m_context.tell(message, parent);
}

// The result of LogEvent is discarded on purpose: a failed log entry adds no second box.
void ScannerFrame::LogImportEvent(const QString &operation, const QString &remark)
{
    // the message box tells the user already; the log lives in the same database
    std::ignore = LogEvent(m_context, operation, LocalComputerName(), remark);
}

// Called after the box has already toggled, so isChecked() is the new value to store.
void ScannerFrame::storeOption(QCheckBox *box, const char *column)
{
    // Stored per computer under the given column, with the context's time.
    const Result<bool> saved = StoredSettings(m_context.GetConnectionString(), LocalComputerName())
                                   .saveScannerOption(QString::fromLatin1(column), box->isChecked(), m_context.now());
    if (!saved) {
        // the box shows what is stored: the state before this change
        {
            // Blocking signals keeps the revert from firing toggled again, which would call
            // storeOption and try to store the old value.
            const QSignalBlocker quiet(box);
            box->setChecked(!box->isChecked());
        }
        // The error box quotes the box's caption through PlainCaption, together with the
        // database's cause.
        ShowDatabaseError(m_context, &m_window,
                          QStringLiteral("Die Einstellung \"%1\" konnte nicht gespeichert werden; sie bleibt, wie "
                                         "sie war.")
                              .arg(PlainCaption(box->text())),
                          saved.failure().cause);
    }
}
