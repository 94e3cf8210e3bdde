// What the tests of the signal primitives share: a run on each instruction set, noise, and a measure of error.
#pragma once

#include "foundation/signal/cpu_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Testing {

using Floats = std::vector<float>;
using Doubles = std::vector<double>;
using SignalPrimitives::Intel::InstructionSet;

class CKernelTest : public testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override
    {
        if (!SignalPrimitives::Intel::SelectInstructionSet(GetParam()))
            GTEST_SKIP() << "the processor lacks this instruction set";
    }
    void TearDown() override { SignalPrimitives::Intel::Initialize(); }
};

/// Declares a suite whose `TEST_P`s run once on each instruction set.
#define KERNEL_SUITE(Suite)                                                                                            \
    struct Suite : Testing::CKernelTest {};                                                                            \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(InstructionSet::Sse2, InstructionSet::Avx2),                     \
                             [](const auto& set) { return set.param == InstructionSet::Sse2 ? "Sse2" : "Avx2"; })

inline Floats Noise(std::size_t count, unsigned seed, float low = -1, float high = 1)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(low, high);
    Floats samples(count);
    for (float& sample : samples)
        sample = distribution(generator);
    return samples;
}

/// The RMS of the difference over that of `expected`.
template <class Expected>
double RelativeError(const Floats& actual, const Expected& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    double error = 0, energy = 1e-30;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double wanted = expected[i];
        error += (actual[i] - wanted) * (actual[i] - wanted);
        energy += wanted * wanted;
    }
    return std::sqrt(error / energy);
}

inline std::vector<float*> PointersTo(std::vector<Floats>& arrays)
{
    std::vector<float*> pointers;
    pointers.reserve(arrays.size());
    for (Floats& array : arrays)
        pointers.push_back(array.data());
    return pointers;
}

} // namespace Testing
