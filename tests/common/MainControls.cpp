/*
 * Resolves the named controls of the main window once, at construction, into typed fields a test
 * reaches by name. The inline ui() in the header builds a new MainControls on each call, so every
 * call repeats all lookups against the window as it is at that moment. The fields are raw
 * pointers, so they stay usable only while the window and those children exist.
 */
#include "MainControls.h"

#include "WindowControls.h"

// Each field is filled by FindControl with a control class and an object name, in the order the
// header declares the fields, which is also the order C++ initializes them. Renaming a control in
// the window means changing its string here; changing its class means changing the type in both
// files.
MainControls::MainControls(const QWidget &main)
    : SelectCOMcb(FindControl<QComboBox>(main, "SelectCOMcb")),
      tbDeviceState(FindControl<QLineEdit>(main, "tbDeviceState")),
      OpenCom(FindControl<QPushButton>(main, "OpenCom")),
      CloseCom(FindControl<QPushButton>(main, "CloseCom")),
      ReadBarCode(FindControl<QPushButton>(main, "ReadBarCode")),
      ClearBarcodes(FindControl<QPushButton>(main, "ClearBarcodes")),
      cmdScan(FindControl<QPushButton>(main, "cmdScan")),
      chkReadDel(FindControl<QCheckBox>(main, "chkReadDel")),
      chkSeparateCom(FindControl<QCheckBox>(main, "chkSeparateCom")),
      chkXML(FindControl<QCheckBox>(main, "chkXML")),
      chkPRN(FindControl<QCheckBox>(main, "chkPRN")),
      chkTXT(FindControl<QCheckBox>(main, "chkTXT")),
      chkXLS(FindControl<QCheckBox>(main, "chkXLS")),
      chkMDB(FindControl<QCheckBox>(main, "chkMDB")),
      cmdExport(FindControl<QPushButton>(main, "cmdExport")),
      txtANR(FindControl<QLineEdit>(main, "txtANR")),
      cmdReadANR(FindControl<QPushButton>(main, "cmdReadANR")),
      cmdShowAll(FindControl<QPushButton>(main, "cmdShowAll")),
      cboScanID(FindControl<QComboBox>(main, "cboScanID")),
      lvwCustomer(FindControl<QTreeView>(main, "lvwCustomer")),
      frameArticle(FindControl<QGroupBox>(main, "frameArticle")),
      labANR(FindControl<QLabel>(main, "labANR")),
      labName(FindControl<QLabel>(main, "labName")),
      labABM(FindControl<QLabel>(main, "labABM")),
      labWST(FindControl<QLabel>(main, "labWST")),
      labM1(FindControl<QLabel>(main, "labM1")),
      labM2(FindControl<QLabel>(main, "labM2")),
      labM3(FindControl<QLabel>(main, "labM3")),
      Text1(FindControl<QPlainTextEdit>(main, "Text1")),
      txtXML(FindControl<QPlainTextEdit>(main, "txtXML")),
      imgHelp(FindControl<QLabel>(main, "imgHelp")),
      menuBar(FindControl<QMenuBar>(main, "menuBar")),
      mnuImportFile(FindControl<QAction>(main, "mnuImportFile")),
      StatusBar(FindControl<QStatusBar>(main, "StatusBar"))
{
}
