#include "tests/apo/stress/process_usage.h"

#include <windows.h>

#include <cstdint>
#include <malloc.h>
#include <tlhelp32.h>

namespace Testing {
namespace {

std::size_t CountThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{.dwSize = sizeof(entry)};
    std::size_t count = 0;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Wine's GetProcessHandleCount answers 0. Handles are small multiples of four, so each is asked whether it is open.
std::size_t CountHandles()
{
    constexpr std::uintptr_t kLongestGap = 4 * 1024;
    std::size_t count = 0;
    for (std::uintptr_t value = 4, lastOpen = 0; value < lastOpen + kLongestGap; value += 4) {
        if (DWORD flags = 0; GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            lastOpen = value;
        }
    }
    return count;
}

// The DLL has its own operator new, but shares the C runtime's heap with the program.
std::size_t CountHeapBlocks()
{
    _HEAPINFO block{};
    std::size_t count = 0;
    while (_heapwalk(&block) == _HEAPOK)
        count += block._useflag == _USEDENTRY;
    return count;
}

} // namespace

ProcessUsage MeasureProcessUsage()
{
    return {CountThreads(), CountHandles(), CountHeapBlocks()};
}

} // namespace Testing
