#pragma once

#include <QObject>

class AppContext;
class MainWindow;

// Frames "(1) Kabelverbindung " and "(2) Scanner auslesen " of the main
// window: opening and closing the port, the import and the erase.
class ScannerFrame : public QObject
{
    Q_OBJECT
public:
    ScannerFrame(MainWindow &window, AppContext &context);

    void OpenScannerPort();
    void CloseScannerPort();

private:
    MainWindow &m_window;
    AppContext &m_context;
};
