#include "tests/apo/com_checks.h"

namespace Testing {
namespace {

using Objects = ApoTest;

std::vector<GUID> EffectsOf(const CEffect& effect, HANDLE event = nullptr)
{
    GUID* ids = nullptr;
    std::uint32_t count = 99;
    EXPECT_S_OK(effect.Object().As<IAudioSystemEffects2>()->GetEffectsList(&ids, &count, event));
    const Platform::TaskMemory<GUID> owner(ids);
    return {ids, ids + count};
}

TEST_F(Objects, OfferTheirInterfacesPlainAndAggregated)
{
    ComPtrT<IClassFactory> factory;
    EXPECT_EQ(m_system.Component().GetClassObject(kLfxInterfaceId, factory), CLASS_E_CLASSNOTAVAILABLE);

    for (const GUID& classId : {kLfxClassId, kGfxClassId}) {
        ASSERT_S_OK(m_system.Component().GetClassObject(classId, factory));
        ExpectAggregates([&](auto... arguments) { return factory->CreateInstance(arguments...); });

        ComPtrT<IAudioProcessingObject> object;
        EXPECT_EQ(factory->CreateInstance(nullptr, kInterfaceId<IMMDevice>, object.ReceiveUntyped()), E_NOINTERFACE);
        ASSERT_S_OK(factory->CreateInstance(nullptr, kInterfaceId<IAudioProcessingObject>, object.ReceiveUntyped()));
        EXPECT_EQ(object.As<IMMNotificationClient>().As<IUnknown>().Get(),
                  object.As<IAudioSystemEffects>().As<IUnknown>().Get());

        APO_REG_PROPERTIES* properties = nullptr;
        ASSERT_S_OK(object->GetRegistrationProperties(&properties));
        const Platform::TaskMemory<APO_REG_PROPERTIES> owner(properties);
        EXPECT_EQ(properties->clsid, classId);
        ComPtrT<IUnknown> own;
        EXPECT_S_OK(object->QueryInterface(properties->iidAPOInterfaceList[0], own.ReceiveUntyped()));

        std::int64_t latency = -1;
        EXPECT_S_OK(object->GetLatency(&latency));
        EXPECT_EQ(latency, 0);
        EXPECT_EQ(object.As<IAudioProcessingObjectRT>()->CalcInputFrames(441), 441U);
    }
}

TEST_F(Objects, EverythingHandedOutKeepsTheModuleLoaded)
{
    const CComponent& component = m_system.Component();
    MediaType suggestion;
    {
        CEffect effect;
        ASSERT_S_OK(Create(effect, kGfxClassId, *m_headphones));
        EXPECT_EQ(component.CanUnloadNow(), S_FALSE);
        ASSERT_EQ(effect.Negotiate(Format(0x3F), Format(0x3), suggestion), S_FALSE);
    }
    EXPECT_EQ(component.CanUnloadNow(), S_FALSE);
    suggestion.Reset();
    EXPECT_S_OK(component.CanUnloadNow());

    for (const bool lock : {true, false}) {
        ComPtrT<IClassFactory> factory;
        ASSERT_S_OK(component.GetClassObject(kLfxClassId, factory));
        factory->LockServer(lock);
        factory.Reset();
        EXPECT_EQ(component.CanUnloadNow(), lock ? S_FALSE : S_OK);
    }
}

TEST_F(Objects, CheckWhatTheyAreInitialisedWith)
{
    const GUID defaultMode = Platform::kDefaultProcessingMode;
    const struct {
        std::uint32_t size;
        bool hasData;
        bool hasDevices;
        GUID mode;
        HRESULT lfx;
        HRESULT gfx;
    } cases[] = {
        {56, true, true, {}, S_OK, S_OK},
        {56, true, false, {}, E_INVALIDARG, S_OK},
        {0, true, true, {}, E_POINTER, E_INVALIDARG},
        {56, false, true, {}, E_INVALIDARG, E_INVALIDARG},
        {0, false, true, {}, E_INVALIDARG, E_INVALIDARG},
        {60, true, true, {}, E_INVALIDARG, E_INVALIDARG},
        {88, true, true, defaultMode, E_INVALIDARG, S_OK},
        {88, true, true, Platform::kRawProcessingMode, E_INVALIDARG, S_OK},
        {88, true, true, kLfxClassId, E_INVALIDARG, E_INVALIDARG},
        {88, true, false, defaultMode, E_INVALIDARG, E_INVALIDARG},
    };
    const auto devices = MakeComObject<CDeviceCollection>(*m_headphones);
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        APOInitSystemEffects2 data{.common = {.pDeviceCollection = c.hasDevices ? devices.Get() : nullptr},
                                   .AudioProcessingMode = c.mode};
        for (const auto& [classId, expected] : {std::pair(kLfxClassId, c.lfx), std::pair(kGfxClassId, c.gfx)}) {
            CEffect effect;
            ASSERT_S_OK(effect.Create(m_system.Component(), classId));
            EXPECT_EQ(effect.Object()->Initialize(c.size, c.hasData ? reinterpret_cast<BYTE*>(&data) : nullptr),
                      expected);
            EXPECT_EQ(effect.Lock(Format(0x3), Format(0x3), 1), expected == S_OK ? S_OK : APOERR_NOT_INITIALIZED);
            EXPECT_EQ(EffectsOf(effect).empty(), expected == S_OK && c.mode == Platform::kRawProcessingMode);
        }
    }
}

TEST_F(Objects, ListTheirEffectAndCanBeInitialisedAgain)
{
    Platform::CEvent event;
    ASSERT_EQ(event.Create(), Platform::kErrorSuccess);

    CEffect local;
    ASSERT_S_OK(Create(local, kLfxClassId, *m_microphone));
    EXPECT_EQ(EffectsOf(local, event.Handle()), std::vector{kCaptureEffectId});
    ASSERT_S_OK(local.Initialize(*m_headphones));
    EXPECT_EQ(EffectsOf(local, event.Handle()), std::vector{kRenderEffectId});
    EXPECT_EQ(m_system.Devices().Enumerator().ClientCount(), 1U);
    EXPECT_EQ(local.Object().As<IAudioSystemEffects2>()->GetEffectsList(nullptr, nullptr, nullptr), E_POINTER);

    CEffect global;
    ASSERT_S_OK(Create(global, kGfxClassId, *m_headphones));
    EXPECT_EQ(EffectsOf(global), std::vector{kGlobalEffectId});
}

} // namespace
} // namespace Testing
