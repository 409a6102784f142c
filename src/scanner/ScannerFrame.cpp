/*
 * Wires the main window's open and close buttons to the scanner driver. It keeps the buttons, the
 * port chooser and the state text in step with the port.
 */
#include "scanner/ScannerFrame.h"

#include "scanner/ScannerDriver.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

ScannerFrame::ScannerFrame(MainWindow &window, AppContext &context)
    : QObject(&window), m_window(window), m_context(context)
{
    connect(m_window.OpenCom, &QPushButton::clicked, this, &ScannerFrame::OpenScannerPort);
    connect(m_window.CloseCom, &QPushButton::clicked, this, &ScannerFrame::CloseScannerPort);
}

void ScannerFrame::OpenScannerPort()
{
    // The chooser index is zero-based: index 0 opens and logs COM1.
    const int port = m_window.SelectCOMcb->currentIndex();
    if (m_context.scanner.csp2Init(port) != 0) {
        m_window.WriteToLog(QStringLiteral("Port COM%1 konnte nicht geöffnet werden!").arg(port + 1));
        return;
    }
    m_window.WriteToLog(QStringLiteral("COM%1 geöffnet").arg(port + 1));
    // While the port is open, the chooser and open button are locked so the port cannot change
    // under it.
    m_window.OpenCom->setEnabled(false);
    m_window.SelectCOMcb->setEnabled(false);
    m_window.CloseCom->setEnabled(true);
    m_window.tbDeviceState->setText(QStringLiteral("Verbunden"));
}

void ScannerFrame::CloseScannerPort()
{
    // The driver's answer is ignored: the window always returns to the closed state.
    m_context.scanner.csp2Restore();
    m_window.tbDeviceState->setText(QStringLiteral("Nicht Verbunden"));
    m_window.CloseCom->setEnabled(false);
    m_window.OpenCom->setEnabled(true);
    m_window.SelectCOMcb->setEnabled(true);
    m_window.WriteToLog(QStringLiteral("COM Port Geschlossen!"));
}
