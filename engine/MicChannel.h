#pragma once

#include "Biquad.h"

#include <cmath>
#include <complex>
#include <cstdint>

namespace tvn
{

// One modelled microphone for up to two audio channels: equaliser bands,
// proximity shelf, off-axis shelf, level, saturation and self-noise.
struct MicChannel
{
    double sampleRate = 48000.0;
    std::int32_t model = 0;
    std::int32_t bandCount = 0;
    Biquad bandFilters[8];
    Biquad proximityShelf;
    Biquad offAxisShelf;
    float distanceCm = 8.0f;
    float angleDeg = 0.0f;
    float colour = 0.5f;
    float levelGain = 1.0f;
    float noiseAmp = 0.0f;
    float satAmount = 0.0f;
    bool noiseOn = false;
    bool dirty = true;
    std::int32_t satKind = 0;
    float dcPrevIn[2] = { 0.0f, 0.0f };
    float dcPrevOut[2] = { 0.0f, 0.0f };
    std::uint32_t noiseState[2] = { 22222u, 77777u };
    float pinkState[2][7] = {};

    // Recomputes filters and levels when dirty; otherwise does nothing.
    void update();

    // One sample of audio channel 0 or 1 through the chain.
    float process (float x, int channel) noexcept
    {
        for (int i = 0; i < bandCount; ++i)
            x = bandFilters[i].process (x, channel);
        x = proximityShelf.process (x, channel);
        x = offAxisShelf.process (x, channel);

        x *= levelGain;

        const float drive = satAmount * colour;
        if (satKind != 0 && drive >= 1.0e-4f)
        {
            const float bias = (satKind == 2 ? 0.45f : 0.08f) * drive;
            const float k = 1.0f + 3.0f * drive;
            const float t0 = std::tanh (bias);
            const float y = (std::tanh (k * x + bias) - t0) * (1.0f / ((1.0f - t0 * t0) * k));

            const float out = 0.9995f * dcPrevOut[channel] + (y - dcPrevIn[channel]);
            dcPrevIn[channel] = y;
            dcPrevOut[channel] = out;
            x = out;
        }

        if (noiseOn && noiseAmp > 0.0f)
        {
            std::uint32_t& state = noiseState[channel];
            state = state * 1664525u + 1013904223u;
            const float white = static_cast<float> (state >> 8) * (1.0f / 8388608.0f) - 1.0f;

            // Paul Kellet's refined pink filter.
            float* b = pinkState[channel];
            b[0] = 0.99886f * b[0] + white * 0.0555179f;
            b[1] = 0.99332f * b[1] + white * 0.0750759f;
            b[2] = 0.96900f * b[2] + white * 0.1538520f;
            b[3] = 0.86650f * b[3] + white * 0.3104856f;
            b[4] = 0.55000f * b[4] + white * 0.5329522f;
            b[5] = -0.7616f * b[5] - white * 0.0168980f;
            const float pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362f;
            b[6] = white * 0.115926f;

            x += noiseAmp * (pink * 0.2f);
        }

        return x;
    }

    // Linear response of the filters and level at one frequency.
    std::complex<double> response (double frequencyHz) const noexcept;

    // Clears filter, DC-blocker and pink-filter state; keeps the noise generators.
    void reset() noexcept;
};

} // namespace tvn
