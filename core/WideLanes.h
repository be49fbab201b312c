#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

#if JUCE_INTEL && (JUCE_GCC || JUCE_CLANG)
/** Whether the processor runs AVX2 (and, if asked, FMA) code. The compiler's own probe: it may
    be asked while the library's statics are made, as the framework's may not. */
inline bool processorHasWideLanes (bool withFma)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && (! withFma || __builtin_cpu_supports ("fma"));
}
#endif

} // namespace qx
