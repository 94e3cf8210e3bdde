// Keeps denormal numbers, which every decaying signal ends in and processors handle slowly, out of the audio path.
#pragma once

#include <xmmintrin.h>

namespace SignalPrimitives {

/// While it lives, this thread reads and writes denormals as zero.
class CFlushDenormals {
public:
    CFlushDenormals() { _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero); }
    ~CFlushDenormals() { _mm_setcsr(m_saved); }
    CFlushDenormals(const CFlushDenormals&) = delete;
    CFlushDenormals& operator=(const CFlushDenormals&) = delete;

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    unsigned m_saved = _mm_getcsr();
};

} // namespace SignalPrimitives
