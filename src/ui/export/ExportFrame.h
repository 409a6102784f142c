#pragma once

#include "core/export/ExportTarget.h"
#include "ui/export/ExportWindowsUi.h"

#include <QObject>

#include <functional>
#include <memory>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
struct ExportRequest;

// Frame "(3) Daten exportieren ": the five target boxes, which store their
// state on every change, and "Export durchführen".
class ExportFrame : public QObject
{
    Q_OBJECT
public:
    // The controls of the frame, and the filter controls of frame
    // "(4) gescannte Positionen  " the export takes its positions by.
    struct Controls
    {
        QCheckBox *shopCheck;
        QCheckBox *printCheck;
        QCheckBox *textFileCheck;
        QCheckBox *workbookCheck;
        QCheckBox *accessFileCheck;
        QPushButton *exportButton;
        QComboBox *batchBox;
        QLineEdit *articleFilterEdit;
    };

    // WINDOW owns the frame and is the owner window of the export's messages.
    ExportFrame(QWidget &window, const Controls &controls, AppContext &context);

    // The ticked boxes and the filter of the batch chooser and article field.
    ExportRequest currentRequest() const;
    // What the export button does. The button is disabled for the length of the run
    // and clicks made meanwhile are dropped; a sent order is noted in the
    // protocol box and the status bar; a database error that ends the run
    // is reported here.
    void runExport();
    // "Noch einmal bestellen" in the journal: ORDER's lines to the ticked
    // targets, through the review window and the question about orders
    // placed before, like any run.
    void runOrderAgain(qint64 order);

    // Makes the target for a key in every run of this window;
    // CreateExportTarget unless replaced (tests print into PDF files).
    std::function<std::unique_ptr<ExportTarget>(const QString &key)> createTarget = CreateExportTarget;

Q_SIGNALS:
    // A line of the run for the protocol box and the status bar (a sent order).
    void notice(const QString &line);
    // A run is about to read the filter from the batch selector and the
    // article number: the list shows that filter first.
    void aboutToExport();

private:
    // Stores BOX (column COLUMN); when that fails the box goes back to the
    // stored state and the user is told.
    void storeToggle(QCheckBox *box, const QString &column, bool value);
    void run(const ExportRequest &request);

    QWidget &m_window;
    Controls m_controls;
    AppContext &m_context;
    ExportWindowsUi m_windows;
};
