#pragma once

#include "MicModels.h"

#include <complex>

namespace tvn
{

// Second-order section (cookbook formulas), transposed direct form II,
// double coefficients and state, two independent audio channels.
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1[2] = { 0.0, 0.0 };
    double s2[2] = { 0.0, 0.0 };

    // Designs the coefficients; the state is left as it is.
    void set (BandType type, double sampleRate, double frequencyHz, double gainDb, double q);

    // One sample of audio channel 0 or 1.
    float process (float x, int channel) noexcept
    {
        const double in = x;
        const double y = b0 * in + s1[channel];
        s1[channel] = b1 * in - a1 * y + s2[channel];
        s2[channel] = b2 * in - a2 * y;
        return static_cast<float> (y);
    }

    void reset() noexcept
    {
        s1[0] = s1[1] = 0.0;
        s2[0] = s2[1] = 0.0;
    }

    // Transfer function at one frequency, from the coefficients only.
    std::complex<double> response (double frequencyHz, double sampleRate) const noexcept;
};

} // namespace tvn
