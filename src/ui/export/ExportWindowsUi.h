#pragma once

#include "core/export/ExportWindows.h"

#include <QPrinter>

#include <memory>

class AppContext;

// A printer as page device for the printed forms.
class PrinterPageDevice : public PageDevice
{
public:
    explicit PrinterPageDevice(std::unique_ptr<QPrinter> printer);

    QPrinter &printer() { return *m_printer; }
    QPagedPaintDevice &pages() override { return *m_printer; }
    QString printerName() const override { return m_printer->printerName(); }
    void setDocName(const QString &name) override { m_printer->setDocName(name); }
    bool failed() const override { return m_printer->printerState() == QPrinter::Error; }

private:
    std::unique_ptr<QPrinter> m_printer;
};

// The windows of an export run: the system's printers, the print preview
// dialog and the wait window of the shop order (DialogXmlWindow).
class ExportWindowsUi : public ExportWindows
{
public:
    explicit ExportWindowsUi(AppContext &context) : m_context(context) {}

    std::unique_ptr<PageDevice> printer(const QString &printerName) override;
    bool preview(PageDevice &printer, QWidget *owner, const Paint &paint) override;
    Result<std::shared_ptr<void>> waitForShop(const QString &address, QWidget *owner) override;
    bool reviewOrder(OrderReview &review, QWidget *owner) override;
    QString pdfFile(const QString &suggested, QWidget *owner) override;

    // The installed printer for a device name, "" for the system's default
    // printer, in high resolution; nullptr when there is no such printer.
    static std::unique_ptr<PageDevice> systemPrinter(const QString &printerName);
    // The print preview of the printed order; PAINT draws it on the printer
    // the dialog hands over. True when the user printed from it. A device
    // that is no printer is painted on without a preview.
    static bool previewDialog(PageDevice &printer, QWidget *owner, const Paint &paint);

private:
    AppContext &m_context;
};
