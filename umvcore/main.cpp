// umvcore, the game core program. It runs in the install folder, whose "UMV" data folder every
// relative path of the game names, and hands its command line to the platform layer's WinMain
// with the game's event handler in place and the editor in the game's hooks.

#include "editor/EditorMode.h"
#include "editor/Picking.h"
#include "game/GameEvents.h"
#include "game/skeleton.h"
#include "game/win.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The folder of the running program; empty when it cannot be told.
std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

int main(int argc, char** argv) {
    // Started by hand from elsewhere, the game still finds its data beside the program.
    const std::filesystem::path folder = ProgramFolder();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
    }
    std::string commandLine;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            commandLine += ' ';
        }
        commandLine += argv[index];
    }
    SetGameEventHandler(HandleAppEvent);
    InstallEditorHooks();
    // In editor mode the footstep sets can be picked, so that their dialog can be reached.
    FootstepSetsPickable = IsEditorMode() ? 1 : 0;
    return WinMain(nullptr, nullptr, commandLine.c_str(), platform::window::kShowNormal);
}
