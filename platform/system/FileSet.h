#pragma once
// A set of files replaced whole or not at all.
//
// Each file's new contents are written beside it under a name of its own (the file's name
// followed by "..new"), flushed to the disk and checked. Only when every file of the set is
// written does the set's marker file say so; then each new file is renamed over its old one.
// A failure before the marker removes the new files and leaves the old ones as they were; a
// rename that fails puts back the files already replaced, from links to the old files made just
// before the marker (the file's name followed by "..old"). So a program stopped at any moment
// (killed, or the power gone) leaves the old set or, once the marker is there, the new one:
// FinishFileSet, run before the set is next read or written, completes a set whose marker is
// there and removes what an unfinished one left.
//
// The set's own names hold "..", which no design file's name may, so they never meet the files
// of another design.
//
// Thread safety: one writer per set at a time, and nobody else writes the set's files meanwhile.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::system {

// The file that a step failed on and the system's reason (an errno value).
struct FileSetFailure {
    std::string path;
    int error = 0;
};

class FileSetWriter {
public:
    // paths: the files of the set as they are opened; marker: the set's marker file.
    FileSetWriter(std::vector<std::string> paths, std::string marker);
    // Closes what is still open and removes the new files of a set that was not committed.
    ~FileSetWriter();
    FileSetWriter(const FileSetWriter&) = delete;
    FileSetWriter& operator=(const FileSetWriter&) = delete;

    // A stream for the new contents of file index, empty, with the old file's permissions when
    // there is one; null when it cannot be created. The writer owns it: end it with Close.
    std::FILE* Open(std::size_t index);
    // Flushes the stream to the disk and closes it; false when a write to it, the flush or the
    // close failed.
    bool Close(std::size_t index);
    // Puts every file of the set in place, or none; each must have been closed with success.
    bool Commit();
    // The first failure of Open, Close or Commit.
    const FileSetFailure& Failure() const { return failure_; }

private:
    void Fail(const std::string& path, int error);
    // Renames the kept old files back over the first count files of the set.
    void PutBack(std::size_t count);
    void RemoveKept();

    std::vector<std::string> paths_;
    std::string marker_;
    std::vector<std::FILE*> streams_;
    std::vector<bool> written_;
    std::vector<bool> kept_;
    bool committed_ = false;
    FileSetFailure failure_;
};

// Completes a set whose marker is there, or removes what an unfinished one left; harmless when
// the set is complete.
void FinishFileSet(const std::vector<std::string>& paths, const std::string& marker);

} // namespace platform::system
