// What more than one fuzz target needs.
#pragma once

#include "platform/registry.h"
#include "tests/fuzz/choices.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/log_capture.h"

#include <map>
#include <string>

namespace Testing {

/// Takes the whole log, and prints it if an assertion has failed by the time it ends.
class CFailureLog : private CLogCapture {
public:
    CFailureLog() : CLogCapture(LogLevel::Trace) {}
    ~CFailureLog() override;
};

/// A base that is sound unless the choices spoil it: in its fields, in its samples, or in the bytes once written.
std::vector<std::byte> ChooseBase(CChoices& choices);

/// Stereo unless the choices say otherwise.
std::uint32_t ChooseSpeakers(CChoices& choices);

bool IsFinite(std::span<const float> samples);

/// The type and the bytes of every value under a key, by path. A key is an entry too, whose path ends in a backslash.
using TreeContents = std::map<std::string, std::pair<Platform::ValueType, std::vector<std::byte>>>;
TreeContents ReadTree(const Platform::CRegistryKey& key);

} // namespace Testing
