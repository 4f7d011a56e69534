// Whole games played by the ear-only player (tests/game/EarPlayer.h) in the demo town of the
// data set, each in a child process on the virtual clock with the real engine rendering into the
// test device.

#include "tests/game/EarGame.h"
#include "tests/game/EarPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using earplayer::GameReport;

// Whole games take minutes of the machine each, and many times that under a sanitizer, whose
// builds check the player's parts instead (game_earplayer_tests).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kWholeGames = false;
#else
constexpr bool kWholeGames = true;
#endif

// The player's own choices when it explores: UMV_EAR_PLAYER_SEED plays the same band seeds with
// other choices, to tell a better player from a luckier one (1 by default).
GameReport Play(earplayer::EarGame& game) {
    const char* seed = std::getenv("UMV_EAR_PLAYER_SEED");
    return earplayer::PlayByEar(game,
                                seed != nullptr ? static_cast<unsigned>(std::atoi(seed)) : 1u);
}

int Jobs() {
    const char* jobs = std::getenv("UMV_EAR_JOBS");
    return jobs != nullptr ? std::max(1, std::atoi(jobs)) : 4;
}

std::string Describe(long long seed, const GameReport& r) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "seed %6lld: band of %d, %d collected, %s, energy %3d, %4d s counted, at "
                  "(%.0f, %.0f) in sector %d",
                  seed, r.bandSize, r.collected, r.onStage ? "on the stage" : "not on the stage",
                  r.energy, 1800 - r.secondsLeft, r.x, r.z, r.sector);
    return line;
}

// Band seeds the player wins in the demo town of the data set: each game brings the whole band
// to the stage within the counted half hour. A game is deterministic for its data set, so a
// town that changes may change which seeds are won; the report below finds others.
const long long kWonSeeds[] = {39967, 48169, 41228, 12177, 99908, 16536, 73006, 53104};

TEST(EarPlayerGamesTest, WinsEachFixedSeedByEarAlone) {
    if (!kWholeGames) {
        GTEST_SKIP() << "whole games are not played under a sanitizer";
    }
    const std::vector<long long> seeds(std::begin(kWonSeeds), std::end(kWonSeeds));
    const std::vector<GameReport> reports =
        earplayer::PlayInChildren(UMV_INSTALL_FOLDER, seeds, Jobs(), Play);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const GameReport& r = reports[i];
        SCOPED_TRACE(Describe(seeds[i], r));
        ASSERT_EQ(r.note.rfind("child failed", 0), std::string::npos) << r.note;
        EXPECT_EQ(r.collected, r.bandSize);
        EXPECT_TRUE(r.onStage);
        EXPECT_GT(r.secondsLeft, 1) << "within the counted half hour";
    }
}

// Prints, for twenty band seeds drawn at random (UMV_EAR_GAMES sets another count), how each game
// went and how many collected an instrument, the whole band, and reached the stage. Run with
// --gtest_also_run_disabled_tests; UMV_EAR_JOBS games play at a time (4 by default).
TEST(EarPlayerGamesTest, DISABLED_ReportsGamesOfRandomSeeds) {
    if (!kWholeGames) {
        GTEST_SKIP() << "whole games are not played under a sanitizer";
    }
    const char* count = std::getenv("UMV_EAR_GAMES");
    const int games = count != nullptr ? std::max(1, std::atoi(count)) : 20;
    std::mt19937 draw(21);
    std::vector<long long> seeds;
    for (int i = 0; i < games; ++i) {
        seeds.push_back(static_cast<long long>(draw() % 100000));
    }
    // Another install folder (one holding an earlier data set, say) may be played instead.
    const char* folder = std::getenv("UMV_EAR_INSTALL");
    const std::vector<GameReport> reports = earplayer::PlayInChildren(
        folder != nullptr ? folder : UMV_INSTALL_FOLDER, seeds, Jobs(), Play);
    int some = 0, band = 0, stage = 0, instruments = 0, members = 0;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const GameReport& r = reports[i];
        std::printf("%s\n", Describe(seeds[i], r).c_str());
        if (std::getenv("UMV_EAR_DIARY") != nullptr) {
            std::printf("    %s\n", r.note.c_str());
        }
        some += r.collected > 0 ? 1 : 0;
        band += r.bandSize > 0 && r.collected == r.bandSize ? 1 : 0;
        stage += r.onStage ? 1 : 0;
        instruments += r.collected;
        members += r.bandSize;
    }
    std::printf("%d games: %d collected at least one instrument, %d the whole band, %d reached "
                "the stage with it; %d of the %d instruments collected\n",
                games, some, band, stage, instruments, members);
}

} // namespace
