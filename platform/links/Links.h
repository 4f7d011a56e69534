#pragma once
// Links in the user's desktop and programs menu, as XDG desktop entries: the desktop folder is
// the one the user-dirs file names (XDG_DESKTOP_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs; ~/Desktop when it names none), read here as the XDG rules describe
// it and never by a shell; the programs menu is $XDG_DATA_HOME/applications (else
// ~/.local/share/applications). An entry starts its target in its working folder with no
// arguments, shows the given icon file, and is valid for desktop-file-validate.
//
// Entries are written only for paths that desktops can start programs from: no "%" (a desktop
// may take it for a field code however it is quoted), no control characters, nothing that is not
// UTF-8. Quotes, blanks, "$", "`", "\" and other characters are quoted and escaped.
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
// The folder that a user-dirs file's text names for XDG_<name>_DIR (a "$HOME/..." or an absolute
// value in double quotes, the last such line winning), or empty when it names none.
std::string UserDirFromText(const std::string& text, const std::string& name,
                            const std::string& home);
// The user's programs menu folder, or empty when there is no home folder to find it from.
std::string ProgramsFolder();

// Why no entry can be written that starts programs from this path (a few words, such as
// "holds a \"%\""), or empty when one can.
std::string PathProblem(const std::string& path);

// The desktop entry for the link.
std::string EntryText(const Link& link);
// The line of an entry that starts the target ("Exec=..."), as EntryText writes it.
std::string ExecLine(const Link& link);

// Writes the link's entry as `file`, replacing what was there in one step; a desktop entry is
// made executable, as desktops want of the launchers they show. The file's folder must exist.
// False when the entry could not be written, or when a path of the link has a PathProblem.
bool SaveLink(const std::string& file, const Link& link, bool onDesktop);

} // namespace platform::links
