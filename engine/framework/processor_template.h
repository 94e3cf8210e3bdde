// The base that a processor kind derives from. It turns the engine's untyped calls into calls with the kind's own
// settings and unit data, so that a kind holds no cast.
#pragma once

#include "engine/framework/processor.h"

namespace OrvaneXPE2 {

struct NoData {};

/// `Settings` is the kind's described user-settings structure. It may have a member
/// `Result Validate(const SBPLayoutHead&) const`.
///
/// `Data` is what the kind keeps for a unit. It is made anew, from the `SBPLayout` if it has such a constructor,
/// whenever that layout changes or the unit returns to use, so that it may size and derive anything from it. When the
/// unit stayed in use at the same rate and block size, `void Inherit(const Data& previous)` is then called, if it has
/// that member.
template <ProcessorProperties Values, class Settings = NoData, class Data = NoData>
struct ProcessorTraitsT {
    static constexpr ProcessorProperties kProperties = Values;
    using SettingsType = Settings;
    using DataType = Data;
};

template <class Traits>
class ASignalBlockProcessorT : public ASignalBlockProcessor {
    using SettingsType = typename Traits::SettingsType;
    using DataType = typename Traits::DataType;
    static constexpr bool kHasSettings = !std::is_same_v<SettingsType, NoData>;

    struct DataBox final : AUnitInstanceData {
        explicit DataBox(const SBPLayout& layout) : data(MakeData(layout)) {}
        DataType data;
    };

public:
    constexpr ASignalBlockProcessorT() : ASignalBlockProcessor(Traits::kProperties) {}

    class Context : public SBPKernelContext {
    public:
        explicit Context(const SBPKernelContext& context) : SBPKernelContext(context) {}

        /// Not const: some kinds report through their settings.
        SettingsType& Settings() const { return m_unit.settings->template Get<SettingsType>(); }
        DataType& UnitData() const { return static_cast<DataBox*>(m_unit.unitData)->data; }
    };

protected:
    ~ASignalBlockProcessorT() = default;

    /// Adjusts default-constructed settings to the unit's static settings, or refuses the unit.
    virtual Result InitUserSettings(const CSBPStaticSettings& /*statics*/, SettingsType& /*settings*/) const
    {
        return Result::Ok;
    }
    virtual void Reset(const Context& /*context*/) const {}
    virtual void Process(const Context& context) const = 0;
    virtual void ProcessBypassed(const Context& context) const { ASignalBlockProcessor::ProcessBypassed(context); }
    virtual void Flush(const Context& /*context*/) const {}
    virtual std::size_t GetSettleFrames(const Context& /*context*/, std::size_t /*limit*/) const { return 0; }

private:
    static DataType MakeData(const SBPLayout& layout)
    {
        if constexpr (!std::is_aggregate_v<DataType> && std::is_constructible_v<DataType, const SBPLayout&>)
            return DataType(layout);
        else
            return {};
    }

    bool HasUserSettings() const final { return kHasSettings; }

    Result ValidateSettings(const SBPLayoutHead& head, UserSettingsView settings) const final
    {
        if constexpr (kHasSettings)
            RETURN_IF_FAILED(CheckSettingsType(&Common::TypeOf<SettingsType>(), *settings.type));
        else
            return CheckSettingsType(nullptr, *settings.type);

        if constexpr (requires(const SettingsType& typed) { typed.Validate(head); })
            return static_cast<const SettingsType*>(settings.data)->Validate(head);
        else
            return Result::Ok;
    }

    Result InitAllocUserSettings(const CSBPStaticSettings& statics, CUserSettingsHandler& holder) const final
    {
        return CatchOutOfMemory("OrvaneXPE2::InitAllocUserSettings", [&] {
            if constexpr (kHasSettings) {
                SettingsType settings;
                RETURN_IF_FAILED(InitUserSettings(statics, settings));
                holder.Emplace(std::move(settings));
            }
            return Result::Ok;
        });
    }

    std::unique_ptr<AUnitInstanceData> CreateUnitData(const SBPLayout& layout) const final
    {
        return std::make_unique<DataBox>(layout);
    }

    void InheritUnitData(AUnitInstanceData& data, const AUnitInstanceData& previous) const final
    {
        if constexpr (requires(DataType & typed) { typed.Inherit(typed); })
            static_cast<DataBox&>(data).data.Inherit(static_cast<const DataBox&>(previous).data);
    }

    bool CanCopyUnitData() const final { return std::is_copy_assignable_v<DataType>; }

    void CopyUnitData(AUnitInstanceData& data, const AUnitInstanceData& source) const final
    {
        if constexpr (std::is_copy_assignable_v<DataType>)
            static_cast<DataBox&>(data).data = static_cast<const DataBox&>(source).data;
    }

    std::size_t GetSettleFrames(const SBPKernelContext& context, std::size_t limit) const final
    {
        return GetSettleFrames(Context(context), limit);
    }

    void Reset(const SBPKernelContext& context) const final { Reset(Context(context)); }
    void Process(const SBPKernelContext& context) const final { Process(Context(context)); }
    void ProcessBypassed(const SBPKernelContext& context) const final { ProcessBypassed(Context(context)); }
    void Flush(const SBPKernelContext& context) const final { Flush(Context(context)); }
};

} // namespace OrvaneXPE2
