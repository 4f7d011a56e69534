// The uninstaller Remove, which the link maker's links point to: takes away what the install put
// into its folder (the files named in Remove.manifest, written by the install) and the four
// links to this folder's programs, and nothing else. Files that the programs or the user added
// stay, and so does every folder that still holds something.

#include "linkmaker/Form1.h"
#include "platform/system/InputFile.h"
#include "platform/system/Shell.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kManifest[] = "Remove.manifest";

// The largest menu entry and manifest read: an entry is a few hundred bytes, the manifest names
// a few hundred files.
constexpr std::uint64_t kMaxEntryBytes = 64 << 10;
constexpr std::uint64_t kMaxManifestBytes = 4 << 20;

// The lines of a regular file of at most maxBytes; nothing when it is missing or refused (a FIFO
// or a device is never waited on).
std::optional<std::vector<std::string>> ReadLines(const fs::path& file, std::uint64_t maxBytes) {
    std::string text;
    if (!platform::system::ReadInputFile(file.string(), maxBytes, &text)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// True when the entry in `file` starts this folder's program: it is one of the links put down.
bool IsOurEntry(const PlacedLink& placed) {
    const std::optional<std::vector<std::string>> lines = ReadLines(placed.file, kMaxEntryBytes);
    const std::string exec = platform::links::ExecLine(placed.link);
    return lines && std::find(lines->begin(), lines->end(), exec) != lines->end();
}

// The file a manifest line names, when it lies inside the folder (through no link out of it).
bool InsideFolder(const fs::path& folder, const std::string& line, fs::path* file) {
    const fs::path relative(line);
    if (line.empty() || relative.is_absolute()) {
        return false;
    }
    for (const fs::path& part : relative) {
        if (part == "..") {
            return false;
        }
    }
    std::error_code error;
    const fs::path parent = fs::weakly_canonical(folder / relative.parent_path(), error);
    if (error) {
        return false;
    }
    // The parent must begin with the folder's own parts; one that resolved to an ancestor of the
    // folder (through a link inside it) is shorter and does not.
    const auto [end, unused] =
        std::mismatch(folder.begin(), folder.end(), parent.begin(), parent.end());
    (void)unused;
    if (end != folder.end()) {
        return false;
    }
    *file = parent / relative.filename();
    return true;
}

} // namespace

int main() {
    const std::string installFolder = platform::system::InstallFolder();
    std::error_code error;
    const fs::path folder = fs::canonical(installFolder, error);
    if (installFolder.empty() || error) {
        std::fprintf(stderr, "Remove: the install folder is not known\n");
        return 1;
    }
    int removed = 0;
    for (const PlacedLink& placed : LinksFor(folder.string())) {
        if (!placed.file.empty() && IsOurEntry(placed) && fs::remove(placed.file, error)) {
            ++removed;
        }
    }

    const std::optional<std::vector<std::string>> manifest =
        ReadLines(folder / kManifest, kMaxManifestBytes);
    if (!manifest) {
        std::fprintf(stderr, "Remove: %s not found in %s; only the links were removed\n", kManifest,
                     folder.c_str());
        return 1;
    }
    std::set<fs::path> folders;
    for (const std::string& line : *manifest) {
        fs::path file;
        if (!InsideFolder(folder, line, &file)) {
            continue;
        }
        const fs::file_status status = fs::symlink_status(file, error);
        if (error || (!fs::is_regular_file(status) && !fs::is_symlink(status))) {
            continue;
        }
        if (fs::remove(file, error)) {
            ++removed;
        }
        for (fs::path up = file.parent_path(); up != folder && up.has_relative_path();
             up = up.parent_path()) {
            folders.insert(up);
        }
    }
    fs::remove(folder / kManifest, error);
    // Deepest first, so that a folder emptied by its subfolders' removal goes too.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (fs::is_empty(*it, error) && !error) {
            fs::remove(*it, error);
        }
    }
    if (fs::is_empty(folder, error) && !error) {
        fs::remove(folder, error);
    }
    std::printf("Remove: %d files and links removed\n", removed);
    return 0;
}
