#pragma once
// What a late worker may and may not do to a stream: the output heard, left channel, must be the
// source's samples in order with silent gaps between them, so that no old audio of the ring is
// ever replayed and the source never jumps back or ahead. The source is noise without a zero
// (testsupport::NonZeroNoise), so that a gap is unmistakable.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace slip_testing {

// The left channel of interleaved stereo output.
inline std::vector<std::int16_t> Left(const std::vector<std::int16_t>& stereo) {
    std::vector<std::int16_t> left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = stereo[2 * i];
    }
    return left;
}

// Whether heard is source[0], source[1], ... in order with runs of silence in between; gaps
// answers the number of silent runs after the first sample was heard.
inline ::testing::AssertionResult HeardInOrderWithGaps(const std::vector<std::int16_t>& heard,
                                                       const std::vector<std::int16_t>& source,
                                                       int* gaps) {
    std::size_t next = 0;
    *gaps = 0;
    bool inGap = false;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (heard[i] == 0) {
            inGap = next > 0;
            continue;
        }
        if (inGap) {
            ++*gaps;
            inGap = false;
        }
        if (next >= source.size() || heard[i] != source[next]) {
            return ::testing::AssertionFailure()
                   << "output frame " << i << " is " << heard[i] << ", the source's next sample ("
                   << next << ") is " << (next < source.size() ? source[next] : 0);
        }
        ++next;
    }
    if (next == 0) {
        return ::testing::AssertionFailure() << "nothing of the source was heard";
    }
    return ::testing::AssertionSuccess();
}

} // namespace slip_testing
