#pragma once
// Chunked binary streams: the kit's file format for worlds, clumps, splines and texture
// dictionaries. A stream is a sequence of chunks; each chunk is a 12-byte header (type, size of
// the body in bytes, version, little-endian 32-bit words) followed by its body, which may hold
// further chunks. Readers check every size and count against the bytes that are there and
// refuse a malformed chunk as a whole.
//
// Sections: streams; chunk numbers; reading and writing the kit's objects.
//
// Ownership: Stream::Open* hands the stream to the caller; Close deletes it. Objects read from a
// stream belong to the caller. Thread safety: one stream, one thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::scene {

class Clump;
class TexDictionary;
class World;

// ---- Streams --------------------------------------------------------------------------------

enum class StreamAccess { Read, Write, Append };

class Stream {
public:
    // A file, its name resolved as file names are (platform/system/Paths.h); null when it cannot be
    // opened, and for reading when it is not a regular file.
    static Stream* OpenFile(const std::string& name, StreamAccess access);
    // Reading from bytes that the caller keeps alive while the stream is open.
    static Stream* OpenMemory(const void* data, std::size_t sizeBytes);
    // Writing into a vector that the caller keeps alive while the stream is open.
    static Stream* OpenMemoryWrite(std::vector<std::uint8_t>* out);
    // Flushes a written file; false when the data could not be written. Deletes the stream.
    static bool Close(Stream* stream);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to sizeBytes; answers how many were read.
    std::size_t Read(void* out, std::size_t sizeBytes);
    bool Write(const void* data, std::size_t sizeBytes);
    bool Skip(std::size_t sizeBytes);
    // Bytes left to read, as far as the stream knows (a file: to its end).
    std::size_t Remaining() const;
    // Bytes read or written so far.
    std::size_t Position() const { return position_; }

    // Reads chunk headers, skipping other chunks' bodies, until one of this type; then the
    // stream stands at its body. False (at the end or a damaged header) when there is none.
    bool FindChunk(std::uint32_t type, std::uint32_t* sizeBytes, std::uint32_t* version);
    bool ReadChunkHeader(std::uint32_t* type, std::uint32_t* sizeBytes, std::uint32_t* version);
    bool WriteChunkHeader(std::uint32_t type, std::uint32_t sizeBytes);

private:
    Stream() = default;
    std::FILE* file_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    std::vector<std::uint8_t>* out_ = nullptr;
    std::size_t position_ = 0;
    std::size_t fileSize_ = 0;
    bool failed_ = false;
};

// ---- Chunk numbers --------------------------------------------------------------------------

constexpr std::uint32_t kChunkStruct = 0x01;
constexpr std::uint32_t kChunkExtension = 0x03;
constexpr std::uint32_t kChunkTexture = 0x06;
constexpr std::uint32_t kChunkSector = 0x09;
constexpr std::uint32_t kChunkWorld = 0x0B;
constexpr std::uint32_t kChunkSpline = 0x0C;
constexpr std::uint32_t kChunkFrameList = 0x0E;
constexpr std::uint32_t kChunkGeometry = 0x0F;
constexpr std::uint32_t kChunkClump = 0x10;
constexpr std::uint32_t kChunkAtomic = 0x14;
constexpr std::uint32_t kChunkTexDictionary = 0x16;
// The version this kit writes and the only one it reads.
constexpr std::uint32_t kStreamVersion = 0x0100;
constexpr std::size_t kChunkHeaderBytes = 12;
// Chunk bodies larger than this are refused (no scene of the game comes near it).
constexpr std::uint32_t kMaxChunkBytes = 256u << 20;
// Clumps whose frames hang deeper than this below the clump's own frame are refused: a model's
// hierarchy is a few levels deep, and every world matrix costs a walk up to the root.
constexpr std::uint32_t kMaxFrameDepth = 256;

// ---- Reading and writing the kit's objects --------------------------------------------------
// The readers expect the stream at the body of their chunk (after FindChunk) and consume it;
// they answer null for a malformed body. A clump's textures and a world's are looked up with
// ReadTexture when read. Writers write the whole chunk, header included.

Clump* ReadClump(Stream* stream, std::uint32_t sizeBytes);
bool WriteClump(const Clump& clump, Stream* stream);
World* ReadWorld(Stream* stream, std::uint32_t sizeBytes);
bool WriteWorld(const World& world, Stream* stream);
TexDictionary* ReadTexDictionary(Stream* stream, std::uint32_t sizeBytes);
bool WriteTexDictionary(const TexDictionary& dictionary, Stream* stream);

// Finds the chunk and reads it: the usual way to load a file.
Clump* ReadClumpFromStream(Stream* stream);
World* ReadWorldFromStream(Stream* stream);
TexDictionary* ReadTexDictionaryFromStream(Stream* stream);

} // namespace platform::scene
