// Linked into every window test program as it is (not from a library, which
// would leave it out as nothing calls it): each installation of those tests
// gets the printers and the update check of the windows, as the program's
// own context does.

#include "TestInstall.h"
#include "ui/shell/CommonServices.h"

namespace {
const bool windowServicesInstalled = (TestInstall::setWindowServices(&InstallWindowServices), true);
} // namespace
