#pragma once

#include <array>
#include <cstddef>

// The columns of the settings table in table order (ID comes first and is
// not listed): what each holds, which export target's tab edits it, and the
// value the export settings window puts in when that target is reset. The
// schema creates the table from this list and the settings store reads and
// writes by it; no other code names the table.

namespace Settings {

enum class Kind {
    Key,      // the computer name
    Flag,     // "1" on, "0" off
    Code,     // one character: a list entry number or "F"/"P"
    Text,     // free text, trimmed of blanks and cut to maxLength when the export settings are saved
    DateTime, // date-time text
    Number,   // decimal digits
};

// Where a reset takes the value from.
enum class Default {
    None,           // not an export column; a reset leaves it alone
    Fixed,          // the text in defaultText
    SystemPrinter,  // the system's default printer ("" when there is none)
    ShopAddress,    // "https://" + the host of the shop interface of the system record
};

struct Column
{
    const char *name;
    Kind kind;
    const char *target; // "TXT", "XLS", "MDB", "PRN", "XML": the export tab; "" for none
    Default from;
    const char *defaultText;
    int maxLength; // for Text columns saved by the export settings window; 0 for others
    const char *meaning;
};

inline constexpr std::array columns{
    Column{"Computername", Kind::Key, "", Default::None, "", 0, "key of the computer"},
    Column{"SetupStatus", Kind::Flag, "", Default::None, "", 0, "\"1\" once the basic settings were saved"},
    Column{"SetupDatum", Kind::DateTime, "", Default::None, "", 0, "last save of the basic settings"},
    Column{"SetupExport", Kind::Flag, "", Default::None, "", 0, "\"1\" once the export settings were saved"},
    Column{"Datum", Kind::DateTime, "", Default::None, "", 0,
           "last change by the basic settings, the port choice or the two scanner boxes"},
    Column{"COMport", Kind::Number, "", Default::None, "", 0, "scanner port, 1 = COM1"},
    Column{"ScanReadDelAfter", Kind::Flag, "", Default::None, "", 0, "erase the scanner after reading"},
    Column{"ScanReadCloseAfter", Kind::Flag, "", Default::None, "", 0, "release the port after reading"},
    Column{"CheckUpdates", Kind::Flag, "", Default::None, "", 0, "weekly update check on"},
    Column{"CheckUpdatesNext", Kind::DateTime, "", Default::None, "", 0, "earliest day of the next update check"},
    Column{"InternetFix", Kind::Flag, "", Default::None, "", 0,
           "a permanent internet connection exists; article lookups allowed"},
    Column{"KLogin", Kind::Text, "", Default::None, "", 0, "shop login name, \"-\" when none"},
    Column{"KTypus", Kind::Code, "", Default::None, "", 0, "shop type: \"F\" company shop, \"P\" private shop"},
    Column{"KName", Kind::Text, "", Default::None, "", 0, "customer name"},
    Column{"KNR", Kind::Text, "", Default::None, "", 0, "customer number from the shop login, \"-\" when none"},
    Column{"XML_Graphity", Kind::Text, "", Default::None, "", 0, "shop login token, letter-rotated"},
    Column{"PRN_Drucker", Kind::Text, "PRN", Default::SystemPrinter, "", 5000, "printer name"},
    Column{"PRN_Vorschau", Kind::Code, "PRN", Default::Fixed, "0", 0, "\"0\" with print preview, \"1\" without"},
    Column{"TXT", Kind::Flag, "TXT", Default::Fixed, "0", 0, "text file export on"},
    Column{"XLS", Kind::Flag, "XLS", Default::Fixed, "0", 0, "workbook export on"},
    Column{"MDB", Kind::Flag, "MDB", Default::Fixed, "0", 0, "Access file export on"},
    Column{"PRN", Kind::Flag, "PRN", Default::Fixed, "0", 0, "printed order on"},
    Column{"XML", Kind::Flag, "XML", Default::Fixed, "1", 0, "web shop order on"},
    Column{"TXT_Verzeichnis", Kind::Text, "TXT", Default::Fixed, "[AppPath]EXPORT\\", 5000, "text file folder"},
    Column{"TXT_Datei", Kind::Text, "TXT", Default::Fixed, "Tarvolo[Datum].txt", 5000, "text file name"},
    Column{"TXT_StartFile", Kind::Text, "TXT", Default::Fixed, "xdg-open", 5000,
           "program started after the text file is written"},
    Column{"TXT_StartParam", Kind::Text, "TXT", Default::Fixed, "[Verzeichnis][Dateiname]", 5000,
           "parameters of that program"},
    Column{"TXT_Trennzeichen", Kind::Text, "TXT", Default::Fixed, ";", 10, "field separator of the text file"},
    Column{"TXT_Modus", Kind::Code, "TXT", Default::Fixed, "0", 0, "\"0\" append, \"1\" overwrite"},
    Column{"TXT_Start", Kind::Flag, "TXT", Default::Fixed, "0", 0, "start the program after writing"},
    Column{"XLS_Verzeichnis", Kind::Text, "XLS", Default::Fixed, "[AppPath]EXPORT\\", 5000, "workbook folder"},
    Column{"XLS_Datei", Kind::Text, "XLS", Default::Fixed, "Tarvolo[Datum].xlsx", 5000, "workbook file name"},
    Column{"XLS_Start", Kind::Code, "XLS", Default::Fixed, "1", 0, "\"0\" open the workbook, \"1\" not"},
    Column{"XLS_Print", Kind::Code, "XLS", Default::Fixed, "1", 0, "\"0\" print the workbook at once, \"1\" not"},
    Column{"XLS_Modus", Kind::Code, "XLS", Default::Fixed, "1", 0, "\"0\" append, \"1\" overwrite"},
    Column{"MDB_Verzeichnis", Kind::Text, "MDB", Default::Fixed, "[AppPath]EXPORT\\", 5000, "Access file folder"},
    Column{"MDB_Datei", Kind::Text, "MDB", Default::Fixed, "Tarvolo[Datum].mdb", 5000, "Access file name"},
    Column{"MDB_Modus", Kind::Code, "MDB", Default::Fixed, "0", 0, "\"0\" append, \"1\" overwrite"},
    Column{"XML_URL", Kind::Text, "XML", Default::ShopAddress, "", 5000, "address of the web shop interface"},
    Column{"XML_Parameter", Kind::Text, "XML", Default::Fixed, "[Login][Data]", 5000, "parameter text"},
    Column{"XML_Browser", Kind::Code, "XML", Default::Fixed, "0", 0,
           "\"0\" open the order import page after sending, \"1\" not"},
};

// The five export targets, each with a check box on the main window.
inline constexpr std::array<const char *, 5> exportTargets{"TXT", "XLS", "MDB", "PRN", "XML"};

} // namespace Settings
