#include "launcher/Unit1.h"

#include "platform/form/RecordingDisplay.h"
#include "platform/system/Shell.h"
#include "platform/system/VirtualClock.h"
#include "resources/StartWord.h"
#include "tests/platform/media/TestVideo.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace pf = platform::form;
namespace pm = platform::media;
namespace ps = platform::system;

const char kLabelText[] = "Umbrivane is powered by:";

// The form owns its sound output and goes when the launcher ends; this one hands the sound on to
// a recording that the test keeps.
class ForwardingSink final : public pm::AudioSink {
public:
    // Holds only a reference, so the recording has to outlive the form that owns this sink.
    explicit ForwardingSink(pm::RecordingAudioSink& target) : target_(target) {}
    bool Start(int rateHz) override { return target_.Start(rateHz); }
    void Queue(const std::int16_t* samples, std::size_t frames) override {
        target_.Queue(samples, frames);
    }
    void Stop() override { target_.Stop(); }

private:
    pm::RecordingAudioSink& target_;
};

// The suite's videos, made by the suite's set-up.
std::unique_ptr<testsupport::TempFolder>& SuiteVideos() {
    static std::unique_ptr<testsupport::TempFolder> folder;
    return folder;
}

fs::path VideoFolder() {
    return SuiteVideos()->Path();
}

// The launcher on a virtual clock in a folder of the test's own, with a recording display,
// shell and sound output.
class LauncherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SuiteVideos() = std::make_unique<testsupport::TempFolder>("launcher-videos");
        mediatest::VideoSpec spec;
        spec.seconds = 20;
        made = mediatest::MakeVideo((VideoFolder() / "long.mpg").string(), spec);
        spec.seconds = 2;
        made = made && mediatest::MakeVideo((VideoFolder() / "short.mpg").string(), spec);
    }
    static void TearDownTestSuite() { SuiteVideos().reset(); }
    void SetUp() override {
        ASSERT_TRUE(made) << "ffmpeg did not make the test videos";
        // A folder of its own at each set-up, as some tests set up again for each case.
        temp.emplace("launcher");
        folder = temp->Path();
        inFolder.emplace(folder);
        shell = &ps::UseRecordingShell();
    }
    void TearDown() override {
        inFolder.reset();
        temp.reset();
        ps::SetShellBackend(nullptr);
    }
    void UseVideo(const char* name) { fs::copy_file(VideoFolder() / name, folder / "rwpwr.mpg"); }
    int RunLauncher() {
        sink = std::make_unique<pm::RecordingAudioSink>();
        return ::RunLauncher(application, std::make_unique<ForwardingSink>(*sink));
    }
    // The game core's start as the launcher must ask for it.
    void ExpectGameCoreStarted() {
        ASSERT_EQ(shell->Starts().size(), 1u);
        const ps::ShellStart& start = shell->Starts()[0];
        EXPECT_EQ(start.program, ps::InstallFolder() + "/umvcore");
        EXPECT_EQ(start.arguments, std::vector<std::string>{kStartWord});
        EXPECT_EQ(start.arguments[0], "umbra");
        EXPECT_EQ(start.workingFolder, ps::InstallFolder());
        EXPECT_NE(start.workingFolder, folder.string());
    }

    static bool made;
    std::optional<testsupport::TempFolder> temp;
    fs::path folder;
    std::optional<testsupport::WorkingFolder> inFolder;
    // The order of these members matters: the clock has to exist before it is installed and the
    // display before the application built on it. Destruction runs the other way.
    ps::VirtualClock clock;
    ps::ScopedClock installed{clock};
    pf::RecordingDisplay display;
    pf::Application application{display};
    ps::RecordingShell* shell = nullptr;
    std::unique_ptr<pm::RecordingAudioSink> sink;
};
bool LauncherTest::made = false;

TEST_F(LauncherTest, LabelThenVideoThenTheGameCoreAtTwelveSeconds) {
    // Both videos start at 4000 ms. The long one would run until 24000 and is cut at 12000, so its
    // last new picture falls in the final 100 ms; the short one ends at 4000 + 2000 = 6000, and
    // after that no new picture may come.
    struct {
        const char* video;
        std::uint32_t lastNewPictureFromMs; // the video is cut off, or has ended by then
        std::uint32_t lastNewPictureToMs;
    } cases[] = {
        {"long.mpg", 11900, 11999},
        {"short.mpg", 5900, 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.video);
        // Undoes the SetUp that the framework or the previous case did; the framework's own
        // TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        // After a case has ended at 112000 the difference is 12000 below zero. In 32-bit unsigned
        // milliseconds that is a step of 4294955296, which wraps round to 100000 again.
        clock.Advance(100000 - clock.NowMs()); // every case starts at the same time
        const std::uint32_t startMs = clock.NowMs();
        UseVideo(c.video);
        // Assigned in place, because application was built on this very object; the drawings of
        // the previous case go.
        display = pf::RecordingDisplay();

        ASSERT_EQ(RunLauncher(), 0);
        EXPECT_EQ(clock.NowMs() - startMs, 12000u) << "the launcher ends at twelve seconds";
        EXPECT_TRUE(display.Closed());
        EXPECT_EQ(display.WindowWidth(), 312);
        EXPECT_EQ(display.WindowHeight(), 238);
        EXPECT_EQ(Form1, nullptr);
        ExpectGameCoreStarted();

        std::set<std::uint64_t> pictures;
        std::uint32_t lastNewPictureMs = 0;
        const std::vector<pf::Drawing>& drawings = display.Drawings();
        ASSERT_FALSE(drawings.empty());
        EXPECT_EQ(drawings.front().atMs - startMs, 0u);
        for (const pf::Drawing& drawing : drawings) {
            // Unsigned, so a drawing from before the start would wrap to a huge number and fail
            // the next check.
            const std::uint32_t atMs = drawing.atMs - startMs;
            ASSERT_LT(atMs, 12000u) << "nothing is drawn once the game core starts";
            if (atMs < 4000) {
                EXPECT_EQ(drawing.labels, std::vector<std::string>{kLabelText}) << atMs;
                EXPECT_FALSE(drawing.picture) << atMs;
                continue;
            }
            EXPECT_TRUE(drawing.labels.empty()) << atMs;
            ASSERT_TRUE(drawing.picture) << atMs;
            EXPECT_EQ(drawing.pictureArea, (pf::Rect{0, 0, 312, 238})) << atMs;
            EXPECT_EQ(drawing.pictureWidth, 312);
            EXPECT_EQ(drawing.pictureHeight, 238);
            // insert reports true only for a hash not seen before, so repainting the same picture
            // does not move the time of the last new one.
            if (pictures.insert(drawing.pictureHash).second) {
                lastNewPictureMs = atMs;
            }
        }
        const auto firstPicture = std::find_if(drawings.begin(), drawings.end(),
                                               [](const pf::Drawing& d) { return d.picture; });
        ASSERT_NE(firstPicture, drawings.end());
        EXPECT_EQ(firstPicture->atMs - startMs, 4000u) << "the video starts at four seconds";
        // The two-second video is the stricter case: it has to show more than twenty different
        // pictures a second.
        EXPECT_GT(pictures.size(), 40u) << "the pictures change while the video plays";
        EXPECT_GE(lastNewPictureMs, c.lastNewPictureFromMs);
        EXPECT_LE(lastNewPictureMs, c.lastNewPictureToMs);
        // One start and one stop hold for both cases, whether the video ended at six seconds or
        // was cut off at twelve.
        EXPECT_EQ(sink->Starts(), 1);
        EXPECT_EQ(sink->Stops(), 1);
        EXPECT_FALSE(sink->Samples().empty()) << "the video's sound plays";
    }
}

TEST_F(LauncherTest, AVideoThatCannotPlayIsAnApplicationErrorAndNothingStarts) {
    const std::string video = testsupport::ReadFile(VideoFolder() / "long.mpg");
    std::mt19937 random(16);
    std::string noise(16384, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"only in another folder",
         [&] {
             fs::create_directories(folder / "UMV");
             std::ofstream(folder / "UMV" / "rwpwr.mpg", std::ios::binary) << video;
         }},
        {"a folder", [&] { fs::create_directories(folder / "rwpwr.mpg"); }},
        {"empty", [&] { std::ofstream(folder / "rwpwr.mpg"); }},
        {"cut off in its first picture",
         [&] { std::ofstream(folder / "rwpwr.mpg", std::ios::binary) << video.substr(0, 2000); }},
        {"random bytes", [&] { std::ofstream(folder / "rwpwr.mpg", std::ios::binary) << noise; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        display = pf::RecordingDisplay();
        const std::uint32_t startMs = clock.NowMs();
        c.make();

        EXPECT_NE(RunLauncher(), 0);
        ASSERT_EQ(display.Boxes().size(), 1u);
        EXPECT_EQ(display.Boxes()[0].first, "Application Error");
        EXPECT_NE(display.Boxes()[0].second.find("rwpwr.mpg"), std::string::npos)
            << display.Boxes()[0].second;
        EXPECT_FALSE(display.Opened());
        EXPECT_TRUE(shell->Starts().empty()) << "the game core is not started";
        EXPECT_EQ(clock.NowMs(), startMs) << "the launcher ends at once";
    }
}

TEST_F(LauncherTest, AGameCoreThatDoesNotStartStillEndsTheLauncher) {
    UseVideo("short.mpg");
    // Has to come after SetUp, which installs the shell. The recording still counts the failed
    // attempt, which is why one start is expected below.
    shell->FailStarts(true);
    const std::uint32_t startMs = clock.NowMs();
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_EQ(clock.NowMs() - startMs, 12000u);
    EXPECT_TRUE(display.Boxes().empty()) << "nothing is reported";
    EXPECT_EQ(shell->Starts().size(), 1u);
}

} // namespace
