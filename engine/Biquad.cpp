/*
 * Designs second-order filter coefficients for five band shapes using the cookbook formulas, and
 * evaluates the transfer function they give at any frequency. set clamps Q and the corner
 * frequency, builds the six raw coefficients for the chosen shape, divides them by a0, and only
 * then stores them. It falls back to a pass-through when a result is not finite. response reads
 * only the stored coefficients, so it reflects the latest set call and ignores the filter state.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace tvn
{

void Biquad::set (BandType type, double sampleRate, double frequencyHz, double gainDb, double q)
{
    constexpr double pi = 3.14159265358979323846;

    // Q below 0.1 is raised to 0.1, which keeps alpha finite for zero or negative Q. A NaN Q also
    // comes out as 0.1, because std::max returns its first argument when the comparison fails.
    const double qq = std::max (0.1, q);
    // 10 Hz floor, then the 0.49 * fs ceiling (also below 20.4 Hz sample rates,
    // where the floor alone would put the corner above Nyquist).
    const double f = std::min (0.49 * sampleRate, frequencyHz < 10.0 ? 10.0 : frequencyHz);

    // Example: 1 kHz at 48 kHz gives w0 = 2π·1000/48000 ≈ 0.1309 rad.
    const double w0 = 2.0 * pi * f / sampleRate;
    const double sn = std::sin (w0);
    const double c = std::cos (w0);
    // A is the square root of the linear gain. For example, +6 dB gives A ≈ 1.41, and the peak and
    // shelves reach A² ≈ 2 at their extreme.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sn / (2.0 * qq);

    double nb0, nb1, nb2, na0, na1, na2;

    switch (type)
    {
        case BandType::HighPass:
            nb0 = (1.0 + c) / 2.0;
            nb1 = -(1.0 + c);
            nb2 = (1.0 + c) / 2.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha;
            break;

        case BandType::LowPass:
            nb0 = (1.0 - c) / 2.0;
            nb1 = 1.0 - c;
            nb2 = (1.0 - c) / 2.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha;
            break;

        case BandType::Peak:
            nb0 = 1.0 + alpha * A;
            nb1 = -2.0 * c;
            nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A;
            na1 = -2.0 * c;
            na2 = 1.0 - alpha / A;
            break;

        case BandType::LowShelf:
        {
            const double sa = 2.0 * std::sqrt (A) * alpha;
            nb0 = A * ((A + 1.0) - (A - 1.0) * c + sa);
            nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            nb2 = A * ((A + 1.0) - (A - 1.0) * c - sa);
            na0 = (A + 1.0) + (A - 1.0) * c + sa;
            na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            na2 = (A + 1.0) + (A - 1.0) * c - sa;
            break;
        }

        // Any BandType value not listed above is designed as a high shelf.
        case BandType::HighShelf:
        default:
        {
            const double sa = 2.0 * std::sqrt (A) * alpha;
            nb0 = A * ((A + 1.0) + (A - 1.0) * c + sa);
            nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            nb2 = A * ((A + 1.0) + (A - 1.0) * c - sa);
            na0 = (A + 1.0) - (A - 1.0) * c + sa;
            na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            na2 = (A + 1.0) - (A - 1.0) * c - sa;
            break;
        }
    }

    // Dividing through by a0 lets the per-sample recursion leave it out.
    const double nb0n = nb0 / na0, nb1n = nb1 / na0, nb2n = nb2 / na0, na1n = na1 / na0, na2n = na2 / na0;

    // A sample rate that is not positive and finite, or a non-finite gain, gives no usable
    // design; pass the signal through rather than poison the state.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! std::isfinite (nb0n) || ! std::isfinite (nb1n) || ! std::isfinite (nb2n)
        || ! std::isfinite (na1n) || ! std::isfinite (na2n))
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        return;
    }

    // The members are written only after every check has passed, so a rejected design never leaves
    // a mix of old and new coefficients.
    b0 = nb0n;
    b1 = nb1n;
    b2 = nb2n;
    a1 = na1n;
    a2 = na2n;
}

// Uses whichever sampleRate it is given, so it matches the running filter only when this is the
// rate set was called with.
std::complex<double> Biquad::response (double frequencyHz, double sampleRate) const noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

} // namespace tvn
