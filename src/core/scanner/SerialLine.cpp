/*
 * Wraps a QSerialPort as the scanner's serial line. open() sets 9600 baud, 8 data bits, odd
 * parity, one stop bit and no flow control, and turns an open failure into a German reason kept
 * for openError(). write() and read() block with time-outs. When a wait fails with a resource
 * error (the device went away), the line is marked broken, and later reads and writes return at
 * once without touching the port until open() is called again.
 */
#include "core/scanner/SerialLine.h"

#include <QFile>
#include <QSerialPort>

#include <cerrno>

#include <unistd.h>

QString PortRightsProblem(const QString &device)
{
#ifdef Q_OS_UNIX
    // access() tests the calling user's real rights on the path. Only EACCES or EPERM produce the
    // message, so a missing device (ENOENT) gives an empty text. Example: a /dev/ttyUSB0 of group
    // dialout, read by a user outside that group, yields the dialout hint.
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
        return QStringLiteral("Keine Berechtigung für %1: Benutzer zur Gruppe dialout hinzufügen, dann neu "
                              "anmelden.")
            .arg(device);
#else
    Q_UNUSED(device)
#endif
    return QString();
}

QSerialPortLine::QSerialPortLine() : m_port(std::make_unique<QSerialPort>()) {}

QSerialPortLine::~QSerialPortLine() { close(); }

bool QSerialPortLine::open(const QString &device)
{
    // Closing first lets open() switch devices. The broken mark and the old reason are reset so a
    // port that vanished can be opened anew.
    close();
    m_device = device;
    m_broken = false;
    m_openError.clear();
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // A permission error with rights in place is taken to mean another program holds the port.
        // Any other error gets only the rights text, which is often empty.
        switch (m_port->error()) {
        case QSerialPort::DeviceNotFoundError:
            m_openError = QStringLiteral("%1 gibt es nicht (Scanner-Kabel nicht eingesteckt?)").arg(device);
            break;
        case QSerialPort::PermissionError:
            m_openError = PortRightsProblem(device);
            if (m_openError.isEmpty())
                m_openError = QStringLiteral("%1 wird von einem anderen Programm benutzt").arg(device);
            break;
        default:
            m_openError = PortRightsProblem(device);
            break;
        }
        // Errors are cleared so the next error() check reports only a new failure.
        m_port->clearError();
        return false;
    }
    // Settings a pseudo-terminal cannot keep (parity) are not checked back.
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::OddParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Clears any error the settings left (a pseudo-terminal rejects parity) and drops bytes
    // buffered in either direction before the first exchange.
    m_port->clearError();
    m_port->clear(QSerialPort::AllDirections);
    return true;
}

void QSerialPortLine::close()
{
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

bool QSerialPortLine::isOpen() const { return m_port->isOpen(); }

bool QSerialPortLine::write(const QByteArray &bytes)
{
    if (!m_port->isOpen() || m_broken)
        return false;
    // A write that Qt accepts only in part counts as failed.
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Waits until Qt's buffer has drained, up to 1 s per wait. Only a resource error marks the
    // line broken; a plain time-out lets the next write try again.
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(1000)) {
            if (m_port->error() == QSerialPort::ResourceError)
                m_broken = true;
            return false;
        }
    }
    return true;
}

QByteArray QSerialPortLine::read(int timeoutMs)
{
    if (!m_port->isOpen() || m_broken)
        return {};
    // Bytes already buffered are returned at once without waiting. readAll() returns everything
    // buffered, which may be more than one packet.
    if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(timeoutMs)) {
        if (m_port->error() == QSerialPort::ResourceError)
            m_broken = true;
        m_port->clearError();
        return {};
    }
    return m_port->readAll();
}

void QSerialPortLine::discardInput()
{
    if (!m_port->isOpen())
        return;
    // readAll() empties Qt's buffer, and clear(Input) empties the system's.
    m_port->readAll();
    m_port->clear(QSerialPort::Input);
    m_port->clearError();
}

bool QSerialPortLine::broken() const { return m_broken; }

bool QSerialPortLine::setDtr(bool on)
{
    if (!m_port->isOpen())
        return false;
    const bool done = m_port->setDataTerminalReady(on);
    m_port->clearError();
    return done;
}

int QSerialPortLine::cts()
{
    if (!m_port->isOpen())
        return -1;
    const QSerialPort::PinoutSignals pins = m_port->pinoutSignals();
    if (m_port->error() != QSerialPort::NoError) {
        m_port->clearError();
        return -1;
    }
    return pins.testFlag(QSerialPort::ClearToSendSignal) ? 1 : 0;
}
