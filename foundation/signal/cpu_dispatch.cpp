#include "foundation/signal/cpu_dispatch.h"

#include "foundation/signal/kernels/kernel_table.h"

#include <atomic>

namespace SignalPrimitives {
namespace {

// The tables are constants, so the pointer orders nothing else.
constinit std::atomic<const KernelTable*> g_kernels = nullptr;

bool HasAvx2()
{
    // This also asks whether the system saves the wide registers.
    static const bool kHasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return kHasAvx2;
}

} // namespace

const KernelTable& Kernels()
{
    if (!g_kernels.load(std::memory_order_relaxed)) [[unlikely]]
        Intel::Initialize();
    return *g_kernels.load(std::memory_order_relaxed);
}

void Intel::Initialize()
{
    SelectInstructionSet(HasAvx2() ? InstructionSet::Avx2 : InstructionSet::Sse2);
}

bool Intel::SelectInstructionSet(InstructionSet set)
{
    if (set == InstructionSet::Avx2 && !HasAvx2())
        return false;
    g_kernels.store(set == InstructionSet::Avx2 ? &Avx2::kKernels : &Sse2::kKernels, std::memory_order_relaxed);
    return true;
}

} // namespace SignalPrimitives
