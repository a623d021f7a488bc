// What the processor offers the expansion and the comparison of pages, within the most that
// LimitProcessorUse (display.h) allows.
#pragma once

// SSSE3's byte shuffle.
[[nodiscard]] bool MayUseSsse3();

// AVX2's 32-byte stores and permutations.
[[nodiscard]] bool MayUseAvx2();
