#include "platform/system/FileSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform::system {
namespace {

constexpr char kNewSuffix[] = "..new";
constexpr char kOldSuffix[] = "..old";

std::string NewName(const std::string& path) {
    return path + kNewSuffix;
}

std::string OldName(const std::string& path) {
    return path + kOldSuffix;
}

bool IsThere(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void RemoveIfThere(const std::string& path) {
    ::unlink(path.c_str());
}

// A second name for the old file, so that it can be put back; a copy where the file system
// has no links. Answers 0 or the errno of the failure.
int KeepOld(const std::string& path) {
    const std::string old = OldName(path);
    RemoveIfThere(old);
    if (::link(path.c_str(), old.c_str()) == 0) {
        return 0;
    }
    std::error_code error;
    std::filesystem::copy_file(path, old, std::filesystem::copy_options::overwrite_existing, error);
    return error ? error.value() : 0;
}

// The marker, created and on the disk. Answers 0 or the errno of the failure.
int CreateMarker(const std::string& marker) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

} // namespace

FileSetWriter::FileSetWriter(std::vector<std::string> paths, std::string marker)
    : paths_(std::move(paths)), marker_(std::move(marker)), streams_(paths_.size(), nullptr),
      written_(paths_.size(), false), kept_(paths_.size(), false) {}

FileSetWriter::~FileSetWriter() {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (streams_[i] != nullptr) {
            std::fclose(streams_[i]);
        }
        if (!committed_) {
            RemoveIfThere(NewName(paths_[i]));
        }
    }
}

std::FILE* FileSetWriter::Open(std::size_t index) {
    const std::string& path = paths_[index];
    const int fd =
        ::open(NewName(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        Fail(path, errno);
        return nullptr;
    }
    // The file that replaces the old one keeps its permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    std::FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr) {
        Fail(path, errno);
        ::close(fd);
        return nullptr;
    }
    streams_[index] = stream;
    return stream;
}

bool FileSetWriter::Close(std::size_t index) {
    std::FILE* stream = streams_[index];
    streams_[index] = nullptr;
    if (stream == nullptr) {
        return false;
    }
    // After a failed write the stream is in error and errno still holds the write's reason,
    // as every later write to the stream fails the same way.
    int error = 0;
    if (std::ferror(stream) != 0 || std::fflush(stream) != 0) {
        error = errno;
    } else if (::fsync(::fileno(stream)) != 0) {
        error = errno;
    }
    if (std::fclose(stream) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        Fail(paths_[index], error);
        return false;
    }
    written_[index] = true;
    return true;
}

bool FileSetWriter::Commit() {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (!written_[i]) {
            Fail(paths_[i], EIO);
            return false;
        }
    }
    // Only regular files (or links to them) can be put back; anything else in a file's place
    // makes its rename fail, and the files before it are put back.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        struct stat info {};
        if (::lstat(paths_[i].c_str(), &info) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
            continue;
        }
        if (const int error = KeepOld(paths_[i]); error != 0) {
            Fail(paths_[i], error);
            RemoveKept();
            return false;
        }
        kept_[i] = true;
    }
    if (const int error = CreateMarker(marker_); error != 0) {
        Fail(marker_, error);
        RemoveKept();
        return false;
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (::rename(NewName(paths_[i]).c_str(), paths_[i].c_str()) != 0) {
            Fail(paths_[i], errno);
            PutBack(i);
            RemoveIfThere(marker_);
            RemoveKept();
            return false;
        }
    }
    committed_ = true;
    RemoveIfThere(marker_);
    RemoveKept();
    return true;
}

void FileSetWriter::Fail(const std::string& path, int error) {
    if (failure_.error == 0) {
        failure_ = {path, error != 0 ? error : EIO};
    }
}

void FileSetWriter::PutBack(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (kept_[i]) {
            ::rename(OldName(paths_[i]).c_str(), paths_[i].c_str());
            kept_[i] = false;
        } else {
            RemoveIfThere(paths_[i]);
        }
    }
}

void FileSetWriter::RemoveKept() {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (kept_[i]) {
            RemoveIfThere(OldName(paths_[i]));
            kept_[i] = false;
        }
    }
}

void FinishFileSet(const std::vector<std::string>& paths, const std::string& marker) {
    const bool whole = IsThere(marker);
    for (const std::string& path : paths) {
        const std::string fresh = NewName(path);
        if (whole && IsThere(fresh)) {
            ::rename(fresh.c_str(), path.c_str());
        } else {
            RemoveIfThere(fresh);
        }
        RemoveIfThere(OldName(path));
    }
    RemoveIfThere(marker);
}

} // namespace platform::system
