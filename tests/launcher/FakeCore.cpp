// A stand-in for the game core in launcher and link-maker tests: notes its arguments, its
// working folder and its process id in "umvcore.record" in its working folder, then stays until
// it is told to end (SIGTERM) or a minute has passed, so that a test sees it running.

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder) == nullptr) {
        return 2;
    }
    std::FILE* record = std::fopen("umvcore.record.part", "w");
    if (record == nullptr) {
        return 2;
    }
    std::fprintf(record, "pid=%d\nfolder=%s\n", static_cast<int>(getpid()), folder);
    for (int i = 1; i < argc; ++i) {
        std::fprintf(record, "argument=%s\n", argv[i]);
    }
    std::fclose(record);
    // The record appears whole or not at all.
    std::rename("umvcore.record.part", "umvcore.record");
    for (int second = 0; second < 60; ++second) {
        sleep(1);
    }
    return 0;
}
