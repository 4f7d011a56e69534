#pragma once
// The settings store in place of the registry: named values under key paths such as
// "Software\Criterion\RenderWare". The file backend keeps them in an INI file, one section per
// key path (by default $XDG_CONFIG_HOME/umbrivane/settings.ini, else ~/.config/umbrivane/...);
// the memory backend serves tests. Key paths and value names compare without regard to case.
//
// A value is a 32-bit number when its text is a decimal or 0x-hexadecimal number of at most
// 32 bits; any other text counts as no number.
//
// Thread safety: the caller's thread only; the store is meant for start-up.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // Makes sure the key exists, creating it (and the file) when missing. False when it cannot.
    virtual bool CreateKey(const std::string& keyPath) = 0;
    // The text of a value, or nothing when the key or the value is missing.
    virtual std::optional<std::string> ReadValue(const std::string& keyPath,
                                                 const std::string& name) = 0;
};

// Values in an INI file; every read reads the file afresh.
class FileSettings final : public SettingsBackend {
public:
    explicit FileSettings(std::filesystem::path file) : file_(std::move(file)) {}
    bool CreateKey(const std::string& keyPath) override;
    std::optional<std::string> ReadValue(const std::string& keyPath,
                                         const std::string& name) override;
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

// Values in memory, for tests.
class MemorySettings final : public SettingsBackend {
public:
    void Set(const std::string& keyPath, const std::string& name, const std::string& value);
    bool HasKey(const std::string& keyPath) const;
    bool CreateKey(const std::string& keyPath) override;
    std::optional<std::string> ReadValue(const std::string& keyPath,
                                         const std::string& name) override;

private:
    // Key paths and names lower-cased.
    std::map<std::string, std::map<std::string, std::string>> keys_;
};

// $XDG_CONFIG_HOME/umbrivane/settings.ini, falling back to ~/.config when the variable is unset
// or not an absolute path.
std::filesystem::path DefaultSettingsFile();

// The store in use; a FileSettings on DefaultSettingsFile until SetSettingsBackend says otherwise.
SettingsBackend& Settings();
// A null backend selects the default file again.
void SetSettingsBackend(std::unique_ptr<SettingsBackend> backend);
// SetSettingsBackend with a fresh memory store; answers it (owned by the store).
MemorySettings& UseMemorySettings();

// Opens the key of the store in use, creating it when missing.
bool OpenSettingsKey(const std::string& keyPath);
// A value of the store in use as a 32-bit number; nothing when missing or not a number.
std::optional<std::uint32_t> ReadSettingNumber(const std::string& keyPath, const std::string& name);

// --- The INI form, for the file backend and its fuzz target ---

// Sections (lower-cased) holding names (lower-cased) and values. A CR before LF, blanks around
// names and values, and lines starting with ';' or '#' are ignored; the first of two equal
// names counts.
using SettingsSections = std::map<std::string, std::map<std::string, std::string>>;
SettingsSections ParseSettings(std::string_view text);
std::optional<std::uint32_t> ParseSettingNumber(std::string_view text);

} // namespace platform::system
