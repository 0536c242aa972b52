#pragma once

#include <cstdint>
#include <vector>

namespace tvn
{

enum class MicKind : std::int32_t
{
    Dynamic = 0,
    Condenser = 1,
    Hybrid = 2
};

// Filter formula of a band; Biquad::set treats every value outside 0..3 as a high shelf.
enum class BandType : std::int32_t
{
    HighPass = 0,
    LowPass = 1,
    Peak = 2,
    LowShelf = 3,
    HighShelf = 4
};

struct Band
{
    BandType type;
    float freqHz;
    float gainDb; // ignored by the passes
    float q;
};

struct MicModel
{
    const char* id;
    const char* name;
    const char* reference;
    MicKind kind;
    const char* pattern;
    const char* description;
    std::vector<Band> bands;   // equaliser curve, applied in order
    float proximity;           // scale of the distance-dependent low-shelf gain
    float offAxisHfDb;         // high-frequency loss at 90 degrees
    float offAxisLevelDb;      // level loss at 90 degrees
    std::int32_t saturationKind; // 0 none, 1 tanh with bias 0.08, 2 tanh with bias 0.45
    float saturationAmount;    // drive at colour 1
    float selfNoiseDb;         // 0: no self-noise
    float trimDb;
};

// The ten models, ordered by kind. Built on the first call; later calls
// return the same unchanging vector and allocate nothing.
const std::vector<MicModel>& micModels();

} // namespace tvn
