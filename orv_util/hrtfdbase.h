#pragma once
// HRTF database base: the grid of elevation rings, the set's dimensions, the lookup from a
// direction to a filter index, and the reader of a database folder.
//
// A folder holds "header.dat" (name, ring count, azimuth count, filter count, taps per filter),
// "d.dat" (the ring elevations, one skipped character, the ring azimuth counts) and "htd.cb"
// (filterCount x tapCount little-endian floats, left ear, filter after filter). Filter 0 is not
// a direction; after loading it is the unit impulse delayed by one tap.
//
// Thread safety: built on the thread that asks the renderer pool for a renderer; read-only after
// construction, so GetFilter, GetMirroredFilter and GetIndex may run on any thread at once.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct HrtfRing {
    float elevation;  // degrees, as the set states it; the lookup does not use it
    int32_t azimuths; // directions on the ring, evenly spaced from azimuth 0
};

class CHrtfdBase {
public:
    // With a folder: reads it (Load) and makes filter 0 the delayed unit impulse; throws
    // COrvRenderException. With null: an empty set for a derived class to fill.
    explicit CHrtfdBase(const char* folder);
    virtual ~CHrtfdBase();
    CHrtfdBase(const CHrtfdBase&) = delete;
    CHrtfdBase& operator=(const CHrtfdBase&) = delete;

    // The filter of a direction in degrees (azimuth positive to the left, elevation positive up).
    // Here the address of the filter's first tap in the samples, null once they are released;
    // the concrete sets answer the filter's tap state.
    virtual const void* GetFilter(float azimuth, float elevation);
    // The same for the mirror-image direction (-azimuth): the right ear's filter.
    virtual const void* GetMirroredFilter(float azimuth, float elevation);
    // The folder the set was read from; "" when it was not read from a folder.
    virtual const char* GetFolder();

    // The filter index of a direction in degrees, 1 .. the sum of the ring counts. Directions
    // outside the grid (and angles that are not numbers) are kept on it.
    int32_t GetIndex(float azimuth, float elevation) const;

    int GetTapCount() const { return tapCount; }
    int GetFilterCount() const { return filterCount; }
    int GetRingCount() const { return ringCount; }
    const HrtfRing& GetRing(int ring) const { return rings[static_cast<size_t>(ring)]; }
    float GetElevationStep() const { return elevationStep; }
    int GetAzimuthCount() const { return azimuthCount; }
    float GetAzimuthStep() const { return azimuthStep; }
    const std::string& GetName() const { return name; }
    // filterCount x tapCount taps while the set holds them; empty in the concrete sets.
    const std::vector<float>& GetSamples() const { return samples; }

    // Limits of what a folder may declare: more cannot be a set this engine can use.
    static constexpr int kMaxTapCount = 4096;
    static constexpr int64_t kMaxSampleValues = int64_t{1} << 24;
    // Longest token, and longest path, that the reader keeps; the rest is cut.
    static constexpr int kTokenChars = 515;
    static constexpr int kNameChars = 99;

protected:
    // Reads the three files of a folder into the fields; throws COrvRenderException.
    void Load(const char* folder);
    // Reads one token (up to a line feed or a tab, or the end of the file) into buffer, which has
    // room for kTokenChars characters and a terminator; a longer token is cut.
    static void ReadToken(std::FILE* file, char* buffer);

    std::vector<HrtfRing> rings; // lowest ring (elevation -90) first
    int ringCount = 0;
    float elevationStep = 0.0f; // 180 / (ringCount - 1)
    int azimuthCount = 0;
    float azimuthStep = 0.0f; // 360 / azimuthCount; not used by the lookup
    std::string name;
    std::vector<float> samples;
    std::string folder;
    int filterCount = 0;
    int tapCount = 0;
};
