#include "platform/system/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform::system {
namespace {

constexpr const char* kLevelVariable = "UMV_LOG";
constexpr const char* kFileVariable = "UMV_LOG_FILE";
// Room for one line's text; a diagnostic needs no more.
constexpr std::size_t kTextBytes = 4096;

struct LevelName {
    const char* name;
    LogLevel level;
};
constexpr LevelName kLevelNames[] = {
    {"error", LogLevel::kError},
    {"warning", LogLevel::kWarning},
    {"debug", LogLevel::kDebug},
};
constexpr LogLevel kDefaultLevel = LogLevel::kWarning;

const char* CategoryPrefix(LogCategory category) {
    switch (category) {
    case LogCategory::kMessageBox:
        return "";
    case LogCategory::kEngine:
        return "engine: ";
    case LogCategory::kGame:
        return "game: ";
    case LogCategory::kWindow:
        return "window: ";
    case LogCategory::kForm:
        return "form: ";
    case LogCategory::kMedia:
        return "media: ";
    }
    return "";
}

// Writes all of text to fd, going on after a signal or a partial write; a sink that fails loses
// the line, as nothing is left to report it to.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

class LogState {
public:
    LogState() { Read(); }

    bool Enabled(LogLevel level) const {
        return static_cast<int>(level) <= mostDetailed_.load(std::memory_order_relaxed);
    }

    void WriteLine(const std::string& line) {
        std::scoped_lock lock(mutex_);
        WriteAll(fd_, line);
    }

    void Read() {
        std::scoped_lock lock(mutex_);
        CloseFile();
        std::string notes;
        mostDetailed_.store(static_cast<int>(ReadLevel(notes)), std::memory_order_relaxed);
        OpenFile(notes);
        WriteAll(fd_, notes);
    }

private:
    static LogLevel ReadLevel(std::string& notes) {
        const char* value = std::getenv(kLevelVariable);
        if (value == nullptr || *value == '\0') {
            return kDefaultLevel;
        }
        for (const LevelName& known : kLevelNames) {
            if (std::strcmp(value, known.name) == 0) {
                return known.level;
            }
        }
        notes += std::string("log: ") + kLevelVariable + "=" + value +
                 " is none of error, warning, debug; errors and warnings are written\n";
        return kDefaultLevel;
    }

    // Under mutex_. Opened without blocking, so that a FIFO without a reader cannot hang the
    // program at its first message.
    void OpenFile(std::string& notes) {
        const char* path = std::getenv(kFileVariable);
        if (path == nullptr || *path == '\0') {
            return;
        }
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            notes += std::string("log: ") + kFileVariable + " " + path +
                     " not opened: " + std::strerror(errno) + "; writing to stderr\n";
            return;
        }
        fd_ = fd;
    }

    // Under mutex_.
    void CloseFile() {
        if (fd_ != STDERR_FILENO) {
            ::close(fd_);
            fd_ = STDERR_FILENO;
        }
    }

    std::mutex mutex_;
    std::atomic<int> mostDetailed_{static_cast<int>(kDefaultLevel)};
    int fd_ = STDERR_FILENO; // under mutex_
};

// Never destroyed, so that messages written while static objects are destroyed still have a
// sink. created tells whether this call made it, and so has just read the settings.
LogState& State(bool* created = nullptr) {
    bool made = false;
    static LogState* const state = [&made] {
        made = true;
        return new LogState;
    }();
    if (created != nullptr) {
        *created = made;
    }
    return *state;
}

} // namespace

bool LogEnabled(LogLevel level) {
    return State().Enabled(level);
}

void Log(LogLevel level, LogCategory category, const char* format, ...) {
    LogState& state = State();
    if (!state.Enabled(level)) {
        return;
    }
    char text[kTextBytes];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    state.WriteLine(std::string(CategoryPrefix(category)) + text + "\n");
}

void ReadLogSettings() {
    bool created = false;
    LogState& state = State(&created);
    if (!created) {
        state.Read();
    }
}

} // namespace platform::system
