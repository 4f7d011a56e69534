/*
 * Copies the arguments and the environment into strings of its own, builds the null-terminated
 * pointer arrays that posix_spawnp expects, and starts the child with them.
 */
#include "tests/support/ChildProcess.h"

#include <spawn.h>

extern char** environ;

namespace testsupport {

pid_t SpawnChild(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::vector<std::string>& extraEnvironment) {
    if (arguments.empty()) {
        return -1;
    }
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    // Pointers are taken only once the vector has stopped growing, since a reallocation would
    // leave them dangling.
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copy(arguments);
    std::vector<char*> argv;
    for (std::string& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t pid = -1;
    // posix_spawnp returns an error number on failure and may leave pid unspecified, so pid is set
    // back to -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace testsupport
