// Decimation of the raw samples into the work signal, block by block.
#pragma once

#include <array>
#include <cstdint>

#include "core/work_state.h"

namespace ks {

constexpr int kBlockWords = 2048;

// The combined value of one group of w raw samples, before limiting: the last
// sample for w = 1 or 2, otherwise the trimmed mean (minimum and maximum
// dropped; first occurrences; equal samples: the maximum is the next sample).
double CombineGroup(const std::int16_t* group, int w);

// Block b (words 1..count of it valid, count <= 2048) stored into
// workSignal: group j goes to point i = b x P + j - H when 1 <= i <= 32768;
// only groups wholly within count are processed. The group of point 1 that
// begins inside the 20 header words (w does not divide 20) is combined from
// its signal words only, so that point 1 does not follow the header: one or
// two words give the last, more their trimmed mean.
void DecimateBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count);

// The instruction sets the block decimation has a kernel for, oldest first.
// Each gives exactly the portable result; the fastest the processor runs is
// chosen once.
enum class DecimationKernel { Portable, Sse2, Avx2, Avx512 };

// Whether this build has the kernel and this processor runs it.
bool KernelAvailable(DecimationKernel kernel);
DecimationKernel FastestKernel();

// DecimateBlock through the given kernel; one not available goes the
// portable way.
void DecimateBlockWith(DecimationKernel kernel, std::array<std::int16_t, kMaxPoints + 1>& signal,
                       int w, int b, const std::int16_t* block, int count);

// Same index rule, the combined value subtracted (the result wraps on 16 bits).
void SubtractBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count);

// The number of output points whose group lies wholly within the first
// `words` words of a file (header included), by the per-block grouping; not
// limited to 32768.
long long PointsWithin(int w, long long words);

// Subtracts point 8 from points 1..pointCount (limited, truncated).
void OffsetCorrect(std::array<std::int16_t, kMaxPoints + 1>& signal, int pointCount);

}  // namespace ks
