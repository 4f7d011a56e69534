#include "platform/system/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform::system {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of folder whose name equals component without regard to case, or empty.
std::string FindInFolder(const std::filesystem::path& folder, const std::string& component) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    if (error) {
        return {};
    }
    // Several entries may differ only in case; the first in name order wins so that the answer
    // does not depend on the order the file system lists them in.
    std::string best;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (SameIgnoringCase(name, component) && (best.empty() || name < best)) {
            best = name;
        }
    }
    return best;
}

} // namespace

std::string ResolveFileName(const std::string& name) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::error_code error;
    if (slashed.empty() || std::filesystem::exists(slashed, error)) {
        return slashed;
    }
    std::filesystem::path resolved;
    std::size_t start = 0;
    if (slashed[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= slashed.size()) {
        std::size_t end = slashed.find('/', start);
        if (end == std::string::npos) {
            end = slashed.size();
        }
        std::string component = slashed.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        std::filesystem::path exact = resolved / component;
        if (component == ".." || std::filesystem::exists(exact, error)) {
            resolved = exact;
            continue;
        }
        std::string found = FindInFolder(resolved, component);
        if (found.empty()) {
            // The rest does not exist in any case: keep it as written below the folders found,
            // so that a new file is made in the existing folder.
            resolved /= slashed.substr(start - component.size() - 1);
            return resolved.string();
        }
        resolved /= found;
    }
    return resolved.string();
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    return std::fopen(ResolveFileName(name).c_str(), mode);
}

} // namespace platform::system
