#pragma once

class AppContext;
class QWidget;

// What the other windows may ask of the main window without reaching into
// its controls. The main window answers for its context while it exists;
// without one (a window opened on its own) there is nothing to ask.
class MainWindowLink
{
public:
    // The five target boxes of frame "(3) Daten exportieren ".
    struct ExportToggles
    {
        bool TXT = false;
        bool XLS = false;
        bool MDB = false;
        bool PRN = false;
        bool XML = false;
    };

    // The main window of CONTEXT, or null while there is none.
    static MainWindowLink *of(const AppContext &context);
    // Its window, or null while there is none.
    static QWidget *windowOf(const AppContext &context);

    // The window itself: shown again when another window closes, the owner
    // of messages about its work.
    virtual QWidget *widget() = 0;
    // Ticks the target boxes as the export settings now hold them; each box
    // stores its change as a click would.
    virtual void setExportToggles(const ExportToggles &toggles) = 0;
    // Chooses the zero-based scanner port of frame "(1) Kabelverbindung ".
    virtual void choosePort(int index) = 0;
    // Ticks "Lösche Scanner nach Lesen" and "Trenne Verbind. nach Lesen".
    virtual void tickReadOptions() = 0;
    // Shows or hides the box with the last web shop request (txtXML).
    virtual void showRequestBox(bool visible) = 0;

protected:
    MainWindowLink() = default;
    ~MainWindowLink();
    // Answers for CONTEXT from now on, until destroyed.
    void attachTo(const AppContext &context);

private:
    const AppContext *m_context = nullptr;
};
