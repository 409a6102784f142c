#include "scanner/ScannerFrame.h"

#include "db/Database.h"
#include "settings/SettingsStore.h"
#include "scanner/FileImportWindow.h"
#include "scanner/ImportStep.h"
#include "scanner/ScanInputWindow.h"
#include "scanner/ScannerDriver.h"
#include "app/AppContext.h"
#include "app/Cp1252.h"
#include "app/EventLog.h"
#include "shell/BusyGuard.h"
#include "shell/CommonServices.h"
#include "app/Dialogs.h"
#include "app/LocalNames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace {

const QString Connected = QStringLiteral("Verbunden");
const QString ImportOperation = QStringLiteral("ImportScan_ReadBarCode");

} // namespace

QString PacketBarcodeText(const QByteArray &packet, int length)
{
    const QByteArray characters = length > 6 ? packet.left(length).mid(2, length - 6) : QByteArray();
    return QLatin1Char(' ') + Cp1252::decode(characters);
}

int PacketCodeId(const QByteArray &packet, int length)
{
    return length > 1 && packet.size() > 1 ? quint8(packet.at(1)) : 0;
}

ScannerFrame::ScannerFrame(QWidget &window, const Controls &controls, AppContext &context)
    : QObject(&window), m_window(window), m_controls(controls), m_context(context)
{
    connect(m_controls.OpenCom, &QPushButton::clicked, this, &ScannerFrame::OpenScannerPort);
    connect(m_controls.CloseCom, &QPushButton::clicked, this, &ScannerFrame::CloseScannerPort);
    connect(m_controls.ReadBarCode, &QPushButton::clicked, this, &ScannerFrame::ImportBarcodes);
    connect(m_controls.ClearBarcodes, &QPushButton::clicked, this, &ScannerFrame::EraseScanner);
    connect(m_controls.cmdScan, &QPushButton::clicked, this, &ScannerFrame::ScanByKeyboard);
    connect(m_controls.chkReadDel, &QCheckBox::toggled, this,
            [this] { storeOption(m_controls.chkReadDel, "ScanReadDelAfter"); });
    connect(m_controls.chkSeparateCom, &QCheckBox::toggled, this,
            [this] { storeOption(m_controls.chkSeparateCom, "ScanReadCloseAfter"); });
    // The scanner tools and the automatic port search use the same port; the
    // frame shows whatever state they leave behind.
    m_portListener = m_context.scanner.addPortListener([this](int port) { showPortState(port); });
}

ScannerFrame::~ScannerFrame() { m_context.scanner.removePortListener(m_portListener); }

bool ScannerFrame::connected() const { return m_controls.tbDeviceState->text() == Connected; }

void ScannerFrame::OpenScannerPort()
{
    const int port = m_controls.SelectCOMcb->currentIndex();
    if (m_context.scanner.csp2Init(port) != 0) {
        WriteToLog(QStringLiteral("Port COM%1 konnte nicht geöffnet werden!").arg(port + 1));
        return;
    }
    showPortState(port); // the driver tells nobody when this port was open already

    try {
        DbConnection db(m_context.GetConnectionString());
        SettingsStore::SavePort(db, LocalComputerName(), port + 1, m_context.now());
    } catch (const DbError &e) {
        // The port is open all the same; only remembering it failed.
        WriteToLog(QStringLiteral("COM-Port konnte nicht gespeichert werden: %1").arg(e.message()));
    }
}

void ScannerFrame::CloseScannerPort()
{
    // Closing says so every time, even when the port was closed already; when
    // the window shows an open port, the driver's release tells it.
    const bool toldByDriver = connected() && m_context.scanner.openPort() >= 0;
    m_context.scanner.csp2Restore();
    if (!toldByDriver)
        applyPortState(-1);
}

void ScannerFrame::showPortState(int port)
{
    const bool open = port >= 0;
    if (open == connected() && (!open || m_controls.SelectCOMcb->currentIndex() == port))
        return;
    applyPortState(port);
}

void ScannerFrame::applyPortState(int port)
{
    const bool open = port >= 0;
    if (open) {
        if (port < m_controls.SelectCOMcb->count())
            m_controls.SelectCOMcb->setCurrentIndex(port);
        m_controls.tbDeviceState->setText(Connected);
        WriteToLog(QStringLiteral("COM%1 geöffnet").arg(port + 1));
    } else {
        m_controls.tbDeviceState->setText(QStringLiteral("Nicht Verbunden"));
        WriteToLog(QStringLiteral("COM Port Geschlossen!"));
    }
    m_controls.OpenCom->setEnabled(!open);
    m_controls.SelectCOMcb->setEnabled(!open);
    m_controls.CloseCom->setEnabled(open);
}

bool ScannerFrame::ClearScannerMemory()
{
    WriteToLog(QStringLiteral("Lösche Barcodes vom Scanner"));
    if (m_context.scanner.csp2ClearData() != 0) {
        WriteToLog(QStringLiteral("Löschen schlug fehl!"));
        return false;
    }
    return true;
}

void ScannerFrame::ScanByKeyboard()
{
    if (BusyGuard::holds(m_controls.ReadBarCode) || BusyGuard::holds(m_controls.cmdScan))
        return;
    const BusyGuard busy{m_controls.cmdScan};
    ScanInputWindow::Open(*this, m_window, m_context);
}

void ScannerFrame::ImportBarcodeFile()
{
    if (BusyGuard::holds(m_controls.ReadBarCode) || BusyGuard::holds(m_controls.mnuImportFile))
        return;
    // the picker, reading the file and the check against earlier imports
    const BusyGuard busy{m_controls.mnuImportFile};
    ::ImportBarcodeFile(*this, m_window, m_context);
}

void ScannerFrame::EraseScanner()
{
    if (BusyGuard::holds(m_controls.ClearBarcodes))
        return;
    const BusyGuard busy{m_controls.ReadBarCode, m_controls.ClearBarcodes};
    const bool selfOpened = !connected();
    if (selfOpened)
        OpenScannerPort();
    const bool erased = ClearScannerMemory();
    if (erased) {
        QByteArray deviceId;
        const int idLength = m_context.scanner.csp2GetDeviceId(deviceId);
        if (idLength > 0)
            rememberErased(QString::fromLatin1(deviceId.left(idLength).toHex()));
    }
    if (selfOpened)
        CloseScannerPort();
    if (erased) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Löschen erfolgreich"),
                                  QStringLiteral("Barcodes vom Scanner gelöscht!"), &m_window);
    } else {
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Löschen fehlgeschlagen"),
                                  QStringLiteral("Die Barcodes konnten nicht vom Scanner gelöscht werden! "
                                                 "Prüfen Sie Kabel, Scanner und COM-Port."),
                                  &m_window);
    }
}

void ScannerFrame::ImportBarcodes()
{
    if (BusyGuard::holds(m_controls.ReadBarCode))
        return;
    const BusyGuard busy{m_controls.ReadBarCode, m_controls.ClearBarcodes};
    const auto done = qScopeGuard([this] { m_context.scanner.setProgressHandler({}); });
    ScannerDriver &scanner = m_context.scanner;
    const QString computer = LocalComputerName();

    // 1. Connection.
    const bool selfOpened = !connected();
    if (selfOpened) {
        OpenScannerPort();
        if (!connected()) {
            m_context.dialogs.message(
                Dialogs::Icon::Critical, QStringLiteral("Fehler"),
                QStringLiteral("%1 konnte nicht geöffnet werden. Prüfen Sie, ob der Scanner angeschlossen "
                               "und der richtige COM-Port gewählt ist.")
                    .arg(m_controls.SelectCOMcb->currentText()),
                &m_window);
            return;
        }
    }
    const auto closeAfter = [&] {
        if (selfOpened || m_controls.chkSeparateCom->isChecked())
            CloseScannerPort();
    };

    // 2. Read everything from the scanner before anything is stored. A long
    // upload reports its progress; the window takes no other input meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer reading;
    reading.start();
    qint64 lastShown = 0;
    scanner.setProgressHandler([&](int barcodes) {
        if (reading.elapsed() < 500 || reading.elapsed() - lastShown < 100)
            return;
        lastShown = reading.elapsed();
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(&m_window);
            progress->setWindowTitle(QString::fromLatin1(AppTitle));
            progress->setWindowModality(Qt::WindowModal);
            progress->setCancelButton(nullptr);
            progress->setRange(0, 0);
            progress->show();
        }
        progress->setLabelText(QStringLiteral("Lese Barcodes vom Scanner … %1 empfangen").arg(barcodes));
        // paint only; clicks wait until the import is over
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The device id first: the upload is remembered by it, and a scanner
    // unplugged right after the upload could not tell it any more. A
    // scanner that cannot say who it is is not read.
    QByteArray deviceId;
    const int idLength = scanner.csp2GetDeviceId(deviceId);
    const int count = idLength > 0 ? scanner.csp2ReadData() : -1;
    int mode = 1;
    QList<ScanRecord> records;
    QList<QByteArray> packets;
    if (count > 0) {
        LogReading(count);
        mode = scanner.csp2GetASCIIMode();
        if (mode == 1) {
            for (int j = 0; j < count; ++j) {
                QByteArray packet;
                // the whole packet for the upload's identity, its first 100
                // bytes for the barcode
                const int whole = scanner.csp2GetPacket(packet, j, 256);
                if (whole <= 0)
                    continue;
                packets.append(packet.left(whole));
                const int n = qMin(whole, 100);
                records.append({PacketBarcodeText(packet, n), scanner.csp2GetCodeType(PacketCodeId(packet, n)), {}});
            }
        }
    }
    progress.reset();
    const bool readFailed = count < 0 || (count > 0 && mode < 0);
    const QString readError = scanner.lastError();
    const bool readBarcodes = count > 0 && mode == 1;
    std::optional<ScannerUpload> upload;
    if (readBarcodes)
        upload = ImportStep::UploadIdentity(deviceId.left(idLength), packets);

    // 3. The new batch number and its positions, in one transaction. Every
    // import uses a number up, also one that stores nothing, but an upload
    // stored before is not stored again.
    ImportOutcome outcome;
    try {
        outcome = ImportStep::Store(m_context, readBarcodes ? records : QList<ScanRecord>(), std::nullopt, upload);
    } catch (const DbError &e) {
        WriteToLog(QStringLiteral("Barcodes konnten nicht gespeichert werden!"));
        closeAfter();
        ShowDatabaseError(m_context, &m_window,
                          QStringLiteral("Die Barcodes konnten nicht gespeichert werden; der Scanner wurde "
                                         "nicht gelöscht."),
                          e.message());
        return;
    }

    if (readFailed) {
        // Nothing of this import is stored and the scanner keeps its barcodes.
        WriteToLog(QStringLiteral("Auslesen fehlgeschlagen: %1").arg(readError));
        closeAfter();
        LogImportEvent(ImportOperation, QStringLiteral("Auslesen fehlgeschlagen: %1").arg(readError));
        m_context.dialogs.message(
            Dialogs::Icon::Critical, QStringLiteral("Fehler"),
            QStringLiteral("Die Barcodes konnten nicht vom Scanner gelesen werden: %1.\r\n\r\n"
                           "Es wurde nichts gespeichert und nichts vom Scanner gelöscht. Prüfen Sie Kabel "
                           "und Scanner und lesen Sie den Scanner noch einmal aus.")
                .arg(readError),
            &m_window);
        return;
    }
    if (count <= 0) {
        WriteToLog(QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!"));
        closeAfter();
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Fehler"),
                                  QStringLiteral("Keine Barcodes auf dem Gerät gespeichert!"), &m_window);
        return;
    }
    if (mode != 1) {
        // Nothing stored, nothing erased, and the port stays as it is.
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Fehler"),
                                  QStringLiteral("Binärmodus am Scanner aktiv [#err-K011]"), &m_window);
        LogImportEvent(ImportOperation, QStringLiteral("Binärmodus Scanner aktiv [err-K011]"));
        return;
    }

    const bool eraseWanted = m_controls.chkReadDel->isChecked();
    if (outcome.earlier) {
        // Read again after its batch was stored (the program ended or the
        // scanner went away before the erase): nothing new is stored, and
        // the erase that was missing follows now.
        const QString text = QStringLiteral("Diese Barcodes wurden bereits als Import-Nr. %1 gespeichert.")
                                 .arg(outcome.earlier->scanId);
        WriteToLog(text);
        LogImportEvent(ImportOperation, text);
        const bool erased = eraseWanted && ClearScannerMemory();
        if (erased)
            rememberErased(upload->deviceId);
        closeAfter();
        ListStoredBatch(outcome.earlier->scanId);
        if (!eraseWanted) {
            m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Bereits gespeichert"), text,
                                      &m_window);
        } else if (erased) {
            m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Bereits gespeichert"),
                                      text + QStringLiteral("\r\n\r\nScanner-Speicher wurde gelöscht."), &m_window);
        } else {
            m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Bereits gespeichert"),
                                      text + QStringLiteral("\r\n\r\nScanner-Speicher konnte nicht gelöscht werden!"),
                                      &m_window);
        }
        return;
    }

    // 4. Stored: now the scanner may be erased.
    const bool erased = eraseWanted && ClearScannerMemory();
    if (erased)
        rememberErased(upload->deviceId);
    closeAfter();

    ListStoredBatch(outcome.scanId);

    const QString stored = StoredText(count);
    if (!eraseWanted) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Erfolgreich"),
                                  stored + QLatin1Char('.'), &m_window);
    } else if (erased) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Erfolgreich"),
                                  stored + QStringLiteral("; Scanner-Speicher wurde gelöscht."), &m_window);
    } else {
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Erfolgreich"),
                                  stored + QStringLiteral("; Scanner-Speicher konnte nicht gelöscht werden!"),
                                  &m_window);
    }
    WarnAboutStored(outcome, &m_window);
}

void ScannerFrame::LogReading(int count)
{
    WriteToLog(QStringLiteral("Lese %1 Barcodes um %2")
                            .arg(count)
                            .arg(m_context.now().toString(QStringLiteral("HH:mm:ss"))));
}

QString ScannerFrame::StoredText(int count)
{
    return count == 1 ? QStringLiteral("1 Barcode gespeichert") : QStringLiteral("%1 Barcodes gespeichert").arg(count);
}

void ScannerFrame::ListStoredBatch(qint64 scanId)
{
    emit batchStored(scanId);
}

void ScannerFrame::WarnAboutStored(const ImportOutcome &outcome, QWidget *parent, const QList<int> &lineNumbers)
{
    if (outcome.foreign > 0 && !m_context.switches.ForeignBarcodeMode)
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Fremde Barcodes erkannt"),
                                  ImportStep::ForeignWarning(outcome.foreign), parent);
    if (!outcome.changed.isEmpty())
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Artikelnummern geändert"),
                                  ImportStep::ChangesText(outcome.changed, lineNumbers), parent);
}

void ScannerFrame::LogImportEvent(const QString &operation, const QString &remark)
{
    // the message box tells the user already; the log lives in the same database
    LogEvent(m_context, operation, LocalComputerName(), remark);
}

void ScannerFrame::rememberErased(const QString &deviceId)
{
    try {
        ImportStep::DeviceErased(m_context, deviceId);
    } catch (const DbError &e) {
        // The erase happened all the same; only labels scanned again in the
        // same order on a scanner without clock would be taken for the old ones.
        WriteToLog(QStringLiteral("Löschen konnte nicht vermerkt werden: %1").arg(e.message()));
    }
}

void ScannerFrame::storeOption(QCheckBox *box, const char *column)
{
    try {
        DbConnection db(m_context.GetConnectionString());
        SettingsStore::SaveScannerOption(db, LocalComputerName(), QString::fromLatin1(column), box->isChecked(),
                                         m_context.now());
    } catch (const DbError &e) {
        ShowDatabaseError(m_context, &m_window,
                          QStringLiteral("Die Einstellung \"%1\" konnte nicht gespeichert werden.").arg(box->text()),
                          e.message());
    }
}
