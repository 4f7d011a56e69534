#include "orv_util/hrtfdbase.h"

#include "orv_util/OrvRenderException.h"
#include "platform/system/InputFile.h"
#include "platform/system/Paths.h"
#include "util/dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// 1/360 rounded to single precision, as the lookup has always used it.
constexpr double kInverseFullTurn = static_cast<double>(1.0f / 360.0f);

// One character of a text file; a carriage return before a line feed is not part of the line.
int ReadTextChar(std::FILE* file) {
    const int c = std::getc(file);
    if (c != '\r') {
        return c;
    }
    const int next = std::getc(file);
    if (next == '\n') {
        return next;
    }
    if (next != EOF) {
        std::ungetc(next, file);
    }
    return c;
}

const char* SkipSpace(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    return text;
}

// A decimal integer after leading white space, with an optional sign; 0 without digits, held at
// the 32-bit limits when it does not fit.
int32_t ParseInteger(const char* text) {
    text = SkipSpace(text);
    if (*text == '+') {
        ++text;
    }
    long long value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error == std::errc::result_out_of_range) {
        return *text == '-' ? std::numeric_limits<int32_t>::min()
                            : std::numeric_limits<int32_t>::max();
    }
    if (error != std::errc()) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

// A decimal real after leading white space, with optional sign, fraction and exponent, read in
// the C locale; 0 without a number.
float ParseReal(const char* text) {
    text = SkipSpace(text);
    if (*text == '+') {
        ++text;
    }
    double value = 0.0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        return 0.0f;
    }
    return error == std::errc() ? static_cast<float>(value) : 0.0f;
}

// The largest file of a set that is opened: the tap file of the largest set that can be valid
// (its 32-bit values); the two text files are far smaller.
constexpr std::uint64_t kMaxSetFileBytes = CHrtfdBase::kMaxSampleValues * sizeof(float);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens one file of the folder, named as the set's folders name it ("folder\file"); a path that
// does not fit the reader's buffer counts as a file that cannot be found.
File OpenInFolder(const std::string& folder, const char* fileName, const char* missingMessage) {
    char path[CHrtfdBase::kTokenChars + 1];
    const int length = std::snprintf(path, sizeof path, "%s\\%s", folder.c_str(), fileName);
    if (length < 0 || length >= static_cast<int>(sizeof path)) {
        throw COrvRenderException(missingMessage, 2);
    }
    gDump << path << "\n";
    // Both separators divide the path, and names match without regard to case. Like a missing
    // file, a FIFO or a device is refused without waiting, and so is a file larger than the
    // largest set that can be valid.
    File file(
        platform::system::OpenInputFile(platform::system::ResolveFileName(path), kMaxSetFileBytes));
    if (!file) {
        throw COrvRenderException(missingMessage, 2);
    }
    return file;
}

} // namespace

CHrtfdBase::CHrtfdBase(const char* folderText) {
    if (folderText == nullptr) {
        return;
    }
    Load(folderText);
    // Filter 0: the unit impulse delayed by one tap, at the largest Q15 value.
    std::fill(samples.begin(), samples.begin() + tapCount, 0.0f);
    samples[1] = 32767.0f / 32768.0f;
}

CHrtfdBase::~CHrtfdBase() = default;

const void* CHrtfdBase::GetFilter(float azimuth, float elevation) {
    if (samples.empty()) {
        return nullptr;
    }
    return samples.data() + static_cast<size_t>(GetIndex(azimuth, elevation)) * tapCount;
}

const void* CHrtfdBase::GetMirroredFilter(float azimuth, float elevation) {
    return GetFilter(-azimuth, elevation);
}

const char* CHrtfdBase::GetFolder() {
    return folder.c_str();
}

int32_t CHrtfdBase::GetIndex(float azimuthDeg, float elevationDeg) const {
    if (ringCount < 1) {
        return 0;
    }
    // Angles that are not numbers count as 0; elevations beyond the poles stay at the poles.
    double elevation = std::isnan(elevationDeg) ? 0.0 : elevationDeg;
    elevation = std::clamp(elevation, -90.0, 90.0);
    const double step = elevationStep;
    double ringValue = std::trunc(std::floor(elevation / step + 0.5) + 90.0 / step);
    ringValue = std::clamp(ringValue, 0.0, static_cast<double>(ringCount - 1));
    const int ring = static_cast<int>(ringValue);

    double azimuth = std::isfinite(azimuthDeg) ? azimuthDeg : 0.0;
    if (azimuth < 0) {
        azimuth = azimuth + 360.0;
    }
    const int n = rings[static_cast<size_t>(ring)].azimuths;
    double position = std::trunc(std::floor(n * azimuth * kInverseFullTurn + 0.5));
    if (position == n) {
        position = 0;
    }
    // Azimuths beyond one turn wrap round the ring.
    if (position < 0 || position >= n) {
        position = std::fmod(position, static_cast<double>(n));
        if (position < 0) {
            position += n;
        }
    }
    int32_t first = 1;
    for (int r = 0; r < ring; ++r) {
        first += rings[static_cast<size_t>(r)].azimuths;
    }
    return first + static_cast<int32_t>(position);
}

void CHrtfdBase::ReadToken(std::FILE* file, char* buffer) {
    int length = 0;
    for (;;) {
        const int c = ReadTextChar(file);
        if (c == EOF || c == '\n' || c == '\t') {
            break;
        }
        if (length < kTokenChars) {
            buffer[length++] = static_cast<char>(c);
        }
    }
    buffer[length] = '\0';
}

void CHrtfdBase::Load(const char* folderText) {
    static constexpr char kInvalidHeader[] = "Invalid header for hrtf database";
    static constexpr char kInvalidDistribution[] = "Invalid distribution matrix for hrtf database";
    folder = folderText;
    char token[kTokenChars + 1];

    {
        File header = OpenInFolder(folder, "header.dat", "Error locating header for hrtf database");
        ReadToken(header.get(), token);
        name.assign(token, std::min<size_t>(std::strlen(token), kNameChars));
        ReadToken(header.get(), token);
        ringCount = ParseInteger(token);
        ReadToken(header.get(), token);
        azimuthCount = ParseInteger(token);
        ReadToken(header.get(), token);
        filterCount = ParseInteger(token);
        ReadToken(header.get(), token);
        tapCount = ParseInteger(token);
    }
    // Every ring needs a direction and every direction a filter besides filter 0, whose impulse
    // needs two taps.
    if (ringCount < 2 || tapCount < 2 || tapCount > kMaxTapCount || filterCount <= ringCount ||
        int64_t{filterCount} * tapCount > kMaxSampleValues) {
        throw COrvRenderException(kInvalidHeader, 2);
    }
    elevationStep = static_cast<float>(180.0 / (ringCount - 1));
    azimuthStep = azimuthCount != 0 ? static_cast<float>(360.0 / azimuthCount) : 0.0f;

    {
        File distribution =
            OpenInFolder(folder, "d.dat", "Error locating distribution matrix for hrtf database");
        rings.assign(static_cast<size_t>(ringCount), HrtfRing{0.0f, 0});
        for (HrtfRing& ring : rings) {
            ReadToken(distribution.get(), token);
            ring.elevation = ParseReal(token);
        }
        // The format has one character between the elevations and the counts, whatever it is.
        ReadTextChar(distribution.get());
        for (HrtfRing& ring : rings) {
            ReadToken(distribution.get(), token);
            ring.azimuths = ParseInteger(token);
        }
    }
    int64_t directions = 0;
    for (const HrtfRing& ring : rings) {
        if (ring.azimuths < 1) {
            throw COrvRenderException(kInvalidDistribution, 2);
        }
        directions += ring.azimuths;
    }
    if (directions > filterCount - 1) {
        throw COrvRenderException(kInvalidDistribution, 2);
    }

    File taps = OpenInFolder(folder, "htd.cb", "Error locating htd matrix for hrtf database");
    const size_t valueCount = static_cast<size_t>(filterCount) * static_cast<size_t>(tapCount);
    try {
        // Values that a short file does not cover stay 0.
        samples.assign(valueCount, 0.0f);
    } catch (const std::bad_alloc&) {
        throw COrvRenderException("Out of memory trying to allocate memory for sample data", 1);
    }
    unsigned char bytes[4096];
    size_t done = 0;
    while (done < valueCount) {
        const size_t want = std::min(sizeof bytes / 4, valueCount - done);
        const size_t got = std::fread(bytes, 4, want, taps.get());
        for (size_t i = 0; i < got; ++i) {
            const uint32_t bits = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
                                  uint32_t{bytes[4 * i + 2]} << 16 |
                                  uint32_t{bytes[4 * i + 3]} << 24;
            std::memcpy(&samples[done + i], &bits, sizeof(float));
        }
        done += got;
        if (got < want) {
            break;
        }
    }
}
