/*
 * Turns RIFF/WAVE bytes from a file or a memory image into an engine buffer filled with their
 * samples. CreateFromWave drives the work: it opens a source, lets CTLWaveLoader walk the chunks,
 * creates a buffer of the size and format found, and reads the samples into its locked memory. The
 * loader passes over the input twice, first for format and size, then to stop at the first sample,
 * where ReadData must find it. Both sources keep offset_ at or below lengthBytes_, and the parser
 * relies on that for its bounds. Wave failures travel as CTLWaveException and end as a null
 * buffer.
 */
#include "tessaline/TLWaveLoader.h"

#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"
#include "tessaline/TLBuffer.h"
#include "tessaline/Tessaline.h"

#include <cstdarg>
#include <cstring>
#include <limits>

namespace {

// A four-byte tag and a four-byte size. The RIFF header begins with the same pair, so this also
// counts the bytes that the RIFF size leaves out.
constexpr std::uint32_t kChunkHeaderBytes = 8;
// The format fields up to and including the bits per sample: 2 + 2 + 4 + 4 + 2 + 2 bytes.
constexpr std::uint32_t kFormatFieldBytes = 16;
constexpr std::uint16_t kExtraSizeField = 18;

// Tags carry no terminating zero, so exactly four bytes are compared, the trailing space of "fmt "
// included.
bool TagIs(const char (&tag)[4], const char* expected) {
    return std::memcmp(tag, expected, 4) == 0;
}

// Built byte by byte, so neither the host's byte order nor the alignment of the address matters:
// 0x22 0x56 gives 0x5622, which is 22050.
std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

} // namespace

CTLWaveException::CTLWaveException(int code, const char* reasonFormat, ...) : code_(code) {
    std::va_list arguments;
    va_start(arguments, reasonFormat);
    // The text is formatted into the exception's own array, so the reason stays readable after the
    // arguments are gone during unwinding.
    std::vsnprintf(reason_.data(), reason_.size(), reasonFormat, arguments);
    va_end(arguments);
}

// CTLWaveFileSource ------------------------------------------------------------------------

CTLWaveFileSource::CTLWaveFileSource(const char* fileName) : file_(nullptr) {
    // Checked first because the name is used below both to open the file and as a "%s" argument.
    if (fileName == nullptr) {
        throw CTLWaveException(CTLWaveException::kOpenFailed, "no file name");
    }
    namespace ps = platform::system;
    ps::InputRefusal refusal = ps::InputRefusal::kNone;
    file_ = ps::OpenInputFile(ps::ResolveFileName(fileName), kMaxFileBytes, &refusal);
    if (file_ == nullptr) {
        throw CTLWaveException(CTLWaveException::kOpenFailed, "cannot open \"%s\": %s", fileName,
                               ps::RefusalText(refusal));
    }
    // The length bounds every later read and skip.
    static_assert(kMaxFileBytes <= std::numeric_limits<std::uint32_t>::max(),
                  "a wave file's length is kept in 32 bits");
    // When the length cannot be found, lengthBytes_ stays 0 and later reads are refused as past
    // the end.
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long length = std::ftell(file_);
        lengthBytes_ = length > 0 ? static_cast<std::uint32_t>(length) : 0;
    }
    // Brings the stream back from the end to match offset_, which starts at 0.
    std::fseek(file_, 0, SEEK_SET);
}

CTLWaveFileSource::~CTLWaveFileSource() {
    Close();
}

bool CTLWaveFileSource::Skip(std::uint32_t n) {
    if (file_ == nullptr || n > GetRemaining()) {
        return false;
    }
    // The cast cannot lose bits: n is no larger than what remains of a file whose length came from
    // a long.
    if (std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) {
        return false;
    }
    offset_ += n;
    return true;
}

bool CTLWaveFileSource::Read(void* buffer, std::uint32_t n) {
    if (file_ == nullptr || n == 0 || n > GetRemaining()) {
        return false;
    }
    // Asks for one item of n bytes, so a short read counts as a failure. The stream may then have
    // moved while offset_ has not; Rewind brings the two together again.
    if (std::fread(buffer, n, 1, file_) != 1) {
        return false;
    }
    offset_ += n;
    return true;
}

// May be called repeatedly: the loader's destructor closes the source, and the source's own
// destructor then closes it again.
bool CTLWaveFileSource::Close() {
    if (file_ == nullptr) {
        return true;
    }
    const bool closed = std::fclose(file_) == 0;
    // Cleared even when fclose reports an error, since the stream may not be used after that call;
    // Skip, Read and Rewind then answer false.
    file_ = nullptr;
    return closed;
}

bool CTLWaveFileSource::Rewind() {
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_SET) != 0) {
        return false;
    }
    offset_ = 0;
    return true;
}

std::uint32_t CTLWaveFileSource::GetRemaining() const {
    // Cannot wrap below zero, because offset_ grows only after a step has been checked against
    // this value.
    return lengthBytes_ - offset_;
}

// CTLWaveMemorySource ----------------------------------------------------------------------

CTLWaveMemorySource::CTLWaveMemorySource(const void* image, std::uint32_t lengthBytes)
    : image_(static_cast<const std::uint8_t*>(image)),
      lengthBytes_(image == nullptr ? 0 : lengthBytes) {}

std::uint32_t CTLWaveMemorySource::ImageLength(const void* image) {
    if (image == nullptr) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    if (std::memcmp(bytes, "RIFF", 4) != 0) {
        // Just enough for SeekToData to read one header and refuse it with "no RIFF header".
        return kChunkHeaderBytes;
    }
    const std::uint32_t riffBytes = Get32(bytes + 4);
    // Caps the size so that adding the header cannot wrap to a tiny length. A RIFF size of 36
    // gives 44; one of 0xFFFFFFFF gives 0xFFFFFFFF instead of 7.
    const std::uint32_t most = std::numeric_limits<std::uint32_t>::max() - kChunkHeaderBytes;
    return kChunkHeaderBytes + (riffBytes > most ? most : riffBytes);
}

bool CTLWaveMemorySource::Skip(std::uint32_t n) {
    // Compared with the bytes left, not as offset_ + n, which could wrap for a huge n. Skipping 0
    // bytes succeeds, and a format chunk of exactly 16 bytes depends on that.
    if (n > GetRemaining()) {
        return false;
    }
    offset_ += n;
    return true;
}

bool CTLWaveMemorySource::Read(void* buffer, std::uint32_t n) {
    // Reading nothing fails, as it does from a file.
    if (n == 0 || n > GetRemaining()) {
        return false;
    }
    std::memcpy(buffer, image_ + offset_, n);
    offset_ += n;
    return true;
}

bool CTLWaveMemorySource::Rewind() {
    offset_ = 0;
    return true;
}

// CTLWaveLoader ----------------------------------------------------------------------------

CTLWaveLoader::CTLWaveLoader(std::unique_ptr<CTLWaveSource> source) : source_(std::move(source)) {
    if (source_ == nullptr) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "no input");
    }
    // The size must be known before the check below, and SeekToData must run last so that the
    // source stands at the first sample. If any step throws, the loader's destructor does not run,
    // but the source_ member is still freed and a file source closes itself.
    ParseFormatAndSize();
    SeekToData();
    // A data chunk that claims more than the input holds cannot be read: refuse it now, before
    // a caller makes a buffer of that size.
    if (dataSizeBytes_ > source_->GetRemaining()) {
        throw CTLWaveException(CTLWaveException::kReadFailed,
                               "\"data\" chunk of %u bytes, only %u left in the input",
                               dataSizeBytes_, source_->GetRemaining());
    }
}

CTLWaveLoader::~CTLWaveLoader() {
    source_->Close();
}

void CTLWaveLoader::GetFormat(WAVEFORMATEX* format) const {
    *format = format_;
}

bool CTLWaveLoader::ReadData(void* buffer) {
    // Tested apart from the read so that an empty chunk gets a reason of its own.
    if (dataSizeBytes_ == 0) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "empty \"data\" chunk");
    }
    // Reads from wherever the source stands and leaves it after the samples; call SeekToData
    // before reading them again.
    if (!source_->Read(buffer, dataSizeBytes_)) {
        throw CTLWaveException(CTLWaveException::kReadFailed,
                               "reading the %u bytes of the \"data\" chunk failed", dataSizeBytes_);
    }
    return true;
}

bool CTLWaveLoader::ReadBytes(void* buffer, std::uint32_t n) {
    return source_->Read(buffer, n);
}

void CTLWaveLoader::ReadOrThrow(void* buffer, std::uint32_t n, const char* what) {
    // Taken before the read, because a source that failed may stand anywhere.
    const std::uint32_t left = source_->GetRemaining();
    if (!source_->Read(buffer, n)) {
        throw CTLWaveException(CTLWaveException::kReadFailed,
                               "the input ends within the %s (%u bytes wanted, %u left)", what, n,
                               left);
    }
}

void CTLWaveLoader::SkipChunkOrThrow(const char* tag, std::uint32_t chunkBytes) {
    // Chunks are padded to an even size; the pad byte of the last chunk may be missing.
    const std::uint32_t pad = chunkBytes % 2;
    // The pad byte is skipped separately, since chunkBytes + 1 would wrap to 0 for a size of
    // 0xFFFFFFFF. A chunk of 5 bytes moves the source by 5 and then by 1 if a byte is left.
    if (!source_->Skip(chunkBytes)) {
        throw CTLWaveException(CTLWaveException::kReadFailed,
                               "\"%.4s\" chunk runs past the end of the input (%u bytes to skip, "
                               "%u left)",
                               tag, chunkBytes, source_->GetRemaining());
    }
    if (pad != 0 && source_->GetRemaining() > 0) {
        source_->Skip(pad);
    }
}

void CTLWaveLoader::ParseFormatAndSize() {
    std::uint8_t header[12];
    char tag[4];
    if (!source_->Rewind()) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "the input cannot be rewound");
    }
    // Without "RIFF" the input holds no chunks, and SeekToData refuses it.
    if (!source_->Read(header, 4) || std::memcmp(header, "RIFF", 4) != 0) {
        return;
    }
    ReadOrThrow(header + 4, 8, "RIFF header"); // RIFF size and form type, neither looked at
    bool formatSeen = false;
    bool dataSeen = false;
    // Ends at the first "data" chunk, as that one is accepted only after a format. Each turn
    // consumes at least the 8 header bytes or throws, so even chunks of size 0 cannot keep it
    // going. If several "fmt " chunks come before the data, the last one counts.
    while (!(formatSeen && dataSeen)) {
        std::uint8_t chunk[kChunkHeaderBytes];
        ReadOrThrow(chunk, kChunkHeaderBytes, "chunk header");
        std::memcpy(tag, chunk, 4);
        const std::uint32_t chunkBytes = Get32(chunk + 4);
        if (TagIs(tag, "fmt ")) {
            ReadFormatChunk(chunkBytes);
            formatSeen = true;
        } else if (TagIs(tag, "data")) {
            // The format must come first: the samples are not walked over here.
            if (!formatSeen) {
                throw CTLWaveException(CTLWaveException::kReadFailed,
                                       "\"data\" chunk before any \"fmt \" chunk");
            }
            // Only the claimed size is noted here; the constructor compares it with the input once
            // the source stands at the samples.
            dataSizeBytes_ = chunkBytes;
            dataSeen = true;
        } else {
            SkipChunkOrThrow(tag, chunkBytes);
        }
    }
}

void CTLWaveLoader::ReadFormatChunk(std::uint32_t chunkBytes) {
    if (chunkBytes < kFormatFieldBytes) {
        throw CTLWaveException(CTLWaveException::kReadFailed,
                               "\"fmt \" chunk of %u bytes, at least %u needed", chunkBytes,
                               kFormatFieldBytes);
    }
    std::uint8_t fields[kFormatFieldBytes];
    ReadOrThrow(fields, kFormatFieldBytes, "\"fmt \" chunk");
    const std::uint16_t channels = Get16(fields + 2);
    if (channels == 0) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "\"fmt \" chunk with 0 channels");
    }
    format_.cbSize = kExtraSizeField;
    format_.formatTag = Get16(fields);
    format_.channels = channels;
    format_.samplesPerSec = Get32(fields + 4);
    format_.avgBytesPerSec = Get32(fields + 8);
    // The block align decides the sample size; the file's own bits field (fields + 14) is
    // dropped.
    const std::uint16_t blockAlign = Get16(fields + 12);
    // For example, a block align of 4 with 2 channels gives 4 * 8 / 2 = 16 bits, and the next line
    // gets 2 * 16 / 8 = 4 back. The division is why 0 channels is refused above.
    format_.bitsPerSample = static_cast<std::uint16_t>(blockAlign * 8 / channels);
    format_.blockAlign = static_cast<std::uint16_t>(channels * format_.bitsPerSample / 8);
    // Taking off 16 keeps the size odd or even as it was, so the pad rule still holds: a chunk of
    // 18 bytes skips 2 more, one of 17 skips 1 and its pad byte.
    SkipChunkOrThrow("fmt ", chunkBytes - kFormatFieldBytes); // the rest, with its pad byte
}

void CTLWaveLoader::SeekToData() {
    std::uint8_t chunk[kChunkHeaderBytes];
    if (!source_->Rewind()) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "the input cannot be rewound");
    }
    ReadOrThrow(chunk, kChunkHeaderBytes, "RIFF header");
    if (std::memcmp(chunk, "RIFF", 4) != 0) {
        throw CTLWaveException(CTLWaveException::kReadFailed, "no RIFF header");
    }
    ReadOrThrow(chunk, 4, "RIFF header"); // form type
    // Stops at the first "data" chunk, the same one whose size ParseFormatAndSize recorded; input
    // without such a chunk ends in an exception when the next header cannot be read.
    for (;;) {
        ReadOrThrow(chunk, kChunkHeaderBytes, "chunk header");
        if (std::memcmp(chunk, "data", 4) == 0) {
            return;
        }
        const char tag[4] = {static_cast<char>(chunk[0]), static_cast<char>(chunk[1]),
                             static_cast<char>(chunk[2]), static_cast<char>(chunk[3])};
        SkipChunkOrThrow(tag, Get32(chunk + 4));
    }
}

// Buffer creation from wave data (members of CTessaline) -----------------------------------

namespace {

// Parses the input, makes the buffer through create (which registers it) and fills it. A wave
// failure anywhere gives null, and a buffer already made for unreadable data is marked for
// deletion so that it does not stay registered.
template <typename OpenSource, typename Create>
CTLBuffer* CreateFromWave(CTessaline& engine, OpenSource openSource, Create create) {
    // Declared outside the try block so that the handler can still reach a buffer whose filling
    // failed.
    CTLBuffer* buffer = nullptr;
    try {
        // The source is opened inside the try block, so a file that cannot be opened also gives
        // null. The loader lives only in this block, so its source is already closed when the
        // handler runs.
        CTLWaveLoader loader(openSource());
        WAVEFORMATEX format{};
        loader.GetFormat(&format);
        buffer = create(loader.GetDataSize(), &format);
        if (buffer == nullptr) {
            return nullptr;
        }
        void* memory = buffer->Lock();
        if (memory == nullptr) {
            throw CTLWaveException(CTLWaveException::kReadFailed, "the buffer has no memory");
        }
        // An empty data chunk fails only here, after the buffer was made with size 0, and so takes
        // the handler's deletion path.
        loader.ReadData(memory);
        return buffer;
    } catch (const CTLWaveException&) {
        // Null when the failure came before create returned; there is then nothing to delete.
        // Exceptions of other types are not caught and go on to the caller.
        if (buffer != nullptr) {
            engine.DeleteBuffer(buffer);
        }
        return nullptr;
    }
}

std::unique_ptr<CTLWaveSource> OpenFile(const char* fileName) {
    return std::make_unique<CTLWaveFileSource>(fileName);
}

std::unique_ptr<CTLWaveSource> OpenImage(const void* image) {
    return std::make_unique<CTLWaveMemorySource>(image, CTLWaveMemorySource::ImageLength(image));
}

} // namespace

// The size and format come from the parsed file, the flags from the caller. The lambdas run before
// this call returns, so capturing the plain name pointer is enough.
CTLBuffer* CTessaline::CreateBufferFromFile(const char* fileName, int flags) {
    return CreateFromWave(
        *this, [fileName] { return OpenFile(fileName); },
        [this, flags](std::uint32_t size, const WAVEFORMATEX* format) {
            return CreateBuffer(size, flags, format);
        });
}

// The image is needed only during this call, as its samples are copied into the buffer's own
// memory.
CTLBuffer* CTessaline::CreateBufferFromMemory(const void* image, int flags) {
    return CreateFromWave(
        *this, [image] { return OpenImage(image); },
        [this, flags](std::uint32_t size, const WAVEFORMATEX* format) {
            return CreateBuffer(size, flags, format);
        });
}

// Follows the same path with Create3DBuffer as the maker, which takes no flags.
CTLBuffer* CTessaline::Create3DBufferFromFile(const char* fileName) {
    return CreateFromWave(
        *this, [fileName] { return OpenFile(fileName); },
        [this](std::uint32_t size, const WAVEFORMATEX* format) {
            return Create3DBuffer(size, format);
        });
}

CTLBuffer* CTessaline::Create3DBufferFromMemory(const void* image) {
    return CreateFromWave(
        *this, [image] { return OpenImage(image); },
        [this](std::uint32_t size, const WAVEFORMATEX* format) {
            return Create3DBuffer(size, format);
        });
}
