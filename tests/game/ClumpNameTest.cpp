/*
 * Checks a name kept as plugin data on a clump: set and read in memory, then written to a byte
 * stream and read back. RegisterClumpNamePlugin answers the offset kept in the global
 * ClumpNameOffset, without which no name can be set or found; it succeeds once per program, and a
 * clump made before it cannot hold a name. Tests therefore call Registered before making the clump
 * they name, and those that disturb the offset put it back.
 */
#include "game/ClumpName.h"

#include "platform/scene/ByteCodec.h"
#include "platform/scene/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ps = platform::scene;

namespace {

// The registration is once per program, as in the game: tests that need it call this first.
void Registered() {
    // An offset above zero means the registration has been done. A failed ASSERT_GT returns from
    // this helper only, so the calling test carries on.
    if (ClumpNameOffset <= 0) {
        ASSERT_GT(RegisterClumpNamePlugin(), 0);
    }
}

std::vector<std::uint8_t> WriteToBytes(const ps::Clump& clump) {
    std::vector<std::uint8_t> bytes;
    ps::Stream* stream = ps::Stream::OpenMemoryWrite(&bytes);
    EXPECT_TRUE(ps::WriteClump(clump, stream));
    // The stream writes into the local vector through its address, so it is closed before the
    // vector is returned.
    ps::Stream::Close(stream);
    return bytes;
}

std::unique_ptr<ps::Clump> ReadFromBytes(const std::vector<std::uint8_t>& bytes) {
    ps::Stream* stream = ps::Stream::OpenMemory(bytes.data(), bytes.size());
    std::unique_ptr<ps::Clump> clump(ps::ReadClumpFromStream(stream));
    ps::Stream::Close(stream);
    return clump;
}

// The bytes of the name's chunk inside a written clump: the last chunk of the extension chunk.
std::vector<std::uint8_t> NameChunk(const std::vector<std::uint8_t>& bytes) {
    ps::detail::ByteReader stream(bytes.data(), bytes.size());
    ps::detail::ByteReader clump;
    EXPECT_TRUE(stream.Chunk(ps::kChunkClump, &clump));
    std::uint32_t type = 0;
    ps::detail::ByteReader chunk;
    // The empty loop steps over the chunks ahead of the extension. If there is none, type holds
    // something else and the check below reports it.
    while (clump.AnyChunk(&type, &chunk) && type != ps::kChunkExtension) {
    }
    EXPECT_EQ(type, ps::kChunkExtension);
    ps::detail::ByteReader name;
    while (chunk.AnyChunk(&type, &name)) {
        if (type == kClumpNamePluginId) {
            std::vector<std::uint8_t> out(name.Remaining());
            for (auto& b : out) {
                b = name.U8();
            }
            return out;
        }
    }
    // A name chunk with no bytes gives the same empty result as a name chunk that is not there.
    return {};
}

// Made when the program starts, before any test can register the extension.
ps::Clump gMadeBeforeRegistration;

TEST(ClumpNameTest, NoNameWithoutTheRegistrationOrForAClumpMadeBeforeIt) {
    // As before the registration: no offset.
    const int offset = ClumpNameOffset;
    // The saved offset must come back before Registered runs: with -1 left in place it would try
    // to register again, and an id already taken is refused.
    ClumpNameOffset = -1;
    ps::Clump clump;
    EXPECT_EQ(GetClumpName(&clump), nullptr);
    EXPECT_EQ(SetClumpName(&clump, "speaker"), nullptr);
    EXPECT_EQ(GetClumpName(&clump), nullptr);
    EXPECT_EQ(GetClumpNameSize(&clump, 0, 0), 0);
    ClumpNameOffset = offset;

    Registered();
    EXPECT_EQ(GetClumpName(&gMadeBeforeRegistration), nullptr) << "made before the registration";
    EXPECT_EQ(SetClumpName(&gMadeBeforeRegistration, "speaker"), nullptr);
    EXPECT_EQ(GetClumpName(&gMadeBeforeRegistration), nullptr);
}

TEST(ClumpNameTest, RegistrationAnswersAnOffsetAboveZeroOnce) {
    Registered();
    EXPECT_GT(ClumpNameOffset, 0);
    int before = ClumpNameOffset;
    EXPECT_EQ(RegisterClumpNamePlugin(), -1) << "the id is taken";
    // Later tests depend on the offset, so whatever the refused call left in it is replaced.
    ClumpNameOffset = before;
}

TEST(ClumpNameTest, SetAndGetAndAnEmptyNameKeepsTheOld) {
    Registered();
    ps::Clump clump;
    EXPECT_EQ(GetClumpName(&clump), nullptr);
    const char* text = "Lirekasse.wav";
    EXPECT_EQ(SetClumpName(&clump, text), text);
    ASSERT_NE(GetClumpName(&clump), nullptr);
    EXPECT_STREQ(GetClumpName(&clump), "Lirekasse.wav");
    EXPECT_NE(GetClumpName(&clump), text) << "the clump keeps its own copy";
    EXPECT_EQ(SetClumpName(&clump, ""), nullptr);
    EXPECT_STREQ(GetClumpName(&clump), "Lirekasse.wav");
    EXPECT_EQ(SetClumpName(&clump, nullptr), nullptr);
    EXPECT_STREQ(GetClumpName(&clump), "Lirekasse.wav");
    // 13 characters and the closing zero; the two refused calls above have not changed it.
    EXPECT_EQ(GetClumpNameSize(&clump, 0, 0), 14);
    SetClumpName(&clump, "b");
    EXPECT_STREQ(GetClumpName(&clump), "b");
    EXPECT_EQ(GetClumpName(nullptr), nullptr);
}

TEST(ClumpNameTest, AOneLetterNameStoresTwoBytesAndReadsBack) {
    Registered();
    ps::Clump clump;
    SetClumpName(&clump, "a");
    auto bytes = WriteToBytes(clump);
    EXPECT_EQ(NameChunk(bytes), (std::vector<std::uint8_t>{'a', 0}));
    auto back = ReadFromBytes(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(GetClumpName(back.get()), nullptr);
    EXPECT_STREQ(GetClumpName(back.get()), "a");
}

TEST(ClumpNameTest, AClumpWithoutANameWritesNoNameBytes) {
    Registered();
    ps::Clump clump;
    auto bytes = WriteToBytes(clump);
    EXPECT_TRUE(NameChunk(bytes).empty());
    auto back = ReadFromBytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetClumpName(back.get()), nullptr);
}

TEST(ClumpNameTest, ACloneStartsWithoutAName) {
    Registered();
    ps::Clump clump;
    SetClumpName(&clump, "speaker");
    std::unique_ptr<ps::Clump> clone(clump.Clone());
    EXPECT_EQ(GetClumpName(clone.get()), nullptr);
    EXPECT_STREQ(GetClumpName(&clump), "speaker");
}

// A damaged chunk without its zero byte still gives a terminated name.
TEST(ClumpNameTest, ReadingAChunkWithoutTerminatorGivesATerminatedName) {
    Registered();
    ps::Clump clump;
    const char raw[3] = {'a', 'b', 'c'};
    // The three bytes hold no zero, and the read function is called directly with a length of 3,
    // so the terminator that EXPECT_STREQ relies on has to be added while reading.
    ps::Stream* stream = ps::Stream::OpenMemory(raw, sizeof raw);
    ReadClumpName(stream, 3, &clump, ClumpNameOffset, 8);
    ps::Stream::Close(stream);
    ASSERT_NE(GetClumpName(&clump), nullptr);
    EXPECT_STREQ(GetClumpName(&clump), "abc");
}

} // namespace
