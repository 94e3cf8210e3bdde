// One stream for each processing client, and how much of a stress test to run.
#pragma once

#include "settings/catalogue.h"
#include "tests/apo/apo_fixture.h"

#include <cstdlib>

namespace Testing {

using OrvaneSettings::ClientKind;

struct StreamKind {
    const char* name;
    GUID classId;
    ApplicationKind application;
    ClientKind client;
    std::uint32_t widestInput; ///< the channel mask, for a stereo output
};

inline constexpr StreamKind kStreamKinds[] = {
    {"Render", kLfxClassId, ApplicationKind::Ordinary, ClientKind::Render, 0x63F},
    {"Communication", kLfxClassId, ApplicationKind::Communication, ClientKind::Communication, 0x63F},
    {"System", kLfxClassId, ApplicationKind::System, ClientKind::Render, 0x63F},
    {"AudioPro", kLfxClassId, ApplicationKind::AudioPro, ClientKind::Render, 0x63F},
    {"Capture", kLfxClassId, ApplicationKind::Ordinary, ClientKind::Capture, 0x3},
    {"Global", kGfxClassId, ApplicationKind::Ordinary, ClientKind::Render, 0x3},
};

/// The positive number in that environment variable, with which a run by hand is made longer; else `usual`.
inline std::size_t SizeFromEnvironment(const char* name, std::size_t usual)
{
    const char* text = std::getenv(name); // NOLINT(concurrency-mt-unsafe): nothing sets the environment
    const std::size_t size = text ? std::strtoul(text, nullptr, 10) : 0;
    return size != 0 ? size : usual;
}

} // namespace Testing
