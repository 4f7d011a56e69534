#pragma once
// Inner loops of the FIR filters, one set per instruction family. Private to platform/fir.
//
// Every kernel computes, for m < count, out[m] = sum over j < tapCount of rev[j] x src[m + j]:
// rev holds the taps oldest input first, src the inputs with the history in front. The sums run
// over j upward in every kernel, so float results agree bit for bit.

#include <cstdint>

namespace platform::fir::detail {

struct Q15Plan {
    const int16_t* rev;   // paddedCount taps in Q15, a leading 0 where padded
    int paddedCount;      // even
    const int32_t* pairs; // rev two by two, rev[2p] in the low half
    const int* chunkEnds; // pair indexes where a 32-bit partial sum must be folded away
    int chunkCount;
};

void FloatKernelScalar(const float* rev, int tapCount, const float* src, float* out, int count);
void Q15KernelScalar(const Q15Plan& plan, const int16_t* src, int16_t* out, int count);

void FloatKernelSse2(const float* rev, int tapCount, const float* src, float* out, int count);
void Q15KernelSse2(const Q15Plan& plan, const int16_t* src, int16_t* out, int count);

void FloatKernelAvx2(const float* rev, int tapCount, const float* src, float* out, int count);
void Q15KernelAvx2(const Q15Plan& plan, const int16_t* src, int16_t* out, int count);

} // namespace platform::fir::detail
