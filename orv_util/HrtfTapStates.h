#pragma once
// The tap-state records of a set prepared for the FIR filters (one record and one taps buffer per
// filter, in filter order), and the part of a database that serves them. Shared by the float,
// 16-bit and built-in sets.
//
// Thread safety: built once on the thread that builds the set; read-only afterwards.

#include "orv_util/OrvRenderException.h"
#include "orv_util/hrtfdbase.h"
#include "platform/fir/Fir.h"

#include <memory>
#include <new>
#include <vector>

template <typename Taps> class HrtfTapStates {
public:
    // Makes a record for each of filterCount filters of tapCount taps, filter i from
    // values[i x tapCount ..]. Throws COrvRenderException (code 1) when memory runs out.
    void Build(const float* values, int filterCount, int tapCount) {
        try {
            tapStates.reserve(static_cast<size_t>(filterCount));
            tapBuffers.reserve(static_cast<size_t>(filterCount));
            for (int i = 0; i < filterCount; ++i) {
                tapBuffers.push_back(std::make_unique<float[]>(static_cast<size_t>(tapCount)));
                tapStates.emplace_back();
                platform::fir::InitTaps(tapBuffers.back().get(), tapCount, tapStates.back());
                platform::fir::SetTaps(values + static_cast<size_t>(i) * tapCount,
                                       tapStates.back());
            }
        } catch (const std::bad_alloc&) {
            throw COrvRenderException("Out of memmory while generating NSP filter array", 1);
        }
    }

    // The record of filter index; index < the filter count built.
    const Taps* At(int index) const { return &tapStates[static_cast<size_t>(index)]; }
    size_t Size() const { return tapStates.size(); }

private:
    // Reserved whole before the first record is made, so records never move.
    std::vector<Taps> tapStates;
    std::vector<std::unique_ptr<float[]>> tapBuffers;
};

// A database whose filters are tap-state records of type Taps.
template <typename Taps> class HrtfTapSet : public CHrtfdBase {
public:
    // The record (a const Taps*) of the direction's filter.
    const void* GetFilter(float azimuth, float elevation) override {
        return records.At(GetIndex(azimuth, elevation));
    }
    // The record of the mirror-image direction: the right ear's filter.
    const void* GetMirroredFilter(float azimuth, float elevation) override {
        return records.At(GetIndex(-azimuth, elevation));
    }

protected:
    explicit HrtfTapSet(const char* folderText) : CHrtfdBase(folderText) {}

    // Turns the samples into records, then releases the samples.
    void BuildRecords() {
        records.Build(samples.data(), filterCount, tapCount);
        samples = std::vector<float>();
    }

    // A folder set needs a folder: null is refused as a folder without a header.
    static const char* RequireFolder(const char* folderText) {
        if (folderText == nullptr) {
            throw COrvRenderException("Error locating header for hrtf database", 2);
        }
        return folderText;
    }

private:
    HrtfTapStates<Taps> records;
};
