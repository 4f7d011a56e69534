/*
 * Builds small RIFF images byte by byte and checks what CTLWaveLoader makes of them: the format,
 * data size and samples, or the code and reason of the exception. The parameterized tests send
 * each image through Load twice, once from a temporary file and once from memory, so both sources
 * are held to the same results. FailureCode runs the same path and turns a thrown CTLWaveException
 * into values a table can compare. The later tests cover what belongs to one source or to the
 * loader's position: which paths open, where an image in memory ends, and reading the data again
 * after a seek.
 */
#include "tessaline/TLWaveLoader.h"

#include "tests/support/Files.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WaveImage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace wave_image;

// The loader over a file holding the image, or over the image in memory with its exact length.
enum class Input { kFile, kMemory };

struct Loaded {
    WAVEFORMATEX format{};
    std::uint32_t dataBytes = 0;
    Bytes data;
};

// Declaration order matters here: the loader comes after the temporary file, so it and the source
// it owns are destroyed first, while the file object still exists. An exception from the source or
// the loader passes through to the caller.
Loaded Load(const Bytes& image, Input input) {
    std::unique_ptr<CTLWaveSource> source;
    std::unique_ptr<TempWaveFile> file;
    if (input == Input::kFile) {
        file = std::make_unique<TempWaveFile>("wave_loader_test", image);
        source = std::make_unique<CTLWaveFileSource>(file->Path());
    } else {
        source = std::make_unique<CTLWaveMemorySource>(image.data(),
                                                       static_cast<std::uint32_t>(image.size()));
    }
    CTLWaveLoader loader(std::move(source));
    Loaded loaded;
    loader.GetFormat(&loaded.format);
    // The size must be asked for before ReadData, because ReadData gets only a pointer and the
    // vector has to be large enough already.
    loaded.dataBytes = loader.GetDataSize();
    loaded.data.resize(loaded.dataBytes);
    loader.ReadData(loaded.data.data());
    return loaded;
}

// The code of the CTLWaveException that loading ends in, or 0 when it loads; its reason too.
int FailureCode(const Bytes& image, Input input, std::string* reason = nullptr) {
    try {
        // Only CTLWaveException becomes a code; any other exception escapes and fails the test
        // instead of passing for a read failure.
        Load(image, input);
    } catch (const CTLWaveException& e) {
        // The text is copied into the caller's string, since the exception object does not outlive
        // the handler.
        if (reason != nullptr) {
            *reason = e.GetReason();
        }
        return e.GetCode();
    }
    return 0;
}

class WaveLoaderTest : public ::testing::TestWithParam<Input> {};

INSTANTIATE_TEST_SUITE_P(FileAndMemory, WaveLoaderTest,
                         ::testing::Values(Input::kFile, Input::kMemory), [](const auto& param) {
                             // The returned word becomes the suffix of each test's name, so it
                             // must differ per value and hold only characters valid in a test
                             // name.
                             return param.param == Input::kFile ? "File" : "Memory";
                         });

TEST_P(WaveLoaderTest, StandardFileWithAFortyFourByteHeader) {
    // Four mono samples of 2 bytes give 8 data bytes, and 22050 samples a second at 2 bytes each
    // give the 44100 bytes a second expected below.
    const Bytes image = PcmWave16(1, 22050, {1, -2, 3, 32767});
    ASSERT_EQ(image.size(), 44u + 8);
    const Loaded loaded = Load(image, GetParam());
    EXPECT_EQ(loaded.format.formatTag, 1);
    EXPECT_EQ(loaded.format.channels, 1);
    EXPECT_EQ(loaded.format.samplesPerSec, 22050u);
    EXPECT_EQ(loaded.format.avgBytesPerSec, 44100u);
    EXPECT_EQ(loaded.format.blockAlign, 2);
    EXPECT_EQ(loaded.format.bitsPerSample, 16);
    // A 44-byte header leaves 16 bytes for the fmt body (44 - 12 - 8 - 8), which has no room for
    // cbSize, so the 18 comes from the loader and not from the image.
    EXPECT_EQ(loaded.format.cbSize, 18);
    EXPECT_EQ(loaded.dataBytes, 8u);
    EXPECT_EQ(loaded.data, Bytes(image.begin() + 44, image.end()));
}

TEST_P(WaveLoaderTest, ChunkLayoutsThatLoad) {
    // Every layout carries these same 8 bytes, so a walk that lands even one byte off, such as by
    // missing a pad byte, shows up as different data.
    const Bytes samples = Samples16({100, -100, 200, -200});
    const Bytes odd = {1, 2, 3};
    const struct {
        const char* what;
        Bytes image;
        std::uint16_t channels;
        // The depth expected after loading, which may differ from the one in the chunk: stereo
        // with a block align of 4 gives 4 / 2 * 8 = 16 bits, though that chunk says 8.
        std::uint16_t bits;
        std::uint16_t blockAlign;
    } cases[] = {
        {"a LIST chunk before fmt",
         Riff({{"LIST", Bytes(26, 'x')}, {"fmt ", FormatBody(1, 22050, 16, 2)}, {"data", samples}}),
         1, 16, 2},
        {"an odd chunk and its pad byte",
         Riff({{"fmt ", FormatBody(1, 22050, 16, 2)}, {"junk", odd}, {"data", samples}}), 1, 16, 2},
        {"an 18-byte fmt chunk",
         Riff({{"fmt ", FormatBody(1, 22050, 16, 2, 2)}, {"data", samples}}), 1, 16, 2},
        {"an odd fmt chunk", Riff({{"fmt ", FormatBody(1, 22050, 16, 2, 3)}, {"data", samples}}), 1,
         16, 2},
        {"bits disagreeing with the block align: the block align wins",
         Riff({{"fmt ", FormatBody(2, 22050, 8, 4)}, {"data", samples}}), 2, 16, 4},
        {"8-bit stereo", Riff({{"fmt ", FormatBody(2, 11025, 8, 2)}, {"data", samples}}), 2, 8, 2},
        {"chunks after data",
         Riff({{"fmt ", FormatBody(1, 22050, 16, 2)}, {"data", samples}, {"LIST", Bytes(5, 'y')}}),
         1, 16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = Load(c.image, GetParam());
        EXPECT_EQ(loaded.format.channels, c.channels);
        EXPECT_EQ(loaded.format.bitsPerSample, c.bits);
        EXPECT_EQ(loaded.format.blockAlign, c.blockAlign);
        EXPECT_EQ(loaded.format.cbSize, 18);
        EXPECT_EQ(loaded.data, samples);
    }
}

TEST_P(WaveLoaderTest, MalformedInputEndsInTheReadException) {
    const Bytes fmt = FormatBody(1, 22050, 16, 2);
    const Bytes samples = Samples16({1, 2, 3, 4});
    // The offsets used below follow from this layout: RIFF header at 0, fmt header at 12, fmt body
    // at 20, data header at 36, samples at 44 to 51. Cutting at 30, for example, leaves 10 of the
    // 16 fmt bytes.
    const Bytes good = Riff({{"fmt ", fmt}, {"data", samples}});
    Bytes dataPastTheEnd = good;
    // Offset 40 is the size field of the data chunk; 8 bytes really follow it.
    Patch32(dataPastTheEnd, 40, 1000);
    Bytes listPastTheEnd = Riff({{"LIST", Bytes(4, 'x')}, {"fmt ", fmt}, {"data", samples}});
    // LIST is the first chunk here, so its size is at 16 and its body at 20. Added in 32 bits, 20
    // + 0xFFFFFFF0 wraps to 4, so a bounds check on such a sum would accept the chunk.
    Patch32(listPastTheEnd, 16, 0xFFFFFFF0u);
    Bytes fmtPastTheEnd = good;
    // The largest positive signed 32-bit value, and odd: rounding it up for the pad byte gives
    // 0x80000000, which is negative when taken as signed.
    Patch32(fmtPastTheEnd, 16, 0x7FFFFFFFu);
    // Fourteen bytes are more than the 12 of a RIFF header, so it is the missing tag that is
    // refused and not the length.
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'};
    Bytes notRiff = good;
    std::memcpy(notRiff.data(), "RIFX", 4);

    const struct {
        const char* what;
        Bytes image;
        const char* reason; // what the exception's reason names
    } cases[] = {
        {"empty", {}, "RIFF header (8 bytes wanted, 0 left)"},
        {"only the RIFF tag", Bytes(good.begin(), good.begin() + 4), "RIFF header"},
        {"the RIFF header cut before the form type", Bytes(good.begin(), good.begin() + 8),
         "RIFF header"},
        {"the RIFF header and nothing else", Bytes(good.begin(), good.begin() + 12),
         "chunk header"},
        {"a chunk header cut short", Bytes(good.begin(), good.begin() + 16), "chunk header"},
        {"the fmt chunk cut short", Bytes(good.begin(), good.begin() + 30),
         "\"fmt \" chunk (16 bytes wanted, 10 left)"},
        {"the data chunk header missing", Bytes(good.begin(), good.begin() + 36), "chunk header"},
        {"no data chunk", Riff({{"fmt ", fmt}, {"LIST", Bytes(6, 'x')}}), "chunk header"},
        {"no fmt chunk", Riff({{"LIST", Bytes(6, 'x')}, {"data", samples}}),
         "\"data\" chunk before any \"fmt \" chunk"},
        {"data before fmt", Riff({{"data", samples}, {"fmt ", fmt}}), "before any"},
        {"a data size past the end", dataPastTheEnd, "\"data\" chunk of 1000 bytes, only 8 left"},
        {"a LIST size past the end", listPastTheEnd,
         "\"LIST\" chunk runs past the end of the input (4294967280 bytes"},
        {"a fmt size past the end", fmtPastTheEnd, "\"fmt \" chunk runs past the end"},
        {"the samples cut short", Bytes(good.begin(), good.end() - 1),
         "\"data\" chunk of 8 bytes, only 7 left"},
        {"zero channels", Riff({{"fmt ", FormatBody(0, 22050, 16, 2)}, {"data", samples}}),
         "0 channels"},
        {"a fmt chunk shorter than 16 bytes",
         Riff({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 14)}, {"data", samples}}),
         "\"fmt \" chunk of 14 bytes, at least 16 needed"},
        {"text, not RIFF", text, "no RIFF header"},
        {"RIFX, not RIFF", notRiff, "no RIFF header"},
        // From a file and from memory alike (an image once loaded with no samples from memory).
        {"an empty data chunk", Riff({{"fmt ", fmt}, {"data", {}}}), "empty \"data\" chunk"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(FailureCode(c.image, GetParam(), &reason), CTLWaveException::kReadFailed)
            << c.what;
        // The expected text is searched for as a part of the reason, so a table entry may name
        // just the piece that tells its case from the others.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(WaveLoaderFileTest, AMissingOrUnnamedFileDoesNotOpen) {
    // A missing file, and no name at all.
    for (const char* name :
         {"/nonexistent-folder/missing.wav", static_cast<const char*>(nullptr)}) {
        try {
            CTLWaveFileSource source(name);
            ADD_FAILURE() << "a missing file opened";
        } catch (const CTLWaveException& e) {
            EXPECT_EQ(e.GetCode(), CTLWaveException::kOpenFailed);
            EXPECT_STRNE(e.GetReason(), "");
            // Only a real name can be looked for in the reason; passing null to find would be
            // undefined behavior.
            if (name != nullptr) {
                EXPECT_NE(std::string(e.GetReason()).find(name), std::string::npos);
            }
        }
    }
}

// A wave file is read only when it is a regular file of a size sound data can have: a FIFO
// would hold the game at its loading for good, a device be read without end, and a huge (even a
// sparse) file be taken into memory whole.
TEST(WaveLoaderFileTest, OnlyARegularFileOfAWaveFilesSizeOpens) {
    const testsupport::TempFolder folder("wave-hostile");
    std::filesystem::create_directories(folder / "folder.wav");
    ASSERT_TRUE(hostile::MakeFifo(folder / "fifo.wav"));
    // The link has an ordinary name in an ordinary folder, so the refusal has to come from what it
    // points to, a character device.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.wav");
    // A header that claims nearly 4 GiB of samples, and a file of that size that takes no room.
    Bytes huge = Riff({{"fmt ", FormatBody(1, 22050, 16, 2)}, {"data", {}}});
    // The data chunk is empty and last, which makes its size field the final 4 bytes of the image.
    Patch32(huge, huge.size() - 4, 0xFFFFFF00u);
    {
        // The stream is a temporary, destroyed at the end of this statement, so the header is
        // flushed and the file closed before it is resized.
        std::ofstream(folder / "huge.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(huge.data()),
                   static_cast<std::streamsize>(huge.size()));
    }
    // The file grows by exactly the claimed number of bytes, so the header is truthful and the
    // chunk bounds give no ground for refusal; the size alone must.
    std::filesystem::resize_file(folder / "huge.wav", std::uintmax_t{0xFFFFFF00u} + huge.size());
    for (const char* name : {"fifo.wav", "zero.wav", "folder.wav", "huge.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        // Opening a FIFO for reading normally blocks until something opens it for writing, so the
        // attempt runs under a helper that reports whether it came back.
        const bool returned = hostile::ReturnsWithoutAWriter(folder / name, [&] {
            try {
                CTLWaveLoader loader(std::make_unique<CTLWaveFileSource>(path.c_str()));
                ADD_FAILURE() << "opened, with " << loader.GetDataSize() << " bytes of data";
            } catch (const CTLWaveException& e) {
                // The code must be the one for opening: these paths are turned away before any
                // chunk is parsed, unlike the malformed images above.
                EXPECT_EQ(e.GetCode(), CTLWaveException::kOpenFailed) << e.GetReason();
            }
        });
        EXPECT_TRUE(returned) << "waited for a writer";
    }
}

TEST(WaveLoaderFileTest, NamesWithBackslashesAndAnotherCaseOpen) {
    // The game names its files as "UMV\\Wave\\..." in whatever case its tables use.
    const Bytes image = Riff({{"fmt ", FormatBody(1, 22050, 16, 1)}, {"data", {1, 0, 2, 0}}});
    TempWaveFile file("Wave_Loader_Case", image);
    std::string written = file.Path();
    std::string asNamed = written;
    for (char& c : asNamed) {
        // The whole path is changed, folders included, so every component has to be matched
        // without regard to case. The cast to unsigned char is needed because toupper is undefined
        // for negative values.
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    CTLWaveLoader loader(std::make_unique<CTLWaveFileSource>(asNamed.c_str()));
    EXPECT_EQ(loader.GetDataSize(), 4u);
}

TEST(WaveLoaderMemoryTest, AnImageEndsWhereItsRiffSizeSays) {
    Bytes image = PcmWave16(1, 22050, {5, 6});
    image.resize(image.size() + 100, 0xEE); // what follows the image in memory
    // The length is the RIFF size field plus the 8 bytes of tag and size before it: 44 header
    // bytes and 4 of samples make 48, and the 100 bytes added are not counted.
    EXPECT_EQ(CTLWaveMemorySource::ImageLength(image.data()), 48u);
    Bytes text(16, 'z');
    // Without a RIFF tag the next four bytes are not taken as a size; the result is 8, too short
    // for a full RIFF header, so a source of that length cannot load.
    EXPECT_EQ(CTLWaveMemorySource::ImageLength(text.data()), 8u);

    // A data chunk that claims more than the RIFF size holds is refused, though the memory
    // after the image could be read.
    Bytes lying = PcmWave16(1, 22050, {5, 6});
    // The chunk claims 10 bytes where 4 exist, so it would end at 54, past the image's 48 but well
    // inside the 148 bytes of the vector. The RIFF size is left as it was.
    Patch32(lying, 40, 10);
    lying.resize(lying.size() + 100, 0xEE);
    CTLWaveMemorySource bounded(lying.data(), CTLWaveMemorySource::ImageLength(lying.data()));
    EXPECT_EQ(bounded.GetRemaining(), 48u);
    try {
        CTLWaveLoader loader(std::make_unique<CTLWaveMemorySource>(
            lying.data(), CTLWaveMemorySource::ImageLength(lying.data())));
        ADD_FAILURE() << "the data chunk past the image loaded";
    } catch (const CTLWaveException& e) {
        EXPECT_EQ(e.GetCode(), CTLWaveException::kReadFailed);
    }
}

TEST(WaveLoaderWalkTest, SeekToDataAndReadBytesWalkTheDataAgain) {
    const Bytes image = PcmWave16(1, 22050, {7, 8});
    CTLWaveLoader loader(std::make_unique<CTLWaveMemorySource>(
        image.data(), static_cast<std::uint32_t>(image.size())));
    std::int16_t first = 0;
    ASSERT_TRUE(loader.ReadBytes(&first, 2));
    EXPECT_EQ(first, 7);
    // The first read has moved past the sample 7; without going back, ReadData could not fill both
    // values.
    loader.SeekToData();
    std::int16_t both[2] = {};
    ASSERT_TRUE(loader.ReadData(both));
    EXPECT_EQ(both[1], 8);
    // At the end of the data ReadBytes reports false and does not throw.
    EXPECT_FALSE(loader.ReadBytes(&first, 2)) << "nothing after the data";
}

} // namespace
