/*
 * Gives an export run its Qt parts: system printers wrapped as page devices, the print preview
 * dialog, a PDF file picker used when no printer is set up, the wait window of the shop transfer
 * and the modal order review. Each override hands its work to a static helper or opens a window
 * owned by the caller of the run.
 */
#include "ui/export/ExportWindowsUi.h"

#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "ui/export/DialogXmlWindow.h"
#include "ui/export/OrderReviewWindow.h"

#include <QPrintPreviewDialog>
#include <QPrinterInfo>

PrinterPageDevice::PrinterPageDevice(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer))
{
    // With full page off, painting coordinates start at the printable area rather than at the
    // paper's edge.
    m_printer->setFullPage(false);
}

std::unique_ptr<PageDevice> ExportWindowsUi::systemPrinter(const QString &printerName)
{
    // An empty name asks for the system's default printer.
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    // A null printer info means no default printer is set up or the name matches no installed
    // printer.
    if (info.isNull())
        return nullptr;
    return std::make_unique<PrinterPageDevice>(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
}

bool ExportWindowsUi::previewDialog(PageDevice &printer, QWidget *owner, const Paint &paint)
{
    auto *device = dynamic_cast<PrinterPageDevice *>(&printer);
    // Any other page device gets the paint call directly, and its result stands for the preview's
    // result.
    if (!device)
        return paint(printer);
    QPrintPreviewDialog dialog(&device->printer(), owner);
    dialog.setWindowTitle(QStringLiteral("Druckvorschau: Tarvolo-Bestellung"));
    // the dialog paints on the printer it was given
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint, device](QPrinter *) { paint(*device); });
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<PageDevice> ExportWindowsUi::printer(const QString &printerName)
{
    return systemPrinter(printerName);
}

bool ExportWindowsUi::preview(PageDevice &printer, QWidget *owner, const Paint &paint)
{
    return previewDialog(printer, owner, paint);
}

Result<std::shared_ptr<void>> ExportWindowsUi::waitForShop(const QString &address, QWidget *owner)
{
    auto wait = std::make_shared<DialogXmlWindow>(m_context, address, owner);
    // Logging failed: the window is destroyed when wait goes out of scope, and the failure goes
    // back to the run.
    if (!wait->logged())
        return wait->logged().failure();
    wait->show();
    // The caller keeps the window open by holding this handle; the shared pointer still deletes it
    // as a DialogXmlWindow.
    return std::shared_ptr<void>(wait);
}

QString ExportWindowsUi::pdfFile(const QString &suggested, QWidget *owner)
{
    QString file = m_context.dialogs.pickSaveFile(
        QStringLiteral("Kein Drucker eingerichtet – Bestellung als PDF speichern"), suggested,
        QStringLiteral("PDF-Dateien (*.pdf)"), owner);
    // An empty name means the user cancelled and is returned as it is; "Bestellung" becomes
    // "Bestellung.pdf", while "Bestellung.PDF" stays unchanged.
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    return file;
}

bool ExportWindowsUi::reviewOrder(OrderReview &review, QWidget *owner)
{
    OrderReviewWindow window(review, owner, &m_context);
    return window.exec() == QDialog::Accepted;
}
