// Chooses the instruction set that the vector kernels run on.
#pragma once

namespace SignalPrimitives::Intel {

enum class InstructionSet {
    Sse2,
    Avx2, ///< with FMA
};

/// Picks the best set that the processor has. The first use of a kernel does so too, if nothing has been picked.
void Initialize();

/// Switches the whole process, existing objects included, so that tests and benchmarks can reach either set. False,
/// and no change, if the processor lacks it.
bool SelectInstructionSet(InstructionSet set);

} // namespace SignalPrimitives::Intel
