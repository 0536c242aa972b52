/*
 * Checks VoiceEngine::responseDb (which, f), the magnitude in dB at frequency f of mic A for which
 * 0, mic B for 1 and the blend for any other value. Most tests use engines that are only given
 * setParams and never prepared, and the delay test shows that such an engine works in 48 kHz
 * samples. The tests cover a fresh flat engine, exact cancellation, combing from B's delay, the
 * blend's end points, source correction and low cut reaching all three curves, instant slots, a
 * NaN frequency, and finally a direct transform of the engine's own impulse response compared with
 * the curve it reports.
 */
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// count points from lo to hi inclusive in equal ratios; a count of one makes count - 1 zero and
// divides by it.
std::vector<double> logFrequencies (double lo, double hi, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (lo * std::pow (hi / lo, static_cast<double> (i) / (count - 1)));
    return f;
}

// Both mics alike in model, distance, angle and colour at an even blend, so any difference between
// A and B comes from delay or polarity alone.
tvn::VoiceParams twins()
{
    tvn::VoiceParams p;
    p.micA = p.micB = 2;
    p.distA = p.distB = 6.0f;
    p.angleA = p.angleB = 20.0f;
    p.colourA = p.colourB = 0.7f;
    p.blend = 0.5f;
    return p;
}
} // namespace

TEST (Response, FreshEngineIsFlat)
{
    tvn::VoiceEngine e;
    // 5 and -1 are outside 0 and 1, so they read the blend.
    for (int which : { 0, 1, 2, 5, -1 })
        for (double f : { 20.0, 1000.0, 20000.0 })
            EXPECT_EQ (e.responseDb (which, f), 0.0) << which << " " << f;
}

TEST (Response, IdenticalMicsWithInvertedPolarityCancel)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p = twins();
    p.invertB = true;
    e.setParams (p);

    for (double f : logFrequencies (20.0, 20000.0, 25))
    {
        // -180 dB is the value reported for a blend that cancels to nothing.
        EXPECT_EQ (e.responseDb (2, f), -180.0) << f;
        EXPECT_DOUBLE_EQ (e.responseDb (0, f), e.responseDb (1, f)) << f;
        // Each mic alone stays well above silence, so the -180 comes from the cancellation and not
        // from the mics.
        EXPECT_GT (e.responseDb (0, f), -40.0) << f;
    }
}

TEST (Response, DelayOfHalfAMillisecondCombsTheBlend)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p = twins();
    p.delayB = 0.5f; // 24 samples at 48 kHz
    e.setParams (p);
    ASSERT_FLOAT_EQ (e.getDelayTarget(), 24.0f);

    // A 0.5 ms lag is half a period at 1 kHz, so at 1, 3, 5 and 7 kHz B arrives in opposite phase
    // and the even blend cancels, while at 2, 4 and 6 kHz the lag is a whole number of periods.
    for (double notch : { 1000.0, 3000.0, 5000.0, 7000.0 })
        EXPECT_LT (e.responseDb (2, notch), e.responseDb (0, notch) - 100.0) << notch;
    // Between the notches A and the delayed B add in phase.
    for (double peak : { 2000.0, 4000.0, 6000.0 })
        EXPECT_NEAR (e.responseDb (2, peak), e.responseDb (0, peak), 1.0e-9) << peak;
    // Delay does not change the magnitude of B alone.
    for (double f : logFrequencies (20.0, 20000.0, 25))
        EXPECT_NEAR (e.responseDb (1, f), e.responseDb (0, f), 1.0e-9) << f;
}

TEST (Response, BlendEndsEqualTheSingleMics)
{
    // Blend 0 must give A alone and blend 1 B alone, even with B delayed and inverted.
    for (float blend : { 0.0f, 1.0f })
    {
        tvn::VoiceEngine e;
        tvn::VoiceParams p;
        p.micA = 1;
        p.micB = 8;
        p.blend = blend;
        p.delayB = 1.3f;
        p.invertB = true;
        e.setParams (p);
        for (double f : logFrequencies (20.0, 20000.0, 25))
            EXPECT_NEAR (e.responseDb (2, f), e.responseDb (blend == 0.0f ? 0 : 1, f), 1.0e-9) << blend << " " << f;
    }
}

TEST (Response, AnyOtherWhichIsTheBlend)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p;
    p.blend = 0.37f;
    p.delayB = 0.8f;
    e.setParams (p);
    for (double f : { 50.0, 900.0, 12000.0 })
    {
        const double blend = e.responseDb (2, f);
        // B's 0.8 ms delay makes the blend differ from A at these frequencies, so the equality
        // below really reads the blend.
        EXPECT_NE (blend, e.responseDb (0, f));
        for (int which : { 5, -1, 1000 })
            EXPECT_EQ (e.responseDb (which, f), blend);
    }
}

TEST (Response, SourceCorrectionAndLowCutReachEveryCurve)
{
    tvn::VoiceParams p;
    p.blend = 0.5f;
    p.micB = 7;
    tvn::VoiceParams corrected = p;
    corrected.source = 11;
    corrected.lowCut = 150.0f;

    tvn::VoiceEngine plain, e;
    plain.setParams (p);
    e.setParams (corrected);

    // The product of the two Butterworth sections' q values, about -3.01 dB: what the low cut
    // gives at its own corner.
    const double corner = 20.0 * std::log10 (0.5412 * 1.3066);
    for (double f : logFrequencies (40.0, 18000.0, 20))
    {
        // Subtracting the uncorrected engine removes the mic models, leaving source correction and
        // low cut, which must shift all three curves by the same amount.
        const double d0 = e.responseDb (0, f) - plain.responseDb (0, f);
        const double d1 = e.responseDb (1, f) - plain.responseDb (1, f);
        const double d2 = e.responseDb (2, f) - plain.responseDb (2, f);
        EXPECT_NEAR (d0, d1, 1.0e-9) << f;
        EXPECT_NEAR (d0, d2, 1.0e-9) << f;
    }
    // At 150 Hz: the low cut's -3.01 dB plus the headset correction's small lift there.
    const double at150 = e.responseDb (0, 150.0) - plain.responseDb (0, 150.0);
    EXPECT_GT (at150, corner);
    EXPECT_LT (at150, corner + 3.0);
    // The headset's 2.8 kHz dip, inverted to -4 dB, dominates there.
    const double at2800 = e.responseDb (1, 2800.0) - plain.responseDb (1, 2800.0);
    EXPECT_LT (at2800, -2.5);
    EXPECT_GT (at2800, -5.5);
}

TEST (Response, InstantSlotsFollowModelChangesAtOnce)
{
    // The plot's engine: 48 kHz, one channel, models switched without crossfade.
    tvn::VoiceEngine plot;
    plot.prepare (48000.0, 1);
    plot.slotA.instant = plot.slotB.instant = true;

    for (int model : { 0, 3, 9, 5 })
    {
        tvn::VoiceParams p;
        p.micA = model;
        p.micB = 9 - model;
        p.blend = 0.25f;
        plot.setParams (p);

        // The unprepared engine is the reference: the prepared plot engine with instant slots must
        // give the same curves right after setParams, with no crossfade pending.
        tvn::VoiceEngine fresh;
        fresh.setParams (p);
        for (double f : logFrequencies (20.0, 20000.0, 12))
            for (int which : { 0, 1, 2 })
                EXPECT_DOUBLE_EQ (plot.responseDb (which, f), fresh.responseDb (which, f)) << model << " " << which << " " << f;
    }
}

TEST (Response, NonFiniteFrequencyStaysFinite)
{
    tvn::VoiceEngine e;
    e.setParams (tvn::VoiceParams());
    // A NaN frequency must still give a finite dB value.
    EXPECT_TRUE (std::isfinite (e.responseDb (2, std::nan (""))));
}

// The engine's impulse response, transformed, matches the curve it reports.
TEST (Response, MatchesTheSpectrumOfTheImpulseResponse)
{
    struct Case
    {
        const char* name;
        int which;
        tvn::VoiceParams p;
    };
    std::vector<Case> cases;
    {
        tvn::VoiceParams p;
        p.colourA = 0.0f;
        cases.push_back ({ "defaults", 0, p });
    }
    {
        tvn::VoiceParams p;
        p.micA = 8;
        p.distA = 2.0f;
        p.angleA = 45.0f;
        p.colourA = 0.0f;
        p.source = 11;
        p.lowCut = 100.0f;
        cases.push_back ({ "ribbon close, off axis, headset, low cut", 0, p });
    }
    {
        tvn::VoiceParams p;
        p.micB = 2;
        p.colourB = 0.0f;
        p.blend = 1.0f;
        p.delayB = 0.5f;
        p.invertB = true;
        p.source = 3;
        cases.push_back ({ "mic B delayed and inverted", 1, p });
    }
    {
        tvn::VoiceParams p;
        p.micA = 4;
        p.micB = 4;
        p.distA = 5.0f;
        p.distB = 25.0f;
        p.colourA = p.colourB = 0.0f;
        p.blend = 0.5f;
        cases.push_back ({ "blend of two distances", 2, p });
    }

    // 32768 samples at 48 kHz is about 0.68 s, some 13 periods of 20 Hz, so the impulse response
    // is measured long enough for the 0.1 dB tolerance.
    constexpr int length = 32768;
    constexpr double fs = 48000.0;
    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        e.prepare (fs, 1);
        std::vector<float> settle (32, 0.0f); // blend and delay glide to their targets on silence
        float* sp[1] = { settle.data() };
        e.setParams (c.p);
        // One control block of silence lets the glides reach their targets before the impulse
        // enters.
        e.process (sp, 1, 32);

        std::vector<float> h (length, 0.0f);
        // A unit impulse: the output becomes the engine's impulse response, overwritten in place.
        h[0] = 1.0f;
        for (int start = 0; start < length; start += 32)
        {
            float* ptr[1] = { h.data() + start };
            // Parameters are given before every 32-sample block, the same pattern the other tests
            // use.
            e.setParams (c.p);
            e.process (ptr, 1, 32);
        }

        for (double f : logFrequencies (20.0, 20000.0, 40))
        {
            // A direct transform at an arbitrary frequency, the sum of h[n] · e^(-j2πfn/fs),
            // rather than an FFT, so the frequencies can be the same log grid as responseDb.
            std::complex<double> sum;
            for (int n = 0; n < length; ++n)
            {
                const double phase = -2.0 * pi * f * n / fs;
                sum += static_cast<double> (h[static_cast<size_t> (n)]) * std::complex<double> (std::cos (phase), std::sin (phase));
            }
            const double measured = 20.0 * std::log10 (std::abs (sum));
            EXPECT_NEAR (measured, e.responseDb (c.which, f), 0.1) << c.name << " at " << f << " Hz";
        }
    }
}
