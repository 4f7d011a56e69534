/*
 * Moves chunked binary data between callers and a file, a borrowed read buffer or a vector that
 * grows. A chunk is a header of three 32-bit values (type, body size, version) followed by its
 * body. A Stream has one of these backings, and Read, Write and Skip advance the position that
 * Remaining measures from. A reader usually calls FindChunk, which stops at the start of a body,
 * and then reads that body. ByteWriter and ByteReader handle the same layout for bytes already in
 * memory, where chunks can nest.
 */
#include "platform/scene/Stream.h"

#include "platform/scene/ByteCodec.h"
#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"

#include <algorithm>
#include <cstring>

namespace platform::scene {

namespace detail {

void ByteWriter::Chunk(std::uint32_t type, const std::vector<std::uint8_t>& body) {
    U32(type);
    U32(static_cast<std::uint32_t>(body.size()));
    U32(kStreamVersion);
    Bytes(body.data(), body.size());
}

// Hands out a reader over just the body and steps past all of it, so the next call starts at the
// following chunk however much of the body was used.
bool ByteReader::AnyChunk(std::uint32_t* type, ByteReader* body) {
    *type = U32();
    std::uint32_t size = U32();
    std::uint32_t version = U32();
    // The size is compared with what is left after the header: with 40 bytes left, a body of 41
    // fails.
    if (!ok_ || version != kStreamVersion || size > Remaining()) {
        ok_ = false;
        return false;
    }
    *body = ByteReader(data_ + pos_, size);
    pos_ += size;
    return true;
}

// A chunk of another type is an error, not a peek: it has already been passed and the reader is
// marked failed.
bool ByteReader::Chunk(std::uint32_t type, ByteReader* body) {
    std::uint32_t found = 0;
    if (!AnyChunk(&found, body) || found != type) {
        ok_ = false;
        return false;
    }
    return true;
}

} // namespace detail

Stream* Stream::OpenFile(const std::string& name, StreamAccess access) {
    // c_str() would end at the embedded null, so a different, shorter name would be opened.
    if (name.find('\0') != std::string::npos) {
        return nullptr;
    }
    const std::string resolved = platform::system::ResolveFileName(name);
    std::FILE* file = nullptr;
    if (access == StreamAccess::Read) {
        // Only a regular file is read: a folder, a device or a pipe is refused before anything
        // is read from it. Every chunk is bounded by the file's size, so no cap is needed.
        file = platform::system::OpenInputFile(resolved, UINT64_MAX);
    } else {
        file = std::fopen(resolved.c_str(), access == StreamAccess::Write ? "wb" : "ab");
    }
    if (file == nullptr) {
        return nullptr;
    }
    auto* stream = new Stream;
    stream->file_ = file;
    if (access == StreamAccess::Read && std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        stream->fileSize_ = size > 0 ? static_cast<std::size_t>(size) : 0;
        std::fseek(file, 0, SEEK_SET);
    }
    return stream;
}

// The bytes are borrowed, so they must outlive the stream.
Stream* Stream::OpenMemory(const void* data, std::size_t sizeBytes) {
    auto* stream = new Stream;
    stream->memory_ = static_cast<const std::uint8_t*>(data);
    stream->memorySize_ = data != nullptr ? sizeBytes : 0;
    return stream;
}

Stream* Stream::OpenMemoryWrite(std::vector<std::uint8_t>* out) {
    if (out == nullptr) {
        return nullptr;
    }
    auto* stream = new Stream;
    stream->out_ = out;
    return stream;
}

bool Stream::Close(Stream* stream) {
    if (stream == nullptr) {
        return false;
    }
    // A write that failed earlier is reported here, even if its caller ignored the result.
    bool ok = !stream->failed_;
    if (stream->file_ != nullptr) {
        // fclose comes first in the condition so that it runs after a failed write too; it flushes
        // buffered bytes and can itself fail.
        ok = std::fclose(stream->file_) == 0 && ok;
        stream->file_ = nullptr;
    }
    delete stream;
    return ok;
}

Stream::~Stream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::size_t Stream::Read(void* out, std::size_t sizeBytes) {
    std::size_t got = 0;
    if (sizeBytes == 0) {
        return 0;
    }
    if (file_ != nullptr) {
        got = std::fread(out, 1, sizeBytes, file_);
    } else if (memory_ != nullptr) {
        // Cannot wrap: Read and Skip never move the position past memorySize_.
        got = std::min(sizeBytes, memorySize_ - position_);
        if (got > 0) {
            std::memcpy(out, memory_ + position_, got);
        }
    }
    position_ += got;
    return got;
}

bool Stream::Write(const void* data, std::size_t sizeBytes) {
    if (sizeBytes == 0) {
        return true;
    }
    bool ok = false;
    if (file_ != nullptr) {
        ok = std::fwrite(data, 1, sizeBytes, file_) == sizeBytes;
    } else if (out_ != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_->insert(out_->end(), p, p + sizeBytes);
        ok = true;
    }
    if (!ok) {
        failed_ = true;
        return false;
    }
    position_ += sizeBytes;
    return true;
}

bool Stream::Skip(std::size_t sizeBytes) {
    // Checked here because fseek accepts a target beyond the end of a file.
    if (sizeBytes > Remaining()) {
        return false;
    }
    if (file_ != nullptr && std::fseek(file_, static_cast<long>(sizeBytes), SEEK_CUR) != 0) {
        return false;
    }
    position_ += sizeBytes;
    return true;
}

std::size_t Stream::Remaining() const {
    if (memory_ != nullptr) {
        return memorySize_ - position_;
    }
    if (file_ != nullptr && fileSize_ > position_) {
        return fileSize_ - position_;
    }
    return 0;
}

bool Stream::ReadChunkHeader(std::uint32_t* type, std::uint32_t* sizeBytes,
                             std::uint32_t* version) {
    std::uint8_t header[kChunkHeaderBytes];
    if (Read(header, sizeof header) != sizeof header) {
        return false;
    }
    detail::ByteReader reader(header, sizeof header);
    *type = reader.U32();
    *sizeBytes = reader.U32();
    *version = reader.U32();
    return true;
}

// Searches forward at one level only; chunks nested in a skipped body are not seen. Looking for
// type 7 behind a type 5 chunk of 8 bytes skips 12 + 8 bytes, then reads 12 more.
bool Stream::FindChunk(std::uint32_t type, std::uint32_t* sizeBytes, std::uint32_t* version) {
    std::uint32_t found = 0;
    std::uint32_t size = 0;
    std::uint32_t ver = 0;
    while (ReadChunkHeader(&found, &size, &ver)) {
        if (found == type) {
            if (sizeBytes != nullptr) {
                *sizeBytes = size;
            }
            if (version != nullptr) {
                *version = ver;
            }
            return true;
        }
        if (!Skip(size)) {
            return false;
        }
    }
    return false;
}

// The body size must be known beforehand; nothing checks that the bytes written next match it.
bool Stream::WriteChunkHeader(std::uint32_t type, std::uint32_t sizeBytes) {
    detail::ByteWriter writer;
    writer.U32(type);
    writer.U32(sizeBytes);
    writer.U32(kStreamVersion);
    return Write(writer.bytes.data(), writer.bytes.size());
}

} // namespace platform::scene
