#pragma once

#include "Biquad.h"
#include "Tanh.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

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

        const SaturationCurve& sat = saturation();
        if (sat.on)
            x = dcBlock (sat.apply (x), channel);

        if (noiseOn && noiseAmp > 0.0f)
            x += noise (channel);

        return x;
    }

    // One sample of each audio channel: the same as process() on channel 0, then on channel 1.
    void processPair (float& x0, float& x1) noexcept
    {
        for (int i = 0; i < bandCount; ++i)
            bandFilters[i].processPair (x0, x1);
        proximityShelf.processPair (x0, x1);
        offAxisShelf.processPair (x0, x1);

        x0 *= levelGain;
        x1 *= levelGain;

        const SaturationCurve& sat = saturation();
        if (sat.on)
        {
            x0 = dcBlock (sat.apply (x0), 0);
            x1 = dcBlock (sat.apply (x1), 1);
        }

        if (noiseOn && noiseAmp > 0.0f)
        {
            x0 += noise (0);
            x1 += noise (1);
        }
    }

    // Linear response of the filters and level at one frequency.
    std::complex<double> response (double frequencyHz) const noexcept;

    // Clears filter, DC-blocker and pink-filter state; keeps the noise generators.
    void reset() noexcept;

    // The saturation for one kind and drive. Constant while the drive is, so tanh (bias)
    // is computed once per drive rather than per sample.
    struct SaturationCurve
    {
        std::int32_t kind = 0;
        float drive = std::numeric_limits<float>::quiet_NaN(); // matches no drive: computed on first use
        bool on = false;
        float bias = 0.0f;
        float k = 1.0f;
        float t0 = 0.0f;
        float scale = 1.0f;

        void set (std::int32_t newKind, float newDrive) noexcept
        {
            kind = newKind;
            drive = newDrive;
            on = kind != 0 && drive >= 1.0e-4f;
            if (on)
            {
                bias = (kind == 2 ? 0.45f : 0.08f) * drive;
                k = 1.0f + 3.0f * drive;
                t0 = tanh1 (bias);
                scale = 1.0f / ((1.0f - t0 * t0) * k);
            }
        }

        float apply (float x) const noexcept { return (tanh1 (k * x + bias) - t0) * scale; }

    };

    // The curve for the current satKind, satAmount and colour (the engine's block path
    // fetches it once per block).
    const SaturationCurve& saturation() noexcept
    {
        const float drive = satAmount * colour;
        if (! (drive == curve.drive && satKind == curve.kind))
            curve.set (satKind, drive);
        return curve;
    }

private:
    SaturationCurve curve;

    float dcBlock (float y, int channel) noexcept
    {
        const float out = 0.9995f * dcPrevOut[channel] + (y - dcPrevIn[channel]);
        dcPrevIn[channel] = y;
        dcPrevOut[channel] = out;
        return out;
    }

    // Next self-noise sample of one audio channel, scaled by noiseAmp.
    float noise (int channel) noexcept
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

        return noiseAmp * (pink * 0.2f);
    }
};

} // namespace tvn
