/*
 * Checks that ResponseCurves, which fills three dB curves (mic A, mic B and their blend) at
 * log-spaced frequencies in one evaluate call, agrees with VoiceEngine::responseDb at every point
 * to within a thousandth of a dB. The helper fast sizes three vectors to the current point count
 * and lets evaluate write into them. expectMatchesResponseDb then asks responseDb for curves 0, 1
 * and 2 at each getFrequency and reports mismatches. plotEngine gives a 48 kHz mono engine whose
 * slots switch models without a crossfade, so the curves follow setParams at once. The tests cover
 * point spacing, broad parameter sweeps, exact cancellation, reuse of one evaluator across rates
 * and point counts, and evaluation without allocation.
 */
#include "ResponseCurves.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// An absolute difference in dB, applied to each curve separately rather than to their sum.
constexpr double tolerance = 0.001; // dB

// Index i of each vector holds the value at getFrequency (i).
struct Curves
{
    std::vector<float> a, b, sum;
};

Curves fast (tvn::ResponseCurves& rc, const tvn::VoiceEngine& e)
{
    Curves c;
    // evaluate writes through the three raw pointers, so each vector must be sized to the point
    // count before the call.
    const auto n = static_cast<size_t> (rc.getPointCount());
    c.a.resize (n);
    c.b.resize (n);
    c.sum.resize (n);
    rc.evaluate (e, c.a.data(), c.b.data(), c.sum.data());
    return c;
}

// Every point of every curve against responseDb, as the plot would store it.
void expectMatchesResponseDb (tvn::ResponseCurves& rc, const tvn::VoiceEngine& e, const std::string& what)
{
    const Curves c = fast (rc, e);
    int failures = 0;

    // The cap is checked once per point, after all three curves there, so up to seven failures can
    // be reported before the loop stops.
    for (int i = 0; i < rc.getPointCount() && failures < 5; ++i)
    {
        const double f = rc.getFrequency (i);
        const float* got[] = { c.a.data(), c.b.data(), c.sum.data() };
        for (int which = 0; which < 3; ++which)
        {
            const auto expected = static_cast<float> (e.responseDb (which, f));
            const float actual = got[which][i];
            // Written as a negation so that a NaN in either value fails, since every comparison
            // with NaN is false.
            if (! (std::abs (actual - expected) <= tolerance))
            {
                ADD_FAILURE() << what << ": curve " << which << " at " << f << " Hz: " << actual << " dB, responseDb "
                              << expected << " dB";
                ++failures;
            }
        }
    }
}

tvn::VoiceEngine plotEngine()
{
    tvn::VoiceEngine e;
    // Instant slots take a new model at setParams without a crossfade; the evaluated curves then
    // belong to the parameters just set.
    e.slotA.instant = true;
    e.slotB.instant = true;
    e.prepare (48000.0, 1);
    return e;
}

std::string describe (const tvn::VoiceParams& p)
{
    return "micA " + std::to_string (p.micA) + " micB " + std::to_string (p.micB) + " source " + std::to_string (p.source)
           + " lowCut " + std::to_string (p.lowCut) + " delayB " + std::to_string (p.delayB) + " invertB "
           + std::to_string (p.invertB) + " blend " + std::to_string (p.blend) + " dist " + std::to_string (p.distA) + "/"
           + std::to_string (p.distB) + " angle " + std::to_string (p.angleA) + "/" + std::to_string (p.angleB);
}
} // namespace

TEST (ResponseCurves, PointsAreLogSpacedFrom20HzTo20kHz)
{
    tvn::ResponseCurves rc;
    // A new evaluator holds no points until setPointCount is called.
    EXPECT_EQ (rc.getPointCount(), 0);

    // Counts below two are raised to two, leaving only the end points; the first is compared
    // exactly, the last with DOUBLE_EQ because pow may round.
    for (int asked : { -5, 0, 1, 2 })
    {
        rc.setPointCount (asked);
        ASSERT_EQ (rc.getPointCount(), 2) << asked;
        EXPECT_EQ (rc.getFrequency (0), 20.0);
        EXPECT_DOUBLE_EQ (rc.getFrequency (1), 20000.0);
    }

    rc.setPointCount (420);
    ASSERT_EQ (rc.getPointCount(), 420);
    for (int i = 0; i < 420; ++i)
        EXPECT_DOUBLE_EQ (rc.getFrequency (i), 20.0 * std::pow (1000.0, i / 419.0)) << i;
}

// Every model on A and on B, every source correction, low cut, delay and polarity.
TEST (ResponseCurves, MatchesResponseDbEverywhere)
{
    tvn::VoiceEngine e = plotEngine();
    tvn::ResponseCurves rc;
    rc.setPointCount (420);

    const float lowCuts[] = { 20.0f, 20.6f, 80.0f, 300.0f };
    const float delays[] = { 0.0f, 0.01f, 0.5f, 5.0f };
    const float blends[] = { 0.0f, 0.001f, 0.3f, 0.5f, 0.999f, 1.0f };
    const float distances[] = { 2.0f, 8.0f, 30.0f, 0.5f, 100.0f };
    const float angles[] = { 0.0f, 45.0f, 90.0f, 120.0f };

    // n runs over the 100 model pairs, and each setting takes a different modulus of it so the
    // combinations shift from pair to pair; for example n = 13 gives source 12, low cut 20.6 Hz,
    // delay 5 ms, no inversion, blend 0.001 and distances 0.5 and 2.
    int n = 0;
    for (int micA = 0; micA < 10; ++micA)
        for (int micB = 0; micB < 10; ++micB, ++n)
        {
            tvn::VoiceParams p;
            p.micA = micA;
            p.micB = micB;
            p.source = n % 14 - 1; // -1 to 12: none, every model, headset, none
            p.lowCut = lowCuts[n % 4];
            p.delayB = delays[(n / 4) % 4];
            p.invertB = (n / 2) % 2 == 1;
            p.blend = blends[n % 6];
            p.distA = distances[n % 5];
            p.distB = distances[(n + 2) % 5];
            p.angleA = angles[n % 4];
            p.angleB = angles[(n + 1) % 4];
            e.setParams (p);
            expectMatchesResponseDb (rc, e, describe (p));
        }

    // Every source with every low cut, delay and polarity, at an even blend.
    for (int source = -1; source <= 12; ++source)
        for (float lowCut : lowCuts)
            for (float delay : delays)
                for (bool invert : { false, true })
                {
                    tvn::VoiceParams p;
                    // Offsetting the two models by five keeps A and B different for each source.
                    p.micA = (source + 3) % 10;
                    p.micB = (source + 8) % 10;
                    p.source = source;
                    p.lowCut = lowCut;
                    p.delayB = delay;
                    p.invertB = invert;
                    p.blend = 0.5f;
                    e.setParams (p);
                    expectMatchesResponseDb (rc, e, describe (p));
                }
}

// Where A and B cancel, the blend is where rounding would show first.
TEST (ResponseCurves, MatchesResponseDbWhereTheMicsCancel)
{
    tvn::VoiceEngine e = plotEngine();
    tvn::ResponseCurves rc;
    // A dense grid puts points close to the deep notches where rounding in the blend would show.
    rc.setPointCount (1000);

    for (int model = 0; model < 10; ++model)
        for (float delay : { 0.0f, 0.5f, 1.0f / 48.0f })
        {
            tvn::VoiceParams p;
            p.micA = p.micB = model;
            p.distA = p.distB = 6.0f;
            p.angleA = p.angleB = 20.0f;
            p.blend = 0.5f;
            p.delayB = delay;
            // Only the undelayed pair is inverted, so it cancels outright; with 0.5 ms or 1/48 ms
            // (one sample at 48 kHz) the pair combs instead.
            p.invertB = delay == 0.0f;
            p.source = 11;
            p.lowCut = 120.0f;
            e.setParams (p);
            expectMatchesResponseDb (rc, e, describe (p));

            // With equal mics, no delay and B inverted, every point of the blend must be the -180
            // dB floor exactly, not merely close to it.
            if (delay == 0.0f)
            {
                const Curves c = fast (rc, e);
                for (float v : c.sum)
                    ASSERT_EQ (v, -180.0f) << model;
            }
        }
}

TEST (ResponseCurves, FollowsTheRateThePointCountAndAFreshEngine)
{
    tvn::ResponseCurves rc;

    // An engine never prepared or given parameters must give flat 0 dB curves for any point count.
    tvn::VoiceEngine fresh;
    for (int n : { 2, 3, 57 })
    {
        rc.setPointCount (n);
        const Curves c = fast (rc, fresh);
        for (size_t i = 0; i < c.a.size(); ++i)
        {
            EXPECT_EQ (c.a[i], 0.0f);
            EXPECT_EQ (c.b[i], 0.0f);
            EXPECT_EQ (c.sum[i], 0.0f);
        }
    }

    tvn::VoiceParams p;
    p.micA = 3;
    p.micB = 8;
    p.blend = 0.4f;
    p.delayB = 0.7f;
    p.source = 5;
    p.lowCut = 150.0f;

    // One evaluator across rates and point counts: nothing of an earlier one may stay.
    for (double rate : { 48000.0, 44100.0, 96000.0, 22050.0, 48000.0 })
        for (int n : { 420, 2, 999, 420 })
        {
            // A new engine each time while rc is reused, so any point or rate data the evaluator
            // kept from before would show as a mismatch.
            tvn::VoiceEngine e;
            e.prepare (rate, 1);
            e.setParams (p);
            rc.setPointCount (n);
            expectMatchesResponseDb (rc, e, std::to_string (rate) + " Hz, " + std::to_string (n) + " points");
        }

    // A channel running at another rate than the engine still gives responseDb's answer.
    tvn::VoiceEngine odd = plotEngine();
    // Only channel 0 of slot A gets another rate, so the evaluator may not take the engine's rate
    // as every channel's rate.
    odd.slotA.micChannels[0].sampleRate = 32000.0;
    odd.setParams (p);
    rc.setPointCount (420);
    expectMatchesResponseDb (rc, odd, "mic A at 32 kHz");
}

TEST (ResponseCurves, EvaluatesWithoutAllocating)
{
    tvn::VoiceEngine e = plotEngine();
    tvn::ResponseCurves rc;
    rc.setPointCount (420);
    std::vector<float> a (420), b (420), sum (420);

    tvn::VoiceParams p;
    p.blend = 0.5f;
    p.source = 11;
    p.lowCut = 90.0f;
    e.setParams (p);
    // This first evaluate runs before the scope opens, so only the later calls are counted.
    rc.evaluate (e, a.data(), b.data(), sum.data());

    {
        tvtest::AllocationScope scope;
        for (int k = 0; k < 6; ++k)
        {
            p.micA = k;
            p.delayB = 0.3f * static_cast<float> (k);
            e.setParams (p);
            rc.evaluate (e, a.data(), b.data(), sum.data());
        }
        // Setting the same count, a smaller one and back to 420 must all stay within the storage
        // already made for 420 points.
        rc.setPointCount (420);
        rc.setPointCount (300);
        rc.evaluate (e, a.data(), b.data(), sum.data());
        rc.setPointCount (420);
        EXPECT_EQ (scope.count(), 0);
    }
}
