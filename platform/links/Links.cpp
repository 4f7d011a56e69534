#include "platform/links/Links.h"

#include "platform/system/Shell.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::links {
namespace {

// A folder from an environment variable; the XDG base-directory rules ignore relative ones.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

// A string value: backslash and the control characters written as escapes.
std::string StringValue(const std::string& text) {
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

std::string DesktopFolder() {
    const std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
        return {};
    }
    std::string output;
    if (system::ReadProgramOutput("xdg-user-dir", {"DESKTOP"}, &output)) {
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
            output.pop_back();
        }
        if (!output.empty() && output.front() == '/' && output.find('\n') == std::string::npos) {
            return output;
        }
    }
    return home + "/Desktop";
}

std::string ProgramsFolder() {
    const std::string data = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (!data.empty()) {
        return data + "/applications";
    }
    const std::string home = AbsoluteFromEnvironment("HOME");
    return home.empty() ? std::string() : home + "/.local/share/applications";
}

std::string ExecLine(const Link& link) {
    // The whole line is a string value too, so the quoting's backslashes are escaped again.
    return "Exec=" + StringValue(QuotedArgument(link.targetPath));
}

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

bool SaveLink(const std::string& file, const Link& link, bool onDesktop) {
    const std::string text = EntryText(link);
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool written = fchmod(fd, onDesktop ? 0755 : 0644) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        written = wrote > 0;
        done += written ? static_cast<std::size_t>(wrote) : 0;
    }
    written = close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform::links
