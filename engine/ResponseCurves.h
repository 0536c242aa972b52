#pragma once

#include "VoiceEngine.h"

#include <vector>

namespace tvn
{

// The three response curves of an engine (mic A, mic B, blend) in dB at a fixed set of
// log-spaced points from 20 Hz to 20 kHz: the same values as VoiceEngine::responseDb at
// each point, evaluated much faster. The unit-circle terms of every point are computed
// once per point count and shared by all sections and curves; each section's numerator
// and denominator are multiplied up separately, so a chain costs one division per point.
class ResponseCurves
{
public:
    static constexpr double lowestHz = 20.0;
    static constexpr double highestHz = 20000.0;

    // Sets the number of points (at least 2). Allocates only when the count grows past
    // any count held before; the same count again changes nothing.
    void setPointCount (int numPoints);

    int getPointCount() const noexcept { return static_cast<int> (frequencies.size()); }

    // Frequency of point i: 20 * 1000^(i / (N - 1)) Hz.
    double getFrequency (int index) const noexcept { return frequencies[static_cast<size_t> (index)]; }

    // Writes the curves for the engine's current settings, getPointCount() values each.
    // Allocates nothing.
    void evaluate (const VoiceEngine& engine, float* curveA, float* curveB, float* curveSum) noexcept;

private:
    // A microphone's bands and two shelves, or the source correction and the low cut.
    static constexpr int maxSections = 10;
    static_assert (sizeof (MicChannel::bandFilters) / sizeof (Biquad) + 2 <= maxSections);
    static_assert (VoiceEngine::maxSourceFilters + 2 <= maxSections);

    // Up to ten sections in series and a level in front of them.
    struct Chain
    {
        const Biquad* sections[maxSections];
        int count = 0;
        double gain = 1.0;

        void add (const Biquad& f) noexcept { sections[count++] = &f; }
    };

    void prepareTerms (double sampleRate);
    void preparePhases (double delaySamples);
    void multiply (const Chain& chain) noexcept;
    void evaluateMic (const MicChannel& mic, std::vector<double>& re, std::vector<double>& im) noexcept;
    void evaluatePlain (const VoiceEngine& engine, float* curveA, float* curveB, float* curveSum) const noexcept;

    std::vector<double> frequencies;

    // z^-1 = c1 - j s1 and z^-2 = c2 - j s2 at each point, for termsRate.
    std::vector<double> c1, s1, c2, s2;
    double termsRate = 0.0;

    // e^(-j w D) of mic B's delay at each point, for phasesDelay samples at termsRate.
    std::vector<double> phaseRe, phaseIm;
    double phasesDelay = 0.0;
    bool phasesValid = false;

    // Running numerator and denominator products of the chain being evaluated.
    std::vector<double> numRe, numIm, denRe, denIm;

    // Mic A and mic B as complex responses; the common sections as a squared magnitude.
    std::vector<double> aRe, aIm, bRe, bIm, commonSquared;
};

} // namespace tvn
