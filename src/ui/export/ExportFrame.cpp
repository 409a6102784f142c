#include "export/ExportFrame.h"

#include "db/Database.h"
#include "export/ExportRun.h"
#include "app/AppContext.h"
#include "shell/BusyGuard.h"
#include "shell/CommonServices.h"
#include "shell/FailureReport.h"
#include "app/Dialogs.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

ExportFrame::ExportFrame(MainWindow &window, AppContext &context)
    : QObject(&window), m_window(window), m_context(context), m_windows(context)
{
    // toggled, not clicked: a box set by the export settings window stores
    // itself as well; the start-up restore blocks the signal.
    const std::pair<QCheckBox *, const char *> boxes[] = {{window.chkTXT, "TXT"}, {window.chkXLS, "XLS"},
                                                          {window.chkMDB, "MDB"}, {window.chkPRN, "PRN"},
                                                          {window.chkXML, "XML"}};
    for (const auto &[box, column] : boxes) {
        const QString name = QString::fromLatin1(column);
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { storeToggle(name, on); });
    }
    connect(window.cmdExport, &QPushButton::clicked, this, &ExportFrame::runExport);
}

ExportRequest ExportFrame::currentRequest() const
{
    ExportRequest request;
    request.TXT = m_window.chkTXT->isChecked();
    request.XLS = m_window.chkXLS->isChecked();
    request.PRN = m_window.chkPRN->isChecked();
    request.MDB = m_window.chkMDB->isChecked();
    request.XML = m_window.chkXML->isChecked();
    request.batchIndex = m_window.cboScanID->currentIndex();
    request.batchText = m_window.cboScanID->currentText();
    request.articleText = m_window.txtANR->text();
    return request;
}

void ExportFrame::runExport()
{
    if (BusyGuard::holds(m_window.cmdExport))
        return;
    const BusyGuard busy{m_window.cmdExport};
    ExportRun run(m_context, &m_window);
    run.createTarget = createTarget;
    run.windows = &m_windows;
    run.notice = [this](const QString &line) {
        m_window.WriteToLog(line);
        m_window.StatusBar->showMessage(line);
    };
    if (const Outcome done = run.run(currentRequest()); !done)
        ReportFailure(m_context, &m_window, done.failure());
}

void ExportFrame::storeToggle(const QString &column, bool value)
{
    try {
        SaveExportToggle(m_context, column, value);
    } catch (const DbError &error) {
        ShowDatabaseError(m_context, &m_window, QStringLiteral("Die Auswahl konnte nicht gespeichert werden."),
                          error.message());
    }
}
