#pragma once
// Child processes of the end-to-end tests: a program started from an argument vector, never
// through a shell, with the test's own environment plus a few settings of its own.
//
// Thread safety: call from the test's main thread. The test reaps what it starts.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Starts arguments[0] (looked up on PATH when it holds no slash) with the arguments, in folder
// (the test's own folder when empty), with extraEnvironment ("NAME=value") ahead of the test's
// environment, so that its values win. Answers the child's pid, or -1 when it could not start.
pid_t SpawnChild(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<std::string>& extraEnvironment);

// Starts arguments[0] as SpawnChild does, in the test's folder and environment, and waits for
// its end; true when it ran and ended with status 0.
bool RunChild(const std::vector<std::string>& arguments);

// Waits up to timeoutSeconds for the child *pid to end. Answers its exit status (128 plus the
// signal's number when a signal ended it) and sets *pid to -1; nothing while it still runs.
std::optional<int> WaitForChild(pid_t* pid, double timeoutSeconds);

// What SpawnChild takes, and more: variables to leave out of the test's environment (by name),
// and a file for the child's standard output and standard error.
struct ChildSetup {
    std::vector<std::string> arguments;
    std::string folder;
    std::vector<std::string> extraEnvironment;
    std::vector<std::string> removedEnvironment;
    std::string outputFile; // empty: the test's own output
};
pid_t SpawnChild(const ChildSetup& setup);

// Waits for the child to end, at most limit: its exit status, 128 + the signal that ended it,
// or -1 when it was still running at the limit (it is then killed and reaped).
int WaitOrKill(pid_t child, std::chrono::milliseconds limit);

} // namespace testsupport
