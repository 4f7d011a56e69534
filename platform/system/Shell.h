#pragma once
// The shell layer: opening a page with the desktop's handler and starting a program, each as a
// new process from an argument vector with posix_spawn. Nothing goes through a shell command
// line, so no text given here is ever parsed as a command.
//
// The real backend spawns processes and does not wait for them; the recording backend (for
// tests) keeps every request and starts nothing.
//
// Thread safety: the caller's thread only; the backend is meant to be chosen at start-up.

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::system {

// One start: the program (a path, or a bare name looked up in PATH), its arguments (without the
// program name) and the folder it starts in (empty: the caller's current folder).
struct ShellStart {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingFolder;
};

class ShellBackend {
public:
    virtual ~ShellBackend() = default;
    // Starts the program without waiting; answers its process id, or -1 when it did not start
    // (no such program, not executable, no such working folder).
    virtual pid_t Start(const ShellStart& start) = 0;
};

// Spawns processes with posix_spawnp, in the working folder, with the caller's environment.
class SpawnShell final : public ShellBackend {
public:
    pid_t Start(const ShellStart& start) override;
};

// Keeps every request in order and answers a made-up process id (or -1 once FailStarts is set).
class RecordingShell final : public ShellBackend {
public:
    pid_t Start(const ShellStart& start) override;
    const std::vector<ShellStart>& Starts() const { return starts_; }
    void FailStarts(bool fail) { failStarts_ = fail; }

private:
    std::vector<ShellStart> starts_;
    bool failStarts_ = false;
};

// Opens a page (an address or a file) with the desktop's handler, xdg-open. Answers the opener's
// process id or -1.
pid_t OpenPage(const std::string& address);
// Starts a program with its arguments in a working folder and does not wait for it. Answers its
// process id or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

// Runs a program to its end (standard input empty) and puts what it wrote to its standard output
// into output; false when it could not start or did not exit with 0. Always a real process,
// whatever the backend: it serves look-ups such as the user's folders, not starts that tests
// record. Output past maxBytes is read and dropped.
bool ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                       std::string* output, std::size_t maxBytes = 64 * 1024);

// The folder the running program was started from (that of /proc/self/exe), without a
// trailing "/": the install folder, where the programs and the data folder lie. Empty when it
// cannot be read.
std::string InstallFolder();

// The backend in use; a SpawnShell until SetShellBackend says otherwise.
ShellBackend& Shell();
// A null backend selects the spawning one again.
void SetShellBackend(std::unique_ptr<ShellBackend> backend);
// SetShellBackend with a fresh recording backend; answers it (owned by the shell layer).
RecordingShell& UseRecordingShell();

} // namespace platform::system
