// How a client binds a stream's format to its engine.
#include "clients/client.h"

#include "clients/controllers/stage_controller.h"
#include "foundation/log.h"

namespace OrvaneClients {
namespace {

constexpr std::string_view kContext = "CXPEClient::SetFormat";

constexpr std::uint16_t kMostChannels = 8;

// Finds the speakers to bind, or refuses the format. Two channels with mask 0 get the default mask
// for two, while two channels with mask 0x3F are refused, since that mask has six bits. `mask` may
// already be written when this fails, so callers pass a local variable.
Result GetBoundMask(const WAVEFORMATEXTENSIBLE& format, const ClientTraits& traits, ChannelMask& mask)
{
    if (format.Format.nChannels > kMostChannels)
        return ReportError(kContext, Result::OutOfBounds, u"%u channels are more than %u", format.Format.nChannels,
                           kMostChannels);

    mask = format.dwChannelMask;
    if (mask == 0)
        RETURN_IF_FAILED(Common::GetDefaultChannelMask(format.Format.nChannels, mask));

    // The engine takes the size of a frame from the mask, and would run past the buffers.
    if (mask == 0 || OrvaneXPE2::CountBits(mask) != format.Format.nChannels)
        return ReportError(kContext, Result::InvalidParameter, u"Channel mask 0x%X does not fit %u channels",
                           format.dwChannelMask, format.Format.nChannels);
    // Tested on the speakers as the stream names them, before side speakers are bound as back ones
    // below.
    if ((mask & traits.ownChannels) != 0)
        return ReportError(kContext, Result::OutOfBounds,
                           u"Channel mask 0x%X holds speakers that the graph uses itself", format.dwChannelMask);

    // The channels of the two come in the same order.
    if (traits.bindsSideAsBack && mask == Common::kLayout5Point1Side)
        mask = Common::kLayout5Point1;
    return Result::Ok;
}

Result SetConverter(Common::CWaveFloatConverter& converter, WAVEFORMATEXTENSIBLE wave, ChannelMask mask,
                    const char16_t* failureText)
{
    // `wave` is a copy, so the bound mask can replace the stream's own. The converter thus checks
    // the same speakers that the engine will use, even where the stream gave 0.
    wave.dwChannelMask = static_cast<std::uint32_t>(mask);
    Common::WaveBufferFormat format;
    Result result = Common::WaveBufferFormat::FromWaveFormatExtensible(format, wave);
    if (!Failed(result))
        result = converter.SetWaveFormat(format);
    return Failed(result) ? ReportError(kContext, result, failureText) : result;
}

} // namespace

// Needs an initialised client, as the engine pointer is not checked. It can differ from
// `StreamInputMask`: a stream in `kLayout5Point1Side` reads as `kLayout5Point1` here if the traits
// bind side as back.
ChannelMask CXPEClient::InputMask() const
{
    return m_engine->Layout().inputs;
}

ChannelMask CXPEClient::OutputMask() const
{
    return m_engine->Layout().outputs;
}

Result CXPEClient::SetStreamFormat(const WAVEFORMATEXTENSIBLE& input, const WAVEFORMATEXTENSIBLE& output)
{
    RETURN_IF_FAILED(RequireEngine(kContext));
    const Result result = SetFormat(input, output);
    if (Failed(result) && m_traits.logsFormatFailures)
        Log(LogLevel::Trace, u"SetFormat Failed with error %d", result);
    return result;
}

Result CXPEClient::SetFormat(const WAVEFORMATEXTENSIBLE& input, const WAVEFORMATEXTENSIBLE& output)
{
    ChannelMask inputs = 0;
    ChannelMask outputs = 0;
    RETURN_IF_FAILED(GetBoundMask(input, m_traits, inputs));
    RETURN_IF_FAILED(GetBoundMask(output, m_traits, outputs));

    // Local converters are tried first, so that a format which either of them refuses fails before
    // the engine or any member has changed.
    Common::CWaveToFloatConverter toFloat;
    Common::CFloatToWaveConverter toWave;
    RETURN_IF_FAILED(SetConverter(toFloat, input, inputs, u"Error in m_WaveToFloatConverter.SetWaveFormat"));
    RETURN_IF_FAILED(SetConverter(toWave, output, outputs, u"Error in m_FloatToWaveConverter.SetWaveFormat"));

    // Applied once and as a whole, which also resets the engine.
    const OrvaneXPE2::EngineLayout previous = m_engine->Layout();
    const Result result = m_engine->Reconfigure([&] {
        const bool isNewRate = output.Format.nSamplesPerSec != previous.specs.uAudioFrequency;
        if (isNewRate)
            RETURN_IF_FAILED(m_engine->ChangeFrequency(input.Format.nSamplesPerSec));
        const Result rest = CatchOutOfMemory(kContext, [&] {
            if (isNewRate)
                RETURN_IF_FAILED(AdaptToRate(output.Format.nSamplesPerSec));
            RETURN_IF_FAILED(m_engine->ChangeChannelMasks(inputs, outputs));
            return UpdateActiveStage();
        });
        // Puts the saved layout back as a whole, whichever later step failed, and still returns
        // the first error. A failed `ChangeFrequency` returns earlier and does not pass through
        // here.
        if (Failed(rest))
            Ignore(m_engine->ChangeProperty(OrvaneXPE2::EProperty::Layout, previous, previous));
        return rest;
    });
    if (Failed(result))
        return ReportError(kContext, result, u"Error in OrvaneXPE2 SetFormat Proccess");

    m_WaveToFloatConverter = toFloat;
    m_FloatToWaveConverter = toWave;
    // Kept as the stream gave it, so it may be 0 or name side speakers even when the engine is
    // bound otherwise.
    m_streamInputMask = input.dwChannelMask;
    m_hasFormat = m_loadPending = true;
    return Result::Ok;
}

// Controllers made neutral here stay so even if a later step has the format refused and the old
// layout is restored. Because the load is marked as pending first, the next `Process` of a stream
// that already had a format applies the settings again.
Result CXPEClient::AdaptToRate(std::uint32_t rate)
{
    // What was valid at the old rate need not be at the new, and must not have it refused.
    m_loadPending = true;
    RETURN_IF_FAILED(SetControllersNeutral());

    // Blocks keep about the same duration.
    constexpr std::pair<std::uint32_t, std::uint32_t> kBlockFrames[] = {{48000, 512}, {96000, 1024}, {192000, 2048}};
    // The limits are inclusive and must ascend. A rate of 44100 takes 512 frames, about 11.6 ms,
    // and 96000 takes 1024, about 10.7 ms. Above 192000 no entry matches, and the block size stays
    // as it is.
    for (const auto& [highestRate, frames] : kBlockFrames) {
        if (rate <= highestRate)
            return m_engine->ChangeBlockSize(frames);
    }
    return Result::Ok;
}

Result CXPEClient::UpdateActiveStage()
{
    std::vector<std::u16string_view> names;
    // The names are views, so the controllers' text must last until `SelectStages` returns.
    // `GetStageNames` is called twice for one range, and both calls must refer to the same
    // storage.
    for (const auto& controller : m_controllers)
        names.insert(names.end(), controller->GetStageNames().begin(), controller->GetStageNames().end());

    const Result result = m_engine->SelectStages(names);
    if (Failed(result) && m_traits.logsFormatFailures)
        Log(LogLevel::Trace, u"UpdateActiveStage Failed with error %d", result);
    return result;
}

} // namespace OrvaneClients
