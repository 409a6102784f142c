#pragma once

#include <QString>

// The computer's name (whole, not cut to 15 characters), or "fehler" when
// it cannot be read; the key of this computer's settings rows. The
// environment variable TARVOLO_COMPUTER, when set, names it instead.
QString LocalComputerName();
// The name of the logged-on user.
QString LocalUserName();
