// The DLL as a file, and as the system's own loader, regsvr32 and COM treat it.
#include "tests/apo/com_checks.h"

#include <algorithm>
#include <filesystem>
#include <oleauto.h>
#include <set>
#include <thread>

namespace Testing {
namespace {

constexpr const wchar_t* kDllName = L"ORVANEV2lfx.dll";
constexpr GUID kLibraryId = MakeGuid(0xBDF92411, 0x5835, 0x11E4, 0x8ED6, 0x0800200C9A66);

using Names = std::set<std::string>;

std::wstring DllPath()
{
    std::array<wchar_t, 1024> program{};
    GetModuleFileNameW(nullptr, program.data(), program.size());
    return std::filesystem::path(program.data()).replace_filename(kDllName);
}

// Returns regsvr32's exit status, where 0 means success, or the error that kept it from starting.
// /s keeps message boxes from halting the test, and the quotes allow for spaces in the path.
DWORD RunRegsvr32(const std::wstring& options)
{
    std::wstring command = L"regsvr32 /s " + options + L" \"" + DllPath() + L"\"";
    STARTUPINFOW startup{.cb = sizeof(startup)};
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, hence the string's own buffer.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return GetLastError();
    // Before the process ends, its exit code would read as STILL_ACTIVE.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// The DLL as the loader has mapped it, not as it lies on disk, so that the relative addresses in
// its headers are plain offsets from the module's base.
class Image : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_S_OK(m_component.Load());
        // This takes no reference, so the handle is good as long as m_component keeps the DLL
        // loaded.
        m_module = GetModuleHandleW(kDllName);
    }

    template <class T>
    const T* At(DWORD offset) const
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(m_module) + offset);
    }
    const IMAGE_NT_HEADERS64& Headers() const { return *At<IMAGE_NT_HEADERS64>(At<IMAGE_DOS_HEADER>(0)->e_lfanew); }
    DWORD Directory(int entry) const { return Headers().OptionalHeader.DataDirectory[entry].VirtualAddress; }

    CComponent m_component;
    HMODULE m_module = nullptr;
};

TEST_F(Image, ExportsFourFunctionsAndImportsOnlyFromTheSystem)
{
    const auto& table = *At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT));
    Names exports;
    for (const DWORD name : std::span(At<DWORD>(table.AddressOfNames), table.NumberOfNames))
        exports.insert(At<char>(name));
    EXPECT_EQ(exports, (Names{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
    // Functions exported by ordinal alone have no name, but are counted here.
    EXPECT_EQ(table.NumberOfFunctions, 4U);

    const Names system{"advapi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll"};
    // A descriptor of zeros ends the table. The list above says what may be imported, not what
    // must be.
    for (auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT)); entry->Name; ++entry) {
        std::string name = At<char>(entry->Name);
        std::ranges::transform(name, name.begin(), tolower);
        EXPECT_TRUE(system.contains(name)) << name;
    }
}

TEST_F(Image, Is64BitWithAslrAndDep)
{
    constexpr WORD kWanted = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA |
                             IMAGE_DLLCHARACTERISTICS_NX_COMPAT;
    EXPECT_EQ(Headers().FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(Headers().OptionalHeader.DllCharacteristics & kWanted, kWanted);
    // Without relocations the loader could not move the image, whatever the flags say.
    EXPECT_NE(Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC), 0U);
}

TEST_F(Image, HoldsItsScriptsVersionAndTypeLibrary)
{
    for (const int id : {101, 111, 121})
        EXPECT_NE(FindResourceExW(m_module, L"REGISTRY", MAKEINTRESOURCEW(id), 1033), nullptr) << id;

    std::vector<BYTE> block(GetFileVersionInfoSizeW(DllPath().c_str(), nullptr));
    ASSERT_TRUE(GetFileVersionInfoW(DllPath().c_str(), 0, block.size(), block.data()));
    VS_FIXEDFILEINFO* version = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&version), &size));
    // Each half packs two 16-bit numbers: 0x20000 is 2 and 0, and 25498 is 0 and 25498, so the
    // version is 2.0.0.25498.
    EXPECT_EQ(version->dwFileVersionMS, 0x20000U);
    EXPECT_EQ(version->dwFileVersionLS, 25498U);

    ComPtrT<ITypeLib> library;
    // REGKIND_NONE loads the library without writing it to the registry.
    ASSERT_S_OK(LoadTypeLibEx(DllPath().c_str(), REGKIND_NONE, library.Receive()));
    // An id that the library lacks gives an empty name, since text stays null. The caller owns the
    // BSTR, and SysFreeString accepts null.
    const auto nameOf = [&](const GUID& id) {
        ComPtrT<ITypeInfo> type;
        BSTR text = nullptr;
        if (SUCCEEDED(library->GetTypeInfoOfGuid(id, type.Receive())))
            type->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr);
        const std::wstring name = text ? text : L"";
        SysFreeString(text);
        return name;
    };
    EXPECT_EQ(nameOf(kLfxClassId), L"XPEAPOLFX");
    EXPECT_EQ(nameOf(kGfxClassId), L"XPEAPOGFX");
    EXPECT_EQ(nameOf(kLfxInterfaceId), L"IXPEAPOLFX");
    EXPECT_EQ(nameOf(kGfxInterfaceId), L"IXPEAPOGFX");
    EXPECT_EQ(nameOf(kInterfaceId<IAudioProcessingObject>), L"IAudioProcessingObject");
    EXPECT_EQ(nameOf(kInterfaceId<IAudioProcessingObjectRT>), L"IAudioProcessingObjectRT");
    EXPECT_EQ(nameOf(kInterfaceId<IAudioProcessingObjectConfiguration>), L"IAudioProcessingObjectConfiguration");
    EXPECT_EQ(nameOf(kInterfaceId<IAudioSystemEffects2>), L"IAudioSystemEffects2");
    EXPECT_EQ(nameOf(kInterfaceId<IAudioMediaType>), L"IAudioMediaType");
}

// Needs the class registered and the device service started. The gain setting has to be one that
// the class obeys.
void RunThroughSystemCom(const GUID& classId, const char16_t* gainSetting, const CDeviceService& devices)
{
    ExpectAggregates([&](IUnknown* outer, const GUID& interfaceId, void** object) {
        return CoCreateInstance(classId, outer, CLSCTX_INPROC_SERVER, interfaceId, object);
    });

    // The endpoint begins as headphones, so the speakers' -12 dB does not count at first and the
    // gain is 0. The live change takes it to -6. Overriding the form factor with 1 turns to the
    // speakers, whose stored value replaces the live one: -12, not -18.
    StoreFloat(kSpeakersStore, gainSetting, -12);
    const auto endpoint = MakeComObject<CEndpoint>();
    ComPtrT<IUnknown> object;
    CEffect effect;
    ASSERT_S_OK(Platform::CreateComInstance(classId, object));
    ASSERT_S_OK(effect.Adopt(object, classId));
    ASSERT_S_OK(effect.Initialize(*endpoint));
    ASSERT_S_OK(effect.Lock(ApplicationFormat(0x3), Format(0x3), kPeriodFrames));
    EXPECT_NEAR(GainDb(effect), 0, 0.1);
    ChangeLive(effect, gainSetting, -6);
    EXPECT_NEAR(GainDb(effect), -6, 0.1);
    devices.ChangeEffectProperty(*endpoint, kFormFactorOverrideKey, 1U);
    EXPECT_NEAR(GainDb(effect), -12, 0.1);

    // With no delay, this unloads the DLLs that allow it. The effect is still alive, so this one
    // has to refuse.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_NE(GetModuleHandleW(kDllName), nullptr);
}

TEST(Installation, FromRegsvr32ToUnloadAndRemoval)
{
    // Wine's ntdll.dll exports this function and that of Windows does not.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "This writes to the real registry, so it runs only in a Wine prefix.";
    static_cast<void>(CRegistryKey::LocalMachine().DeleteTree(uR"(Software\Orvane)"));

    ComPtrT<ITypeLib> library;
    ASSERT_EQ(RunRegsvr32(L""), 0U);
    ExpectRegistered();
    EXPECT_S_OK(LoadRegTypeLib(kLibraryId, 1, 0, 0, library.Receive()));
    library.Reset();

    CDeviceService devices;
    ASSERT_S_OK(devices.Start());
    RunThroughSystemCom(kLfxClassId, u"kOvSet_StreamOutputGainDB", devices);
    RunThroughSystemCom(kGfxClassId, u"kOvSet_MasterOutputGainDB", devices);
    // Both effects are gone by now, so the same call that was refused above has to succeed.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(kDllName), nullptr);
    EXPECT_EQ(StreamPaths().size(), 0U);

    ASSERT_EQ(RunRegsvr32(L"/u"), 0U);
    ExpectUnregistered();
    EXPECT_EQ(LoadRegTypeLib(kLibraryId, 1, 0, 0, library.Receive()), TYPE_E_LIBNOTREGISTERED);
    ComPtrT<IUnknown> object;
    EXPECT_EQ(Platform::CreateComInstance(kLfxClassId, object), REGDB_E_CLASSNOTREG);
}

// No CDeviceService is started here, so the component has to make do with the enumerator that the
// system's COM supplies.
TEST(Installation, TheSystemsOwnEnumeratorWillDo)
{
    const Platform::CRegistrySandbox sandbox;
    CComponent component;
    ASSERT_S_OK(component.Load());
    ASSERT_S_OK(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
        // The braces release the effect before CoUninitialize, after which its objects could no
        // longer be used.
        CEffect effect;
        ASSERT_S_OK(effect.Create(component, kLfxClassId));
        EXPECT_S_OK(effect.Initialize(*MakeComObject<CEndpoint>()));
    }
    CoUninitialize();
}

// Exits while a thread is inside the DLL and holds its log lock, in the middle of a lock that is being set up.
[[noreturn]] void ExitFromUnderTheComponent()
{
    // ExitProcess runs no destructors of locals, so the sandbox is on the heap, to be taken down
    // by hand before it.
    auto sandbox = std::make_unique<Platform::CRegistrySandbox>();
    CComponent component;
    CDeviceService devices;
    CEffect effect;
    const bool isReady = component.Load() == S_OK && devices.Start() == S_OK &&
                         effect.Create(component, kLfxClassId) == S_OK &&
                         effect.Initialize(*MakeComObject<CEndpoint>()) == S_OK;

    std::atomic<bool> isInside = false;
    const Platform::CDebugOutputListener listener(
        [](void* flag, std::u16string_view /*text*/) {
            *static_cast<std::atomic<bool>*>(flag) = true;
            // Holds the thread in the middle of its logging; it stays there until the process
            // ends.
            Sleep(INFINITE);
        },
        &isInside);
    // Nothing is registered, so the lock has missing keys to report.
    std::thread([&] { effect.Lock(Format(0x3), Format(0x3), kPeriodFrames); }).detach();
    // After a failed setup the flag might not come, so there is no wait and the exit code is 1.
    while (isReady && !isInside)
        Sleep(1);
    sandbox.reset();
    // Windows ends the other threads first and then tells the DLLs. The DLL would hang if it then
    // waited for the lock that the sleeping thread held.
    ExitProcess(isReady ? 0 : 1);
}

TEST(ProcessExitDeathTest, WaitsForNoThreadThatWasKilled)
{
    EXPECT_EXIT(ExitFromUnderTheComponent(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Testing
