// Preset and device files. The input is a file, and is imported as each of the two. An import that fails must leave
// the settings tree as it was; one that succeeds may touch only its own keys, and what it stored must survive being
// exported and imported again.
#include "settings/device_manager.h"
#include "settings/profile_settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/settings/scratch_file.h"
#include "tests/settings/tree_fixture.h"

#include <set>

namespace Testing {
namespace {

using namespace OrvaneSettings;

TreeContents ReadSettingsTree()
{
    CRegistryKey root;
    EXPECT_OK(OpenSettingsKey(u"", root));
    return ReadTree(root);
}

/// The keys two levels down, or three under "Devices", in or under which something was added, changed or removed.
std::set<std::string> ChangedSince(const TreeContents& before)
{
    TreeContents changes;
    std::ranges::set_symmetric_difference(before, ReadSettingsTree(), std::inserter(changes, changes.end()));
    std::set<std::string> keys;
    for (const auto& [path, value] : changes) {
        const std::size_t guidEnd = path.find("}\\");
        if (guidEnd != std::string::npos || !path.starts_with("Devices\\"))
            keys.insert(path.substr(0, guidEnd == std::string::npos ? guidEnd : guidEnd + 1));
    }
    return keys;
}

void ExpectReadable(AOrvaneSettingsBase& store, SettingSource source, std::size_t fileSize)
{
    std::vector<float> room(fileSize / sizeof(float) + 64);
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source != source || !row.IsPresent())
            continue;
        ValueBuffer buffer{room.data(), room.size() * sizeof(float) / ElementSize(row.type)};
        EXPECT_OK(store.ReadValue(row.id, row.type, buffer)) << "setting " << row.id;
    }
}

/// Numbers are exported with six digits, so it is the exported files that must be the same.
template <class Export, class Import>
void ExpectRoundTrip(Export exportTo, Import importFrom)
{
    const CScratchFile first;
    const CScratchFile second;
    ASSERT_OK(exportTo(first.Path()));
    ASSERT_OK(importFrom(first.Path()));
    ASSERT_OK(exportTo(second.Path()));
    EXPECT_EQ(first.Contents(), second.Contents());
}

void ImportAsPreset(const std::filesystem::path& path)
{
    COrvaneSettingsProfileRegistry profile;
    ASSERT_OK(profile.OpenDefault());
    ASSERT_OK(profile.WriteSetting(kOvSet_EQ1kHzGainDB, 3.0f));

    const TreeContents before = ReadSettingsTree();
    if (Failed(profile.ImportSettings(path))) {
        EXPECT_TRUE(ReadSettingsTree() == before);
        return;
    }
    for (const std::string& key : ChangedSince(before))
        EXPECT_EQ(key, kDefaultProfile);
    ExpectReadable(profile, SettingSource::Profile, std::filesystem::file_size(path));
    ExpectRoundTrip([&](const auto& file) { return profile.ExportProfile(file); },
                    [&](const auto& file) { return profile.ImportSettings(file); });
}

void ImportAsDevice(const std::filesystem::path& path)
{
    std::unique_ptr<CDeviceManagerRegistry> manager;
    ASSERT_OK(CDeviceManagerRegistry::CreateInstance(manager));

    const TreeContents before = ReadSettingsTree();
    if (Failed(manager->ImportDeviceFromFile(path))) {
        EXPECT_TRUE(ReadSettingsTree() == before);
        return;
    }
    const std::set<std::string> changed = ChangedSince(before);
    EXPECT_LE(changed.size(), 1U);
    for (const std::string& key : changed)
        EXPECT_TRUE(key.starts_with("Devices\\")) << key;

    ASSERT_OK(CDeviceManagerRegistry::CreateInstance(manager));
    for (std::size_t index = 0; index < manager->GetCount(); ++index) {
        AOrvaneSettingsBaseDevice* device = nullptr;
        GUID id{};
        ASSERT_OK(manager->GetDevice(index, device));
        ASSERT_OK(device->GetId(id));
        if (changed.empty() || !changed.begin()->ends_with(ToText(id)))
            continue;
        ExpectReadable(*device, SettingSource::Device, std::filesystem::file_size(path));
        ExpectRoundTrip([&](const auto& file) { return device->ExportDevice(file); },
                        [&](const auto& file) { return manager->ImportDeviceFromFile(file); });
    }
}

} // namespace

void RunFuzzInput(std::span<const std::uint8_t> input)
{
    const Platform::CRegistrySandbox sandbox;
    const CFailureLog log;
    ASSERT_OK(CreateSettingsRegistryTree());

    const CScratchFile file;
    file.Holding({input.begin(), input.end()});
    ImportAsPreset(file.Path());
    ImportAsDevice(file.Path());
}

} // namespace Testing
