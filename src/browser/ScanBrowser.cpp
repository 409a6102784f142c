/*
 * Keeps the main window and the application context, and fills the window's batch selector
 * cboScanID with the single entry "alle".
 */
#include "browser/ScanBrowser.h"

#include "shell/AppContext.h"
#include "shell/MainWindow.h"

#include <QComboBox>

ScanBrowser::ScanBrowser(MainWindow &window, AppContext &context)
    : QObject(&window), m_window(window), m_context(context)
{
}

void ScanBrowser::SetupListColumns() {}

void ScanBrowser::FillScanIdList()
{
    m_window.cboScanID->clear();
    // With only this entry added, index 0 selects "alle", the sole choice.
    m_window.cboScanID->addItem(QStringLiteral("alle"));
    m_window.cboScanID->setCurrentIndex(0);
}

void ScanBrowser::ShowScanPositions(const QString &, const QString &) {}

void ScanBrowser::SelectScanBatch() {}

void ScanBrowser::FilterByArticle(const QString &) {}
