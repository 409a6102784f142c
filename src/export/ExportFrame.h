#pragma once

#include <QObject>

class AppContext;
class MainWindow;
struct ExportRequest;

// Frame "(3) Daten exportieren ": the five target boxes, which store their
// state on every change, and "Export durchführen".
class ExportFrame : public QObject
{
    Q_OBJECT
public:
    ExportFrame(MainWindow &window, AppContext &context);

    // The ticked boxes and the filter of the batch chooser and article field.
    ExportRequest currentRequest() const;
    // What cmdExport does. The button is disabled for the length of the run
    // and clicks made meanwhile are dropped; a sent order is noted in the
    // protocol box and the status bar.
    void runExport();

private:
    void storeToggle(const QString &column, bool value);

    MainWindow &m_window;
    AppContext &m_context;
};
