// The few types, codes and functions of COM that the project needs, for systems that have none. Include
// platform/com/com.h instead of this.
#pragma once

#include "platform/guid.h"

#include <cstddef>
#include <cstdint>

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using DWORD = std::uint32_t;
using HANDLE = void*;
using HRESULT = std::int32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using WCHAR = char16_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// The set top bit makes the value negative as an HRESULT, which is all that FAILED tests.
inline constexpr auto E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr auto E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr auto E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr auto E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr auto E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr auto DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr auto CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr auto CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr auto REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr auto E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr auto E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

// True for S_FALSE as well as S_OK.
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    // Error 87 is 0x57 and gives 0x80070057, the same as E_INVALIDARG. Zero must stay S_OK, or
    // success would turn into a failure code. Only the low 16 bits survive.
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000 | (error & 0xFFFF));
}

// No virtual destructor: an object is never deleted through an interface, but by its own Release
// when the count reaches 0.
struct IUnknown {
    // On success the caller owns a reference to what it receives and must release it.
    virtual HRESULT QueryInterface(const GUID& interfaceId, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    // A non-null outer asks for an object that joins that aggregate.
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// Zero, so a PROPVARIANT set to {} is empty.
inline constexpr std::uint16_t VT_EMPTY = 0;
inline constexpr std::uint16_t VT_UI4 = 19;
inline constexpr std::uint16_t VT_LPWSTR = 31;

// The type in vt says which union member may be read: ulVal for VT_UI4, pwszVal for VT_LPWSTR. A
// string is task memory, which PropVariantClear frees, so a plain copy of the struct must not be
// cleared as well.
struct PROPVARIANT {
    std::uint16_t vt;
    union {
        ULONG ulVal;
        WCHAR* pwszVal;
    };
};

// The set's id and a number within it; both must match for two keys to be equal.
struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;

    bool operator==(const PROPERTYKEY&) const = default;
};

struct IPropertyStore : IUnknown {
    virtual HRESULT GetCount(DWORD* count) = 0;
    virtual HRESULT GetAt(DWORD index, PROPERTYKEY* key) = 0;
    // The caller clears the value it gets, as it may own a string.
    virtual HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) = 0;
    virtual HRESULT SetValue(const PROPERTYKEY& key, const PROPVARIANT& value) = 0;
    virtual HRESULT Commit() = 0;
};

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);
HRESULT PropVariantClear(PROPVARIANT* value);

// The portable functions ignore contexts, models and use flags; the names let the same calls
// compile on both systems.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x01;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_MULTITHREADED = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

/// There are no apartments here, and no servers to load: the only classes are those that the process registers.
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();
HRESULT CoRegisterClassObject(const GUID& classId, IUnknown* classObject, DWORD context, DWORD use, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, DWORD context, const GUID& interfaceId, void** object);

namespace Platform {

/// Not defined: an interface without an id of its own does not compile.
template <class Interface>
constexpr GUID UndeclaredInterfaceId();

// An interface's specialisation must come before the first use of its id, or that use picks this
// template and fails to compile.
template <class Interface>
inline constexpr GUID kInterfaceId = UndeclaredInterfaceId<Interface>();

template <>
inline constexpr GUID kInterfaceId<IUnknown> = MakeGuid(0x00000000, 0x0000, 0x0000, 0xC000, 0x000000000046);
template <>
inline constexpr GUID kInterfaceId<IClassFactory> = MakeGuid(0x00000001, 0x0000, 0x0000, 0xC000, 0x000000000046);
template <>
inline constexpr GUID kInterfaceId<IPropertyStore> = MakeGuid(0x886D8EEB, 0x8CF2, 0x4446, 0x8D02, 0xCDBA1DBDCF99);

} // namespace Platform
