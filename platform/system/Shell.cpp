/*
 * Starts other programs as child processes from a program name and a list of arguments. OpenPage
 * and StartProgram pass a ShellStart to the backend in use, which either spawns it or records it.
 * ReadProgramOutput bypasses the backend: it uses SpawnSetup directly, collects the child's output
 * through a pipe and waits for its exit. The backend sits in one static pointer without a lock,
 * made on first use, and replacing it destroys the one before.
 */
#include "platform/system/Shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; Spawn passes it on so that the child
// gets the caller's environment.
extern char** environ;

namespace platform::system {
namespace {

// The argument vector execve wants: the program first, a null last. Points into `start`.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // Two more than the arguments: the program in front and the null at the end.
    argv.reserve(arguments.size() + 2);
    // The casts only satisfy the parameter type of posix_spawnp, which does not change the
    // strings. The pointers hold as long as program and arguments live unchanged.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// File actions and attributes of one spawn, freed on every path out.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // The child starts with no signal blocked and every signal at its default, whatever the
        // caller's libraries (SDL, the audio thread) changed in this process.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        // The mask and the default set above take effect only with these flags.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Actions run in the child in the order they were added, so they must be added before Spawn.
    posix_spawn_file_actions_t* Actions() { return &actions_; }

    // Spawns; answers the child's id or -1. A working folder that cannot be entered, like a
    // program that cannot be run, fails the spawn itself.
    pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder) {
        if (program.empty()) {
            return -1;
        }
        // The folder change becomes an action of the child, so the caller's own folder stays as it
        // is. It remains in the list, which is why each start uses a fresh SpawnSetup.
        if (!workingFolder.empty() &&
            posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str()) != 0) {
            return -1;
        }
        std::vector<char*> argv = ArgumentVector(program, arguments);
        pid_t child = -1;
        // posix_spawnp answers an error number rather than -1, hence the test against 0. It
        // searches PATH only for a name without a slash.
        if (posix_spawnp(&child, program.c_str(), &actions_, &attributes_, argv.data(), environ) !=
            0) {
            return -1;
        }
        return child;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

std::unique_ptr<ShellBackend>& Current() {
    static std::unique_ptr<ShellBackend> current;
    return current;
}

} // namespace

pid_t SpawnShell::Start(const ShellStart& start) {
    SpawnSetup setup;
    return setup.Spawn(start.program, start.arguments, start.workingFolder);
}

pid_t RecordingShell::Start(const ShellStart& start) {
    // The request is kept before the failure test, so refused starts are recorded too. The size is
    // read after the push, which makes the first id 1000001.
    starts_.push_back(start);
    if (failStarts_) {
        return -1;
    }
    // Ids no real process of this test has: far above the kernel's default pid_max.
    return static_cast<pid_t>(1000000 + starts_.size());
}

pid_t OpenPage(const std::string& address) {
    // The address is a single argument, so blanks in it do not split it.
    return Shell().Start(ShellStart{"xdg-open", {address}, {}});
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    return Shell().Start(ShellStart{program, arguments, workingFolder});
}

bool ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                       std::string* output, std::size_t maxBytes) {
    // Clearing first means that a failed start leaves no earlier text behind; output must not be
    // null.
    output->clear();
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 puts on
    // descriptor 1 does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    pid_t child = -1;
    {
        SpawnSetup setup;
        posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(setup.Actions(), fds[1], 1);
        child = setup.Spawn(program, arguments, {});
    }
    // The parent must give up its write end, or the pipe would never report its end and the read
    // loop would not finish.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return false;
    }
    char block[4096];
    for (;;) {
        const ssize_t got = read(fds[0], block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Reading goes on when no room is left, so that the child does not block on a full pipe.
        // With maxBytes 5000 and two full blocks, the first adds 4096 bytes and the second 904.
        const std::size_t room = maxBytes - std::min(maxBytes, output->size());
        output->append(block, std::min(room, static_cast<std::size_t>(got)));
    }
    // Closed before the wait, so that after a read error a child that is still writing gets an
    // error instead of blocking for ever.
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // A child ended by a signal counts as failed as well; output still holds what was read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string InstallFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return program.parent_path().string();
}

ShellBackend& Shell() {
    std::unique_ptr<ShellBackend>& current = Current();
    // Also reached after SetShellBackend was given null, which is how the spawning backend comes
    // back.
    if (!current) {
        current = std::make_unique<SpawnShell>();
    }
    return *current;
}

void SetShellBackend(std::unique_ptr<ShellBackend> backend) {
    Current() = std::move(backend);
}

RecordingShell& UseRecordingShell() {
    auto recording = std::make_unique<RecordingShell>();
    // The reference survives the move, since the object itself stays in place, and lasts until the
    // next SetShellBackend.
    RecordingShell& shell = *recording;
    SetShellBackend(std::move(recording));
    return shell;
}

} // namespace platform::system
