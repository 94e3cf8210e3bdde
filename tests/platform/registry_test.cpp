// These run on the in-memory registry and on Wine's, which keeps the first honest.
#include "platform/registry.h"

#include "platform/registry_sandbox.h"
#include "tests/support/heap_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace Platform {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::u16string>;

// Opens the key if it is there already. A failure is only recorded, and the caller gets a closed
// key.
CRegistryKey Create(const CRegistryKey& parent, std::u16string_view path, bool isVolatile = false)
{
    CRegistryKey key;
    EXPECT_EQ(parent.CreateKey(path, {isVolatile}, key), kErrorSuccess);
    return key;
}

// Gives just the error; the opened key is closed again on return.
ErrorNumber TryOpen(const CRegistryKey& parent, std::u16string_view path)
{
    CRegistryKey key;
    return parent.OpenKey(path, key);
}

ErrorNumber Write(const CRegistryKey& key, std::u16string_view name, std::string_view bytes)
{
    // The terminating zero is not stored, so a value's size is the length of its text.
    return key.SetValue(name, ValueType::Binary, std::as_bytes(std::span(bytes)));
}

// The bytes of a value, or "error" and its number.
std::string Read(const CRegistryKey& key, std::u16string_view name)
{
    // On the stack, because the heap test calls this while it counts allocations. A value of more
    // than 64 bytes reads as an error.
    std::array<char, 64> bytes;
    ValueInfo info;
    if (const ErrorNumber error = key.QueryValue(name, std::as_writable_bytes(std::span(bytes)), info))
        return "error " + std::to_string(error);
    return {bytes.data(), info.size};
}

// Lists sub-keys, or values if given EnumerateValue, which has the same signature.
Names List(const CRegistryKey& key, decltype(&CRegistryKey::EnumerateKey) enumerate = &CRegistryKey::EnumerateKey)
{
    Names names;
    std::array<char16_t, kKeyNameBufferSize> name;
    ErrorNumber error = kErrorSuccess;
    while ((error = (key.*enumerate)(names.size(), name)) == kErrorSuccess)
        names.emplace_back(name.data());
    // Any other error would cut the list short unnoticed.
    EXPECT_EQ(error, kErrorNoMoreItems);
    return names;
}

struct Registry : testing::Test {
    // Declared before the key: the roots have to be redirected before the key is created, and must
    // stay so until it is closed.
    CRegistrySandbox sandbox;
    CRegistryKey key = Create(CRegistryKey::LocalMachine(), u"Software\\Test");
};

TEST_F(Registry, NamesKeepTheirCaseButCompareWithoutIt)
{
    CRegistryKey created;
    bool isNew = false;
    ASSERT_EQ(key.CreateKey(u"Éclair\\Store", {}, created, &isNew), kErrorSuccess);
    EXPECT_TRUE(isNew);
    ASSERT_EQ(Write(created, u"Gain", "1"), kErrorSuccess);

    // The other spelling, also of the É, has to find both levels of the path.
    ASSERT_EQ(key.CreateKey(u"éCLAIR\\store", {}, created, &isNew), kErrorSuccess);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(Read(created, u"gAIN"), "1");
    ASSERT_EQ(Write(created, u"GAIN", "22"), kErrorSuccess);

    EXPECT_EQ(List(key), Names{u"Éclair"});
    // Writing under another case replaced the data but kept the first spelling of the name.
    EXPECT_EQ(List(created, &CRegistryKey::EnumerateValue), Names{u"Gain"});
    EXPECT_EQ(TryOpen(CRegistryKey::ClassesRoot(), u"Software\\Test"), kErrorFileNotFound);
}

TEST_F(Registry, ReadsPathsAsWindowsDoes)
{
    Create(key, u"a\\b");
    // The longest name that fits the buffer with its terminating zero.
    const std::u16string longest(kKeyNameBufferSize - 1, u'x');
    // The rows share one key and build on each other. In each, opening is tried before creating,
    // so the first error tells whether the path was there before. A zero ends the path: of the
    // three characters of the fourth row only the a counts. Slashes and dots are ordinary
    // characters, and the limit on length holds for each name, not for the whole path.
    const struct {
        std::u16string path;
        ErrorNumber open;
        ErrorNumber create;
    } cases[] = {
        {u"", kErrorSuccess, kErrorSuccess},
        {u"a\\b\\", kErrorSuccess, kErrorSuccess},
        {u"a\\\\b", kErrorSuccess, kErrorSuccess},
        {{u"a\0z", 3}, kErrorSuccess, kErrorSuccess},
        {u"\\a", kErrorBadPathName, kErrorBadPathName},
        {u"a/b", kErrorFileNotFound, kErrorSuccess},
        {u"a\\..", kErrorFileNotFound, kErrorSuccess},
        {u"c\\\\d\\", kErrorFileNotFound, kErrorSuccess},
        {longest + u'\\' + longest, kErrorFileNotFound, kErrorSuccess},
        {longest + u'x', kErrorInvalidParameter, kErrorInvalidParameter},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.path));
        CRegistryKey created;
        EXPECT_EQ(TryOpen(key, test.path), test.open);
        EXPECT_EQ(key.CreateKey(test.path, {}, created), test.create);
        // A failed creation has to leave the handle closed.
        EXPECT_EQ(created.IsOpen(), test.create == kErrorSuccess);
    }
    EXPECT_EQ(List(key), (Names{u"a", u"a/b", u"c", longest}));
    // Doubled and trailing backslashes have added no nameless keys in between.
    EXPECT_EQ(List(Create(key, u"c")), Names{u"d"});
}

TEST_F(Registry, ValuesKeepTheirTypeAndTellTheirSize)
{
    const std::array<std::byte, 5> stored{};
    // A backslash is allowed in the name of a value, where it separates nothing.
    ASSERT_EQ(key.SetValue(u"a\\b", ValueType{11}, stored), kErrorSuccess);
    std::array<std::byte, 5> buffer;
    // Type and size are told even if the buffer is too small, so a caller can learn the size with
    // an empty one.
    for (const std::size_t capacity : {0, 4, 5}) {
        ValueInfo info;
        EXPECT_EQ(key.QueryValue(u"a\\b", std::span(buffer).first(capacity), info),
                  capacity < 5 ? kErrorMoreData : kErrorSuccess);
        EXPECT_EQ(info.type, ValueType{11});
        EXPECT_EQ(info.size, 5u);
    }

    EXPECT_EQ(Read(key, u""), "error 2");
    // The nameless value does not exist until it is written, and an empty one differs from a
    // missing one.
    EXPECT_EQ(Write(key, u"", ""), kErrorSuccess);
    EXPECT_EQ(Read(key, u""), "");
    EXPECT_EQ(key.DeleteValue(u""), kErrorSuccess);
    EXPECT_EQ(key.DeleteValue(u""), kErrorFileNotFound);

    // 16383 characters is the most that the name of a value can have.
    EXPECT_EQ(Write(key, std::u16string(16383, u'v'), "1"), kErrorSuccess);
    EXPECT_EQ(Write(key, std::u16string(16384, u'v'), "1"), kErrorInvalidParameter);
}

TEST_F(Registry, EnumeratesSubKeysAlphabetically)
{
    for (const auto* name : {u"{1}", u"b", u"Cc", u"9", u"10", u"Applications\\Deeper than the others"})
        Create(key, name);
    ASSERT_EQ(Write(key, u"A value with a long name", "1"), kErrorSuccess);
    // Names are compared character by character and without case: 10 comes before 9, and b between
    // Applications and Cc.
    EXPECT_EQ(List(key), (Names{u"10", u"9", u"Applications", u"b", u"Cc", u"{1}"}));

    KeyInfo info;
    ASSERT_EQ(key.QueryInfo(info), kErrorSuccess);
    EXPECT_EQ(info.subKeyCount, 6u);
    // The length of Applications. The longer name below it belongs to another key and does not
    // count.
    EXPECT_EQ(info.longestSubKeyName, 12u);
    EXPECT_EQ(info.valueCount, 1u);

    // Room for one character and the zero: 9 fits, 10 does not.
    std::array<char16_t, 2> name;
    EXPECT_EQ(key.EnumerateKey(0, name), kErrorMoreData);
    EXPECT_EQ(key.EnumerateKey(1, name), kErrorSuccess);
    EXPECT_EQ(key.EnumerateKey(1, {}), kErrorMoreData);
}

TEST_F(Registry, VolatileKeysHaveOnlyVolatileChildren)
{
    CRegistryKey child;
    const CRegistryKey stream = Create(key, u"Stream", true);
    // A lasting key below a volatile one would lose its parent, so it is refused.
    EXPECT_EQ(stream.CreateKey(u"Lasting", {}, child), kErrorChildMustBeVolatile);
    Create(stream, u"Passing", true);

    // Creating a key again changes nothing, in either direction.
    EXPECT_EQ(Create(key, u"Stream").CreateKey(u"Lasting", {}, child), kErrorChildMustBeVolatile);
    // The other direction: asking for Profile as volatile later leaves it lasting, so it still
    // takes a lasting child.
    Create(key, u"Profile");
    Create(Create(key, u"Profile", true), u"Lasting");
}

TEST_F(Registry, DeletesAKeyOnlyWithoutSubKeysAndATreeWhole)
{
    const CRegistryKey leaf = Create(key, u"a\\b\\c");
    // The key c is still below it, and DeleteKey does not go deeper.
    EXPECT_EQ(key.DeleteKey(u"a\\b"), kErrorAccessDenied);
    EXPECT_EQ(key.DeleteKey(u"z"), kErrorFileNotFound);
    EXPECT_EQ(key.DeleteTree(u"z"), kErrorFileNotFound);
    EXPECT_EQ(key.DeleteTree(u"A\\B"), kErrorSuccess);
    // The handle stays open but its key is gone; 1018 is the number for a deleted key.
    EXPECT_EQ(Read(leaf, u"v"), "error 1018");
    EXPECT_EQ(TryOpen(key, u"a\\b"), kErrorFileNotFound);
    // An empty path means the key itself.
    EXPECT_EQ(Create(key, u"Itself").DeleteKey(u""), kErrorSuccess);
    EXPECT_EQ(List(key), Names{u"a"});

    ASSERT_EQ(Write(key, u"v", "1"), kErrorSuccess);
    CRegistryKey opened;
    ASSERT_EQ(key.OpenKey(u"", opened), kErrorSuccess);
    // Without a path, DeleteTree empties the key and keeps it: the value is then missing, error 2,
    // and the key is not deleted, which would be 1018.
    EXPECT_EQ(opened.DeleteTree(), kErrorSuccess);
    EXPECT_EQ(List(key), Names{});
    EXPECT_EQ(Read(key, u"v"), "error 2");
}

TEST_F(Registry, ADeletedOrClosedKeyRefusesEverything)
{
    const CRegistryKey deleted = Create(key, u"a");
    const CRegistryKey closed;
    ASSERT_EQ(key.DeleteKey(u"a"), kErrorSuccess);
    // A new key in the same place, with a value: the old handle must not reach it by its name.
    ASSERT_EQ(Write(Create(key, u"a"), u"v", "its successor's"), kErrorSuccess);

    CEvent event;
    ASSERT_EQ(event.Create(), kErrorSuccess);
    // Both handles go through the same calls and differ only in the error.
    for (const auto& [handle, error] : {std::pair(&deleted, kErrorKeyDeleted), {&closed, kErrorInvalidHandle}}) {
        CRegistryKey child;
        KeyInfo info;
        std::array<char16_t, 8> name;
        EXPECT_EQ(Read(*handle, u"v"), "error " + std::to_string(error));
        EXPECT_EQ(Write(*handle, u"v", "1"), error);
        EXPECT_EQ(handle->DeleteValue(u"v"), error);
        EXPECT_EQ(handle->OpenKey(u"b", child), error);
        EXPECT_EQ(handle->CreateKey(u"b", {}, child), error);
        EXPECT_EQ(handle->DeleteTree(), error);
        EXPECT_EQ(handle->QueryInfo(info), error);
        EXPECT_EQ(handle->EnumerateKey(0, name), error);
        EXPECT_EQ(handle->EnumerateValue(0, name), error);
        EXPECT_EQ(handle->NotifyValueChange(event), error);
        // Tried as the source and then as the target of a copy.
        EXPECT_EQ(handle->CopyTreeTo(key), error);
        EXPECT_EQ(key.CopyTreeTo(*handle), error);
    }
}

TEST_F(Registry, CopiesATreeOverWhatIsThere)
{
    const CRegistryKey source = Create(key, u"Source");
    const CRegistryKey copy = Create(key, u"Copy");
    ASSERT_EQ(Write(source, u"shared", "new"), kErrorSuccess);
    ASSERT_EQ(Write(Create(source, u"a\\b"), u"deep", "down"), kErrorSuccess);
    // Longer than its replacement, so a remainder of the old bytes would show.
    ASSERT_EQ(Write(copy, u"shared", "older"), kErrorSuccess);
    ASSERT_EQ(Write(Create(copy, u"a"), u"own", "kept"), kErrorSuccess);

    ASSERT_EQ(source.CopyTreeTo(copy), kErrorSuccess);
    // Deleted before the copy is read, to show that the copy does not lean on its source.
    ASSERT_EQ(source.DeleteTree(), kErrorSuccess);
    EXPECT_EQ(Read(copy, u"shared"), "new");
    EXPECT_EQ(Read(Create(copy, u"a"), u"own"), "kept");
    EXPECT_EQ(Read(Create(copy, u"a\\b"), u"deep"), "down");
}

TEST_F(Registry, SignalsOneChangeOfTheKeysOwnValuesPerRequest)
{
    CEvent changed;
    ASSERT_EQ(changed.Create(), kErrorSuccess);
    ASSERT_EQ(Write(key, u"v", "1"), kErrorSuccess);
    // A second handle to the same key, so that it can be closed later while the first goes on
    // writing.
    CRegistryKey watcher = Create(key, u"");

    // Signalled beforehand, to see the request reset it.
    changed.Set();
    // The thread has ended before anything is written; the request must not end with it.
    std::thread([&] { EXPECT_EQ(watcher.NotifyValueChange(changed), kErrorSuccess); }).join();
    EXPECT_FALSE(changed.Wait(0ms)) << "the request resets the event, and outlives its thread";
    // Writing the same bytes again counts as no change, and neither does a value of a child.
    ASSERT_EQ(Write(key, u"v", "1"), kErrorSuccess);
    ASSERT_EQ(Write(Create(key, u"Child"), u"v", "2"), kErrorSuccess);
    EXPECT_FALSE(changed.Wait(0ms)) << "nothing of this key's values changed";

    ASSERT_EQ(Write(key, u"v", "2"), kErrorSuccess);
    EXPECT_TRUE(changed.Wait(10s));
    // One request gives one signal, so a watcher has to ask again after each.
    ASSERT_EQ(Write(key, u"v", "3"), kErrorSuccess);
    EXPECT_FALSE(changed.Wait(0ms)) << "the request is used up";

    ASSERT_EQ(watcher.NotifyValueChange(changed), kErrorSuccess);
    ASSERT_EQ(key.DeleteValue(u"v"), kErrorSuccess);
    EXPECT_TRUE(changed.Wait(10s));

    ASSERT_EQ(watcher.NotifyValueChange(changed), kErrorSuccess);
    Create(key, u"").Close();
    EXPECT_FALSE(changed.Wait(0ms)) << "another handle was closed";
    // Closing the handle that made the request signals the event as well, so a waiting thread
    // wakes up.
    watcher.Close();
    EXPECT_TRUE(changed.Wait(10s));
}

TEST_F(Registry, TheAudioThreadsOperationsAndCleaningUpDoNotAllocate)
{
    // Too long for a string's inner buffer, so each copy of the name would show up as an
    // allocation.
    constexpr std::u16string_view kName = u"A name too long for a small string";
    CEvent changed;
    ASSERT_EQ(changed.Create(), kErrorSuccess);
    CRegistryKey stream = Create(key, u"Streams\\1234567890");
    ASSERT_EQ(Write(stream, kName, "old"), kErrorSuccess);
    // Left pending, so that the write below also takes the path that signals.
    ASSERT_EQ(stream.NotifyValueChange(changed), kErrorSuccess);

    const Testing::CHeapProbe probe;
    EXPECT_EQ(Write(stream, kName, "new"), kErrorSuccess);
    EXPECT_EQ(Read(stream, kName), "new");
    // Read before the cleaning up, which may free memory; after that only allocations are checked.
    EXPECT_EQ(probe.Calls(), 0u);

    stream.Close();
    EXPECT_EQ(key.DeleteKey(u"Streams\\1234567890"), kErrorSuccess);
    EXPECT_EQ(key.DeleteTree(u"Streams"), kErrorSuccess);
    EXPECT_EQ(probe.Allocations(), 0u);
}

TEST_F(Registry, AFailedAllocationIsAnErrorThatChangesNothing)
{
    // A name this long costs an allocation on Windows too.
    const std::u16string name(600, u'v');
    ASSERT_EQ(Write(key, name, "old"), kErrorSuccess);
    // Runs the operation again and again and lets the first allocation fail, then the second and
    // so on, until a run gets by without a failure. Each failure must be reported and must leave
    // everything as it was.
    const auto failEachAllocation = [](auto operation, auto expectUnchanged) {
        for (std::size_t failAt = 0;; ++failAt) {
            std::optional<Testing::CHeapProbe> probe(std::in_place, failAt);
            const ErrorNumber error = operation();
            const bool hasFailed = probe->HasFailed();
            // The probe has to go before the checks, which allocate themselves; its result is
            // taken first.
            probe.reset();
            ASSERT_EQ(error, hasFailed ? kErrorNotEnoughMemory : kErrorSuccess);
            if (!hasFailed)
                return;
            expectUnchanged();
        }
    };

    CRegistryKey created;
    // The path makes three keys at once. If the third one fails, the first two must not stay
    // behind.
    failEachAllocation([&] { return key.CreateKey(u"First of three\\Second\\Third", {}, created); },
                       [&] { EXPECT_EQ(List(key), Names{}); });
    failEachAllocation([&] { return Write(key, name, "longer"); }, [&] { EXPECT_EQ(Read(key, name), "old"); });
    // Here the value is new, so after a failure it has to be missing instead of half there.
    failEachAllocation([&] { return Write(created, name, "new"); }, [&] { EXPECT_EQ(Read(created, name), "error 2"); });
    EXPECT_EQ(Read(Create(key, u"First of three\\Second\\Third"), name), "new");
}

TEST_F(Registry, ThreadsSeeWholeValuesWhileTheirKeysAreDeleted)
{
    // Three threads create, watch, write, read and delete the same key. Another thread may delete
    // it between any two steps, so a deleted key is a valid outcome of each.
    const auto work = [this](char mark) {
        CEvent changed;
        ASSERT_EQ(changed.Create(), kErrorSuccess);
        for (int round = 0; round < 200; ++round) {
            const CRegistryKey shared = Create(key, u"Shared", true);
            const ErrorNumber watchError = shared.NotifyValueChange(changed);
            // The letter fixes the length: a is written 20 times, b 21 times and c 22 times. A mix
            // of two writes shows in the letters or in the length.
            const ErrorNumber writeError = Write(shared, u"v", std::string(mark - 'a' + 20, mark));
            for (const ErrorNumber error : {watchError, writeError})
                EXPECT_TRUE(error == kErrorSuccess || error == kErrorKeyDeleted) << error;

            const std::string value = Read(shared, u"v");
            // The first letter tells who wrote the value and thus how long it must be. A missing
            // value, error 2, is not accepted: a key that still exists has been written by this
            // thread.
            EXPECT_TRUE(value == "error 1018" || value == std::string(value[0] - 'a' + 20, value[0])) << value;
            // Not in every round, so that the threads also meet on a key that lives for a while.
            if (round % 8 == 0)
                std::ignore = key.DeleteKey(u"Shared");
        }
    };
    // They are joined when the array is destroyed, while the fixture's key still exists.
    const std::array threads{std::jthread(work, 'a'), std::jthread(work, 'b'), std::jthread(work, 'c')};
}

TEST_F(Registry, ASandboxStartsEmptyAndLeavesNothing)
{
    // Declared outside the block, so that the handle outlives the sandbox it comes from.
    CRegistryKey inside;
    {
        const CRegistrySandbox inner;
        // The inner sandbox hides the key that the fixture has made in the outer one.
        EXPECT_EQ(List(CRegistryKey::LocalMachine()), Names{});
        EXPECT_EQ(List(CRegistryKey::ClassesRoot()), Names{});
        inside = Create(CRegistryKey::LocalMachine(), u"Software\\Inner");
        Create(CRegistryKey::ClassesRoot(), u"CLSID");
    }
    EXPECT_EQ(Write(inside, u"v", "1"), kErrorKeyDeleted);
    // The outer sandbox is back with its own key and has nothing from the inner one.
    EXPECT_EQ(List(Create(CRegistryKey::LocalMachine(), u"Software")), Names{u"Test"});
    EXPECT_EQ(List(CRegistryKey::ClassesRoot()), Names{});
}

} // namespace
} // namespace Platform
