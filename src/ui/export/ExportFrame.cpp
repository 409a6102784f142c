/*
 * Ties the five target check boxes and the export button of the main window to the stored export
 * settings and to ExportRun. Each toggle is saved at once through storeToggle, which puts the box
 * back when saving fails. A click on the button, or runOrderAgain, builds an ExportRequest from
 * the boxes and the filter controls and passes it to run, which holds the button busy, announces
 * the run through aboutToExport and reports a failed outcome.
 */
#include "ui/export/ExportFrame.h"

#include "core/export/ExportRun.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"
#include "core/app/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

ExportFrame::ExportFrame(QWidget &window, const Controls &controls, AppContext &context)
    : QObject(&window), m_window(window), m_controls(controls), m_context(context), m_windows(context)
{
    // toggled, not clicked: a box set by the export settings window stores
    // itself as well; the start-up restore blocks the signal.
    const std::pair<QCheckBox *, const char *> boxes[] = {{controls.textFileCheck, "TXT"},
                                                          {controls.workbookCheck, "XLS"},
                                                          {controls.accessFileCheck, "MDB"},
                                                          {controls.printCheck, "PRN"},
                                                          {controls.shopCheck, "XML"}};
    // Each box is paired with the settings column it is stored in, such as the text file box with
    // "TXT".
    for (const auto &[box, column] : boxes) {
        const QString name = QString::fromLatin1(column);
        // The column name is copied into the lambda, so the slot does not depend on the array,
        // which ends with the constructor.
        connect(box, &QCheckBox::toggled, this, [this, box, name](bool on) { storeToggle(box, name, on); });
    }
    connect(controls.exportButton, &QPushButton::clicked, this, &ExportFrame::runExport);
}

ExportRequest ExportFrame::currentRequest() const
{
    ExportRequest request;
    request.TXT = m_controls.textFileCheck->isChecked();
    request.XLS = m_controls.workbookCheck->isChecked();
    request.PRN = m_controls.printCheck->isChecked();
    request.MDB = m_controls.accessFileCheck->isChecked();
    request.XML = m_controls.shopCheck->isChecked();
    // The batch comes from the UserRole data of the chosen entry, not from its shown text.
    request.batch = m_controls.batchBox->currentData(Qt::UserRole);
    request.articleText = m_controls.articleFilterEdit->text();
    return request;
}

void ExportFrame::runExport() { run(currentRequest()); }

void ExportFrame::runOrderAgain(qint64 order)
{
    ExportRequest request = currentRequest();
    // The same ticked targets and filter as a normal run; only the order to repeat is added.
    request.repeatOrder = order;
    run(request);
}

void ExportFrame::run(const ExportRequest &request)
{
    // A run started while another still holds the button is dropped, for example a click that
    // reaches the frame while the first run's dialogs are open.
    if (BusyGuard::holds(m_controls.exportButton))
        return;
    const BusyGuard busy{m_controls.exportButton};
    ExportRun run(m_context, &m_window);
    run.createTarget = createTarget;
    run.windows = &m_windows;
    run.notice = [this](const QString &line) { Q_EMIT notice(line); };
    // the list shows what the export reads before the run reads it
    Q_EMIT aboutToExport();
    if (const Outcome done = run.run(request); !done)
        ReportFailure(m_context, &m_window, done.failure());
}

void ExportFrame::storeToggle(QCheckBox *box, const QString &column, bool value)
{
    const Result<bool> stored = SaveExportToggle(m_context, column, value);
    // Saved: the box keeps its new state.
    if (stored)
        return;
    // The box shows what is stored, which the next start and the export
    // settings window read: the state before this change.
    {
        // The blocker keeps setChecked from emitting toggled, which would call storeToggle again
        // and store the old value as a fresh change.
        const QSignalBlocker quiet(box);
        box->setChecked(!value);
    }
    ShowDatabaseError(m_context, &m_window,
                      QStringLiteral("Die Auswahl \"%1\" konnte nicht gespeichert werden; sie bleibt, wie sie "
                                     "war.")
                          .arg(PlainCaption(box->text())),
                      stored.failure().cause);
}
