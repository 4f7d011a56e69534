// Every file that the game, the editor and the launcher open from the data folder, checked
// against what its reader demands. The lists are the game's own file names, written out here
// rather than taken from the generators; the built-in wave table is the game's own.

#include "game/SoundBinding.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ps = platform::scene;
namespace fs = std::filesystem;

const fs::path kInstall = UMV_TEST_INSTALL_DIR;

// A game path with backslashes, as the game spells it, under the install folder.
fs::path GamePath(std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return kInstall / name;
}

// A 16-bit PCM file at 22050 Hz with the channel count; answers its frame count (0 on failure).
std::uint32_t ExpectWav(const std::string& gameName, int channels) {
    const testsupport::Wav w = testsupport::ReadWav(GamePath(gameName));
    EXPECT_EQ(w.problem, "") << gameName;
    EXPECT_EQ(w.formatTag, 1) << gameName;
    EXPECT_EQ(w.channels, channels) << gameName;
    EXPECT_EQ(w.rateHz, 22050) << gameName;
    EXPECT_EQ(w.bitsPerSample, 16) << gameName;
    EXPECT_GT(w.Frames(), 0u) << gameName;
    return w.problem.empty() ? static_cast<std::uint32_t>(w.Frames()) : 0;
}

// The game's built-in wave-name table: the 3D (mono) halves, the 2D (stereo) halves, which lie
// in stereo folders, and the band of four.
TEST(DataFiles, WaveNameTableEntriesHaveTheirFormats) {
    FillWaveNameTable();
    for (const char* name : WaveNameTable) {
        ExpectWav(name, std::strstr(name, "\\stereo\\") != nullptr ? 2 : 1);
    }
}

// All voices of one pair-reverb buffer play from one read position: the step pairs of a floor
// and the voices of a band must have the same number of samples.
TEST(DataFiles, VoicesOfOneBufferHaveEqualLengths) {
    const std::vector<std::vector<std::string>> buffers = {
        {"trin\\mono\\Trin1WetFliser", "trin\\stereo\\Trin1DryFliser", "trin\\mono\\Trin2WetFliser",
         "trin\\stereo\\Trin2DryFliser"},
        {"trin\\mono\\Trin1WetFortov", "trin\\stereo\\Trin1DryFortov", "trin\\mono\\Trin2WetFortov",
         "trin\\stereo\\Trin2DryFortov"},
        {"trin\\mono\\Trin1wetVej", "trin\\stereo\\Trin1DryVej", "trin\\mono\\Trin2WetVej",
         "trin\\stereo\\Trin2DryVej"},
        {"trin\\mono\\Trin1WetTrappe", "trin\\stereo\\Trin1DryTrappe", "trin\\mono\\Trin2WetTrappe",
         "trin\\stereo\\Trin2DryTrappe"},
        {"trin\\mono\\GrusWet", "trin\\stereo\\GrusDry"},
        {"bands\\three\\1", "bands\\three\\2", "bands\\three\\3"},
        {"bands\\four\\1", "bands\\four\\2", "bands\\four\\3", "bands\\four\\4"},
        {"bands\\five\\1", "bands\\five\\2", "bands\\five\\3", "bands\\five\\4", "bands\\five\\5"},
    };
    for (const auto& voices : buffers) {
        std::uint32_t first = 0;
        for (const std::string& v : voices) {
            std::string name = "UMV\\Wave\\" + v + ".wav";
            std::uint32_t frames = ExpectWav(name, v.find("stereo") != std::string::npos ? 2 : 1);
            if (first == 0) {
                first = frames;
            }
            EXPECT_EQ(frames, first) << name << " differs from " << voices[0];
        }
    }
}

// The sounds the scene set-up and the band load into 3D buffers: mono.
TEST(DataFiles, BandAndBarrelOrganAreMono) {
    for (const char* name : {"UMV\\Wave\\bands\\five\\1.wav", "UMV\\Wave\\bands\\five\\2.wav",
                             "UMV\\Wave\\bands\\five\\3.wav", "UMV\\Wave\\bands\\five\\4.wav",
                             "UMV\\Wave\\bands\\five\\5.wav", "UMV\\Wave\\bands\\Lirekasse.wav"}) {
        ExpectWav(name, 1);
    }
}

// Every prompt and remark that the keys, the frame, the band and the energy rules play.
TEST(DataFiles, EveryPromptIsSpokenMono) {
    std::vector<std::string> prompts = {
        "keypress\\intro01", "keypress\\start02", "keypress\\esc01",
        "keypress\\start01", "keypress\\game01",  "keypress\\game02",
        "keypress\\help01",  "keypress\\task01",  "keypress\\Spillet afsluttes",
        "allinst",           "energy11",
    };
    for (int i = 1; i <= 5; ++i) {
        prompts.push_back("instmiss0" + std::to_string(i));
    }
    for (int i = 1; i <= 10; ++i) {
        prompts.push_back((i < 10 ? "energy0" : "energy") + std::to_string(i));
        prompts.push_back("wallcoli" + std::to_string(i));
    }
    for (int i = 1; i <= 11; ++i) {
        prompts.push_back("score\\score" + std::to_string(i));
    }
    for (int i = 1; i <= 3; ++i) {
        prompts.push_back("carcoli" + std::to_string(i));
    }
    for (const std::string& p : prompts) {
        std::uint32_t frames = ExpectWav("UMV\\Wave\\speak\\" + p + ".wav", 1);
        // A spoken word lasts a fifth of a second at least.
        EXPECT_GT(frames, 22050u / 5) << p;
    }
}

// Lines of a design file.
std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The six design files exist with whole records, and every WAV they name is in the data folder
// in the form its player needs: sources in 3D (mono), sector ambience as plain buffers.
TEST(DataFiles, DesignFilesAndTheirSounds) {
    auto sources = Lines(GamePath("UMV\\Wave\\ambe_2.umv"));
    ASSERT_FALSE(sources.empty());
    ASSERT_EQ(sources.size() % 24, 0u);
    for (std::size_t r = 0; r < sources.size(); r += 24) {
        EXPECT_NE(sources[r], "(null)");
        ExpectWav(sources[r], 1);
    }
    auto sectors = Lines(GamePath("UMV\\sectorsettings\\_s_ambe_2.umv"));
    ASSERT_EQ(sectors.size(), 50u * 126u);
    int channels = 0;
    for (std::size_t r = 0; r < sectors.size(); r += 126) {
        EXPECT_EQ(sectors[r + 72], "Creator Vaskoran");
        for (int k = 0; k < 4; ++k) {
            if (sectors[r + 4 + static_cast<std::size_t>(k)] == "1") {
                ExpectWav(sectors[r + 122 + static_cast<std::size_t>(k)], 1);
                ++channels;
            }
        }
    }
    EXPECT_GE(channels, 50) << "every sector has its ambience";
    EXPECT_EQ(Lines(GamePath("UMV\\pickupsettings\\_s_ambe_2.umv")).size(), 80u);
    EXPECT_EQ(Lines(GamePath("UMV\\playersettings\\_p_ambe_2.umv")).size(), 640u);
    EXPECT_EQ(Lines(GamePath("UMV\\gamesettings\\_g_ambe_2.umv")).size(), 3u);
    // Reverb pairs: each voice a mono dry and a stereo wet file of one length.
    auto pairs = Lines(GamePath("UMV\\reverbsettings\\_r_ambe_2.umv"));
    ASSERT_EQ(pairs.size() % 57, 0u);
    for (std::size_t r = 0; r < pairs.size(); r += 57) {
        for (std::size_t voice : {2u, 4u}) {
            std::uint32_t dry = ExpectWav(pairs[r + voice], 1);
            std::uint32_t wet = ExpectWav(pairs[r + voice + 1], 2);
            EXPECT_EQ(dry, wet) << pairs[r + voice];
        }
        // The reader builds every pair's sound, so the record says it is built: the editor's
        // Cancel keeps a built pair.
        EXPECT_EQ(pairs[r + 56], "1") << "buffer created";
    }
    // The editor lists the wet files of the pairs from this folder.
    EXPECT_TRUE(fs::is_directory(GamePath("UMV\\Wave\\wet")));
}

// The scene set-up's worlds, models and car path read with the kit's own readers.
TEST(DataFiles, SceneFilesReadWithTheKit) {
    for (const char* name : {"UMV\\scenes\\ancient113.BSP", "UMV\\scenes\\zoner14.BSP",
                             "UMV\\scenes\\sektorer13.BSP"}) {
        ps::Stream* stream = ps::Stream::OpenFile(GamePath(name).string(), ps::StreamAccess::Read);
        ASSERT_NE(stream, nullptr) << name;
        std::unique_ptr<ps::World> world(ps::ReadWorldFromStream(stream));
        ps::Stream::Close(stream);
        ASSERT_NE(world, nullptr) << name;
        EXPECT_TRUE(world->IsValid()) << name;
        EXPECT_GT(world->NumTriangles(), 1000u) << name;
    }
    for (const char* name : {"UMV\\models\\Speaker2.dff", "UMV\\models\\Rhino.DFF"}) {
        ps::Stream* stream = ps::Stream::OpenFile(GamePath(name).string(), ps::StreamAccess::Read);
        ASSERT_NE(stream, nullptr) << name;
        std::unique_ptr<ps::Clump> clump(ps::ReadClumpFromStream(stream));
        ps::Stream::Close(stream);
        ASSERT_NE(clump, nullptr) << name;
        EXPECT_FALSE(clump->GetAtomics().empty()) << name;
    }
    std::unique_ptr<ps::Spline> spline(
        ps::ReadSplineFile(GamePath("UMV/Splines/vekspline.SPL").string()));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->GetType(), ps::kSplineClosedLoop);
}

// The overlay's pictures and the textures the walk world names, through the kit's PNG reader.
TEST(DataFiles, PicturesAndTexturesRead) {
    ps::RegisterImageFormat("png");
    for (const char* name : {"UMV\\sorvana2.png", "UMV\\umbrivane2.png"}) {
        std::unique_ptr<ps::Image> image(ps::ReadImage(GamePath(name).string()));
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 640) << name;
        EXPECT_EQ(image->height, 480) << name;
    }
    ps::Stream* stream = ps::Stream::OpenFile(GamePath("UMV\\scenes\\ancient113.BSP").string(),
                                              ps::StreamAccess::Read);
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<ps::World> world(ps::ReadWorldFromStream(stream));
    ps::Stream::Close(stream);
    ASSERT_NE(world, nullptr);
    for (const ps::Material& m : world->materials) {
        if (m.textureName.empty()) {
            continue;
        }
        std::unique_ptr<ps::Image> image(
            ps::ReadImage(GamePath("UMV\\textures\\ancient1\\" + m.textureName + ".png").string()));
        EXPECT_NE(image, nullptr) << m.textureName;
    }
}

// The launcher's intro video: an MPEG program stream in the install folder.
TEST(DataFiles, IntroVideoIsAnMpegStream) {
    std::ifstream in(kInstall / "rwpwr.mpg", std::ios::binary);
    unsigned char head[4] = {};
    in.read(reinterpret_cast<char*>(head), 4);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(head[0], 0x00);
    EXPECT_EQ(head[1], 0x00);
    EXPECT_EQ(head[2], 0x01);
    EXPECT_EQ(head[3], 0xBA) << "a pack header starts the stream";
    EXPECT_GT(fs::file_size(kInstall / "rwpwr.mpg"), 20000u);
}

} // namespace
