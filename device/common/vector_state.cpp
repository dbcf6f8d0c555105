#include "vector_state.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
namespace {
__attribute__((target("avx"))) void ZeroUpper() { __builtin_ia32_vzeroupper(); }
}  // namespace

bool ProcessorHasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

void ClearUpperVectorState()
{
    if (ProcessorHasAvx()) ZeroUpper();
}
#else
bool ProcessorHasAvx() { return false; }
void ClearUpperVectorState() {}
#endif
