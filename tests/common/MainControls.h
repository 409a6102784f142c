#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QWidget>

// The controls of the main window (frmImportScan), found by their names as
// a user's tools find them. A missing name ends the test run.
struct MainControls
{
    explicit MainControls(const QWidget &main);

    QComboBox *SelectCOMcb;
    QLineEdit *tbDeviceState;
    QPushButton *OpenCom;
    QPushButton *CloseCom;
    QPushButton *ReadBarCode;
    QPushButton *ClearBarcodes;
    QPushButton *cmdScan;
    QCheckBox *chkReadDel;
    QCheckBox *chkSeparateCom;
    QCheckBox *chkXML;
    QCheckBox *chkPRN;
    QCheckBox *chkTXT;
    QCheckBox *chkXLS;
    QCheckBox *chkMDB;
    QPushButton *cmdExport;
    QLineEdit *txtANR;
    QPushButton *cmdReadANR;
    QPushButton *cmdShowAll;
    QComboBox *cboScanID;
    QTreeView *lvwCustomer;
    QGroupBox *frameArticle;
    QLabel *labANR;
    QLabel *labName;
    QLabel *labABM;
    QLabel *labWST;
    QLabel *labM1;
    QLabel *labM2;
    QLabel *labM3;
    QPlainTextEdit *Text1;
    QPlainTextEdit *txtXML;
    QLabel *imgHelp;
    QMenuBar *menuBar;
    QAction *mnuImportFile;
    QStatusBar *StatusBar;
};

// Short form for one control: ui(window).chkXML.
inline MainControls ui(const QWidget &main) { return MainControls(main); }
