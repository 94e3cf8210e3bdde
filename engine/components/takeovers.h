// The engine's side of the responses that are made ready beside what plays: the filters that take a share of their
// steps in each call, and when what is ready takes over, or is tried again after a takeover was refused.
#pragma once

#include "engine/components/unit_filter.h"

#include <vector>

namespace OrvaneXPE2 {

class CTakeovers {
public:
    /// Room for `filters` more, so that adding one never allocates. It allocates.
    void Reserve(std::size_t filters) { m_filters.reserve(m_filters.capacity() + filters); }

    /// One that is added twice is there once. A new change is reported again should its takeover be refused; one that
    /// goes on after a refusal is not.
    void Add(CUnitFilter& filter, bool isNewChange);
    void Remove(CUnitFilter& filter);

    bool IsFormatting() const { return !m_filters.empty(); }
    /// Whether a call's steps have anything to do.
    bool HasWork() const { return IsFormatting() || m_failureHolds; }

    /// Takes the steps that are due after `frames` more of audio, and gives whether a takeover is due: once a response
    /// is ready or has failed, or, after a refusal, once after each read of settings. A response that fails while a
    /// change `waits` lets the change go on only in a call that `readsSettings`, since its unit returns with memory
    /// that the change did not make.
    bool Step(std::size_t frames, bool waits, bool readsSettings);

    /// Takes every step that is left, for a call that may take its time.
    void Finish();

    /// Whether the last takeover was refused; it is reported once a change.
    bool WasRefused() const { return m_refused; }
    void NoteTakeover(bool refused);

    /// A read of settings may have mended what a refused takeover lacked.
    void NoteSettingsRead() { m_mayRetry = true; }

    /// A change settled, one way or the other: no failure holds it any more.
    void NoteSettled() { m_failureHolds = false; }

private:
    std::vector<CUnitFilter*> m_filters;
    bool m_refused = false;
    bool m_mayRetry = false;
    bool m_failureHolds = false;
};

} // namespace OrvaneXPE2
