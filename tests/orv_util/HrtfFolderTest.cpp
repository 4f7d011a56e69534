// The database folder reader: the three files, their token syntax and what a folder that cannot
// hold a valid set gets.
#include "orv_util/OrvRenderException.h"
#include "orv_util/hrtfdbase.h"
#include "orv_util/whrtfdbase.h"

#include "tests/orv_util/HrtfFolder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hrtftest::MakeSet;
using hrtftest::WriteSet;
using testsupport::TempFolder;

// The largest positive 16-bit sample, 32767, on the scale where 32768 is 1.0.
constexpr float kDelayedImpulse = 32767.0f / 32768.0f;

// Loads the folder and answers the exception's message and code; "" and -1 when it loaded.
std::pair<std::string, int> LoadFailure(const TempFolder& folder) {
    // Only the renderer's own exception is turned into a result. Any other type escapes and fails
    // the test, so a refusal has to arrive as COrvRenderException.
    try {
        CHrtfdBase set(folder.Path().c_str());
        return {"", -1};
    } catch (const COrvRenderException& e) {
        return {e.GetMessage(), e.GetCode()};
    }
}

TEST(HrtfFolder, ReadsAWellFormedSet) {
    TempFolder folder{"hrtf-folder"};
    const std::vector<float> taps = hrtftest::NumberedTaps(9, 3);
    // Rings of 1, 6 and 1 make 8 directions, and with filter 0 the header says 9 filters.
    // NumberedTaps must be given that same 9, and the same tap count as MakeSet. Three rings lie
    // at -90, 0 and 90, hence the elevation step of 90.
    WriteSet(folder, MakeSet({1, 6, 1}, 3, taps, "kemar"));
    CHrtfdBase set(folder.Path().c_str());

    EXPECT_STREQ(set.GetFolder(), folder.Path().c_str());
    EXPECT_EQ(set.GetName(), "kemar");
    EXPECT_EQ(set.GetRingCount(), 3);
    EXPECT_FLOAT_EQ(set.GetElevationStep(), 90.0f);
    EXPECT_EQ(set.GetAzimuthCount(), 128);
    EXPECT_FLOAT_EQ(set.GetAzimuthStep(), 2.8125f);
    EXPECT_EQ(set.GetFilterCount(), 9);
    EXPECT_EQ(set.GetTapCount(), 3);
    EXPECT_FLOAT_EQ(set.GetRing(0).elevation, -90.0f);
    EXPECT_FLOAT_EQ(set.GetRing(2).elevation, 90.0f);
    EXPECT_EQ(set.GetRing(1).azimuths, 6);

    // Whatever the file holds as filter 0, it becomes the delayed unit impulse.
    const std::vector<float>& samples = set.GetSamples();
    // The file holds 0, 0.01 and 0.02 for filter 0, so these values can only come from the
    // replacement. The impulse sits at tap 1, a delay of one sample.
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_EQ(samples[1], kDelayedImpulse);
    EXPECT_EQ(samples[2], 0.0f);
    EXPECT_EQ(std::vector<float>(samples.begin() + 3, samples.end()),
              std::vector<float>(taps.begin() + 3, taps.end()));
    // The base set's filter handle is the first tap of the filter in the samples.
    EXPECT_EQ(set.GetFilter(0.0f, 90.0f), samples.data() + 8 * 3);
}

TEST(HrtfFolder, EachMissingFileHasItsMessage) {
    const struct {
        const char* removed;
        const char* message;
    } cases[] = {
        {"header.dat", "Error locating header for hrtf database"},
        {"d.dat", "Error locating distribution matrix for hrtf database"},
        {"htd.cb", "Error locating htd matrix for hrtf database"},
    };
    // Each case starts from a complete folder and loses one file, so the message can only be about
    // that file.
    for (const auto& c : cases) {
        TempFolder folder{"hrtf-folder"};
        WriteSet(folder, MakeSet({1, 6, 1}, 3, hrtftest::NumberedTaps(9, 3)));
        std::filesystem::remove(folder / c.removed);
        EXPECT_EQ(LoadFailure(folder), std::make_pair(std::string(c.message), 2)) << c.removed;
    }
    // A folder path too long for the reader's buffer is a folder whose header cannot be found.
    TempFolder folder{"hrtf-folder"};
    // This path is no TempFolder, which is why LoadFailure is not used and only the exception type
    // is checked.
    const std::string longPath = folder.Path().string() + "/" + std::string(600, 'x');
    EXPECT_THROW(CHrtfdBase set(longPath.c_str()), COrvRenderException);
}

TEST(HrtfFolder, TokensSplitAtTabsAndLineFeedsInAnyMix) {
    TempFolder folder{"hrtf-folder"};
    WriteSet(folder, MakeSet({1, 6, 1}, 3, hrtftest::NumberedTaps(9, 3)));
    // WriteSet has laid down all three files; only the header is replaced, with the same numbers.
    // Its last token has no separator after it and ends with the file.
    testsupport::WriteFile(folder / "header.dat", "mixed\t3\n128\t9\n3");
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetName(), "mixed");
    EXPECT_EQ(set.GetRingCount(), 3);
    EXPECT_EQ(set.GetFilterCount(), 9);
    EXPECT_EQ(set.GetTapCount(), 3);
}

TEST(HrtfFolder, AnEmptyTokenReadsAsZero) {
    TempFolder folder{"hrtf-folder"};
    WriteSet(folder, MakeSet({1, 6, 1}, 3, hrtftest::NumberedTaps(9, 3)));
    // The empty third line still takes its place as the azimuth count, so the 9 and 3 after it
    // keep their meaning. Were it skipped, the 9 would become the azimuth count.
    testsupport::WriteFile(folder / "header.dat", "empty\n3\n\n9\n3\n");
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetAzimuthCount(), 0);
    EXPECT_EQ(set.GetFilterCount(), 9);
    EXPECT_EQ(set.GetTapCount(), 3);
}

TEST(HrtfFolder, CarriageReturnsBeforeLineFeedsAreNotPartOfTokens) {
    TempFolder folder{"hrtf-folder"};
    WriteSet(folder, MakeSet({1, 6, 1}, 3, hrtftest::NumberedTaps(9, 3)));
    testsupport::WriteFile(folder / "header.dat", "crlf\r\n3\r\n128\r\n9\r\n3\r\n");
    // The character skipped after the last elevation is the line feed, its carriage return
    // dropped with it.
    testsupport::WriteFile(folder / "d.dat", "-90\t0\t90\t\r\n1\r\n6\r\n1\r\n");
    // If the carriage return stayed, the skip would take it and leave the line feed to end an
    // empty first count, which reads as zero.
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetName(), "crlf");
    EXPECT_EQ(set.GetRingCount(), 3);
    EXPECT_EQ(set.GetTapCount(), 3);
    EXPECT_EQ(set.GetRing(0).azimuths, 1);
    EXPECT_EQ(set.GetRing(1).azimuths, 6);
    EXPECT_EQ(set.GetRing(2).azimuths, 1);
}

TEST(HrtfFolder, TheOneSkippedCharacterCanEatTheFirstCount) {
    TempFolder folder{"hrtf-folder"};
    // These rings make a header of 8 filters, so the taps written for a ninth are surplus and do
    // not stop the load. With the first count read as 11, the rings would need 17 directions where
    // 7 are available.
    WriteSet(folder, MakeSet({1, 5, 1}, 3, hrtftest::NumberedTaps(9, 3)));
    // The last elevation ends with its line feed, so the skip takes the "1" of "11".
    testsupport::WriteFile(folder / "d.dat", "-90\n0\n90\n11\n5\n1\n");
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetRing(0).azimuths, 1);
    EXPECT_EQ(set.GetRing(1).azimuths, 5);
}

TEST(HrtfFolder, LongNamesAndTokensAreCut) {
    TempFolder folder{"hrtf-folder"};
    WriteSet(folder, MakeSet({1, 6, 1}, 3, hrtftest::NumberedTaps(9, 3)));
    // The name is cut to 99 characters and the number token is over 700 long. What is cut off must
    // be consumed too: if the other 51 letters were read as the next token, the ring count and
    // everything after it would shift.
    testsupport::WriteFile(folder / "header.dat",
                           std::string(150, 'n') + "\n3" + std::string(700, ' ') + "\n128\n9\n3\n");
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetName(), std::string(99, 'n'));
    EXPECT_EQ(set.GetRingCount(), 3);
    EXPECT_EQ(set.GetTapCount(), 3);
}

TEST(HrtfFolder, ShortTapFileLeavesZeros) {
    TempFolder folder{"hrtf-folder"};
    std::vector<float> taps = hrtftest::NumberedTaps(9, 3);
    // Ten values end the file after the first tap of filter 3. Index 9 is the last value read; 10
    // is the next tap of the same filter, and 23 is the last tap of filter 7.
    taps.resize(10);
    WriteSet(folder, MakeSet({1, 6, 1}, 3, taps));
    CHrtfdBase set(folder.Path().c_str());
    EXPECT_EQ(set.GetSamples()[9], taps[9]);
    EXPECT_EQ(set.GetSamples()[10], 0.0f);
    EXPECT_EQ(set.GetSamples()[23], 0.0f);
}

TEST(HrtfFolder, SetsThatCannotBeValidAreRefused) {
    const std::string header = "Invalid header for hrtf database";
    const std::string distribution = "Invalid distribution matrix for hrtf database";
    // Most cases have a single fault, so the message shows which check refused it. "Fewer filters
    // than rings" has 3 filters, of which filter 0 leaves 2 for 3 rings. The rings 0 + 2 and -1 +
    // 3 add up to the 2 available directions, so only the bad count itself can be refused. In
    // "counts overflowing" a 32-bit sum would wrap to -2 and look small enough.
    const struct {
        const char* what;
        std::string header;
        std::string distribution;
        std::string message;
    } cases[] = {
        {"empty header", "", "-90\t90\t\n1\t1", header},
        {"no rings", "x\n0\n128\n3\n3", "\n", header},
        {"one ring", "x\n1\n128\n3\n3", "0\t\n1", header},
        {"negative rings", "x\n-5\n128\n3\n3", "", header},
        {"ring count not a number", "x\nabc\n128\n3\n3", "", header},
        {"ring count beyond 32 bits", "x\n99999999999999999999\n128\n3\n3", "", header},
        {"one tap", "x\n2\n128\n3\n1", "-90\t90\t\n1\t1", header},
        {"no taps", "x\n2\n128\n3\n0", "-90\t90\t\n1\t1", header},
        {"too many taps", "x\n2\n128\n3\n5000", "-90\t90\t\n1\t1", header},
        {"no filters", "x\n2\n128\n0\n3", "-90\t90\t\n1\t1", header},
        {"fewer filters than rings", "x\n3\n128\n3\n3", "-90\t0\t90\t\n1\t1\t1", header},
        {"too many samples", "x\n2\n128\n16777216\n2", "-90\t90\t\n1\t1", header},
        {"huge ring count", "x\n2147483647\n128\n2147483647\n2", "", header},
        {"empty distribution", "x\n2\n128\n3\n3", "", distribution},
        {"ring without directions", "x\n2\n128\n3\n3", "-90\t90\t\n0\t2", distribution},
        {"negative ring", "x\n2\n128\n3\n3", "-90\t90\t\n-1\t3", distribution},
        {"counts beyond the filters", "x\n2\n128\n3\n3", "-90\t90\t\n1\t2", distribution},
        {"counts overflowing", "x\n2\n128\n3\n3", "-90\t90\t\n2147483647\t2147483647",
         distribution},
    };
    for (const auto& c : cases) {
        TempFolder folder{"hrtf-folder"};
        // Several cases with a bad ring count also have an empty distribution, yet expect the
        // header's message: the header has to be judged before the distribution is read.
        testsupport::WriteFile(folder / "header.dat", c.header);
        testsupport::WriteFile(folder / "d.dat", c.distribution);
        testsupport::WriteFile(folder / "htd.cb",
                               hrtftest::FloatBytes(std::vector<float>(32, 0.5f)));
        EXPECT_EQ(LoadFailure(folder), std::make_pair(c.message, 2)) << c.what;
        // The 16-bit set, as the pool builds it, passes the same refusal on.
        EXPECT_THROW(CwHrtfdBase set(folder.Path().c_str()), COrvRenderException) << c.what;
    }
}

} // namespace
