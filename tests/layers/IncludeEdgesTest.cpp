// The layers of the tree: every include of one folder's header by another folder's code is an
// edge that the map of the folders in README.md allows, and the map itself points down (a folder
// uses only folders above it), so that no include can reach up unnoticed.

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The heading under which README.md holds the map.
constexpr std::string_view kMapHeading = "## The map of the folders";
// The words of a "may use" cell that allow every folder of the rows above.
constexpr std::string_view kEveryFolderAbove = "every folder above";

struct MapRow {
    std::string folder; // relative to the root, ending in '/'
    std::vector<std::string> uses;
    bool everyFolderAbove = false;
};

// The rows in the map's order, which is the order of the layers, the lowest first.
using FolderMap = std::vector<MapRow>;

struct SourceFile {
    std::string path; // relative to the root, with '/'
    std::string text;
};

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// The texts between pairs of backticks.
std::vector<std::string> Quoted(std::string_view cell) {
    std::vector<std::string> quoted;
    const std::vector<std::string> parts = Split(cell, '`');
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
        quoted.push_back(parts[i]);
    }
    return quoted;
}

// The table under kMapHeading: "| `folder/` | targets | may use |" rows, whose may-use cell
// names folders in backticks or says kEveryFolderAbove. The header and separator rows name no
// folder. Empty when the heading or the table is missing.
FolderMap ReadFolderMap(std::string_view readme) {
    FolderMap map;
    const std::vector<std::string> lines = Split(readme, '\n');
    auto line = std::find(lines.begin(), lines.end(), kMapHeading);
    if (line == lines.end()) {
        return map;
    }
    line = std::find_if(line, lines.end(), [](const std::string& l) { return l.starts_with('|'); });
    for (; line != lines.end() && line->starts_with('|'); ++line) {
        const std::vector<std::string> cells = Split(*line, '|');
        if (cells.size() < 5) {
            continue;
        }
        const std::vector<std::string> folder = Quoted(cells[1]);
        if (folder.empty()) {
            continue;
        }
        map.push_back({folder.front(), Quoted(cells[3]),
                       cells[3].find(kEveryFolderAbove) != std::string::npos});
    }
    return map;
}

// The row whose folder is the longest prefix of the path, or -1.
int RowOf(const FolderMap& map, std::string_view path) {
    int found = -1;
    for (std::size_t row = 0; row < map.size(); ++row) {
        const std::string& folder = map[row].folder;
        if (path.starts_with(folder) &&
            (found < 0 || folder.size() > map[static_cast<std::size_t>(found)].folder.size())) {
            found = static_cast<int>(row);
        }
    }
    return found;
}

bool MayUse(const FolderMap& map, int from, int to) {
    const MapRow& row = map[static_cast<std::size_t>(from)];
    return from == to || (row.everyFolderAbove && to < from) ||
           std::any_of(row.uses.begin(), row.uses.end(),
                       [&](const std::string& used) { return RowOf(map, used) == to; });
}

// What is wrong with the map itself: a folder used that is no row above the user.
std::vector<std::string> MapProblems(const FolderMap& map) {
    std::vector<std::string> problems;
    for (std::size_t row = 0; row < map.size(); ++row) {
        for (const std::string& used : map[row].uses) {
            const int at = RowOf(map, used);
            if (at < 0 || static_cast<std::size_t>(at) >= row) {
                problems.push_back(map[row].folder + " uses " + used +
                                   ", which is no folder above it");
            }
        }
    }
    return problems;
}

// The header named by a line "#include "x"" or "#include <x>", or "" for any other line.
std::string IncludedPath(std::string_view line) {
    const auto skipBlanks = [&line] {
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    };
    skipBlanks();
    if (!line.starts_with('#')) {
        return {};
    }
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with("include")) {
        return {};
    }
    line.remove_prefix(7);
    skipBlanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) {
        return {};
    }
    const char close = line.front() == '"' ? '"' : '>';
    const std::size_t end = line.find(close, 1);
    return end == std::string_view::npos ? std::string() : std::string(line.substr(1, end - 1));
}

// Whether the path starts in a top folder of the map (so that <gtest/gtest.h> and the like,
// which come from outside the tree, are no edges).
bool InTopFolderOfMap(const FolderMap& map, std::string_view path) {
    return std::any_of(map.begin(), map.end(), [&](const MapRow& row) {
        const std::string top = row.folder.substr(0, row.folder.find('/') + 1);
        return path.starts_with(top);
    });
}

// One line per file outside every folder of the map and per include that its folder may not
// use, as "path:line: ...".
std::vector<std::string> EdgesOutsideTheMap(const FolderMap& map,
                                            const std::vector<SourceFile>& files) {
    std::vector<std::string> found;
    for (const SourceFile& file : files) {
        const int from = RowOf(map, file.path);
        if (from < 0) {
            found.push_back(file.path + ": its folder is not in the map");
            continue;
        }
        const std::vector<std::string> lines = Split(file.text, '\n');
        for (std::size_t number = 0; number < lines.size(); ++number) {
            const std::string included = IncludedPath(lines[number]);
            if (included.empty() || !InTopFolderOfMap(map, included)) {
                continue;
            }
            const int to = RowOf(map, included);
            const std::string where = file.path + ":" + std::to_string(number + 1) + ": ";
            if (to < 0) {
                found.push_back(where + included + " is in no folder of the map");
            } else if (!MayUse(map, from, to)) {
                found.push_back(where + included + ": " +
                                map[static_cast<std::size_t>(from)].folder + " may not use " +
                                map[static_cast<std::size_t>(to)].folder);
            }
        }
    }
    return found;
}

// Every C and C++ source and header under the root, but in hidden folders and build trees.
std::vector<SourceFile> ReadSourceTree(const fs::path& root) {
    static const std::string_view kExtensions[] = {".cpp", ".h", ".cc", ".hpp", ".c"};
    std::vector<SourceFile> files;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        if (entry->is_directory() && (name.starts_with('.') || name == "build")) {
            entry.disable_recursion_pending();
            continue;
        }
        const std::string extension = entry->path().extension().string();
        if (entry->is_regular_file() && std::find(std::begin(kExtensions), std::end(kExtensions),
                                                  extension) != std::end(kExtensions)) {
            files.push_back({fs::relative(entry->path(), root).generic_string(),
                             testsupport::ReadFile(entry->path())});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += line + "\n";
    }
    return joined;
}

const fs::path kRoot = UMV_SOURCE_DIR;

TEST(IncludeEdgesTest, TheReadmesMapPointsDownAndNamesFoldersThatExist) {
    const FolderMap map = ReadFolderMap(testsupport::ReadFile(kRoot / "README.md"));
    ASSERT_FALSE(map.empty()) << "README.md holds no table under \"" << kMapHeading << "\"";
    EXPECT_EQ(Lines(MapProblems(map)), "");
    for (const MapRow& row : map) {
        EXPECT_TRUE(row.folder.ends_with('/')) << row.folder;
        EXPECT_TRUE(fs::is_directory(kRoot / row.folder)) << row.folder << " is not in the tree";
        EXPECT_EQ(std::count_if(map.begin(), map.end(),
                                [&](const MapRow& other) { return other.folder == row.folder; }),
                  1)
            << row.folder << " has two rows";
    }
}

TEST(IncludeEdgesTest, EveryIncludeBetweenFoldersOfTheTreeIsInTheMap) {
    const FolderMap map = ReadFolderMap(testsupport::ReadFile(kRoot / "README.md"));
    ASSERT_FALSE(map.empty());
    const std::vector<SourceFile> files = ReadSourceTree(kRoot);
    ASSERT_GT(files.size(), 100u) << "the tree's sources were not found under " << kRoot;
    EXPECT_EQ(Lines(EdgesOutsideTheMap(map, files)), "")
        << "each line above is an include that reaches a folder its folder may not use (or a "
           "folder missing from the map in README.md)";
}

// A small map and tree with each kind of include the check must tell apart.
TEST(IncludeEdgesTest, AnIncludeOutsideTheMapIsReportedWithItsPlace) {
    const FolderMap map = ReadFolderMap("intro\n"
                                        "## The map of the folders\n"
                                        "\n"
                                        "| folder | targets | may use |\n"
                                        "|---|---|---|\n"
                                        "| `base/one/` | `base_one` | nothing |\n"
                                        "| `base/two/` | `base_two` | `base/one/` |\n"
                                        "| `core/` | `core` | `base/two/` |\n"
                                        "| `top/` | `top_program` | every folder above |\n"
                                        "\n"
                                        "| `late/` | not a row: past the table | nothing |\n");
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(Lines(MapProblems(map)), "");
    const std::vector<SourceFile> files = {
        {"base/one/A.h", "#pragma once\n#include <vector>\n"},
        {"base/two/B.cpp", "#include \"base/two/B.h\"\n  #  include \"base/one/A.h\"\n"},
        {"core/C.cpp", "#include \"base/two/B.h\"\n#include <gtest/gtest.h>\n"
                       "#include \"base/one/A.h\"\n// #include \"top/T.h\"\n"},
        {"base/one/Up.cpp", "#include <core/C.h>\n"},
        {"top/T.cpp", "#include \"core/C.h\"\n#include \"base/one/A.h\"\n#include \"base/x.h\"\n"},
        {"late/L.cpp", "#include \"core/C.h\"\n"},
    };
    EXPECT_EQ(Lines(EdgesOutsideTheMap(map, files)),
              "core/C.cpp:3: base/one/A.h: core/ may not use base/one/\n"
              "base/one/Up.cpp:1: core/C.h: base/one/ may not use core/\n"
              "top/T.cpp:3: base/x.h is in no folder of the map\n"
              "late/L.cpp: its folder is not in the map\n");
}

TEST(IncludeEdgesTest, AMapThatPointsUpOrNamesNoFolderIsRefused) {
    const FolderMap map = ReadFolderMap("## The map of the folders\n"
                                        "| folder | targets | may use |\n"
                                        "|---|---|---|\n"
                                        "| `low/` | `low` | `high/` |\n"
                                        "| `high/` | `high` | `low/`, `gone/` |\n");
    EXPECT_EQ(Lines(MapProblems(map)), "low/ uses high/, which is no folder above it\n"
                                       "high/ uses gone/, which is no folder above it\n");
    EXPECT_TRUE(ReadFolderMap("# No map here\n| `low/` | `low` | nothing |\n").empty());
}

} // namespace
