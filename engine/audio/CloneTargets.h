#pragma once

// Hot loops are built more than once, for a newer x86-64 level and generically; the dynamic loader's
// resolver picks one when the module loads, so release builds run well on any x86-64 without
// -march=native. Each call should cover a whole block, so the choice costs one indirect call per
// block rather than one per sample.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__) && defined(__ELF__)
 /** AVX2 without fused multiply-add: the clones round exactly alike. */
 #define VEXO_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
 /** AVX2 with fused multiply-add: faster, rounding may differ from the generic clone in the last bit. */
 #define VEXO_X86_64_V3_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define VEXO_AVX2_CLONES
 #define VEXO_X86_64_V3_CLONES
#endif

// Helpers of cloned loops are inlined into each clone, so they are compiled for its processor too.
#if defined(__GNUC__)
 #define VEXO_INLINE_INTO_CLONES inline __attribute__ ((always_inline))
#else
 #define VEXO_INLINE_INTO_CLONES inline
#endif
