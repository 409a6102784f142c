#pragma once

#include <functional>

class ScannerDriver;

// Finds the port the scanner hangs on: the ports COM1 to COM21 are tried one
// after the other, without a pause, until the scanner's clock answers.
namespace ScannerAutoDetect {

inline constexpr int FirstPort = 0; // COM1
inline constexpr int LastPort = 20; // COM21

// BEFORETRY is called with the zero-based port number before each try.
// Returns the port whose scanner answered, released again, or -1 when none
// did. A port that opened without an answering scanner is left as it is
// while the next one is tried.
int FindScannerPort(ScannerDriver &driver, const std::function<void(int port)> &beforeTry);

} // namespace ScannerAutoDetect
