/*
 * Answers look-ups of named values under key paths from one process-wide backend, either an INI
 * file or a map in memory. OpenSettingsKey and ReadSettingNumber go through Settings, which makes
 * the file backend on first use if none was set. The file backend caches nothing: a read loads the
 * whole text, parses it into sections and looks the name up there. Both backends share Find, which
 * relies on tables whose keys and names went through Lower when they were stored.
 */
#include "platform/system/Settings.h"

#include "platform/system/InputFile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace platform::system {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The largest settings file read: a few sections of short values take a few kilobytes.
constexpr std::uint64_t kMaxSettingsFileBytes = 1 << 20;

// The file's text; nothing when it is missing or refused, with the reason in *refusal.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, InputRefusal* refusal) {
    std::string text;
    if (!ReadInputFile(file.string(), kMaxSettingsFileBytes, &text, refusal)) {
        return std::nullopt;
    }
    return text;
}

// The value of a name in a key of a lower-cased table.
std::optional<std::string> Find(const SettingsSections& keys, const std::string& keyPath,
                                const std::string& name) {
    auto key = keys.find(Lower(keyPath));
    if (key == keys.end()) {
        return std::nullopt;
    }
    auto value = key->second.find(Lower(name));
    if (value == key->second.end()) {
        return std::nullopt;
    }
    // Returned as a copy, since FileSettings::ReadValue passes a temporary table that is gone once
    // the call's expression ends.
    return value->second;
}

// A null pointer here means that no backend is chosen yet; Settings fills it in on demand. Being a
// local static, it is built on first use, whatever the order in which other static objects start.
std::unique_ptr<SettingsBackend>& Current() {
    static std::unique_ptr<SettingsBackend> current;
    return current;
}

} // namespace

SettingsSections ParseSettings(std::string_view text) {
    SettingsSections sections;
    std::map<std::string, std::string>* section = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // A last line without a line feed must empty the text: npos + 1 wraps to 0, which would
        // remove nothing and loop for ever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without "]" clears the section, so the lines below it are dropped up to the
            // next well-formed header rather than joining the section above. Text after "]" is
            // ignored, and a repeated header adds to the section already there.
            section = close == std::string_view::npos
                          ? nullptr
                          : &sections[Lower(Trim(line.substr(1, close - 1)))];
            continue;
        }
        const std::size_t equals = line.find('=');
        if (section == nullptr || equals == std::string_view::npos) {
            continue;
        }
        // The first "=" splits the line, so "Path = a=b" gives the name "path" and the value
        // "a=b". emplace leaves an existing name untouched, which makes the first of two equal
        // names count.
        section->emplace(Lower(Trim(line.substr(0, equals))),
                         std::string(Trim(line.substr(equals + 1))));
    }
    return sections;
}

std::optional<std::uint32_t> ParseSettingNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        // "0x1F" leaves "1F", read as 1 * 16 + 15 = 31. A bare "0x" is too short to get here and
        // fails below at the "x".
        text.remove_prefix(2);
    }
    // Ten digits are enough for 4294967295, and even ten hexadecimal digits stay below 2^40, so
    // the 64-bit sum cannot overflow before the range check. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool FileSettings::CreateKey(const std::string& keyPath) {
    InputRefusal refusal = InputRefusal::kNone;
    std::optional<std::string> text = ReadWholeFile(file_, &refusal);
    if (text && ParseSettings(*text).count(Lower(keyPath)) != 0) {
        return true;
    }
    // Only a missing file is made; whatever else stands there (a FIFO, a device, a file too
    // large to be settings) is left alone, since writing to it could wait or go anywhere.
    if (!text && refusal != InputRefusal::kMissing) {
        return false;
    }
    std::error_code error;
    // The error is not looked at, because a folder that could not be made shows up as a failure to
    // open the file.
    std::filesystem::create_directories(file_.parent_path(), error);
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (!out) {
        return false;
    }
    // Without this, the header would be glued to an unfinished last line and be parsed as part of
    // it.
    if (text && !text->empty() && text->back() != '\n') {
        out << '\n';
    }
    out << '[' << keyPath << "]\n";
    return static_cast<bool>(out);
}

std::optional<std::string> FileSettings::ReadValue(const std::string& keyPath,
                                                   const std::string& name) {
    std::optional<std::string> text = ReadWholeFile(file_, nullptr);
    if (!text) {
        return std::nullopt;
    }
    return Find(ParseSettings(*text), keyPath, name);
}

void MemorySettings::Set(const std::string& keyPath, const std::string& name,
                         const std::string& value) {
    // A later Set replaces the value, unlike a repeated name in a parsed file.
    keys_[Lower(keyPath)][Lower(name)] = value;
}

bool MemorySettings::HasKey(const std::string& keyPath) const {
    return keys_.count(Lower(keyPath)) != 0;
}

bool MemorySettings::CreateKey(const std::string& keyPath) {
    // The index operator inserts an empty key when there is none and leaves the values of an
    // existing one alone.
    keys_[Lower(keyPath)];
    return true;
}

std::optional<std::string> MemorySettings::ReadValue(const std::string& keyPath,
                                                     const std::string& name) {
    return Find(keys_, keyPath, name);
}

std::filesystem::path DefaultSettingsFile() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else if (const passwd* user = getpwuid(getuid()); user != nullptr) {
        base = std::filesystem::path(user->pw_dir) / ".config";
    }
    // With no folder found above, base is empty and the path is relative to the current folder.
    return base / "umbrivane" / "settings.ini";
}

SettingsBackend& Settings() {
    std::unique_ptr<SettingsBackend>& current = Current();
    if (!current) {
        current = std::make_unique<FileSettings>(DefaultSettingsFile());
    }
    return *current;
}

// Destroys the backend in use before, so references got earlier from Settings or UseMemorySettings
// must not be used afterwards.
void SetSettingsBackend(std::unique_ptr<SettingsBackend> backend) {
    Current() = std::move(backend);
}

MemorySettings& UseMemorySettings() {
    auto memory = std::make_unique<MemorySettings>();
    // Taken before the move empties the pointer; the object itself stays where it is on the heap,
    // so the reference holds until the backend is replaced.
    MemorySettings& settings = *memory;
    SetSettingsBackend(std::move(memory));
    return settings;
}

bool OpenSettingsKey(const std::string& keyPath) {
    return Settings().CreateKey(keyPath);
}

std::optional<std::uint32_t> ReadSettingNumber(const std::string& keyPath,
                                               const std::string& name) {
    std::optional<std::string> text = Settings().ReadValue(keyPath, name);
    return text ? ParseSettingNumber(*text) : std::nullopt;
}

} // namespace platform::system
