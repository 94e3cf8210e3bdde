/*
 * Compares the registry with what registration and its removal should leave there, and probes
 * aggregation through whatever function creates the objects. Both registry checks walk kClasses
 * and compare text from ValueOf, in which a missing key or value has a wording of its own and can
 * be expected like other results. They share ExpectAppIdAndSettings, which therefore names what
 * removal has to leave alone. ExpectAggregates works on an object held by COuter and follows its
 * identity and reference counts.
 */
#include "tests/apo/com_checks.h"

#include "foundation/text.h"

namespace Testing {
namespace {

using Common::Utf8ToWide;
using Common::WideToUtf8;

constexpr const char* kAppId = "{76d57399-2584-44b9-a6a8-9dd7022fb85e}";

// The texts are in ValueOf's form: flags of "#13" mean a DWORD of 13, not a string.
struct ClassEntry {
    std::u16string id;
    const char* className;
    const char* friendlyName;
    const char* flags;
    const char* interfaceId;

    std::u16string ClassPath() const { return u"CLSID\\" + id; }
    std::u16string ApoPath() const { return uR"(AudioEngine\AudioProcessingObjects\)" + id; }
};

const ClassEntry kClasses[] = {
    {u"{BDF92412-5835-11E4-8ED6-0800200C9A66}", "ORVANEV2 LFX Class", "DARUDODEVIRUD", "#13",
     "{658A4077-B277-4D14-97E1-0356044D8110}"},
    {u"{BDF92413-5835-11E4-8ED6-0800200C9A66}", "ORVANEV2 APO GFX Class", "CXPEAPOGFX", "#15",
     "{658A4078-B277-4D14-97E1-0356044D8110}"},
};

void ExpectValues(const CRegistryKey& root, const std::u16string& path,
                  std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, expected] : values)
        EXPECT_EQ(ValueOf(root, path, Utf8ToWide(name)), expected) << WideToUtf8(path) << ": " << name;
}

void ExpectAppIdAndSettings()
{
    const CRegistryKey& classes = CRegistryKey::ClassesRoot();
    ExpectValues(classes, u"AppID\\" + Utf8ToWide(kAppId), {{"", "ORVANEV2SettingsIPC"}});
    for (const std::u16string program : {u"ORVANEV2lfx.dll", u"audiodg.exe", u"svchost.exe"})
        ExpectValues(classes, u"AppID\\" + program, {{"AppID", kAppId}});
    ExpectValues(CRegistryKey::LocalMachine(), kProductPath + kSpeakersStore, {{"kOvSet_Device3DDatabaseId", "#1"}});
}

// The outer half of an aggregate. It has no interfaces of its own beyond IUnknown and answers
// other queries from the inner object.
class COuter final : public Platform::ComObjectT<IUnknown> {
public:
    // Holds the inner object's own IUnknown, whose references do not lead back to the outer
    // object's count.
    ComPtrT<IUnknown> inner;

private:
    IUnknown* FindInterface(const GUID& interfaceId) override
    {
        ComPtrT<IUnknown> found;
        // The reference gained here is counted on the outer object and given up again on return,
        // so the result is not owned; the inner object keeps it valid. An interface that is not
        // found comes back as null.
        inner->QueryInterface(interfaceId, found.ReceiveUntyped());
        return found.Get();
    }
};

} // namespace

void ExpectRegistered()
{
    const CRegistryKey& classes = CRegistryKey::ClassesRoot();
    for (const ClassEntry& entry : kClasses) {
        const std::u16string server = entry.ClassPath() + u"\\InprocServer32";
        ExpectValues(classes, entry.ClassPath(), {{"", entry.className}});
        ExpectValues(classes, server, {{"ThreadingModel", "Both"}});
        // The directory depends on where the DLL was registered from, so only the end is compared.
        EXPECT_TRUE(ValueOf(classes, server).ends_with("ORVANEV2lfx.dll"));
        ExpectValues(classes, entry.ApoPath(),
                     {{"FriendlyName", entry.friendlyName},
                      {"Copyright", "Copyright (c) Orvane"},
                      {"MajorVersion", "#2"},
                      {"MinorVersion", "#2"},
                      {"Flags", entry.flags},
                      {"MinInputConnections", "#1"},
                      {"MaxInputConnections", "#1"},
                      {"MinOutputConnections", "#1"},
                      {"MaxOutputConnections", "#1"},
                      {"MaxInstances", "#4294967295"},
                      {"NumAPOInterfaces", "#1"},
                      {"APOInterface0", entry.interfaceId}});
    }

    const CRegistryKey& machine = CRegistryKey::LocalMachine();
    ExpectValues(machine, kProductPath + u"ValidationData",
                 {{"APO_Version_Major", "#2"},
                  {"APO_Version_Minor", "#0"},
                  {"APO_Version_Patch", "#0"},
                  {"APO_Version_Build", "#25498"}});
    // The key has to exist, but without a default value; "no key" would be a failure.
    ExpectValues(machine, kProductPath + uR"(AudioApplication\Types)", {{"", "no value"}});
    ExpectAppIdAndSettings();
}

void ExpectUnregistered()
{
    for (const ClassEntry& entry : kClasses) {
        ExpectValues(CRegistryKey::ClassesRoot(), entry.ClassPath(), {{"", "no key"}});
        ExpectValues(CRegistryKey::ClassesRoot(), entry.ApoPath(), {{"", "no key"}});
    }
    const CRegistryKey& machine = CRegistryKey::LocalMachine();
    // Here the key stays and just its values go, while AudioApplication below goes as a whole.
    ExpectValues(machine, kProductPath + u"ValidationData",
                 {{"APO_Version_Major", "no value"}, {"APO_Version_Build", "no value"}});
    ExpectValues(machine, kProductPath + u"AudioApplication", {{"", "no key"}});
    ExpectAppIdAndSettings();
}

void ExpectAggregates(const InstanceCreator& create)
{
    const auto outer = MakeComObject<COuter>();
    IUnknown* identity = &outer->OwnUnknown();
    // While aggregating, COM lets the creator ask for IUnknown alone, as another interface would
    // already delegate to the outer object.
    EXPECT_EQ(create(identity, kInterfaceId<IAudioProcessingObject>, outer->inner.ReceiveUntyped()),
              CLASS_E_NOAGGREGATION);
    ASSERT_S_OK(create(identity, kInterfaceId<IUnknown>, outer->inner.ReceiveUntyped()));
    EXPECT_EQ(outer->inner.As<IUnknown>().Get(), outer->inner.Get());

    const auto object = outer.As<IAudioProcessingObject>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object.As<IUnknown>().Get(), identity);
    EXPECT_TRUE(object.As<IAudioProcessingObjectRT>());

    // References to the inner object's interfaces are the outer object's.
    EXPECT_EQ(object->AddRef(), 3U);
    EXPECT_EQ(identity->Release(), 2U);
    EXPECT_EQ(outer->inner->AddRef(), 2U);
    outer->inner->Release();
}

} // namespace Testing
