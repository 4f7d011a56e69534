/*
 * Follows settings from text to number: the two parsers alone, FileSettings on a file in a
 * temporary folder, and OpenSettingsKey and ReadSettingNumber through the backend in use. That
 * backend is shared by the whole process, so tests that install one set it back to null
 * afterwards. With null in place the default settings file is used, which is why the test of that
 * file points the environment at its own folder first.
 */
#include "platform/system/Settings.h"

#include "platform/system/Tsc.h"
#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace platform::system {
namespace {

// One section name, backslashes included; the parts are not nested sections.
constexpr const char* kKey = "Software\\Criterion\\RenderWare";

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { file = folder / "umbrivane" / "settings.ini"; }
    // Runs even after a failed ASSERT, so a store that points into this test's folder does not
    // stay in use for the next test.
    void TearDown() override { SetSettingsBackend(nullptr); }
    void Write(const std::string& text) {
        // An ofstream creates a file but not the folders above it, and would fail without a word.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    testsupport::TempFolder temp{"settings_test"};
    // Not made: each test starts without the settings' folder.
    const std::filesystem::path folder = temp / "config";
    std::filesystem::path file;
};

TEST(SettingNumbers, OnlyDecimalOrHexNumbersOfThirtyTwoBitsCount) {
    // 4294967295 is the largest 32-bit value; one more gives no value instead of wrapping to 0, in
    // decimal and in hex. The whole text must be a number: 12a is not read as 12, and 0x needs a
    // digit after it.
    struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 0u},
        {"1", 1u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"0x10", 16u},
        {"0XfF", 255u},
        {"0xFFFFFFFF", 4294967295u},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"text", std::nullopt},
        {"0x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSettingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SettingsText, SectionsAndNamesIgnoreCaseBlanksCommentsAndCarriageReturns) {
    // The first of two equal names wins, so FrameCount stays 200 when framecount=300 follows.
    // stray=1 stands before any section and Lost=1 after a header without its closing bracket; the
    // size of 2 checked below shows that neither got into this section. The last line counts
    // although no newline ends it.
    SettingsSections sections = ParseSettings("; comment\r\n"
                                              "stray=1\r\n"
                                              "[Software\\Criterion\\RenderWare]\r\n"
                                              "  AutoRenderer = 1 \r\n"
                                              "# FrameCount=9\n"
                                              "FrameCount=200\n"
                                              "framecount=300\n"
                                              "no equals sign\n"
                                              "[broken\n"
                                              "Lost=1\n"
                                              "[Other]\n"
                                              "x=y");
    // Tested first because operator[] below would insert an empty section if the name were absent.
    ASSERT_EQ(sections.count("software\\criterion\\renderware"), 1u);
    const auto& values = sections["software\\criterion\\renderware"];
    EXPECT_EQ(values.at("autorenderer"), "1");
    EXPECT_EQ(values.at("framecount"), "200");
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(sections["other"].at("x"), "y");
}

TEST_F(SettingsFileTest, OpeningTheKeyCreatesTheFileAndItsSection) {
    FileSettings settings(file);
    EXPECT_EQ(settings.ReadValue(kKey, "AutoRenderer"), std::nullopt);
    // Neither the file nor its folder exists yet, so CreateKey has to make both. The section keeps
    // the caller's letter case in the file, although lookups ignore case.
    ASSERT_TRUE(settings.CreateKey(kKey));
    EXPECT_EQ(testsupport::ReadFile(file), "[Software\\Criterion\\RenderWare]\n");
    ASSERT_TRUE(settings.CreateKey(kKey));
    EXPECT_EQ(testsupport::ReadFile(file), "[Software\\Criterion\\RenderWare]\n")
        << "created only once";
}

TEST_F(SettingsFileTest, AMissingSectionIsAddedAndOtherValuesKept) {
    // The text ends without a newline. CreateKey must add one first, or the new header would
    // become part of the value of Name.
    Write("[Other]\nName=1");
    FileSettings settings(file);
    ASSERT_TRUE(settings.CreateKey(kKey));
    EXPECT_EQ(testsupport::ReadFile(file), "[Other]\nName=1\n[Software\\Criterion\\RenderWare]\n");
    EXPECT_EQ(settings.ReadValue("other", "name"), "1");
}

TEST_F(SettingsFileTest, ValuesAreReadAsNumbersThroughTheStoreInUse) {
    Write("[software\\criterion\\renderware]\r\nAutoRenderer=1\r\nDisplayClocks=yes\r\n");
    SetSettingsBackend(std::make_unique<FileSettings>(file));
    EXPECT_TRUE(OpenSettingsKey(kKey));
    EXPECT_EQ(ReadSettingNumber(kKey, "AutoRenderer"), 1u);
    // A value that is no number and a value that is absent both read as nullopt, so a caller
    // cannot tell them apart.
    EXPECT_EQ(ReadSettingNumber(kKey, "DisplayClocks"), std::nullopt);
    EXPECT_EQ(ReadSettingNumber(kKey, "FrameCount"), std::nullopt);
}

TEST_F(SettingsFileTest, TheDefaultFileFollowsXdgConfigHomeAndFallsBackToHome) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate what getenv returned. The old pointers are later only
    // compared with null, which tells an unset variable from an empty one.
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(DefaultSettingsFile(), file);
    // A relative path is passed over, giving the same result as no variable at all, checked below.
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultSettingsFile(),
              std::filesystem::path("/home/someone/.config/umbrivane/settings.ini"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsFile(),
              std::filesystem::path("/home/someone/.config/umbrivane/settings.ini"));

    // Must come before the key is opened: the default file is then made in the temporary folder
    // and not among the user's own settings.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    SetSettingsBackend(nullptr);
    EXPECT_TRUE(OpenSettingsKey(kKey));
    EXPECT_TRUE(std::filesystem::exists(file));

    // A variable that was unset is removed again, not left empty. The checks above are EXPECT,
    // which carry on after a failure, so this restoring is still reached.
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

// What stands at the settings file's place is read only when it is a regular file of a size that
// settings can have, and is never written to otherwise: a FIFO would hold the game before its
// first frame, a link to /dev/zero would be read without end, a huge file would fill memory.
TEST_F(SettingsFileTest, OnlyARegularFileOfASettingsFileSizeIsReadOrWritten) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"a FIFO", [](const auto& at) { ASSERT_TRUE(hostile::MakeFifo(at)); }},
        {"a link to /dev/zero",
         [](const auto& at) { std::filesystem::create_symlink("/dev/zero", at); }},
        {"a folder", [](const auto& at) { std::filesystem::create_directory(at); }},
        {"a file too large for settings",
         [](const auto& at) {
             // A valid section and value come first, followed by 2 MiB of newlines. Reading just
             // the beginning would find AutoRenderer, so the nullopt below shows that the file is
             // refused as a whole.
             std::ofstream(at, std::ios::binary) << "[Software\\Criterion\\RenderWare]\n"
                                                 << "AutoRenderer=1\n"
                                                 << std::string(std::size_t{2} << 20, '\n');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made. remove_all deletes a link itself and does not follow
        // it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        // symlink_status looks at the link and not its target, so a link replaced by a regular
        // file would be noticed.
        const auto before = std::filesystem::symlink_status(file).type();
        FileSettings settings(file);
        const bool returned = hostile::ReturnsWithoutAWriter(file, [&] {
            EXPECT_EQ(settings.ReadValue(kKey, "AutoRenderer"), std::nullopt);
            EXPECT_FALSE(settings.CreateKey(kKey));
        });
        EXPECT_TRUE(returned) << "waited for a writer";
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
    }
}

TEST(MemorySettingsStore, HoldsValuesForTests) {
    // The returned store is also the one in use: OpenSettingsKey, which is not handed it, makes
    // HasKey true. Without a fixture here, the test sets the backend back to null itself, as its
    // last step.
    MemorySettings& settings = UseMemorySettings();
    EXPECT_FALSE(settings.HasKey(kKey));
    EXPECT_TRUE(OpenSettingsKey(kKey));
    EXPECT_TRUE(settings.HasKey(kKey));
    settings.Set(kKey, "FrameCount", "25");
    EXPECT_EQ(ReadSettingNumber(kKey, "framecount"), 25u);
    SetSettingsBackend(nullptr);
}

TEST(TimeStampCounter, CountsForward) {
    const std::uint64_t first = ReadTimeStampCounter();
    const std::uint64_t second = ReadTimeStampCounter();
    // Two equal readings pass; only a counter that went backwards fails.
    EXPECT_GE(second, first);
}

} // namespace
} // namespace platform::system
