/*
 * Writes desktop entry files, the launcher links of Linux desktops, and finds the folders they go
 * in. DesktopFolder and ProgramsFolder work from environment variables, the former also from the
 * user-dirs file parsed by UserDirFromText. SaveLink checks the link's paths with PathProblem,
 * builds the contents with EntryText and puts them in place through a temporary file. Failures
 * come back as an empty string or false; nothing here logs.
 */
#include "platform/links/Links.h"

#include "platform/system/InputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::links {
namespace {

// The largest user-dirs file read: it holds a line for each of eight folders.
constexpr std::uint64_t kMaxUserDirsBytes = 64 << 10;

// Whether text is well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only begin overlong forms of ASCII, and leads
        // above F4 because they would pass U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // Indexed by sequence length: the smallest code that needs that many bytes. E0 9F BF
        // decodes to 0x7FF, below 0x800, and is refused as overlong; ED A0 80 gives 0xD800, a
        // surrogate.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A folder from an environment variable; the XDG base-directory rules ignore relative ones.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable fails the slash test too, so it counts as unset.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

// A string value: backslash and the control characters written as escapes.
std::string StringValue(const std::string& text) {
    // Works byte by byte; UTF-8 passes through unchanged, since the bytes of its multibyte
    // characters are all 0x80 or above.
    std::string value;
    for (char c : text) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// One argument of an Exec line: always in double quotes, with the characters that are special
// inside them escaped, and "%" doubled so that it is no field code.
std::string QuotedArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

// Finds the folder set for name in the text of a user-dirs file; empty when there is none. Lines
// that do not fit are skipped, and the last good one wins. With name DESKTOP and home /home/u, the
// line XDG_DESKTOP_DIR="$HOME/Desk" gives /home/u/Desk.
std::string UserDirFromText(const std::string& text, const std::string& name,
                            const std::string& home) {
    const std::string key = "XDG_" + name + "_DIR";
    std::string found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + start, end - start);
        // For a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
        std::size_t at = 0;
        const auto skipBlanks = [&] {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
                ++at;
            }
        };
        skipBlanks();
        if (line.compare(at, key.size(), key) != 0) {
            continue;
        }
        at += key.size();
        skipBlanks();
        // Also turns away longer names that merely begin with the key.
        if (at >= line.size() || line[at] != '=') {
            continue;
        }
        ++at;
        skipBlanks();
        if (at >= line.size() || line[at] != '"') {
            continue;
        }
        ++at;
        // A value is "$HOME", "$HOME/..." or an absolute path; nothing in it is expanded but
        // the leading $HOME, and a backslash takes the next character as it is.
        std::string value;
        // The character after $HOME must be a slash or the closing quote, so $HOMER/x is not taken
        // for the home folder. It is left for the loop below to read.
        if (line.compare(at, 5, "$HOME") == 0 &&
            (at + 5 < line.size() && (line[at + 5] == '/' || line[at + 5] == '"'))) {
            value = home;
            at += 5;
        } else if (at >= line.size() || line[at] != '/') {
            continue;
        }
        bool closed = false;
        for (; at < line.size(); ++at) {
            if (line[at] == '"') {
                closed = true;
                break;
            }
            // Stepping over the backslash means an escaped quote is copied instead of ending the
            // value.
            if (line[at] == '\\' && at + 1 < line.size()) {
                ++at;
            }
            value += line[at];
        }
        // An unclosed or empty value leaves an earlier good line in force. Text after the closing
        // quote is ignored.
        if (closed && !value.empty()) {
            found = value;
        }
    }
    return found;
}

// Needs an absolute HOME and answers empty without one, even if XDG_CONFIG_HOME is set. A missing
// or unreadable user-dirs file, or one without a usable desktop line, leads to the Desktop folder
// under HOME. Whether the folder exists is not checked.
std::string DesktopFolder() {
    const std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
        return {};
    }
    std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = home + "/.config";
    }
    std::string text;
    if (system::ReadInputFile(config + "/user-dirs.dirs", kMaxUserDirsBytes, &text)) {
        const std::string desktop = UserDirFromText(text, "DESKTOP", home);
        if (!desktop.empty()) {
            return desktop;
        }
    }
    return home + "/Desktop";
}

// HOME matters only when XDG_DATA_HOME is unset, empty or relative.
std::string ProgramsFolder() {
    const std::string data = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (!data.empty()) {
        return data + "/applications";
    }
    const std::string home = AbsoluteFromEnvironment("HOME");
    return home.empty() ? std::string() : home + "/.local/share/applications";
}

// For the target /g/a$b the quoting gives "/g/a\$b" and the string escaping then gives
// Exec="/g/a\\$b". A reader undoes the two layers in the opposite order.
std::string ExecLine(const Link& link) {
    // The whole line is a string value too, so the quoting's backslashes are escaped again.
    return "Exec=" + StringValue(QuotedArgument(link.targetPath));
}

// Values pass through StringValue, so a line break inside one becomes a backslash and a letter and
// cannot start a new key.
std::string EntryText(const Link& link) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           StringValue(link.name) + "\n" + ExecLine(link) + "\n" +
           "Path=" + StringValue(link.workingFolder) + "\n" + "Icon=" + StringValue(link.iconFile) +
           "\n" +
           "Terminal=false\n"
           "Categories=Game;\n";
}

// Says what keeps a path out of a link, worded to follow the path in a message; empty means no
// problem. An empty path passes.
std::string PathProblem(const std::string& path) {
    for (char c : path) {
        if (c == '%') {
            return "holds a \"%\"";
        }
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "holds a control character";
        }
    }
    return IsUtf8(path) ? std::string() : std::string("is not UTF-8");
}

bool SaveLink(const std::string& file, const Link& link, bool onDesktop) {
    // Checked before anything is created, so a refused link leaves no file behind.
    for (const std::string* path : {&link.targetPath, &link.workingFolder, &link.iconFile}) {
        if (!PathProblem(*path).empty()) {
            return false;
        }
    }
    const std::string text = EntryText(link);
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces an old link in one step. mkstemp writes the chosen name over the X's.
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp makes the file readable by its owner only, so the mode is set explicitly; only a
    // desktop link gets the execute bits.
    bool written = fchmod(fd, onDesktop ? 0755 : 0644) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        // A write may take only part of the text; the loop goes on from done, and a result of 0 or
        // less counts as failure.
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    // close stands first so that the descriptor is released even after a failed write; its own
    // error also counts.
    written = close(fd) == 0 && written;
    // The rename is tried only for a fully written file. On failure the temporary file is removed
    // and an existing link stays as it was.
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform::links
