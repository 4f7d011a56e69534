/*
 * Starts child processes with posix_spawnp and collects how they ended. Both forms of SpawnChild
 * meet in the one that takes a ChildSetup. RunChild waits without a limit, while WaitOrKill relies
 * on the polling WaitForChild and then kills. A child can be reaped only once, so its pid must not
 * be used after a wait has answered its status.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace testsupport {

pid_t SpawnChild(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<std::string>& extraEnvironment) {
    return SpawnChild(ChildSetup{arguments, folder, extraEnvironment, {}, {}});
}

pid_t SpawnChild(const ChildSetup& setup) {
    if (setup.arguments.empty()) {
        return -1;
    }
    const auto removed = [&setup](const std::string& entry) {
        return std::any_of(setup.removedEnvironment.begin(), setup.removedEnvironment.end(),
                           [&entry](const std::string& name) {
                               // Comparing up to and including the "=" makes HOME match "HOME=/x"
                               // but not "HOMEPAGE=/x".
                               return entry.compare(0, name.size() + 1, name + "=") == 0;
                           });
    };
    // Only inherited entries are filtered, so a variable can be removed and given a new value in
    // the same setup.
    std::vector<std::string> environment(setup.extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!removed(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    // These pointers lead into the strings of environment, which must not change or go before the
    // spawn.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copy(setup.arguments);
    std::vector<char*> argv;
    for (std::string& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative outputFile is opened inside
    // folder.
    if (!setup.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
    }
    if (!setup.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, setup.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Duplicating the descriptor gives both streams one file position, so neither overwrites
        // the other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool RunChild(const std::vector<std::string>& arguments) {
    const pid_t pid = SpawnChild(arguments, {}, {});
    int status = 0;
    // The pid is tested first because waitpid(-1) would reap any child of the test.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::optional<int> WaitForChild(pid_t* pid, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The child is polled before the clock is read, so even a time-out of 0 collects one that has
    // ended.
    do {
        int status = 0;
        if (*pid > 0 && waitpid(*pid, &status, WNOHANG) == *pid) {
            *pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (true);
    return std::nullopt;
}

int WaitOrKill(pid_t child, std::chrono::milliseconds limit) {
    pid_t pid = child;
    if (const std::optional<int> status =
            WaitForChild(&pid, std::chrono::duration<double>(limit).count())) {
        return *status;
    }
    // A child that ended since the last poll is not reaped yet, so its pid still belongs to it and
    // the signal cannot reach another process.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return -1;
}

} // namespace testsupport
