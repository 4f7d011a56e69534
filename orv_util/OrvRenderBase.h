#pragma once
// What the float and the 16-bit renderer share: the four filter channels, their crossfade roles,
// the distance gains and the block flow. The derived class mixes the four channel outputs.
//
// Threads: built on the thread that asks the pool for the renderer; afterwards driven by the
// engine's worker only. The database and its tap states belong to the pool and are only read.

#include "orv_util/OrvRender.h"
#include "orv_util/OrvRenderException.h"
#include "orv_util/distatt.h"
#include "platform/fir/Fir.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

// One filter path: its delay line, the filter it filters with, and its filtered block.
template <typename Sample, typename Taps> struct RenderChannel {
    platform::fir::DelayLine<Sample> delayState; // bound to delayValues
    const Taps* tapState = nullptr;              // owned by the database
    std::vector<Sample> output;                  // capacity samples
    std::vector<Sample> delayValues;             // the database's tapCount samples
};

// The two channels of one ear: current filters with the newest filter, previous still holds the
// filter of the block before.
template <typename Sample, typename Taps> struct RenderEar {
    RenderChannel<Sample, Taps> channelA;
    RenderChannel<Sample, Taps> channelB;
    RenderChannel<Sample, Taps>* current = &channelA;
    RenderChannel<Sample, Taps>* previous = &channelB;
};

template <typename Sample, typename Taps> class OrvRenderBase : public COrvRender {
public:
    void SetCrossfadeLength(int samples) override { crossfadeLength = samples; }

    void SetBlockSize(int samples) override {
        // The new blocks are had first, so that a failure leaves the old ones and the old capacity.
        std::vector<Sample> blocks[4];
        try {
            for (auto& block : blocks) {
                block.resize(static_cast<size_t>(std::max(samples, 1)));
            }
        } catch (const std::bad_alloc&) {
            throw COrvRenderException("Out of memmory !", 1);
        }
        int b = 0;
        for (RenderChannel<Sample, Taps>* channel : Channels()) {
            channel->output = std::move(blocks[b++]);
        }
        capacity = std::max(samples, 1);
    }

    void SetDistanceModel(float minDistanceValue, float maxDistanceValue,
                          float rolloffValue) override {
        minDistance = minDistanceValue;
        maxDistance = maxDistanceValue;
        rolloff = rolloffValue;
    }

    void SetPosition(float azimuthDeg, float elevationDeg, float distance) override {
        left.current->tapState =
            static_cast<const Taps*>(database->GetFilter(azimuthDeg, elevationDeg));
        right.current->tapState =
            static_cast<const Taps*>(database->GetMirroredFilter(azimuthDeg, elevationDeg));
        newGain = distatt(distance, minDistance, maxDistance, rolloff);
    }

    void Reset() override {
        for (RenderChannel<Sample, Taps>* channel : Channels()) {
            platform::fir::ClearDelayLine(*channel->tapState, channel->delayState);
        }
        for (RenderEar<Sample, Taps>* ear : {&left, &right}) {
            ear->current = &ear->channelA;
            ear->previous = &ear->channelB;
        }
        firstBlock = true;
    }

    void Process(const void* inputBlock, void* leftBlock, void* rightBlock, int count) override {
        if (count < 1) {
            return;
        }
        const auto* input = static_cast<const Sample*>(inputBlock);
        if (firstBlock) {
            left.previous->tapState = left.current->tapState;
            right.previous->tapState = right.current->tapState;
            previousGain = newGain;
            firstBlock = false;
        }
        if (count > capacity) {
            SetBlockSize(count);
        }
        const int e = (crossfadeLength > 0 && crossfadeLength <= count) ? crossfadeLength : count;
        blockCrossfade = e;
        Filter(*left.previous, input, e);
        Filter(*left.current, input, count);
        Filter(*right.previous, input, e);
        Filter(*right.current, input, count);
        if (e < count) {
            // The previous channels go on from the input history of the whole block.
            left.previous->delayState = left.current->delayState;
            right.previous->delayState = right.current->delayState;
        }
        Mix(static_cast<Sample*>(leftBlock), static_cast<Sample*>(rightBlock), count, e);
        for (RenderEar<Sample, Taps>* ear : {&left, &right}) {
            std::swap(ear->current, ear->previous);
        }
        previousGain = newGain;
    }

    // Length of each channel's block, in samples.
    int GetCapacity() const { return capacity; }

protected:
    // Takes the filter of direction (0, 0) for every channel and a clear history; throws
    // COrvRenderException "Out of memmory !" (code 1) when memory runs out.
    explicit OrvRenderBase(CHrtfdBase* set) : database(set) {
        const auto* taps = static_cast<const Taps*>(database->GetFilter(0.0f, 0.0f));
        try {
            for (RenderChannel<Sample, Taps>* channel : Channels()) {
                channel->delayValues.resize(static_cast<size_t>(database->GetTapCount()));
                platform::fir::InitDelayLine(*taps, channel->delayValues.data(),
                                             channel->delayState);
                platform::fir::ClearDelayLine(*taps, channel->delayState);
                channel->output.resize(static_cast<size_t>(capacity));
                channel->tapState = taps;
            }
        } catch (const std::bad_alloc&) {
            throw COrvRenderException("Out of memmory !", 1);
        }
        Reset();
    }

    // Writes left[0 .. n-1] and right[0 .. n-1] from the four channel outputs, the previous
    // filters faded out over the first e samples, the gain ramping from previousGain to newGain.
    virtual void Mix(Sample* leftOut, Sample* rightOut, int n, int e) = 0;

    CHrtfdBase* database;          // owned by the pool
    RenderEar<Sample, Taps> left;  // GetFilter: the first output
    RenderEar<Sample, Taps> right; // GetMirroredFilter: the second output
    int crossfadeLength = -1;
    int blockCrossfade = 0;
    float previousGain = 1.0f;
    float newGain = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 5000.0f;
    float rolloff = 1.0f;
    bool firstBlock = true;
    int capacity = 2048;

private:
    std::array<RenderChannel<Sample, Taps>*, 4> Channels() {
        return {&left.channelA, &left.channelB, &right.channelA, &right.channelB};
    }

    static void Filter(RenderChannel<Sample, Taps>& channel, const Sample* input, int count) {
        platform::fir::FilterBlock(*channel.tapState, channel.delayState, input,
                                   channel.output.data(), count);
    }
};
