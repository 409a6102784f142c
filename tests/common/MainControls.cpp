#include "MainControls.h"

namespace {

template <typename Control>
Control *find(const QWidget &main, const char *name)
{
    auto *control = main.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("the main window has no %s named %s", Control::staticMetaObject.className(), name);
    return control;
}

} // namespace

MainControls::MainControls(const QWidget &main)
    : SelectCOMcb(find<QComboBox>(main, "SelectCOMcb")),
      tbDeviceState(find<QLineEdit>(main, "tbDeviceState")),
      OpenCom(find<QPushButton>(main, "OpenCom")),
      CloseCom(find<QPushButton>(main, "CloseCom")),
      ReadBarCode(find<QPushButton>(main, "ReadBarCode")),
      ClearBarcodes(find<QPushButton>(main, "ClearBarcodes")),
      cmdScan(find<QPushButton>(main, "cmdScan")),
      chkReadDel(find<QCheckBox>(main, "chkReadDel")),
      chkSeparateCom(find<QCheckBox>(main, "chkSeparateCom")),
      chkXML(find<QCheckBox>(main, "chkXML")),
      chkPRN(find<QCheckBox>(main, "chkPRN")),
      chkTXT(find<QCheckBox>(main, "chkTXT")),
      chkXLS(find<QCheckBox>(main, "chkXLS")),
      chkMDB(find<QCheckBox>(main, "chkMDB")),
      cmdExport(find<QPushButton>(main, "cmdExport")),
      txtANR(find<QLineEdit>(main, "txtANR")),
      cmdReadANR(find<QPushButton>(main, "cmdReadANR")),
      cmdShowAll(find<QPushButton>(main, "cmdShowAll")),
      cboScanID(find<QComboBox>(main, "cboScanID")),
      lvwCustomer(find<QTreeView>(main, "lvwCustomer")),
      frameArticle(find<QGroupBox>(main, "frameArticle")),
      labANR(find<QLabel>(main, "labANR")),
      labName(find<QLabel>(main, "labName")),
      labABM(find<QLabel>(main, "labABM")),
      labWST(find<QLabel>(main, "labWST")),
      labM1(find<QLabel>(main, "labM1")),
      labM2(find<QLabel>(main, "labM2")),
      labM3(find<QLabel>(main, "labM3")),
      Text1(find<QPlainTextEdit>(main, "Text1")),
      txtXML(find<QPlainTextEdit>(main, "txtXML")),
      imgHelp(find<QLabel>(main, "imgHelp")),
      menuBar(find<QMenuBar>(main, "menuBar")),
      mnuImportFile(find<QAction>(main, "mnuImportFile")),
      StatusBar(find<QStatusBar>(main, "StatusBar"))
{
}
