#include "platform/system/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {
namespace {

void Tell(InputRefusal* out, InputRefusal refusal) {
    if (out != nullptr) {
        *out = refusal;
    }
}

InputRefusal RefusalOfOpenError(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP) {
        return InputRefusal::kMissing;
    }
    // A folder opened for writing, and a FIFO without a reader opened for writing without
    // waiting.
    if (error == EISDIR || error == ENXIO) {
        return InputRefusal::kNotRegular;
    }
    return InputRefusal::kUnreadable;
}

// Whether a status describes a file that may be read, and why not.
InputRefusal CheckStatus(const struct stat& info, std::uint64_t maxBytes) {
    if (!S_ISREG(info.st_mode)) {
        return InputRefusal::kNotRegular;
    }
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return InputRefusal::kTooLarge;
    }
    return InputRefusal::kNone;
}

// Reads exactly sizeBytes into dest; false when the file ends sooner or a read fails.
bool ReadExactly(int fd, char* dest, std::size_t sizeBytes) {
    std::size_t got = 0;
    while (got < sizeBytes) {
        const ssize_t n = read(fd, dest + got, sizeBytes - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

template <typename Bytes>
bool ReadWhole(const std::string& name, std::uint64_t maxBytes, Bytes* bytes,
               InputRefusal* refusal) {
    std::uint64_t sizeBytes = 0;
    const int fd = OpenInputDescriptor(name, maxBytes, refusal, &sizeBytes);
    if (fd < 0) {
        return false;
    }
    bytes->resize(static_cast<std::size_t>(sizeBytes));
    const bool read = ReadExactly(fd, reinterpret_cast<char*>(bytes->data()), bytes->size());
    close(fd);
    if (!read) {
        bytes->clear();
        Tell(refusal, InputRefusal::kUnreadable);
    }
    return read;
}

} // namespace

const char* RefusalText(InputRefusal refusal) {
    switch (refusal) {
    case InputRefusal::kNone:
        return "opened";
    case InputRefusal::kMissing:
        return "not found";
    case InputRefusal::kUnreadable:
        return "cannot be read";
    case InputRefusal::kNotRegular:
        return "not a regular file";
    case InputRefusal::kTooLarge:
        return "too large";
    }
    return "cannot be read";
}

int OpenInputDescriptor(const std::string& name, std::uint64_t maxBytes, InputRefusal* refusal,
                        std::uint64_t* sizeBytes) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        Tell(refusal, InputRefusal::kMissing);
        return -1;
    }
    // A name that is no regular file is refused before it is opened at all, so that opening has
    // no effect on a device; the check on the opened descriptor below is the one that counts.
    struct stat info {};
    if (stat(name.c_str(), &info) == 0 && CheckStatus(info, maxBytes) != InputRefusal::kNone) {
        Tell(refusal, CheckStatus(info, maxBytes));
        return -1;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer (and of a device for its
    // carrier), O_NOCTTY a terminal from becoming the program's.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Tell(refusal, RefusalOfOpenError(errno));
        return -1;
    }
    InputRefusal found =
        fstat(fd, &info) == 0 ? CheckStatus(info, maxBytes) : InputRefusal::kUnreadable;
    // Reads of a regular file never wait; the flag goes so that callers see an ordinary file.
    if (found == InputRefusal::kNone && fcntl(fd, F_SETFL, 0) != 0) {
        found = InputRefusal::kUnreadable;
    }
    Tell(refusal, found);
    if (found != InputRefusal::kNone) {
        close(fd);
        return -1;
    }
    if (sizeBytes != nullptr) {
        *sizeBytes = static_cast<std::uint64_t>(info.st_size);
    }
    return fd;
}

std::FILE* OpenInputFile(const std::string& name, std::uint64_t maxBytes, InputRefusal* refusal) {
    const int fd = OpenInputDescriptor(name, maxBytes, refusal);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        Tell(refusal, InputRefusal::kUnreadable);
    }
    return file;
}

bool ReadInputFile(const std::string& name, std::uint64_t maxBytes, std::string* bytes,
                   InputRefusal* refusal) {
    return ReadWhole(name, maxBytes, bytes, refusal);
}

bool ReadInputFile(const std::string& name, std::uint64_t maxBytes,
                   std::vector<std::uint8_t>* bytes, InputRefusal* refusal) {
    return ReadWhole(name, maxBytes, bytes, refusal);
}

std::FILE* OpenAppendFile(const std::string& name, InputRefusal* refusal) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        Tell(refusal, InputRefusal::kMissing);
        return nullptr;
    }
    // Without a reader, opening a FIFO for writing fails at once (ENXIO) instead of waiting.
    const int fd =
        open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        Tell(refusal, RefusalOfOpenError(errno));
        return nullptr;
    }
    struct stat info {};
    InputRefusal found =
        fstat(fd, &info) == 0 ? CheckStatus(info, UINT64_MAX) : InputRefusal::kUnreadable;
    if (found == InputRefusal::kNone && fcntl(fd, F_SETFL, O_APPEND) != 0) {
        found = InputRefusal::kUnreadable;
    }
    std::FILE* file = found == InputRefusal::kNone ? fdopen(fd, "ab") : nullptr;
    if (file == nullptr) {
        close(fd);
        found = found == InputRefusal::kNone ? InputRefusal::kUnreadable : found;
    }
    Tell(refusal, found);
    return file;
}

} // namespace platform::system
