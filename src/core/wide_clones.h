// Loops over the signal compiled once more for wider vectors, the clone
// chosen when the program starts by what the processor has. The build
// forbids contracting a multiply and an add, so every clone computes the
// same IEEE results.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KS_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KS_WIDE_CLONES
#endif
