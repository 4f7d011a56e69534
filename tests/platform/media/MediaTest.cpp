/*
 * Tests the decoder on its own and the player on a form, using short videos that ffmpeg makes once
 * for the suite. Playing follows a virtual clock: PlayUntil advances it and ticks the form's first
 * ticker, the player then puts the picture due on the form, and sound goes to a recording sink
 * whose samples and starts can be counted. Positions and picture counts therefore follow from the
 * clock steps and not from the machine's speed. The generated files share one folder, which exists
 * from the suite's set-up to its tear-down.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/system/VirtualClock.h"
#include "tests/platform/media/TestVideo.h"
#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace pf = platform::form;
namespace pm = platform::media;
namespace ps = platform::system;

// The suite's folder, made by the suite's set-up.
std::unique_ptr<testsupport::TempFolder>& SuiteFolder() {
    // Empty until SetUpTestSuite fills it, so Folder and the helpers built on it may be called
    // only between the suite's set-up and tear-down.
    static std::unique_ptr<testsupport::TempFolder> folder;
    return folder;
}

fs::path Folder() {
    return SuiteFolder()->Path();
}

std::string PathOf(const char* name) {
    return (Folder() / name).string();
}

void WriteBytes(const char* name, const std::string& bytes) {
    testsupport::WriteFile(Folder() / name, bytes);
}

// The order of the fields matters: the clock outlives the object that installs it, and the form
// outlives the player that refers to it, since fields are destroyed in reverse order.
class MediaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SuiteFolder() = std::make_unique<testsupport::TempFolder>("media");
        mediatest::VideoSpec moving;
        moving.seconds = 3;
        // The result is kept instead of asserted here, so that SetUp can fail each test with the
        // reason. The later calls are joined with &&, so after one failure no further video is
        // made.
        made = mediatest::MakeVideo(PathOf("moving.mpg"), moving);
        mediatest::VideoSpec silent;
        silent.seconds = 2;
        silent.sound = false;
        made = made && mediatest::MakeVideo(PathOf("silent.mpg"), silent);
        // Sound without a picture, as uncompressed 16-bit samples.
        mediatest::VideoSpec tone;
        tone.seconds = 2;
        tone.picture = false;
        tone.format = "wav";
        tone.soundCodec = "pcm_s16le";
        made = made && mediatest::MakeVideo(PathOf("tone.wav"), tone);
    }
    static void TearDownTestSuite() { SuiteFolder().reset(); }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // missing videos or a null player.
        ASSERT_TRUE(made) << "ffmpeg did not make the test videos";
        // Slightly smaller than the player's bounds of 320 x 240 set below, so the tests can tell
        // that pictures are scaled to the visible 312 x 238.
        form.clientWidth = 312;
        form.clientHeight = 238;
        auto recording = std::make_unique<pm::RecordingAudioSink>();
        // Taken before the move, because the player owns the sink afterwards. The pointer is good
        // only as long as the player lives.
        sink = recording.get();
        player = std::make_unique<pm::MediaPlayer>(form, std::move(recording));
        player->bounds = pf::Rect{0, 0, 320, 240};
    }
    // Advances the clock in steps of stepMs up to untilMs, ticking the player as the form's loop
    // would; answers the distinct pictures seen.
    std::set<std::uint64_t> PlayUntil(std::uint32_t untilMs, std::uint32_t stepMs = 10) {
        std::set<std::uint64_t> serials;
        while (clock.NowMs() < untilMs) {
            clock.Advance(stepMs);
            // The player leaves the form's tickers when it stops or reaches the end. The clock
            // still has to advance then, or the loop would never finish.
            if (!form.Tickers().empty()) {
                form.Tickers().front()->Tick(clock.NowMs());
            }
            if (form.ShownPicture() != nullptr) {
                serials.insert(form.ShownPicture()->serial);
            }
        }
        return serials;
    }

    static bool made;
    ps::VirtualClock clock;
    ps::ScopedClock installed{clock};
    pf::Form form;
    pm::RecordingAudioSink* sink = nullptr;
    std::unique_ptr<pm::MediaPlayer> player;
};
bool MediaTest::made = false;

// Reads the three-second video straight through the decoder, without a player or a clock.
TEST_F(MediaTest, DecoderGivesEveryPictureInOrderAndTheSound) {
    pm::MediaDecoder decoder(PathOf("moving.mpg"));
    EXPECT_TRUE(decoder.HasVideo());
    EXPECT_TRUE(decoder.HasAudio());
    EXPECT_EQ(decoder.AudioRateHz(), 44100);
    std::vector<std::int64_t> timesMs;
    std::size_t soundFrames = 0;
    int peak = 0;
    std::set<std::vector<std::uint8_t>> pictures;
    pm::DecodedItem item;
    // Next refills the same item each time, and the End kind is the only way out of the loop.
    // Whatever is not a picture is counted as sound below.
    for (decoder.Next(&item); item.kind != pm::DecodedItem::Kind::End; decoder.Next(&item)) {
        if (item.kind == pm::DecodedItem::Kind::Video) {
            ASSERT_EQ(item.width, 160);
            ASSERT_EQ(item.height, 120);
            ASSERT_EQ(item.rgb.size(), 160u * 120u * 3u);
            timesMs.push_back(item.timeMs);
            pictures.insert(item.rgb);
            continue;
        }
        // Samples of the two channels are interleaved, so two of them make one frame of sound.
        soundFrames += item.samples.size() / 2;
        for (std::int16_t sample : item.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
    }
    // Three seconds at 25 pictures a second give 75. This is fatal because front() below needs at
    // least one entry.
    ASSERT_NEAR(static_cast<double>(timesMs.size()), 75.0, 2.0);
    EXPECT_EQ(timesMs.front(), 0);
    for (std::size_t i = 1; i < timesMs.size(); ++i) {
        EXPECT_EQ(timesMs[i] - timesMs[i - 1], 40) << "frame " << i;
    }
    EXPECT_GT(pictures.size(), 70u) << "the test picture moves from frame to frame";
    // About 132300 frames are expected; the tenth of a second allowed either way covers the
    // padding of the sound codec's blocks.
    EXPECT_NEAR(static_cast<double>(soundFrames), 3.0 * 44100, 0.1 * 44100);
    EXPECT_GT(peak, 2000) << "the tone is heard";
}

TEST_F(MediaTest, FilesThatCannotPlayFailToOpenWithTheirName) {
    const std::string moving = testsupport::ReadFile(PathOf("moving.mpg"));
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    WriteBytes("truncated.mpg", moving.substr(0, 1500));
    WriteBytes("noise.mpg", noise);
    WriteBytes("empty.mpg", "");
    WriteBytes("text.mpg", "Umbrivane is powered by:\n");
    // Playlists would make the library open the files (or addresses) they name.
    WriteBytes("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\nmoving.mpg\n"
                            "#EXT-X-ENDLIST\n");
    WriteBytes("list.ffconcat", "ffconcat version 1.0\nfile moving.mpg\n");
    fs::create_directories(Folder() / "folder.mpg");
    const char* names[] = {"missing.mpg", "truncated.mpg", "noise.mpg",     "empty.mpg",
                           "text.mpg",    "list.m3u8",     "list.ffconcat", "folder.mpg"};
    // One player tries all the files in turn, so each failed Open must also leave it fit for the
    // next try.
    for (const char* name : names) {
        player->fileName = PathOf(name);
        try {
            player->Open();
            ADD_FAILURE() << name << " opened";
        } catch (const pm::MediaError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
        EXPECT_FALSE(player->IsOpen()) << name;
    }
    // After the failures nothing is open, and playing without an open file is an error, not a
    // silent no-op.
    EXPECT_THROW(player->Play(), pm::MediaError);
}

TEST_F(MediaTest, PlayingShowsThePictureDueAtTheClocksTimeScaledToTheDisplayArea) {
    player->fileName = PathOf("moving.mpg");
    player->Open();
    EXPECT_EQ(form.ShownPicture(), nullptr) << "nothing shows before playing";
    // The clock is moved before playing starts to show that the position counts from Play and not
    // from the clock's zero.
    clock.Advance(4000);
    player->Play();
    EXPECT_EQ(player->PositionMs(), 0u);
    form.Tickers().front()->Tick(clock.NowMs());
    ASSERT_NE(form.ShownPicture(), nullptr);
    // The form points at the player's own picture and holds no copy, so a change made by the
    // player is seen through the form.
    EXPECT_EQ(form.ShownPicture(), &player->CurrentPicture());
    EXPECT_EQ(form.PictureArea(), (pf::Rect{0, 0, 312, 238}));
    EXPECT_EQ(form.ShownPicture()->width, 312);
    EXPECT_EQ(form.ShownPicture()->height, 238);
    EXPECT_EQ(form.ShownPicture()->rgb.size(), 312u * 238u * 3u);
    const std::uint64_t first = form.ShownPicture()->serial;

    // One new picture every 40 ms of the clock, none in between.
    std::set<std::uint64_t> seen = PlayUntil(4030);
    EXPECT_EQ(seen, std::set<std::uint64_t>{first});
    seen = PlayUntil(5000);
    // From position 40 to 1000 ms there are 25 picture times, which the tolerance of one around 24
    // allows.
    EXPECT_NEAR(static_cast<double>(seen.size()), 24.0, 1.0);
    EXPECT_EQ(player->PositionMs(), 1000u);
    EXPECT_EQ(sink->Starts(), 1);
    EXPECT_EQ(sink->RateHz(), 44100);
    // The sound is queued ahead of the picture's position, though the file holds it later.
    EXPECT_GE(sink->Samples().size(), 2u * 44100u);
}

TEST_F(MediaTest, StopHoldsThePositionAndPlayGoesOnFromThere) {
    player->fileName = PathOf("moving.mpg");
    player->Open();
    player->Play();
    PlayUntil(1000);
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(sink->Stops(), 1);
    EXPECT_TRUE(form.Tickers().empty());
    const pf::Picture* held = form.ShownPicture();
    ASSERT_NE(held, nullptr) << "the picture stays when stopped";
    // Copied as a number because held points at a picture that the player may change; comparing
    // through the pointer would prove nothing.
    const std::uint64_t heldSerial = held->serial;
    clock.Advance(5000);
    // Five seconds pass on the clock while stopped and do not count. Half a second of playing
    // afterwards must give 1500 ms, not 6500.
    EXPECT_EQ(player->PositionMs(), 1000u);
    EXPECT_EQ(form.ShownPicture()->serial, heldSerial);
    player->Play();
    PlayUntil(clock.NowMs() + 500);
    EXPECT_EQ(player->PositionMs(), 1500u);
    // Going on after a stop starts the sound output a second time.
    EXPECT_EQ(sink->Starts(), 2);
    player->Close();
    EXPECT_EQ(form.ShownPicture(), nullptr);
    EXPECT_FALSE(player->IsOpen());
}

TEST_F(MediaTest, AtTheEndPlayingStopsWithTheLastPictureShown) {
    player->fileName = PathOf("silent.mpg");
    player->Open();
    player->Play();
    // The video lasts two seconds; the other two give the player time to notice the end and stop
    // by itself.
    std::set<std::uint64_t> seen = PlayUntil(4000);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(form.Tickers().empty());
    EXPECT_NEAR(static_cast<double>(seen.size()), 50.0, 2.0);
    ASSERT_NE(form.ShownPicture(), nullptr);
    // The set is ordered, so its last element is the highest serial seen. The picture left on the
    // form must be that one, not an earlier one.
    EXPECT_EQ(form.ShownPicture()->serial, *seen.rbegin());
    EXPECT_EQ(sink->Starts(), 0) << "a video without sound opens no sound output";
}

TEST_F(MediaTest, SoundAlonePlaysPacedByTheClock) {
    player->fileName = PathOf("tone.wav");
    player->Open();
    player->Play();
    PlayUntil(1000);
    EXPECT_EQ(form.ShownPicture(), nullptr);
    const double queuedSeconds = static_cast<double>(sink->Samples().size()) / 2 / 44100;
    EXPECT_GE(queuedSeconds, 1.0);
    // At position 1000 ms the sink may hold at most 0.6 seconds more than was played. Without this
    // bound a player that decodes the whole file at once would pass.
    EXPECT_LE(queuedSeconds, 1.6) << "decoded only a little ahead of the position";
    PlayUntil(3000);
    EXPECT_FALSE(player->IsPlaying());
    // By the end all two seconds must have been queued, so the tail of the sound is not cut off.
    EXPECT_NEAR(static_cast<double>(sink->Samples().size()) / 2 / 44100, 2.0, 0.05);
}

// The scaler's vector code writes whole blocks of pixels: a picture only a few pixels wide must
// still decode into a buffer of its own size with nothing written outside it (seen by the
// address sanitizer), and play.
TEST_F(MediaTest, TinyPicturesDecodeAndPlayWithinTheirBuffers) {
    // Besides the tiny sizes the rows vary the rate: at 1000 pictures a second many fall due
    // between two ticks of 10 ms.
    const struct {
        int width;
        int height;
        int framesPerSecond;
        const char* format;
        const char* codec;
    } cases[] = {
        {8, 8, 25, "mpeg", "mpeg1video"},  {2, 2, 60, "mpeg", "mpeg1video"},
        {1, 1, 25, "mpeg", "mpeg1video"},  {2, 18, 25, "mpeg", "mpeg1video"},
        {18, 2, 25, "mpeg", "mpeg1video"}, {2, 2, 1000, "avi", "mpeg4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                     std::to_string(c.framesPerSecond));
        mediatest::VideoSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.framesPerSecond = c.framesPerSecond;
        spec.seconds = 1;
        spec.sound = false;
        spec.format = c.format;
        spec.videoCodec = c.codec;
        // Each row writes over the same file, which is why the player is closed at the end of the
        // loop.
        ASSERT_TRUE(mediatest::MakeVideo(PathOf("tiny"), spec));
        pm::MediaDecoder decoder(PathOf("tiny"));
        pm::DecodedItem item;
        decoder.Next(&item);
        ASSERT_EQ(item.kind, pm::DecodedItem::Kind::Video);
        EXPECT_EQ(item.width, c.width);
        EXPECT_EQ(item.height, c.height);
        // The decoder answers the picture in its own size, three bytes a pixel with no padding: 1
        // x 1 gives 3 bytes. Scaling to the form's area comes only with the player.
        EXPECT_EQ(item.rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        player->fileName = PathOf("tiny");
        player->Open();
        player->Play();
        EXPECT_FALSE(PlayUntil(clock.NowMs() + 300).empty()) << "pictures were shown";
        ASSERT_NE(form.ShownPicture(), nullptr);
        EXPECT_EQ(form.ShownPicture()->rgb.size(), std::size_t{312} * 238 * 3);
        player->Close();
    }
}

// Pictures larger than any video of the game can need are refused when the file is opened,
// with their size in the error, before a decoder takes memory for them.
TEST_F(MediaTest, PicturesBeyondTheSizeLimitAreRefusedWithTheirSize) {
    mediatest::VideoSpec spec;
    // Only the width is extreme: 5000 x 16 is just 80000 pixels, so the size of a single side is
    // enough for a refusal.
    spec.width = 5000;
    spec.height = 16;
    spec.seconds = 1;
    spec.format = "avi";
    spec.videoCodec = "mpeg4";
    ASSERT_TRUE(mediatest::MakeVideo(PathOf("wide.avi"), spec));
    try {
        // The constructor itself has to throw; no call to Next is needed to find the size.
        pm::MediaDecoder decoder(PathOf("wide.avi"));
        ADD_FAILURE() << "opened";
    } catch (const pm::MediaError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("5000 x 16"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr(PathOf("wide.avi")));
    }
}

// The video's name may stand for a FIFO or a device: opening it fails at once, as for a
// missing file, instead of waiting for a writer before the launcher's window shows.
TEST_F(MediaTest, AFifoOrADeviceFailsToOpenWithoutWaiting) {
    ASSERT_TRUE(hostile::MakeFifo(PathOf("fifo.mpg")));
    // Reading this device never reaches an end, so a player that took it for a file could go on
    // reading for ever.
    fs::create_symlink("/dev/zero", Folder() / "zero.mpg");
    for (const char* name : {"fifo.mpg", "zero.mpg"}) {
        SCOPED_TRACE(name);
        player->fileName = PathOf(name);
        // The FIFO's path is passed for both names, though only the first of them opens it.
        const bool returned = hostile::ReturnsWithoutAWriter(
            PathOf("fifo.mpg"), [&] { EXPECT_THROW(player->Open(), pm::MediaError); });
        EXPECT_TRUE(returned) << "waited for a writer";
        EXPECT_FALSE(player->IsOpen());
    }
}

// The fuzzer's seeds, among them a file whose sound changes its layout from one frame to the
// next: each opens or fails with MediaError, and what opens plays to its end.
TEST_F(MediaTest, OddFilesPlayOrFailCleanly) {
    int opened = 0;
    // The folder is given by a macro from the build, so new seeds are picked up without a change
    // here.
    for (const auto& entry : fs::directory_iterator(UMV_MEDIA_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        player->fileName = entry.path().string();
        try {
            player->Open();
        } catch (const pm::MediaError&) {
            EXPECT_FALSE(player->IsOpen());
            continue;
        }
        ++opened;
        player->Play();
        // Gives every seed three seconds of clock time in 150 ticks; a seed that plays longer
        // would fail the check below.
        PlayUntil(clock.NowMs() + 3000, 20);
        EXPECT_FALSE(player->IsPlaying()) << "short files end";
        player->Close();
    }
    // Keeps the test from passing when every seed is refused and nothing is played at all.
    EXPECT_GE(opened, 3);
}

} // namespace
