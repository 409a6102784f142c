#pragma once

class AppContext;
class QWidget;
class UpdateCheck;

// The program's secondary windows. Each is shown without blocking, the main
// window hides, and the window shows the main window again when it closes.
QWidget *OpenSetSetup(AppContext &context);    // frmSetSetup: basic settings, first run
QWidget *OpenSetScan(AppContext &context);     // frmSetScan: scanner tools
QWidget *OpenSetExport(AppContext &context);   // frmSetExport: export settings
QWidget *OpenHelpImp(AppContext &context);     // frmHelpImp: imprint
QWidget *OpenHelpVerb(AppContext &context);    // frmHelpVerb: improvement suggestion
QWidget *OpenHelpVers(AppContext &context);    // frmHelpVers: version information

// The update check; MANUAL from the menu, else the weekly check at start.
void RunUpdateCheck(AppContext &context, bool manual);
// The same with CHECK as its caller set it up (owner, starter, end of the
// program): tells what the check found and asks before updating.
void RunUpdateCheck(AppContext &context, UpdateCheck &check, bool manual);
