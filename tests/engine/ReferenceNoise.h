#pragma once

#include <cstdint>

namespace tvtest
{
// The self-noise generator written out: LCG, 24-bit white, Kellet's pink filter.
struct ReferenceNoise
{
    std::uint32_t state;
    float b[7] = {};

    float next()
    {
        state = state * 1664525u + 1013904223u;
        const float white = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
        b[0] = 0.99886f * b[0] + white * 0.0555179f;
        b[1] = 0.99332f * b[1] + white * 0.0750759f;
        b[2] = 0.96900f * b[2] + white * 0.1538520f;
        b[3] = 0.86650f * b[3] + white * 0.3104856f;
        b[4] = 0.55000f * b[4] + white * 0.5329522f;
        b[5] = -0.7616f * b[5] - white * 0.0168980f;
        const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362f;
        b[6] = white * 0.115926f;
        return pink;
    }

    // Clears the filter; the generator goes on.
    void clearFilter()
    {
        for (auto& v : b)
            v = 0.0f;
    }
};
} // namespace tvtest
