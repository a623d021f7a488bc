// What the processor offers the expansion and the comparison of pages, within the most that
// LimitProcessorUse allows.
#pragma once

// For tests: the most the display may ask of the processor when it expands and compares pages,
// so that each way can be checked on one machine. By default all the processor has.
enum class ProcessorUse { Plain, Ssse3, Avx2 };
void LimitProcessorUse(ProcessorUse Most);

// SSSE3's byte shuffle.
[[nodiscard]] bool MayUseSsse3();

// AVX2's 32-byte stores and permutations.
[[nodiscard]] bool MayUseAvx2();
