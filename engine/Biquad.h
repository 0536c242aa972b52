#pragma once

#include "MicModels.h"

#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // One sample of each audio channel: the same arithmetic as process() on each, with
    // both channels in one SSE2 register. Written with intrinsics because GCC 12's own
    // vectorisation of the scalar form drops the rounding to float between chained sections.
    void processPair (float& x0, float& x1) noexcept
    {
#if defined(__SSE2__)
        const __m128d in = _mm_cvtps_pd (_mm_setr_ps (x0, x1, 0.0f, 0.0f));
        const __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (b0), in), _mm_loadu_pd (s1));
        _mm_storeu_pd (s1, _mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (b1), in), _mm_mul_pd (_mm_set1_pd (a1), y)),
                                       _mm_loadu_pd (s2)));
        _mm_storeu_pd (s2, _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (b2), in), _mm_mul_pd (_mm_set1_pd (a2), y)));
        const __m128 out = _mm_cvtpd_ps (y);
        x0 = _mm_cvtss_f32 (out);
        x1 = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
#else
        x0 = process (x0, 0);
        x1 = process (x1, 1);
#endif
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
