#pragma once

#include "core/app/Failure.h"

#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
struct OrderReview;

// What the printed forms paint on: a printer that the windows open for the
// export, or a PDF file.
class PageDevice
{
public:
    virtual ~PageDevice() = default;

    virtual QPagedPaintDevice &pages() = 0;
    // The printer's name as messages give it; "" when the device has none.
    virtual QString printerName() const { return QString(); }
    // Names the document in the print queue or the file.
    virtual void setDocName(const QString &name) = 0;
    // True when the device reported an error once the document ended.
    virtual bool failed() const { return false; }
};

// A PDF file as page device, in high resolution.
class PdfPageDevice : public PageDevice
{
public:
    explicit PdfPageDevice(const QString &fileName) : m_writer(fileName) {}

    QPagedPaintDevice &pages() override { return m_writer; }
    void setDocName(const QString &name) override { m_writer.setTitle(name); }

private:
    QPdfWriter m_writer;
};

// What an export run needs from the windows: the printers, the print preview
// and the wait window of the shop order. The main window's export frame
// installs them; a run without them has no printer and shows no wait window.
class ExportWindows
{
public:
    // Draws the form on the device it is given; false when that failed.
    using Paint = std::function<bool(PageDevice &)>;

    virtual ~ExportWindows() = default;

    // The printer for a device name, "" for the system's default printer;
    // nullptr when there is no such printer.
    virtual std::unique_ptr<PageDevice> printer(const QString &printerName) = 0;
    // Shows the preview of a form on PRINTER over OWNER; PAINT draws it. True
    // when the user printed from the preview.
    virtual bool preview(PageDevice &printer, QWidget *owner, const Paint &paint) = 0;
    // Shows the wait window of the shop order (ADDRESS: the shop's import
    // page) until the object returned is destroyed. Without the window's
    // event log entry (the database failed) no window opens: the failure
    // comes back instead.
    virtual Result<std::shared_ptr<void>> waitForShop(const QString &address, QWidget *owner) = 0;
    // Shows the review window "Bestellung prüfen" for REVIEW over OWNER; the
    // user's quantities go back into its lines. True when the user confirmed;
    // false when cancelled (nothing of the run happens then).
    virtual bool reviewOrder(OrderReview &review, QWidget *owner)
    {
        Q_UNUSED(review)
        Q_UNUSED(owner)
        return true;
    }
    // With no printer set up: offers "Als PDF speichern" over OWNER, starting
    // at SUGGESTED; the file chosen, "" when the user declined. Without
    // windows nothing is offered.
    virtual QString pdfFile(const QString &suggested, QWidget *owner)
    {
        Q_UNUSED(suggested)
        Q_UNUSED(owner)
        return QString();
    }
};
