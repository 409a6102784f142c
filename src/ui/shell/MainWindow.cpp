/*
 * The main window of the scanner program: it builds its widgets and menus, then hands groups of
 * them to four frame objects that do the scanner, list, article and export work. The window
 * connects those frames to each other, to its protocol box and status bar, and answers the
 * application's events. After construction startUp must run: it prepares the database, fills the
 * port list, restores settings and either shows the window or leaves it hidden for the first-run
 * setup. Closing it closes every window and so ends the program.
 */
#include "ui/shell/MainWindow.h"

#include "ui/browser/ArticlePanel.h"
#include "ui/browser/ScanBrowser.h"
#include "core/app/StartUp.h"
#include "ui/export/ExportFrame.h"
#include "ui/export/OrdersWindow.h"
#include "core/scanner/ScannerDriver.h"
#include "ui/scanner/ScannerFrame.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FlowLayout.h"
#include "core/app/Dialogs.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/ServerWaitWindow.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"
#include "core/app/LocalNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A label whose access key moves the focus to BUDDY.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    InstallServerWaitWindow();
    setObjectName(QStringLiteral("frmImportScan"));
    setWindowTitle(QStringLiteral("..::  Tarvolo  (Quarnholt GmbH)  ::.."));
    // Title, system menu, minimize and close buttons only; the window gets no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont base(QStringLiteral("Tahoma"));
    base.setPointSizeF(9);
    setFont(base);
    // buildUi creates the menu bar that buildMenus fills, and both must run before the frames
    // below, which take the widget and action pointers they create.
    buildUi();
    buildMenus();
    // Registers this window as the main one; the destructor checks this before clearing the shop
    // callback.
    m_context.events.setMainWindow(this);
    // Stored settings from the setup windows reach this window through these events.
    connect(&m_context.events, &AppEvents::exportTargetsStored, this, &MainWindow::tickExportTargets);
    connect(&m_context.events, &AppEvents::basicSettingsStored, this, &MainWindow::takeBasicSettings);
    connect(&m_context.events, &AppEvents::debugModeChanged, this, &MainWindow::showRequestBox);
    // When another window asks for the main window back, it is shown and raised above the others.
    connect(&m_context.events, &AppEvents::mainWindowWanted, this, [this] {
        show();
        raise();
    });
    // Shop request documents land in the hidden debug box; the destructor removes this callback so
    // it cannot reach a deleted window.
    m_context.shopRequestText = [this](const QString &document) { m_shopRequestText->setPlainText(document); };

    // The menu action comes from buildMenus and the other controls from buildUi, so this
    // construction must follow both.
    m_scannerFrame = new ScannerFrame(*this,
                                      {m_portBox, m_deviceStateField, m_openPortButton, m_closePortButton, m_readButton,
                                       m_eraseButton, m_scanButton, m_eraseAfterReadCheck, m_closeAfterReadCheck,
                                       m_importFileAction},
                                      m_context);
    m_scanBrowser = new ScanBrowser(
        *this, {m_articleFilterEdit, m_filterButton, m_showAllButton, m_batchBox, m_positionsList}, m_context);
    m_articlePanel = new ArticlePanel(*this,
                                      {m_articleNumberLabel, m_designationLabel, m_dimensionsLabel, m_materialLabel,
                                       m_singleQuantityLabel, m_smallPackLabel, m_largePackLabel},
                                      m_context);
    // The batch box and article filter go to both ScanBrowser and ExportFrame; both frames work on
    // the same two controls.
    m_exportFrame = new ExportFrame(*this,
                                    {m_shopCheck, m_printCheck, m_textFileCheck, m_workbookCheck, m_accessFileCheck,
                                     m_exportButton, m_batchBox, m_articleFilterEdit},
                                    m_context);

    // The frames talk to each other and to the protocol box through this window.
    // An article number typed without Enter is listed before the export
    // reads it: list and files never differ.
    connect(m_exportFrame, &ExportFrame::aboutToExport, m_scanBrowser, &ScanBrowser::ListTypedFilter);
    connect(m_scannerFrame, &ScannerFrame::protocolLine, this, &MainWindow::WriteToLog);
    connect(m_scannerFrame, &ScannerFrame::batchStored, this, [this](qint64 scanId) {
        // The list shows the stored batch's positions, filtered on the ScanID column, before the
        // batch list is refilled.
        m_scanBrowser->ShowScanPositions(QStringLiteral("ScanID"), QString::number(scanId));
        m_scanBrowser->FillScanIdList();
        // This import's batch, not the newest one: another computer on the
        // same database may have stored a batch since.
        m_scanBrowser->SelectBatch(scanId);
    });
    // Choosing an article in the list fills the article panel.
    connect(m_scanBrowser, &ScanBrowser::articleChosen, m_articlePanel, &ArticlePanel::ItemClick);
    // An export notice goes both to the protocol box and, until the next message, to the status
    // bar.
    connect(m_exportFrame, &ExportFrame::notice, this, [this](const QString &line) {
        WriteToLog(line);
        m_statusBar->showMessage(line);
    });

    // F1 anywhere in the window opens the local help page.
    InstallHelpKey(m_context, this, QStringLiteral("Sourcecode/def/3lokal.htm"));
    // Esc asks before it ends the program, as closing the window would not
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // close() runs only when the user agrees; closeEvent then closes every window.
        if (m_context.ask({Notice::Icon::Question, QString::fromLatin1(AppTitle), QStringLiteral("Tarvolo beenden?")},
                          this))
            close();
    });
    // False: Esc stays with the shortcut above, which asks before ending.
    InstallWindowKeys(this, nullptr, false);
}

MainWindow::~MainWindow()
{
    // Another main window may have registered since; its callback must stay, so only the
    // registered window clears it.
    if (m_context.events.mainWindow() == this)
        m_context.shopRequestText = nullptr;
}

// Ticks the five export boxes to match the stored targets.
void MainWindow::tickExportTargets(const ExportTargetFlags &targets)
{
    // The stored target names map onto the boxes: TXT text file, XLS workbook, MDB database file,
    // PRN print, XML shop.
    m_textFileCheck->setChecked(targets.TXT);
    m_workbookCheck->setChecked(targets.XLS);
    m_accessFileCheck->setChecked(targets.MDB);
    m_printCheck->setChecked(targets.PRN);
    m_shopCheck->setChecked(targets.XML);
}

// PORT is an index into the port list, where 0 is COM1. A first setup also ticks both after-read
// options.
void MainWindow::takeBasicSettings(int port, bool first)
{
    m_portBox->setCurrentIndex(port);
    if (first) {
        m_eraseAfterReadCheck->setChecked(true);
        m_closeAfterReadCheck->setChecked(true);
    }
}

// Follows the debug mode: the shop request box is visible only while it is on.
void MainWindow::showRequestBox(bool visible) { m_shopRequestText->setVisible(visible); }

void MainWindow::buildUi()
{
    // The root layout has no margins, so the menu bar and status bar reach the window's edges; the
    // body below has its own.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_menuBar = named(new QMenuBar(this), "menuBar");
    // setMenuBar keeps the bar above all other layout content.
    root->setMenuBar(m_menuBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 4);
    body->setSpacing(6);
    // Stretch 1: extra window height goes to the body, and within it to the bottom row.
    root->addLayout(body, 1);

    // header: icon, title, help picture, rule
    body->addLayout(buildHeader());
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    body->addWidget(rule);

    // frames (1), (2), (3) side by side; on a narrow screen they wrap below
    // each other
    auto *top = new FlowLayout(nullptr, body->spacing());
    body->addLayout(top);
    top->addWidget(buildCableFrame());
    top->addWidget(buildReadFrame());
    top->addWidget(buildExportFrame(), 1);

    // frame (4) on the left, article panel and protocol on the right
    auto *bottom = new QHBoxLayout;
    body->addLayout(bottom, 1);
    // Extra width splits 3:2 between the positions frame and the right column.
    bottom->addWidget(buildPositionsFrame(), 3);
    auto *right = new QVBoxLayout;
    bottom->addLayout(right, 2);
    // The article panel and the protocol share the right column's height equally.
    right->addWidget(buildArticleFrame(), 1);
    right->addWidget(buildProtocolFrame(), 1);

    m_shopRequestText = named(new QPlainTextEdit(this), "txtXML");
    // This starting text stays until a shop request replaces it through the context callback.
    m_shopRequestText->setPlainText(QStringLiteral("XMLdebugText\r\n"));
    m_shopRequestText->setAccessibleName(QStringLiteral("Web-Shop-Anfrage"));
    // Hidden until debug mode is switched on (showRequestBox).
    m_shopRequestText->setVisible(false);
    body->addWidget(m_shopRequestText);

    m_statusBar = named(new QStatusBar(this), "StatusBar");
    root->addWidget(m_statusBar);

    // Starting size; startUp centres the window on the screen.
    resize(861, 520);
}

QLayout *MainWindow::buildHeader()
{
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    auto *title = new QLabel(QStringLiteral("Tarvolo - Scannererfassung"), this);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(15.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // The title is Arial 15.75 pt bold in orange, unlike the 12 pt headings of the tool windows.
    title->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0);"));
    auto *help = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), this);
    // An empty topic opens the help's start page.
    connect(help, &HelpPicture::clicked, this, [this] { ShowHelpTopic(m_context, QString()); });
    m_helpPicture = help;
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_helpPicture);
    return header;
}

QGroupBox *MainWindow::buildCableFrame()
{
    auto *frameCable = named(new QGroupBox(QStringLiteral("(1) Kabelverbindung "), this), "frameCable");
    auto *cable = new QGridLayout(frameCable);
    m_portBox = named(new QComboBox(frameCable), "SelectCOMcb");
    m_deviceStateField = named(new QLineEdit(frameCable), "tbDeviceState");
    m_deviceStateField->setReadOnly(true);
    // Access keys O and M for the buttons; the labels below take C and U.
    m_openPortButton = named(new QPushButton(QStringLiteral("Öffne C&OM"), frameCable), "OpenCom");
    m_closePortButton = named(new QPushButton(QStringLiteral("Schließe CO&M"), frameCable), "CloseCom");
    cable->addWidget(buddyLabel(QStringLiteral("&COM Port"), m_portBox, frameCable), 0, 0);
    cable->addWidget(buddyLabel(QStringLiteral("Stat&us"), m_deviceStateField, frameCable), 0, 1);
    cable->addWidget(m_portBox, 1, 0);
    cable->addWidget(m_deviceStateField, 1, 1);
    cable->addWidget(m_openPortButton, 2, 0);
    cable->addWidget(m_closePortButton, 2, 1);
    return frameCable;
}

QGroupBox *MainWindow::buildReadFrame()
{
    auto *frameRead = named(new QGroupBox(QStringLiteral("(2) Scanner auslesen "), this), "frameRead");
    auto *read = new QGridLayout(frameRead);
    m_readButton = named(new QPushButton(QStringLiteral("&Auslesen"), frameRead), "ReadBarCode");
    m_eraseButton = named(new QPushButton(QStringLiteral("&Löschen"), frameRead), "ClearBarcodes");
    // This box has no access key in its caption; InstallWindowKeys gives it a free one.
    m_eraseAfterReadCheck = named(new QCheckBox(QStringLiteral("Lösche Scanner nach Lesen"), frameRead), "chkReadDel");
    m_closeAfterReadCheck =
        named(new QCheckBox(QStringLiteral("Trenne &Verbind. nach Lesen"), frameRead), "chkSeparateCom");
    m_scanButton = named(new QPushButton(QStringLiteral("&Scannen"), frameRead), "cmdScan");
    m_scanButton->setToolTip(QStringLiteral("Barcodes mit einem Scanner erfassen, der wie eine Tastatur tippt, oder "
                                            "von Hand eingeben"));
    // a box is as wide as its caption: a click beside it does not tick it
    for (QCheckBox *box : {m_eraseAfterReadCheck, m_closeAfterReadCheck})
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    read->addWidget(m_readButton, 0, 0);
    read->addWidget(m_eraseButton, 0, 1);
    read->addWidget(m_scanButton, 0, 2);
    // The check boxes span all three columns under the buttons.
    read->addWidget(m_eraseAfterReadCheck, 1, 0, 1, 3);
    read->addWidget(m_closeAfterReadCheck, 2, 0, 1, 3);
    return frameRead;
}

QGroupBox *MainWindow::buildExportFrame()
{
    auto *frameExport = named(new QGroupBox(QStringLiteral("(3) Daten exportieren "), this), "frameExport");
    auto *exp = new QGridLayout(frameExport);
    m_shopCheck = named(new QCheckBox(QStringLiteral("an &Webshop senden"), frameExport), "chkXML");
    m_printCheck = named(new QCheckBox(QStringLiteral("Druc&ken"), frameExport), "chkPRN");
    m_textFileCheck = named(new QCheckBox(QStringLiteral("&TXT-Datei erzeugen"), frameExport), "chkTXT");
    m_workbookCheck = named(new QCheckBox(QStringLiteral("Excel-Datei erzeu&gen"), frameExport), "chkXLS");
    m_accessFileCheck = named(new QCheckBox(QStringLiteral("Access-Date&i"), frameExport), "chkMDB");
    m_exportButton = named(new QPushButton(QStringLiteral("E&xport durchführen"), frameExport), "cmdExport");
    for (QCheckBox *box : {m_shopCheck, m_printCheck, m_textFileCheck, m_workbookCheck, m_accessFileCheck})
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Shop, print and text file form the left column; workbook, database file and the export
    // button form the right.
    exp->addWidget(m_shopCheck, 0, 0);
    exp->addWidget(m_printCheck, 1, 0);
    exp->addWidget(m_textFileCheck, 2, 0);
    exp->addWidget(m_workbookCheck, 0, 1);
    exp->addWidget(m_accessFileCheck, 1, 1);
    exp->addWidget(m_exportButton, 2, 1);
    return frameExport;
}

QGroupBox *MainWindow::buildPositionsFrame()
{
    auto *framePositions = named(new QGroupBox(QStringLiteral("(4) gescannte Positionen  "), this),
                                 "framePositions");
    auto *positions = new QVBoxLayout(framePositions);
    // the article filter and the batch selector side by side, or below each
    // other when the window is narrow
    auto *filters = new FlowLayout(nullptr, 8);
    auto *articleGroup = new QWidget(framePositions);
    auto *filter = new QHBoxLayout(articleGroup);
    filter->setContentsMargins(0, 0, 0, 0);
    auto *batchGroup = new QWidget(framePositions);
    auto *batch = new QHBoxLayout(batchGroup);
    batch->setContentsMargins(0, 0, 0, 0);
    m_articleFilterEdit = named(new QLineEdit(framePositions), "txtANR");
    m_filterButton = named(new QPushButton(QStringLiteral("&Filter"), framePositions), "cmdReadANR");
    m_showAllButton = named(new QPushButton(QStringLiteral("alle Artikel &zeigen"), framePositions), "cmdShowAll");
    m_batchBox = named(new QComboBox(framePositions), "cboScanID");
    // The batch box is wide enough for at least 20 characters and the filter edit is at least 110
    // pixels, which sets the least widths FlowLayout wraps on.
    m_batchBox->setMinimumContentsLength(20);
    m_articleFilterEdit->setMinimumWidth(110);
    filter->addWidget(buddyLabel(QStringLiteral("A&rtikel-Nr.:"), m_articleFilterEdit, framePositions));
    filter->addWidget(m_articleFilterEdit, 2);
    filter->addWidget(m_filterButton);
    filter->addWidget(m_showAllButton);
    batch->addWidget(buddyLabel(QStringLiteral("Sca&n-ID:"), m_batchBox, framePositions));
    batch->addWidget(m_batchBox, 1);
    filters->addWidget(articleGroup, 2);
    filters->addWidget(batchGroup, 3);
    positions->addLayout(filters);
    // A tree view used as a flat list: no root decoration, one whole row selected at a time, no
    // editing.
    m_positionsList = named(new QTreeView(framePositions), "lvwCustomer");
    m_positionsList->setRootIsDecorated(false);
    m_positionsList->setUniformRowHeights(true);
    m_positionsList->setAlternatingRowColors(false);
    m_positionsList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_positionsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_positionsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_positionsList->setAccessibleName(QStringLiteral("gescannte Positionen"));
    positions->addWidget(m_positionsList, 1);
    return framePositions;
}

QGroupBox *MainWindow::buildArticleFrame()
{
    auto *frameArticle = named(new QGroupBox(QStringLiteral("Aktueller Artikel"), this), "frameArticle");
    auto *article = new QVBoxLayout(frameArticle);
    article->setSpacing(2);
    m_articleNumberLabel = named(new QLabel(frameArticle), "labANR");
    m_designationLabel = named(new QLabel(frameArticle), "labName");
    m_dimensionsLabel = named(new QLabel(frameArticle), "labABM");
    m_materialLabel = named(new QLabel(frameArticle), "labWST");
    m_singleQuantityLabel = named(new QLabel(frameArticle), "labM1");
    m_smallPackLabel = named(new QLabel(frameArticle), "labM2");
    m_largePackLabel = named(new QLabel(frameArticle), "labM3");
    QFont bold = m_articleNumberLabel->font();
    bold.setBold(true);
    m_articleNumberLabel->setFont(bold);
    // A dash stands in the four text labels until an article is chosen; the three quantity labels
    // stay empty.
    for (QLabel *label : {m_articleNumberLabel, m_designationLabel, m_dimensionsLabel, m_materialLabel})
        label->setText(QStringLiteral("-"));
    for (QLabel *label : {m_articleNumberLabel, m_designationLabel, m_dimensionsLabel, m_materialLabel,
                          m_singleQuantityLabel, m_smallPackLabel, m_largePackLabel}) {
        // Wrapped, mouse-selectable text lets a long designation be read and copied.
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        article->addWidget(label);
    }
    article->addStretch(1);
    // The panel never gets narrower than 260 pixels.
    frameArticle->setMinimumWidth(260);
    return frameArticle;
}

QGroupBox *MainWindow::buildProtocolFrame()
{
    auto *frameProtocol = named(new QGroupBox(QStringLiteral("Scanner-Protokoll  "), this), "frameProtocol");
    auto *protocol = new QVBoxLayout(frameProtocol);
    m_protocol = named(new QPlainTextEdit(frameProtocol), "Text1");
    m_protocol->setReadOnly(true);
    // every line whole: a long one wraps at a word instead of running off the right
    m_protocol->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_protocol->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // An always-shown vertical bar keeps the text width fixed, so lines do not rewrap when the
    // protocol first fills the box.
    m_protocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_protocol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_protocol->setAccessibleName(QStringLiteral("Scanner-Protokoll"));
    protocol->addWidget(m_protocol);
    return frameProtocol;
}

void MainWindow::buildMenus()
{
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&Datei"));
    file->setObjectName(QStringLiteral("mnuDatei"));
    // The lambda reads m_scannerFrame when triggered; the frame is created after buildMenus
    // returns.
    m_importFileAction = file->addAction(QStringLiteral("Barcodes aus Datei &importieren …"), this,
                                         [this] { m_scannerFrame->ImportBarcodeFile(); });
    m_importFileAction->setObjectName(QStringLiteral("mnuImportFile"));
    QAction *orders = file->addAction(QStringLiteral("Bes&tellungen …"), this, [this] {
        // one journal window; it places an order again through the export frame
        if (auto *open = findChild<OrdersWindow *>(QStringLiteral("frmBestellungen"))) {
            open->reload();
            open->raise();
            open->activateWindow();
            return;
        }
        auto *window = new OrdersWindow(
            m_context, [this](qint64 order) { m_exportFrame->runOrderAgain(order); }, this);
        // Parented to the main window and deleted on close, so findChild above finds it only while
        // it is open.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    orders->setObjectName(QStringLiteral("mnuBestellungen"));
    QAction *updates = file->addAction(QStringLiteral("&Updates prüfen"));
    updates->setObjectName(QStringLiteral("mnuUpdates"));
    connect(updates, &QAction::triggered, this, [this, updates] {
        const BusyGuard busy{updates};
        // The update check is optional in the context; the menu calls it with true, startUp with
        // false.
        if (m_context.updateCheck)
            m_context.updateCheck(m_context, true);
    });
    // Ends the program by closing every window.
    file->addAction(QStringLiteral("&Beenden"), this, [] { CloseAllForms(); });

    // Builds a menu handler that opens a window through OPEN and then hides the main window; such
    // windows show it again when they close.
    const auto openAndHide = [this](QWidget *(*open)(AppContext &)) {
        return [this, open] {
            open(m_context);
            hide();
        };
    };
    QMenu *settings = m_menuBar->addMenu(QStringLiteral("&Einstellungen"));
    settings->setObjectName(QStringLiteral("mnuEinstellungen"));
    settings->addAction(QStringLiteral("&Benutzer und Rechte"), this, [this] {
        // No user administration yet: the entry only shows a message.
        m_context.dialogs.message(Dialogs::Icon::Critical, QString::fromLatin1(AppTitle),
                                  QStringLiteral("Benutzerverwaltung wird nachgeliefert, nutzen Sie "
                                                 "ggf. später Datei > Updates"),
                                  this);
    });
    settings->addAction(QStringLiteral("&Scanner"), this, openAndHide(&OpenSetScan));
    settings->addAction(QStringLiteral("&Datenexport einstellen"), this, openAndHide(&OpenSetExport));
    settings->addAction(QStringLiteral("&Grundeinstellungen"), this, openAndHide(&OpenSetSetup));

    QMenu *help = m_menuBar->addMenu(QStringLiteral("&Hilfe"));
    help->setObjectName(QStringLiteral("mnuHilfe"));
    help->addAction(QStringLiteral("&Hilfe zeigen"), this, [this] { ShowHelpTopic(m_context, QString()); });
    help->addAction(QStringLiteral("&Verbesserung vorschlagen"), this, openAndHide(&OpenHelpVerb));
    help->addAction(QStringLiteral("&Impressum"), this, openAndHide(&OpenHelpImp));
    help->addAction(QStringLiteral("V&ersion"), this, openAndHide(&OpenHelpVers));
}

MainWindow::StartResult MainWindow::startUp()
{
    // Centred before it is shown; CenterForm places it again when it first appears.
    CenterForm(this);

    // Adding the indexes a database of an earlier version lacks takes a few
    // seconds for a million positions, once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const StartUpResult start = PrepareStart(m_context);
    // The wait cursor is restored before any message can be shown.
    QGuiApplication::restoreOverrideCursor();
    // Stopped: each start message is shown, every window closes and the program ends.
    if (start.outcome == StartUpResult::Outcome::Stopped) {
        for (const StartUpResult::Message &message : start.messages)
            m_context.tell(message);
        CloseAllForms();
        return StartResult::Stopped;
    }

    m_portBox->clear();
    // Ports COM1 to COM16 sit at indexes 0 to 15.
    for (int port = 1; port <= 16; ++port)
        m_portBox->addItem(QStringLiteral("COM%1").arg(port));
    m_portBox->setCurrentIndex(0);
    // Without a settings record the list stays at COM1.
    if (start.settings)
        restoreFromSettings(*start.settings);

    // First run: the main window stays hidden while the setup window opens.
    if (m_context.switches.FirstRun) {
        hide();
        OpenSetSetup(m_context);
    }

    m_scanBrowser->SetupListColumns();
    m_scanBrowser->FillScanIdList();
    m_context.scanner.csp2SetDebugMode(1);
    // A fresh start: an empty protocol, the port shown as not connected and the close-port button
    // disabled.
    m_protocol->clear();
    m_deviceStateField->setText(QStringLiteral("Nicht Verbunden"));
    m_closePortButton->setEnabled(false);

    // the first thing to do at the desk: read the scanner
    m_readButton->setFocus(Qt::OtherFocusReason);

    // Not shown on a first run; the caller gets FirstRun.
    if (m_context.switches.FirstRun)
        return StartResult::FirstRun;
    show();
    // The due update check runs only once the window is on screen.
    if (start.updateDue && m_context.updateCheck)
        m_context.updateCheck(m_context, false);
    return StartResult::Ready;
}

void MainWindow::restoreFromSettings(const SettingsRecord &settings)
{
    // Stored ports count from 1: port 5 selects index 4, COM5; no stored port selects COM1.
    m_portBox->setCurrentIndex(settings.port().value_or(1) - 1);

    // Restoring the boxes stores nothing: their values come from the record.
    const std::pair<QCheckBox *, const char *> boxes[] = {{m_eraseAfterReadCheck, "ScanReadDelAfter"},
                                                          {m_closeAfterReadCheck, "ScanReadCloseAfter"},
                                                          {m_textFileCheck, "TXT"},
                                                          {m_workbookCheck, "XLS"},
                                                          {m_accessFileCheck, "MDB"},
                                                          {m_printCheck, "PRN"},
                                                          {m_shopCheck, "XML"}};
    for (const auto &[box, column] : boxes) {
        // The blocker lasts one turn of the loop, silencing only that box.
        const QSignalBlocker quiet(box);
        box->setChecked(settings.flag(column));
    }
}

void MainWindow::WriteToLog(const QString &text) { AppendLine(m_protocol, text); }

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Accepted at once: closing the main window closes every other window too, ending the program.
    event->accept();
    CloseAllForms();
}

bool MainWindow::event(QEvent *event)
{
    // the first activation repaints the window once
    if (event->type() == QEvent::WindowActivate && !m_activatedBefore) {
        m_activatedBefore = true;
        // update() schedules one repaint of the whole window.
        update();
    } else if (event->type() == QEvent::WindowActivate) {
        // back from another window or program: the list looks again
        m_scanBrowser->windowActivated();
    }
    // Every event, WindowActivate included, still goes on to QWidget.
    return QWidget::event(event);
}
