/*
 * Brings spherical coordinates within their limits and describes the shared signal types for
 * reflection, pairing each listed name with its enumerator or member.
 */
#include "engine/framework/signal_types.h"

#include <algorithm>

namespace OrvaneXPE2 {

SphericalCoord SphericalCoord::Clamped() const
{
    // NaN is not less than high, so it takes the upper limit. Angles are cut off, not wrapped: an
    // azimuth of 4 becomes pi, and -4 becomes -pi.
    const auto clamp = [](float angle, float low, float high) { return angle < high ? std::max(angle, low) : high; };
    // The comparison is also false for a NaN radius, which gives 0 like a negative one; there is
    // no upper limit.
    return {fRadius > 0 ? fRadius : 0, clamp(fAzimuth, kMinAzimuth, kMaxAzimuth),
            clamp(fZenith, kMinZenith, kMaxZenith)};
}

Common::CTypeInfo Describe(Common::Tag<DescribedChannelMask> tag)
{
    // No member is listed, so this description does not expose bits as a field.
    return DescribeClass(tag, u"?");
}

Common::CTypeInfo Describe(Common::Tag<ESignalType> tag)
{
    return DescribeEnum(tag, u"OrvaneXPE2::ESignalType",
                        {{u"kSig_AnyType", kSig_AnyType},
                         {u"kSig_Wave", kSig_Wave},
                         {u"kSig_FreqReal", kSig_FreqReal},
                         {u"kSig_FreqComplex", kSig_FreqComplex}});
}

Common::CTypeInfo Describe(Common::Tag<SBPAudioSpecs> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SBPAudioSpecs",
                         {{u"nBlockFrames", &SBPAudioSpecs::nBlockFrames},
                          {u"nLog2BlockSize", &SBPAudioSpecs::nLog2BlockSize},
                          {u"uAudioFrequency", &SBPAudioSpecs::uAudioFrequency}});
}

Common::CTypeInfo Describe(Common::Tag<SphericalCoord> tag)
{
    return DescribeClass(tag, u"OrvaneXPE2::SphericalCoord",
                         {{u"fRadius", &SphericalCoord::fRadius},
                          {u"fAzimuth", &SphericalCoord::fAzimuth},
                          {u"fZenith", &SphericalCoord::fZenith}});
}

} // namespace OrvaneXPE2
