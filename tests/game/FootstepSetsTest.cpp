#include "game/FootstepSets.h"

#include "game/SoundBinding.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The footstep table of the data build: floor name -> its four files under UMV/Wave (left mono,
// left stereo, right mono, right stereo), as the game names them.
std::map<std::string, std::array<std::string, 4>> ReadFootstepTable() {
    std::map<std::string, std::array<std::string, 4>> floors;
    std::ifstream in(UMV_FOOTSTEP_TABLE);
    EXPECT_TRUE(in) << UMV_FOOTSTEP_TABLE;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        std::array<std::string, 4> files;
        std::getline(fields, name, '\t');
        for (std::string& file : files) {
            std::getline(fields, file, '\t');
            for (char& c : file) {
                c = c == '/' ? '\\' : c;
            }
            file = "UMV\\Wave\\" + file;
        }
        floors[name] = files;
    }
    return floors;
}

// The sound generator makes the files that the footstep table names, and the game plays its
// floors from the wave-name table: the two must name the same files, each half in its place.
TEST(FootstepSets, EachFloorNamesTheFilesThatTheDataBuildMakes) {
    const auto table = ReadFootstepTable();
    ASSERT_FALSE(table.empty());
    FillWaveNameTable();
    std::set<std::string> sounded;
    for (const StepBuffer& buffer : kStepBuffers) {
        const StepFloor& floor = buffer.floor;
        if (!sounded.insert(floor.name).second) {
            continue; // a floor of several buffers is checked once
        }
        SCOPED_TRACE(floor.name);
        const auto row = table.find(floor.name);
        ASSERT_NE(row, table.end()) << "the footstep table has no such floor";
        const WaveEntry entries[] = {floor.left.mono, floor.left.stereo, floor.right.mono,
                                     floor.right.stereo};
        for (std::size_t half = 0; half < row->second.size(); ++half) {
            EXPECT_EQ(WaveNameTable[entries[half]], row->second[half]) << "half " << half;
        }
    }
    for (const auto& [name, files] : table) {
        EXPECT_EQ(sounded.count(name), 1u) << name << " is made, but no step buffer sounds it";
    }
}

} // namespace
