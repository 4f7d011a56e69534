#pragma once
// A recorded winning walk through the demo scene: the band seed it was recorded with, the hashes
// of the collision and sector worlds it fits, and the key events (milliseconds after play began,
// key down or up, the key's X name as xdotool takes it). The file is text:
//   scene <collision world hash> <sector world hash>
//   seed <band seed>
//   <ms> down|up <key>
// with '#' comment lines.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace winroute {

struct KeyEvent {
    int ms = 0;
    bool down = false;
    std::string key;
};

struct Route {
    std::string collisionHash;
    std::string sectorHash;
    long long seed = -1;
    std::vector<KeyEvent> events;
    std::string error; // empty when the file was read
};

// FNV-1a of a file's bytes, as 16 hex digits; empty when the file cannot be read.
inline std::string FileHash(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(file), end; it != end; ++it) {
        hash = (hash ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << hash;
    return out.str();
}

inline Route ReadRoute(const std::filesystem::path& path) {
    Route route;
    std::ifstream file(path);
    if (!file) {
        route.error = "cannot read " + path.string();
        return route;
    }
    std::string line;
    int number = 0;
    int lastMs = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "scene") {
            words >> route.collisionHash >> route.sectorHash;
        } else if (first == "seed") {
            words >> route.seed;
        } else {
            KeyEvent event;
            std::string kind;
            std::istringstream ms(first);
            if (!(ms >> event.ms) || !(words >> kind >> event.key) ||
                (kind != "down" && kind != "up") || event.ms < lastMs) {
                route.error = path.string() + ":" + std::to_string(number) + ": bad key event";
                return route;
            }
            event.down = kind == "down";
            lastMs = event.ms;
            route.events.push_back(event);
        }
        if (!words) {
            route.error = path.string() + ":" + std::to_string(number) + ": bad line";
            return route;
        }
    }
    if (route.collisionHash.empty() || route.seed < 0 || route.events.empty()) {
        route.error = path.string() + ": scene, seed or key events missing";
    }
    return route;
}

inline bool WriteRoute(const std::filesystem::path& path, const Route& route,
                       const std::string& comment) {
    std::ofstream file(path);
    std::istringstream lines(comment);
    for (std::string line; std::getline(lines, line);) {
        file << "# " << line << "\n";
    }
    file << "scene " << route.collisionHash << " " << route.sectorHash << "\n";
    file << "seed " << route.seed << "\n";
    for (const KeyEvent& event : route.events) {
        file << event.ms << " " << (event.down ? "down" : "up") << " " << event.key << "\n";
    }
    return static_cast<bool>(file);
}

} // namespace winroute
