// The count of reasons to keep the DLL loaded: its live objects, and its clients' server locks.
#pragma once

#include <atomic>

namespace OrvaneAPO {

/// Counts for as long as it lives. As an object's first base it outlasts the rest of the object.
class CModuleLock {
public:
    CModuleLock() { Add(); }
    ~CModuleLock() { Remove(); }
    CModuleLock(const CModuleLock&) = delete;
    CModuleLock& operator=(const CModuleLock&) = delete;

    static void Add() { ++s_count; }
    static void Remove() { --s_count; }
    static bool IsHeld() { return s_count != 0; }

private:
    static inline std::atomic<int> s_count = 0;
};

} // namespace OrvaneAPO
