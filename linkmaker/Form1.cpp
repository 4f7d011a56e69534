/*
 * Works out where the four desktop entries go and what they start, writes them, then starts the
 * launcher. LinksFor is the one source of names and targets: MakeLinks writes from its list and
 * the uninstaller checks the same list, so a change here affects both. Form_Load calls MakeLinks
 * only when InstallFolderProblem reports nothing and the folder is known, but starts the launcher
 * on every path.
 */
#include "linkmaker/Form1.h"

#include "platform/system/Shell.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The link names, the launcher and the uninstaller, all in the install folder.
constexpr char kLauncherLink[] = "/Umbrivane.desktop";
constexpr char kRemoveLink[] = "/SletUmbrivane.desktop";
constexpr char kLauncher[] = "/Umbrivane";
constexpr char kRemove[] = "/Remove";
constexpr char kIcon[] = "/Umbrivane.png";

platform::links::Link LinkTo(const std::string& installFolder, const char* program,
                             const char* linkName) {
    // Skips the leading slash, then cuts from the last dot: "/SletUmbrivane.desktop" gives
    // "SletUmbrivane". A link name without a dot would make erase throw std::out_of_range.
    std::string name = linkName + 1;
    name.erase(name.rfind('.'));
    return platform::links::Link{name, installFolder + program, installFolder,
                                 installFolder + kIcon};
}

} // namespace

std::vector<PlacedLink> LinksFor(const std::string& installFolder) {
    const std::string desktop = platform::links::DesktopFolder();
    const std::string programs = platform::links::ProgramsFolder();
    // An unknown folder gives an empty path instead of a file in the root directory; the entry
    // stays in the list, so there are always four.
    const auto in = [](const std::string& folder, const char* linkName) {
        return folder.empty() ? std::string() : folder + linkName;
    };
    return {
        {in(desktop, kLauncherLink), LinkTo(installFolder, kLauncher, kLauncherLink), true},
        {in(desktop, kRemoveLink), LinkTo(installFolder, kRemove, kRemoveLink), true},
        {in(programs, kLauncherLink), LinkTo(installFolder, kLauncher, kLauncherLink), false},
        {in(programs, kRemoveLink), LinkTo(installFolder, kRemove, kRemoveLink), false},
    };
}

int MakeLinks(const std::string& installFolder) {
    int made = 0;
    for (const PlacedLink& placed : LinksFor(installFolder)) {
        if (placed.file.empty()) {
            continue;
        }
        if (!placed.onDesktop) {
            // A failure here does not end the loop: SaveLink is still tried, and only its result
            // is counted.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(placed.file).parent_path(),
                                                ignored);
        }
        made += platform::links::SaveLink(placed.file, placed.link, placed.onDesktop) ? 1 : 0;
    }
    return made;
}

std::string InstallFolderProblem(const std::string& installFolder) {
    const std::string problem = platform::links::PathProblem(installFolder);
    if (problem.empty()) {
        return {};
    }
    // The text from PathProblem is spliced in after the quoted folder, so it has to read as the
    // rest of that sentence.
    return "no links made: the install folder \"" + installFolder + "\" " + problem +
           ", from which desktops cannot start programs; install Umbrivane in another folder";
}

void Form_Load() {
    const std::string folder = platform::system::InstallFolder();
    const std::string problem = InstallFolderProblem(folder);
    if (!problem.empty()) {
        std::fprintf(stderr, "Tarnlink: %s\n", problem.c_str());
    } else if (!folder.empty()) {
        MakeLinks(folder);
    }
    // The launcher shows its own window; whether it started is not looked at.
    platform::system::StartProgram(folder + kLauncher, {}, folder);
}
