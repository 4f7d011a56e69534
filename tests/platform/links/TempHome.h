#pragma once
// A home folder of the test's own: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a fresh
// temporary folder whose user-dirs.dirs names a desktop folder of its own, and everything is put
// back when the object goes.

#include "tests/support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace linkstest {

class TempHome {
    // First, as the paths below lie in it.
    testsupport::TempFolder folder_;

public:
    // homeName is the home folder's name inside the temporary folder.
    explicit TempHome(const std::string& tag, const std::string& homeName = "home")
        : folder_(tag), root(folder_.Path()) {
        home = root / homeName;
        desktop = home / "Skrivebord";
        applications = root / "data" / "applications";
        std::filesystem::create_directories(home / ".config");
        std::filesystem::create_directories(desktop);
        std::ofstream(home / ".config" / "user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Skrivebord\"\n";
        Set("HOME", home.string());
        Set("XDG_CONFIG_HOME", (home / ".config").string());
        Set("XDG_DATA_HOME", (root / "data").string());
    }
    ~TempHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Sets (or, with no value, unsets) a variable until the object goes.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path desktop;
    std::filesystem::path applications;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace linkstest
