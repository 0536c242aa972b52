/*
 * Computes the engine's three dB response curves (mic A, mic B, blend) at log-spaced points by
 * multiplying biquad numerators and denominators across all points at once. setPointCount sizes
 * every buffer and lays out the frequencies, and it clears both caches. evaluate then refreshes
 * the unit-circle terms for the sample rate, builds each microphone's complex response, and
 * reduces the common sections to a squared magnitude. It combines these with mic B's delay phase,
 * polarity and blend. It falls back to per-point responseDb when a microphone runs at another
 * rate.
 */
#include "ResponseCurves.h"

#include <algorithm>
#include <cmath>

namespace tvn
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// 10 log10 (x) = (10 / ln 10) ln (x); the natural logarithm is the cheaper one.
constexpr double tenOverLnTen = 4.342944819032518;

// 20 log10 of a magnitude given as its square, with responseDb's floor of 1e-9 (-180 dB).
float decibels (double squaredMagnitude) noexcept
{
    // The negated test sends zero, negatives and NaN to the floor. A squared magnitude of 1e-18 is
    // a magnitude of 1e-9; 1e-4 gives 10 log10 = -40 dB.
    if (! (squaredMagnitude > 1.0e-18))
        return -180.0f;
    return static_cast<float> (tenOverLnTen * std::log (squaredMagnitude));
}

// Multiplies one section's numerator b0 + b1 z^-1 + b2 z^-2 and denominator 1 + a1 z^-1 + a2 z^-2
// into the running products at n points. A plain loop over separate arrays, which the
// compiler vectorises.
void multiplySection (const Biquad& f, int n, const double* __restrict c1, const double* __restrict s1,
                      const double* __restrict c2, const double* __restrict s2, double* __restrict numRe,
                      double* __restrict numIm, double* __restrict denRe, double* __restrict denIm) noexcept
{
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;

    for (int i = 0; i < n; ++i)
    {
        // Numerator at z^-1 = c1 - j s1 and z^-2 = c2 - j s2: the b terms take the cosines as real
        // part and the negated sines as imaginary part.
        const double pr = b0 + b1 * c1[i] + b2 * c2[i];
        const double pi_ = -(b1 * s1[i] + b2 * s2[i]);
        const double qr = 1.0 + a1 * c1[i] + a2 * c2[i];
        const double qi = -(a1 * s1[i] + a2 * s2[i]);

        // Complex multiply into the running product, so each point needs no division until the
        // chain is complete.
        const double nr = numRe[i] * pr - numIm[i] * pi_;
        const double ni = numRe[i] * pi_ + numIm[i] * pr;
        numRe[i] = nr;
        numIm[i] = ni;

        const double dr = denRe[i] * qr - denIm[i] * qi;
        const double di = denRe[i] * qi + denIm[i] * qr;
        denRe[i] = dr;
        denIm[i] = di;
    }
}
} // namespace

void ResponseCurves::setPointCount (int numPoints)
{
    // At least two points keeps last = n - 1 non-zero in the exponent below.
    const auto n = static_cast<size_t> (std::max (numPoints, 2));
    if (n == frequencies.size())
        return;

    for (auto* v : { &frequencies, &c1, &s1, &c2, &s2, &phaseRe, &phaseIm, &numRe, &numIm, &denRe, &denIm,
                     &aRe, &aIm, &bRe, &bIm, &commonSquared })
        v->resize (n);

    const double last = static_cast<double> (n - 1);
    // Geometric spacing; with n = 3 the points are 20, about 632.5 and 20000 Hz.
    for (size_t i = 0; i < n; ++i)
        frequencies[i] = lowestHz * std::pow (highestHz / lowestHz, static_cast<double> (i) / last);

    // Zeroing the cached rate and phase flag forces the resized arrays to be refilled on the next
    // evaluate.
    termsRate = 0.0;
    phasesValid = false;
}

void ResponseCurves::prepareTerms (double sampleRate)
{
    // Cached terms are reused while the rate is unchanged.
    if (sampleRate == termsRate)
        return;

    termsRate = sampleRate;
    phasesValid = false;

    // The same unit-circle terms as Biquad::response: z^-1 = e^(-jw), z^-2 = z^-1 * z^-1.
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const double w = 2.0 * pi * frequencies[i] / sampleRate;
        const double c = std::cos (w);
        const double s = std::sin (w);
        c1[i] = c;
        s1[i] = s;
        // Double-angle identities give z^-2 without a second cos and sin.
        c2[i] = c * c - s * s;
        s2[i] = 2.0 * c * s;
    }
}

void ResponseCurves::preparePhases (double delaySamples)
{
    // Phases also depend on termsRate; prepareTerms clears phasesValid, so this must run after it.
    if (phasesValid && delaySamples == phasesDelay)
        return;

    phasesValid = true;
    phasesDelay = delaySamples;

    // As responseDb forms it: e^(-j 2 pi f D / fs).
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const double angle = -2.0 * pi * frequencies[i] * delaySamples / termsRate;
        phaseRe[i] = std::cos (angle);
        phaseIm[i] = std::sin (angle);
    }
}

void ResponseCurves::multiply (const Chain& chain) noexcept
{
    const int n = getPointCount();
    // The chain's gain seeds the numerator and the denominator starts at 1, so an empty chain
    // gives gain / 1.
    std::fill (numRe.begin(), numRe.end(), chain.gain);
    std::fill (numIm.begin(), numIm.end(), 0.0);
    std::fill (denRe.begin(), denRe.end(), 1.0);
    std::fill (denIm.begin(), denIm.end(), 0.0);

    // Section by section across all points.
    for (int k = 0; k < chain.count; ++k)
        multiplySection (*chain.sections[k], n, c1.data(), s1.data(), c2.data(), s2.data(),
                         numRe.data(), numIm.data(), denRe.data(), denIm.data());
}

void ResponseCurves::evaluateMic (const MicChannel& mic, std::vector<double>& re, std::vector<double>& im) noexcept
{
    Chain chain;
    chain.gain = static_cast<double> (mic.levelGain);
    // At most eight bands plus the two shelves, which fits the ten slots of Chain.
    for (int k = 0; k < std::clamp (static_cast<int> (mic.bandCount), 0, 8); ++k)
        chain.add (mic.bandFilters[k]);
    chain.add (mic.proximityShelf);
    chain.add (mic.offAxisShelf);

    multiply (chain);

    const int n = getPointCount();
    for (int i = 0; i < n; ++i)
    {
        // (numerator / denominator) with one division per point
        const size_t j = static_cast<size_t> (i);
        // num / den = num * conj(den) / |den|^2.
        const double inv = 1.0 / (denRe[j] * denRe[j] + denIm[j] * denIm[j]);
        re[j] = (numRe[j] * denRe[j] + numIm[j] * denIm[j]) * inv;
        im[j] = (numIm[j] * denRe[j] - numRe[j] * denIm[j]) * inv;
    }
}

void ResponseCurves::evaluate (const VoiceEngine& engine, float* curveA, float* curveB, float* curveSum) noexcept
{
    const double fs = engine.getSampleRate();
    // The & 1 keeps the active index within the two channels.
    const MicChannel& micA = engine.slotA.micChannels[engine.slotA.active & 1];
    const MicChannel& micB = engine.slotB.micChannels[engine.slotB.active & 1];

    // The shared terms assume one rate for every section; prepare() keeps it so.
    if (micA.sampleRate != fs || micB.sampleRate != fs)
    {
        // Per-point responseDb gives the same curves without the shared terms.
        evaluatePlain (engine, curveA, curveB, curveSum);
        return;
    }

    prepareTerms (fs);
    evaluateMic (micA, aRe, aIm);
    evaluateMic (micB, bRe, bIm);

    // Source correction and low cut: common to all three curves, only their magnitude counts.
    Chain common;
    // The count is clamped so the source filters plus two low-cut sections stay within
    // maxSections.
    for (int k = 0; k < std::clamp (engine.getSourceFilterCount(), 0, VoiceEngine::maxSourceFilters); ++k)
        common.add (engine.getSourceFilter (k));
    if (engine.isLowCutOn())
    {
        common.add (engine.getLowCutFilter (0));
        common.add (engine.getLowCutFilter (1));
    }
    multiply (common);

    const int n = getPointCount();
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        commonSquared[j] = (numRe[j] * numRe[j] + numIm[j] * numIm[j]) / (denRe[j] * denRe[j] + denIm[j] * denIm[j]);

    // Mic B's delay and polarity, then the blend, weighted as responseDb weights it.
    const double delay = static_cast<double> (engine.getDelayTarget());
    const double sign = engine.isInvertB() ? -1.0 : 1.0;
    const float blendTarget = engine.getBlendTarget();
    // A blend of 0.25 weights mic A by 0.75 and mic B by 0.25.
    const double weightA = static_cast<double> (1.0f - blendTarget);
    const double weightB = static_cast<double> (blendTarget);

    // With no delay the phase is e^0 = 1, so the table is skipped and only the sign applies.
    if (delay != 0.0)
        preparePhases (delay);

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        double hbr = bRe[j] * sign;
        double hbi = bIm[j] * sign;
        if (delay != 0.0)
        {
            // The polarity is folded into the phase before the complex multiply.
            const double pr = phaseRe[j] * sign;
            const double pi_ = phaseIm[j] * sign;
            hbr = bRe[j] * pr - bIm[j] * pi_;
            hbi = bRe[j] * pi_ + bIm[j] * pr;
        }

        const double sr = aRe[j] * weightA + hbr * weightB;
        const double si = aIm[j] * weightA + hbi * weightB;
        const double common2 = commonSquared[j];

        // The squared magnitude of the mic times the common squared magnitude is |H|^2 of the full
        // chain.
        curveA[j] = decibels ((aRe[j] * aRe[j] + aIm[j] * aIm[j]) * common2);
        curveB[j] = decibels ((hbr * hbr + hbi * hbi) * common2);
        curveSum[j] = decibels ((sr * sr + si * si) * common2);
    }
}

void ResponseCurves::evaluatePlain (const VoiceEngine& engine, float* curveA, float* curveB, float* curveSum) const noexcept
{
    for (size_t j = 0; j < frequencies.size(); ++j)
    {
        // Indices 0, 1 and 2 select mic A, mic B and the blend in responseDb.
        curveA[j] = static_cast<float> (engine.responseDb (0, frequencies[j]));
        curveB[j] = static_cast<float> (engine.responseDb (1, frequencies[j]));
        curveSum[j] = static_cast<float> (engine.responseDb (2, frequencies[j]));
    }
}

} // namespace tvn
