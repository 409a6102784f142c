/*
 * Implements the CS1504 driver calls with fixed results: most return -1, and where a call fills a
 * packet or clock buffer it clears or zero-fills it. Only the retry count holds state:
 * csp2SetRetryCount stores it and csp2GetRetryCount returns it, starting at 5. The DLL version is
 * a fixed text.
 */
#include "scanner/Cs1504Driver.h"

// The wire protocol is not built yet: every operation reports failure, so
// no window believes a scanner answered.
Cs1504Driver::Cs1504Driver(QString programFolder) : m_programFolder(std::move(programFolder)) {}

int Cs1504Driver::csp2Init(int) { return -1; }
// Restore returns 0, so closing the port reports success.
int Cs1504Driver::csp2Restore() { return 0; }
int Cs1504Driver::csp2ReadData() { return -1; }
// The packet is emptied so a caller reading it after the -1 sees no old data.
int Cs1504Driver::csp2GetPacket(QByteArray &packet, int, int) { packet.clear(); return -1; }
QString Cs1504Driver::csp2GetCodeType(int) { return QString(); }
QString Cs1504Driver::csp2TimeStamp2Str(const QByteArray &) { return QString(); }
int Cs1504Driver::csp2GetASCIIMode() { return -1; }
int Cs1504Driver::csp2ClearData() { return -1; }
// The clock comes back as six zero bytes together with -1.
int Cs1504Driver::csp2GetTime(QByteArray &clock) { clock = QByteArray(6, '\0'); return -1; }
int Cs1504Driver::csp2SetTime(const QByteArray &) { return -1; }
int Cs1504Driver::csp2GetCTS() { return -1; }
int Cs1504Driver::csp2GetParam(int, QByteArray &, int) { return -1; }
int Cs1504Driver::csp2SetParam(int, const QByteArray &) { return -1; }
int Cs1504Driver::csp2GetRetryCount() { return m_retryCount; }
int Cs1504Driver::csp2SetRetryCount(int count) { m_retryCount = count; return 0; }
int Cs1504Driver::csp2GetDeviceId(QByteArray &, int) { return -1; }
int Cs1504Driver::csp2GetProtocol() { return -1; }
int Cs1504Driver::csp2GetSystemStatus() { return -1; }
int Cs1504Driver::csp2GetRTCMode() { return -1; }
QString Cs1504Driver::csp2GetSwVersion() { return QString(); }
QString Cs1504Driver::csp2GetDllVersion() { return QStringLiteral("Tarvolo CS1504 1.0"); }
int Cs1504Driver::csp2WakeUp() { return -1; }
int Cs1504Driver::csp2PowerDown() { return -1; }
int Cs1504Driver::csp2SetDefaults() { return -1; }
void Cs1504Driver::csp2SetDebugMode(int) {}
