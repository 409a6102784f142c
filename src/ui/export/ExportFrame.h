#pragma once

#include "export/ExportTarget.h"
#include "export/ExportWindowsUi.h"

#include <QObject>

#include <functional>
#include <memory>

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
    // protocol box and the status bar; a database error that ends the run
    // is reported here.
    void runExport();

    // Makes the target for a key in every run of this window;
    // CreateExportTarget unless replaced (tests print into PDF files).
    std::function<std::unique_ptr<ExportTarget>(const QString &key)> createTarget = CreateExportTarget;

private:
    void storeToggle(const QString &column, bool value);

    MainWindow &m_window;
    AppContext &m_context;
    ExportWindowsUi m_windows;
};
