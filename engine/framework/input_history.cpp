#include "engine/framework/input_history.h"

#include "foundation/signal/vector_ops.h"

#include <algorithm>

namespace OrvaneXPE2 {

using namespace SignalPrimitives;

CInputHistory::CInputHistory(std::size_t blockLength, std::size_t historyLength)
    : m_blockLength(blockLength), m_ringLength(((historyLength + blockLength - 1) / blockLength + 1) * blockLength),
      m_samples(m_ringLength + blockLength)
{}

void CInputHistory::Push(std::span<const float> block)
{
    m_current += m_blockLength;
    if (m_current == m_ringLength) {
        m_current = 0;
        Copy(block, std::span(m_samples).last(m_blockLength));
    }
    Copy(block, std::span(m_samples).subspan(m_current, m_blockLength));
}

void CInputHistory::Clear()
{
    Zero(m_samples);
}

void CInputHistory::Inherit(const CInputHistory& previous)
{
    for (std::size_t left = std::min(m_ringLength, previous.m_ringLength); left > 0; left -= m_blockLength)
        Push(previous.Delayed(left - m_blockLength));
}

} // namespace OrvaneXPE2
