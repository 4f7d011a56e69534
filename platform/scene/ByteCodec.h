#pragma once
// Little-endian encoding of chunk bodies (kit-internal). The reader never reads past its bytes:
// after an overrun every read answers zero and Ok() stays false, so a parser checks once at the
// end of a record rather than after every field.

#include "platform/scene/Math.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform::scene::detail {

class ByteWriter {
public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Vec3(Vector3 v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Colour(Rgba c) {
        U8(c.red);
        U8(c.green);
        U8(c.blue);
        U8(c.alpha);
    }
    void String(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // Appends a whole chunk: header, then the body.
    void Chunk(std::uint32_t type, const std::vector<std::uint8_t>& body);

    std::vector<std::uint8_t> bytes;
};

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    std::size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return ok_ && pos_ == size_; }
    void Fail() { ok_ = false; }
    // True when count records of recordBytes each can still be there; marks failure if not.
    bool Has(std::uint64_t count, std::uint64_t recordBytes) {
        // Both factors come from 32-bit fields, so the product cannot overflow.
        if (!ok_ || count * recordBytes > Remaining()) {
            ok_ = false;
        }
        return ok_;
    }

    std::uint8_t U8() {
        if (!Has(1, 1)) {
            return 0;
        }
        return data_[pos_++];
    }
    std::uint16_t U16() {
        std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() {
        std::uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    Vector3 Vec3() {
        float x = F32();
        float y = F32();
        return {x, y, F32()};
    }
    Rgba Colour() {
        Rgba c;
        c.red = U8();
        c.green = U8();
        c.blue = U8();
        c.alpha = U8();
        return c;
    }
    std::string String() {
        std::uint32_t length = U32();
        if (!Has(length, 1)) {
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return s;
    }
    // Reads a chunk header of the expected type and the current version and hands out its body.
    bool Chunk(std::uint32_t type, ByteReader* body);
    // Reads any chunk header and hands out its body.
    bool AnyChunk(std::uint32_t* type, ByteReader* body);

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace platform::scene::detail
