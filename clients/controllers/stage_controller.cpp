#include "clients/controllers/stage_controller.h"

#include <algorithm>

namespace OrvaneClients {

float ClampToCatalogue(SettingId id, float value)
{
    const auto minimum = Describe(id).minimum.As<float>();
    return value > minimum ? std::min(value, Describe(id).maximum.As<float>()) : minimum;
}

AStageController::AStageController(CXPEClient& client, ControllerScope scope)
    : m_client(client), m_settings(client.Settings()), m_stages(std::move(scope.stages)),
      m_fromDevice(std::move(scope.fromDevice))
{
    for (const SettingDescriptor& row : kCatalogue)
        m_watched[row.id] = IsInRanges(row.id, scope.watched);
}

Result AStageController::CopySettingsFrom(AOrvaneSettingsBase& device)
{
    for (const SettingRange range : m_fromDevice) {
        for (SettingId id = range.first; id <= range.last; id = OffsetSetting(id, 1))
            RETURN_IF_FAILED(m_settings.CopyFrom(device, id));
    }
    if (!m_fromDevice.empty())
        Ignore(Apply());
    return Result::Ok;
}

Result AStageController::Switch(std::initializer_list<NodeState> states) const
{
    return m_client.Engine().Reconfigure([&] {
        for (const NodeState& state : states)
            RETURN_IF_FAILED(state.node.SetEnabled(state.enabled));
        return Result::Ok;
    });
}

Result AStageController::SetGainOrBypass(CSectionUnit& unit, bool isOn, float gain)
{
    RETURN_IF_FAILED(unit.Bypass(!isOn));
    return isOn ? unit.SetGain(gain) : Result::Ok;
}

} // namespace OrvaneClients
