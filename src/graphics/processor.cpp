#include "graphics/processor.h"

namespace {

ProcessorUse Allowed = ProcessorUse::Avx2;

}  // namespace

void LimitProcessorUse(ProcessorUse Most) { Allowed = Most; }

// The processor is asked once; one that is not x86 has neither.
#ifdef __x86_64__
bool MayUseSsse3() {
  static const bool Has = __builtin_cpu_supports("ssse3");
  return Has && Allowed >= ProcessorUse::Ssse3;
}

bool MayUseAvx2() {
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has && Allowed >= ProcessorUse::Avx2;
}
#else
bool MayUseSsse3() { return false; }

bool MayUseAvx2() { return false; }
#endif
