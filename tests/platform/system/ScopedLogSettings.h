#pragma once
// Sets UMV_LOG and UMV_LOG_FILE (null: unset) for a scope and has the log read them; at the end
// of the scope the variables are put back and the log reads them again. For tests on one thread.

#include "platform/system/Log.h"
#include "tests/platform/system/ScopedEnvironment.h"

#include <optional>

namespace system_testing {

class ScopedLogSettings {
public:
    ScopedLogSettings(const char* level, const char* file) {
        level_.emplace("UMV_LOG", level);
        file_.emplace("UMV_LOG_FILE", file);
        platform::system::ReadLogSettings();
    }
    ~ScopedLogSettings() {
        file_.reset();
        level_.reset();
        platform::system::ReadLogSettings();
    }
    ScopedLogSettings(const ScopedLogSettings&) = delete;
    ScopedLogSettings& operator=(const ScopedLogSettings&) = delete;

private:
    std::optional<ScopedEnvironment> level_;
    std::optional<ScopedEnvironment> file_;
};

} // namespace system_testing
