// The uninstaller Remove, which the link maker's links point to: takes away what the install put
// into its folder (the files named in Remove.manifest, written by the install) and the four
// links to this folder's programs, and nothing else. Files that the programs or the user added
// stay, and so does every folder that still holds something.

#include "linkmaker/Form1.h"
#include "platform/system/Shell.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr char kManifest[] = "Remove.manifest";

// True when the entry in `file` starts this folder's program: it is one of the links put down.
bool IsOurEntry(const PlacedLink& placed) {
    std::ifstream in(placed.file);
    const std::string exec = platform::links::ExecLine(placed.link);
    for (std::string line; std::getline(in, line);) {
        if (line == exec) {
            return true;
        }
    }
    return false;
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
    const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), parent.begin());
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

    std::ifstream manifest(folder / kManifest);
    if (!manifest) {
        std::fprintf(stderr, "Remove: %s not found in %s; only the links were removed\n", kManifest,
                     folder.c_str());
        return 1;
    }
    std::set<fs::path> folders;
    for (std::string line; std::getline(manifest, line);) {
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
    manifest.close();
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
