#pragma once
// Links in the user's desktop and programs menu, as XDG desktop entries: the desktop folder
// comes from `xdg-user-dir DESKTOP` (else ~/Desktop), the programs menu is
// $XDG_DATA_HOME/applications (else ~/.local/share/applications). An entry starts its target in
// its working folder with no arguments, shows the given icon file, and is valid for
// desktop-file-validate whatever characters the paths hold.
//
// Thread safety: the caller's thread only.

#include <string>

namespace platform::links {

// What a link holds.
struct Link {
    std::string name;          // the name shown under the icon
    std::string targetPath;    // the program, an absolute path
    std::string workingFolder; // where it starts
    std::string iconFile;      // an absolute path to a picture
};

// The user's desktop folder, or empty when there is no home folder to find it from.
std::string DesktopFolder();
// The user's programs menu folder, or empty when there is no home folder to find it from.
std::string ProgramsFolder();

// The desktop entry for the link.
std::string EntryText(const Link& link);
// The line of an entry that starts the target ("Exec=..."), as EntryText writes it.
std::string ExecLine(const Link& link);

// Writes the link's entry as `file`, replacing what was there in one step; a desktop entry is
// made executable, as desktops want of the launchers they show. The file's folder must exist.
// False when the entry could not be written.
bool SaveLink(const std::string& file, const Link& link, bool onDesktop);

} // namespace platform::links
