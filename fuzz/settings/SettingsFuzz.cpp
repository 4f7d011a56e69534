// Feeds arbitrary text to the settings file reader and the number reader.

#include "platform/system/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::system::SettingsSections sections = platform::system::ParseSettings(text);
    for (const auto& [section, values] : sections) {
        for (const auto& [name, value] : values) {
            // A line break inside a name or value would mean that the reader had run two lines of
            // the text together.
            if (name.find('\n') != std::string::npos || value.find('\n') != std::string::npos) {
                std::abort();
            }
            (void)platform::system::ParseSettingNumber(value);
        }
    }
    (void)platform::system::ParseSettingNumber(text);
    // The call above hands the number reader the whole input, so it also meets line breaks, which
    // the loop never passes on.
    return 0;
}
