// A unit: one running processor, with its settings, gain, filter and memory.
#pragma once

#include "engine/components/chain.h"
#include "engine/components/unit_fade.h"
#include "engine/components/unit_filter.h"
#include "engine/components/unit_memory.h"
#include "foundation/stopwatch.h"

#include <optional>

namespace OrvaneXPE2 {

class CStageSection;

/// The longest that new settings, or a unit that returns from a bypass, run unheard before they fade in: the ringing
/// of a low, narrow filter with which they start lasts far longer than a change takes to prepare.
inline constexpr double kSettleLimitSec = 0.5;

/// What the units in use ask of the memory that they share, and of the change.
struct SharedNeeds {
    TableNeeds tables;
    std::size_t workFloats = 0;
    std::size_t fadeFloats = 0; ///< for the sides of a fade
    std::size_t viewFloats = 0; ///< for the stages' views without the units that fade out
    bool waits = false;         ///< for a response on its way to a unit that returns to use
};

/// How a layout is applied.
struct LayoutPass {
    bool restarts = false; ///< from silence, in which no unit keeps its audio; else those that stay in use do
    /// While audio runs at the format that plays: what a change needs is made ready beside what plays, and the change
    /// waits for it. Otherwise, in a call that may take its time, all is made at once.
    bool inSteps = false;
    /// Else, for a takeover in an audio call that read no settings, the layout uses only memory made before: what it
    /// lacks it leaves to a call that reads settings, which the takeover waits for.
    bool allocates = true;
};

class CSectionUnit final : public AXPEComponent {
public:
    static constexpr EComponentKind kKind = EComponentKind::Unit;

    CSectionUnit(CStageSection& section, const CSectionUnitDesc& descriptor);
    ~CSectionUnit() override;
    Result Init();

    // These take effect at the unit's next block, and survive changes of layout.

    Result Bypass(bool bypass);

    float GetGain() const { return m_gain; }
    Result SetGain(float gain);

    /// For a unit that does nothing but apply its gain, behind others that delay the audio: a gain that rises, by a
    /// bypass too, waits for `blocks` blocks, until what was meant for the lower gain has passed. It allocates.
    void DelayGainRises(std::size_t blocks);

    /// Validates the settings of the unit's kind and copies them; a refusal changes nothing.
    Result SetUserSettings(UserSettingsView settings);

    template <class Settings>
    Result WriteUserSettings(const Settings& settings)
    {
        return SetUserSettings(UserSettingsView::Of(settings));
    }

    /// The current settings, with whatever the kind reports through them; null when they are of another type.
    template <class Settings>
    const Settings* ReadUserSettings() const
    {
        const UserSettingsView held = m_settings.View();
        return held.type == &Common::TypeOf<Settings>() ? static_cast<const Settings*>(held.data) : nullptr;
    }

    const Common::CBenchmark& Stopwatch() const { return m_stopwatch; }

    void Reset() override;
    void Flush() override;

    // For the section.

    /// Whether the unit is switched on, and its section too. A stage that is switched fades by itself.
    bool IsSwitchedOn() const;

    /// Whether routing keeps the unit though it may be switched off: one that plays goes on until it has faded out.
    bool KeepsPlaying() const;

    /// Whether it is switched off, but still plays while it fades out.
    bool IsLeaving() const { return IsRunning() && !IsSwitchedOn(); }
    ChannelMask RoutedOutputs() const { return m_routedOutputs; }

    /// The frames by which it delays its input.
    std::size_t Latency() const;

    void TraceBegin() { m_routedInputs = m_routedOutputs = 0; }
    Result TraceChan(std::size_t channel, ESignalType outputType, bool& routed);
    Result Prepare(SharedNeeds& needs, LayoutPass pass);
    /// For a unit that is out of use in the layout in hand: its filter makes ready what was chosen meanwhile.
    Result PrepareIdle(LayoutPass pass);

    void Connect(const StageConnections& connections);
    void ProcessBlock();

private:
    /// How the unit's next block follows on the one before.
    enum class EStart : std::uint8_t { Continues, Steady, FromSilence };

    bool IsRunning() const { return m_memory.Current() && !m_memory.Current()->IsRetired(); }
    const ASignalBlockProcessor& Processor() const;
    CUnitFilter* Filter() const { return static_cast<CUnitFilter*>(GetChild(0)); }
    SBPLayoutHead LayoutHead() const;
    SBPPorts Ports(ChannelMask caps, ChannelMask routed, ESignalType type) const;
    float NextBlockGain();
    /// Whether a new filter took over since the last block.
    bool TakesOver();
    /// Whether a change of settings would be faded from the settings that play now.
    bool FadesSettingsChange() const;
    /// The source that is heard in place of `source` while a change of settings is on its way.
    CUnitFade::ESource HeardSettings(CUnitFade::ESource source, bool fades);
    /// Ends a change of settings on its way: the newest settings are taken at once.
    void TakeSettingsAtOnce();
    /// Lets go of what a change of settings faded from.
    void EndSettingsChange();
    /// After a block: how long the new settings still settle, and whether the old ones are still heard.
    void FollowSettingsChange();
    /// Whether the unit returns from a bypass, and is still to be heard as bypassed while it runs unheard from rest,
    /// until it rings no more with where it started: then it fades in settled.
    bool ReturnsFromBypass(CUnitFade::ESource faded, EStart start, const SBPKernelContext& context);
    /// After a block of such a return: how long it still settles.
    void FollowReturn(bool returns);
    /// How long what the unit gives still rings with the state that it started from, by its kind, at most
    /// `kSettleLimitSec`.
    std::size_t SettleFrames() const;
    /// What the unit is heard at in the next block: a change that brings units in is heard once they have settled.
    float HeardPresence() const;
    /// After a block in which a unit that settles unheard, or comes in, took new settings: the change waits for them.
    void FollowEntry();
    void Run(CUnitFade::ESource source, const SBPKernelBindings& bindings);
    /// Runs a unit that plays on, switched off, while a change is held back, and takes what it adds out of its views.
    void RunLeaving(CUnitFade::ESource source);
    /// Runs the new settings while the old ones are heard, into `outputs`, which nothing hears.
    void RunUnheard(std::span<const COutputPort> outputs);
    void RunFading(CUnitFade::ESource source);

    Result HandleProperty(EProperty property, const PropertyValue& value) override;
    void DumpProperties(CDumpWriter& writer) const override;
    void Settle(EOutcome outcome) override;

    CStageSection& m_section;
    const CSectionUnitDesc& m_descriptor;
    CUserSettingsHandler m_settings;
    /// How a change of settings is on its way: the settings before it play on, from a copy of the state, while the
    /// new ones run unheard until their own ringing has died away, and then the two are cross-faded.
    enum class ESettingsChange : std::uint8_t {
        None,
        Written,  ///< for the next block to take
        Settling, ///< the previous settings are heard
        Fading,   ///< until the previous settings are no longer heard
    };
    CUserSettingsHandler m_previousSettings;
    /// Written while the previous settings still fade out: they are taken once those are no longer heard.
    CUserSettingsHandler m_pendingSettings;
    bool m_hasPendingSettings = false;
    ESettingsChange m_settingsChange = ESettingsChange::None;
    std::size_t m_settleFrames = 0;   ///< that the new settings still run unheard
    bool m_knowsSettleFrames = false; ///< once the new settings have run a block
    float m_gain = 1;
    float m_effectiveGain = 1;
    GainRamp m_blockGain; ///< what the processor applies
    EStart m_start = EStart::Steady;
    CUnitFade m_fade;
    bool m_hadOutgoingFilter = false;          ///< in the last block
    std::optional<std::size_t> m_returnFrames; ///< that a return from a bypass still runs unheard; the most until known
    float m_presence = 1;                      ///< 0 while the unit fades out, switched off
    float m_presenceBefore = 1;                ///< what it is heard at while the engine holds the last change back
    bool m_resettles = false;                  ///< took new settings as it came in or while it settles unheard
    bool m_outputsSpectra = false;             ///< real ones, which fade in their frames' time line
    std::vector<float> m_recentGains;          ///< asked for in the last blocks, the latest first
    bool m_bypassed = false;

    ChannelMask m_routedInputs = 0;
    ChannelMask m_routedOutputs = 0;
    CMemBuffer<UnitMemory> m_memory; ///< only while the unit is in use
    bool m_restarts = false;         ///< in the change in hand
    bool m_startsAfresh = false;     ///< on new memory: its kind sets it up from the settings once it is connected
    SBPKernelBindings m_bindings;
    Common::CBenchmark m_stopwatch;
};

} // namespace OrvaneXPE2
