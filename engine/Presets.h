#pragma once

#include "VoiceEngine.h"

#include <vector>

namespace tvn
{

// One factory preset: its display name (UTF-8) and all seventeen values.
struct Preset
{
    const char* name;
    VoiceParams params;
};

// The ten factory presets in program order. Built once on the first call
// (thread-safe); later calls return the same unchanging vector and allocate nothing.
const std::vector<Preset>& factoryPresets();

} // namespace tvn
