#pragma once

#include <QObject>

class AppContext;
class MainWindow;

// Frame "(3) Daten exportieren ": the five target boxes and the export run.
class ExportFrame : public QObject
{
    Q_OBJECT
public:
    ExportFrame(MainWindow &window, AppContext &context);

private:
    MainWindow &m_window;
    AppContext &m_context;
};
