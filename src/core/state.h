// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands share: the paths and flags of the program state (unit UnitVar and
// unit_filefkt of the design) and the values held by the window's controls. The window
// owns one Workspace, copies its controls into it before a command and shows the result
// afterwards; the command line builds one from its options.
#pragma once

#include "core/codepage.h"
#include "core/filelist.h"
#include "core/htmlcontext.h"
#include "core/paths.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// The five placeholder characters. The section sign is U+00A7, two bytes in UTF-8.
inline constexpr char PrevPageChar = '#';
inline constexpr char NextPageChar = '|';
inline constexpr char PrevNameChar = '%';
inline constexpr std::string_view CurrentNameChar = "\u00A7";
inline constexpr char NextNameChar = '$';

struct Switches {
    bool datVor = true;  // '#', CheckBoxDatvor
    bool datNach = true; // '|', CheckBoxDatnach
    bool vor = true;     // '%', CheckBoxvor
    bool akt = true;     // the section sign, CheckBoxakt
    bool nach = true;    // '$', CheckBoxnach
};

// What a placeholder puts in: the previous or next page (per link only), the previous,
// current or next name.
enum class PlaceholderRole { PrevPage, NextPage, PrevName, Name, NextName };

// The five placeholders: each one's character, the switch that turns it on and what it
// puts in, in the order "Platzhalter=" lists the ones switched off.
struct Placeholder {
    std::string_view character;
    bool Switches::*on;
    PlaceholderRole role;
};
inline constexpr Placeholder placeholders[] = {
    {std::string_view(&PrevNameChar, 1), &Switches::vor, PlaceholderRole::PrevName},
    {CurrentNameChar, &Switches::akt, PlaceholderRole::Name},
    {std::string_view(&NextNameChar, 1), &Switches::nach, PlaceholderRole::NextName},
    {std::string_view(&PrevPageChar, 1), &Switches::datVor, PlaceholderRole::PrevPage},
    {std::string_view(&NextPageChar, 1), &Switches::datNach, PlaceholderRole::NextPage},
};

// The placeholder `text` starts with, or nullptr.
inline const Placeholder* placeholderAt(std::string_view text) {
    for (const Placeholder& p : placeholders)
        if (!text.empty() && text.front() == p.character.front() && text.starts_with(p.character))
            return &p;
    return nullptr;
}

enum class Mode {
    OneFile,
    PerLink
}; // RadioButton1 "Eine Datei" / RadioButton2 "Pro Link Eine Datei"

// Order of the list after reading ("Optionen > Sortierung").
enum class SortOrder {
    Name,    // case-insensitive, ties by the bytes: the order of the start state
    Natural, // "Natürlich": numbers by value, German letters
    Date,    // modification time, ties by name
    Size,    // ties by name
    Track,   // "Titelnummer": album, disc and track number of the tags, then name
    Taken,   // "Aufnahmedatum": when a photo was taken or a video made, else the file's
             // date; ties by name
};

// How "Einlesen" lists ("Optionen"): the start state lists one folder by name.
struct ListOptions {
    bool subfolders = false; // "Unterordner einbeziehen"
    SortOrder sort = SortOrder::Name;
    bool descending = false; // "Absteigend"
};

// The state shared by the commands. All strings are UTF-8; paths use '/'.
struct ProgramState {
    std::string SourceDir;
    std::string OutputPath;
    std::string HeaderFile;
    std::string LinkFile;
    std::string FooterFile;
    bool FilesRead = false;
    std::int32_t FoundCount = 0;
};

// Default texts of the three editors (whole texts: every line followed by CR LF).
std::string defaultHeaderText();
std::string defaultLinkTemplateText();
std::string defaultFooterText();
// Home address filled in at start.
std::string defaultHomeUrl();
// Patterns offered by the filter box, the first one being its start text.
const std::vector<std::string>& defaultFilters();

// Settings beyond the controls of the layout (menu "Optionen"). Their start values are
// those of a fresh program; a project stores the ones that differ.
// How per-link pages are named ("Seitennamen"): the file's name with its extension
// replaced ("ohne Endung": lied.mp3 -> lied.html), or kept ("mit Endung": lied.mp3.html),
// which gives every file a page of its own.
enum class PageNames { Stem, Full };

// "Optionen > Vorschaubilder…": thumbnails for {Vorschaubild}, made in a folder of their
// own beside the page that shows them.
enum class ThumbFormat { Jpeg, Webp };

struct ThumbSettings {
    int size = 240;                         // longest edge in pixels
    ThumbFormat format = ThumbFormat::Jpeg; // JPEG (quality 85) or WebP, which keeps alpha
    std::string folder = "vorschau";        // one name, never a path
    std::uint64_t maxPixels = 100'000'000;  // larger images are refused, unread
    int webSize = 1600;                     // longest edge of the web copies ({Webbild})
};

struct Settings {
    Charset charset = Charset::Windows1252; // "Zeichensatz"
    Escaping escaping = Escaping::Needed;   // "Namen kodieren"
    PageNames pageNames = PageNames::Stem;  // "Seitennamen"
    bool fields = false;                    // "Felder": {Name}, {Größe}, ... are replaced
    ThumbSettings thumbs;                   // "Vorschaubilder"
    // "Basisadresse": the web address the output folder will have ("https://x.de/pod/"),
    // from which {URL} and {Seiten-URL} give absolute addresses. Empty: none set.
    std::string baseUrl;
};

// How a text file was read, to write the same text back the same way: a file read and
// saved again unchanged keeps its bytes, whatever the charset setting says.
struct TextOrigin {
    bool known = false;
    std::string text; // the whole text as read (UTF-8), unless fingerprinted
    FileEncoding encoding = FileEncoding::Windows1252;
    // A template's text is not held twice: its length and hash tell it is unchanged.
    bool fingerprinted = false;
    std::size_t size = 0;
    std::uint64_t hash = 0;
};

// A subfolder "Einlesen" could not search: its files are missing from the list.
struct SkippedFolder {
    std::string folder; // below the folder read, ending in '/' (UTF-8)
    int errorNumber = 0;
};

struct Workspace {
    ProgramState state;
    Settings settings;

    // The program's current folder: where relative paths are taken from. The folder
    // tree, a change of drive, every confirmed file dialog and an opened project set it.
    std::string currentDir;
    // The folder shown by the folder tree (DirectoryListBox1).
    std::string treeFolder;
    // Per-link pages go into treeFolder rather than OutputPath's folder: the tree moved
    // after AusgabeDatei chose (or a project set) the output (treeMovedTo, outputChosen).
    bool pagesFollowTree = false;

    // Controls.
    // ListBox1: in reading order, then as the user arranged it. An entry whose name on
    // disk is not valid UTF-8 is shown with each such byte read as a Windows-1252
    // character and keeps its bytes on disk beside (FileList::diskName).
    FileList files;
    // Subfolders the last "Einlesen" could not search (unreadable, or too deep to name):
    // told in its status line, and asked about before generating.
    std::vector<SkippedFolder> skippedFolders;
    std::string filter; // ComboBox1: patterns separated by ';', '!' excluding
    ListOptions listing;
    std::string header;       // Memo1, whole text
    std::string linkTemplate; // Memo3, whole text
    std::string footer;       // Memo2, whole text
    Switches switches;
    std::string homeUrl; // EditHomeUrl
    Mode mode = Mode::OneFile;
    // A template set's texts of the items' own pages ("Bildergalerie mit Seiten"): in
    // "Eine Datei" each item gets its page too, per link into the folder of the file,
    // with the same settings. Empty (the start): none.
    struct ItemPages {
        std::string header, linkTemplate, footer;
        bool operator==(const ItemPages&) const = default;
    };
    std::optional<ItemPages> itemPages;

    // How the files last read into the three editors and the last project were encoded.
    std::array<TextOrigin, 3> editorOrigins; // header, link template, footer
    TextOrigin projectOrigin;

    // The start state with `folder` as start folder (FormCreate): source folder, output
    // target, tree and current folder all equal it; default texts and switches.
    static Workspace startState(const std::string& folder);
};

} // namespace linkwerk
