#include "engine/components/takeovers.h"

#include <algorithm>

namespace OrvaneXPE2 {

void CTakeovers::Add(CUnitFilter& filter, bool isNewChange)
{
    if (isNewChange)
        m_refused = false;
    if (std::ranges::find(m_filters, &filter) == m_filters.end())
        m_filters.push_back(&filter); // within the room that the filter reserved
}

void CTakeovers::Remove(CUnitFilter& filter)
{
    std::erase(m_filters, &filter);
}

bool CTakeovers::Step(std::size_t frames, bool waits, bool readsSettings)
{
    bool isSettled = false;
    bool isWaiting = false;
    for (std::size_t index = 0; index < m_filters.size();) {
        const EFormatting state = m_filters[index]->FormatSome(frames);
        isSettled = isSettled || state == EFormatting::Ready || state == EFormatting::Failed;
        isWaiting = isWaiting || state == EFormatting::Waiting;
        m_failureHolds = m_failureHolds || (state == EFormatting::Failed && waits);
        // One that failed waits for new data; its unit plays on what it has.
        if (state == EFormatting::Failed)
            m_filters.erase(m_filters.begin() + static_cast<std::ptrdiff_t>(index));
        else
            ++index;
    }
    if (m_failureHolds) {
        if (!readsSettings)
            return false;
        m_failureHolds = false;
        isSettled = true;
    }
    // A refused takeover is tried again once after each read of settings, which may have mended it.
    return m_refused ? (isSettled || isWaiting) && std::exchange(m_mayRetry, false) : isSettled;
}

void CTakeovers::Finish()
{
    for (CUnitFilter* filter : m_filters)
        filter->FormatRest();
}

void CTakeovers::NoteTakeover(bool refused)
{
    m_refused = refused;
    if (refused)
        m_mayRetry = false; // a read of settings before the refusal cannot have mended it
}

} // namespace OrvaneXPE2
