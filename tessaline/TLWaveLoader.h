#pragma once
// The RIFF/WAVE reader behind the engine's buffer creation from wave data: it finds the format
// and the size of the sample data and leaves its byte source at the first sample, so that the
// samples can be read straight into a freshly locked buffer.
//
// Contents: the exception; the byte sources (file, memory image); the loader.
//
// Every source knows where its input ends and refuses to read or skip past it, so a malformed
// input ends in CTLWaveException and never in a read outside the data or a walk without end.
// Thread safety: a loader and its source belong to the thread that made them.

#include "tessaline/TLWaveFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Thrown by value. Code 1: the file could not be opened; code 2: the data could not be read
// (a truncated or malformed input). The reason says which part of the input failed and its
// sizes, for messages and logs; the code is what callers decide on.
class CTLWaveException {
public:
    static constexpr int kOpenFailed = 1;
    static constexpr int kReadFailed = 2;
    static constexpr std::size_t kReasonBytes = 256;

    explicit CTLWaveException(int code) : code_(code) {}
    // printf-style reason, cut at kReasonBytes - 1 characters.
    CTLWaveException(int code, const char* reasonFormat, ...) __attribute__((format(printf, 3, 4)));
    int GetCode() const { return code_; }
    // The reason ("" when none was given).
    const char* GetReason() const { return reason_.data(); }

private:
    int code_;
    std::array<char, kReasonBytes> reason_{};
};

// A byte source read front to back. Each operation answers false when it cannot be done
// whole, in which case the source may stand anywhere.
class CTLWaveSource {
public:
    virtual ~CTLWaveSource() = default;
    // Moves n bytes on; false past the end of the input.
    virtual bool Skip(std::uint32_t n) = 0;
    // Copies the next n bytes into buffer; false when fewer are left.
    virtual bool Read(void* buffer, std::uint32_t n) = 0;
    virtual bool Close() = 0;
    // Back to the first byte.
    virtual bool Rewind() = 0;
    // Bytes left between the current position and the end of the input.
    virtual std::uint32_t GetRemaining() const = 0;
};

// A file opened "rb". Reading 0 bytes answers false, as a failed read of one empty item does.
class CTLWaveFileSource final : public CTLWaveSource {
public:
    // The largest wave file read: about 25 minutes of 16-bit stereo at 22050 Hz, far more than
    // any sound of the game needs, so that a huge (or sparse) file cannot fill the memory.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

    // Throws CTLWaveException 1 when no name (null) is given, or the file cannot be opened, or
    // it is no regular file (a FIFO, a device, a folder: nothing waits for a writer or reads
    // without end) or is larger than kMaxFileBytes.
    explicit CTLWaveFileSource(const char* fileName);
    ~CTLWaveFileSource() override;

    bool Skip(std::uint32_t n) override;
    bool Read(void* buffer, std::uint32_t n) override;
    bool Close() override;
    bool Rewind() override;
    std::uint32_t GetRemaining() const override;

private:
    std::FILE* file_;
    std::uint32_t lengthBytes_ = 0;
    std::uint32_t offset_ = 0;
};

// A wave image in memory of lengthBytes bytes; the image is not copied and must outlive the
// source. An image handed over without its length (the engine's CreateBufferFromMemory) is read
// as far as its RIFF size says (ImageLength): the caller vouches that the image holds that many
// bytes, which nothing here can check.
class CTLWaveMemorySource final : public CTLWaveSource {
public:
    CTLWaveMemorySource(const void* image, std::uint32_t lengthBytes);

    // The length an image gives itself: 8 + the RIFF size of its header, or 8 when it does not
    // begin with "RIFF" (a reader then finds no wave data in it). The first 8 bytes must exist.
    static std::uint32_t ImageLength(const void* image);

    bool Skip(std::uint32_t n) override;
    bool Read(void* buffer, std::uint32_t n) override;
    bool Close() override { return true; }
    bool Rewind() override;
    std::uint32_t GetRemaining() const override { return lengthBytes_ - offset_; }

private:
    const std::uint8_t* image_;
    std::uint32_t lengthBytes_;
    std::uint32_t offset_ = 0;
};

class CTLWaveLoader {
public:
    // Takes the source and parses the input; on return the source stands at the first sample.
    // Throws CTLWaveException 2 when the input holds no readable "fmt " chunk (at least 16
    // bytes, at least one channel) before a "data" chunk that fits in the input.
    explicit CTLWaveLoader(std::unique_ptr<CTLWaveSource> source);
    // Closes and frees the source.
    virtual ~CTLWaveLoader();
    CTLWaveLoader(const CTLWaveLoader&) = delete;
    CTLWaveLoader& operator=(const CTLWaveLoader&) = delete;

    // The parsed format. Bits per sample come from the block align (block align × 8 /
    // channels), the block align from those bits, and the extra size is always 18.
    void GetFormat(WAVEFORMATEX* format) const;
    std::uint32_t GetDataSize() const { return dataSizeBytes_; }
    // Reads the whole data chunk into buffer (GetDataSize bytes); throws CTLWaveException 2
    // when it cannot, or when the chunk is empty, from a file and from memory alike.
    bool ReadData(void* buffer);
    // One read of n bytes from the current position.
    bool ReadBytes(void* buffer, std::uint32_t n);
    // Rewinds and walks the chunks to the first sample byte again.
    void SeekToData();

private:
    void ParseFormatAndSize();
    void ReadFormatChunk(std::uint32_t chunkBytes);
    // what names the part being read or skipped, for the exception's reason.
    void ReadOrThrow(void* buffer, std::uint32_t n, const char* what);
    void SkipChunkOrThrow(const char* tag, std::uint32_t chunkBytes);

    WAVEFORMATEX format_{};
    std::unique_ptr<CTLWaveSource> source_;
    std::uint32_t dataSizeBytes_ = 0;
};
