/*
 * Tests MicChannel, a per-microphone stage configured through public fields (sampleRate, model,
 * distanceCm, angleDeg). Calling update() while dirty is set builds its band biquads, proximity
 * and off-axis shelves, level gain and noise amplitude. Filter responses are checked against
 * closed-form curves in double. process() is then driven sample by sample with channel index 0 or
 * 1, each with its own filter, DC-blocker, pink-noise and generator state. processPair must match
 * two single-channel runs bit for bit. ReferenceNoise is seeded like the channel's generators, so
 * the expected noise can be computed exactly.
 */
#include "ReferenceNoise.h"

#include "MicChannel.h"
#include "MicModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using tvn::BandType;
using tvn::Biquad;
using tvn::MicChannel;
using tvtest::ReferenceNoise;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Magnitude of a complex response in dB. A zero response gives minus infinity.
double db (std::complex<double> h)
{
    return 20.0 * std::log10 (std::abs (h));
}

// Returns a channel that has already run update() once, so its filters match these settings. The
// dirty-update test shows that update() also clears dirty.
MicChannel channelFor (int model, float distanceCm = 8.0f, float angleDeg = 0.0f, double sampleRate = 48000.0)
{
    MicChannel c;
    c.sampleRate = sampleRate;
    c.model = model;
    c.distanceCm = distanceCm;
    c.angleDeg = angleDeg;
    c.update();
    return c;
}

// Raw bit pattern, so comparisons tell -0 from +0 and catch any difference in the last bit.
std::uint32_t bits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

// Compares coefficients only. Biquad state (s1, s2) is ignored, so channels that have already
// processed audio can still be compared.
bool sameCoefficients (const Biquad& x, const Biquad& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

// Compares band count, level gain, the coefficients of the bands up to bandCount, and both
// shelves. noiseAmp is not included, so callers check it separately.
bool sameFilters (const MicChannel& x, const MicChannel& y)
{
    if (x.bandCount != y.bandCount || x.levelGain != y.levelGain)
        return false;
    for (int i = 0; i < x.bandCount; ++i)
        if (! sameCoefficients (x.bandFilters[i], y.bandFilters[i]))
            return false;
    return sameCoefficients (x.proximityShelf, y.proximityShelf) && sameCoefficients (x.offAxisShelf, y.offAxisShelf);
}
} // namespace

// Before any update() the channel is dirty, and process() returns its input unchanged, even with
// noiseOn set.
TEST (MicChannel, PassesSamplesUnchangedBeforeFirstUpdate)
{
    MicChannel c;
    EXPECT_TRUE (c.dirty);
    c.noiseOn = true; // no model loaded yet: no noise amplitude either
    for (float x : { 0.0f, 0.25f, -1.0f, 3.5f })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (c.process (x, ch), x);
    // These are the starting states of the two generators, the same seeds ReferenceNoise uses
    // below. Unchanged states mean no noise value was drawn.
    EXPECT_EQ (c.noiseState[0], 22222u);
    EXPECT_EQ (c.noiseState[1], 77777u);
}

// The proximity shelf's corner and gain at the listed distances (proximity 1).
struct ProximityCase
{
    float distanceCm;
    double shelfHz;
    double shelfDb;
};

std::ostream& operator<< (std::ostream& os, const ProximityCase& c) { return os << c.distanceCm << " cm"; }

class Proximity : public ::testing::TestWithParam<ProximityCase> {};

TEST_P (Proximity, ShelfSitsWhereListed)
{
    const auto& c = GetParam();
    // Each case is checked at three sample rates, so the shelf's corner and gain must not depend
    // on the rate beyond 0.006 dB.
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const MicChannel ch = channelFor (0, c.distanceCm, 0.0f, fs);
        const Biquad& shelf = ch.proximityShelf;
        // Full gain at DC, half of it (in dB) at the corner.
        EXPECT_NEAR (db (shelf.response (0.0, fs)), c.shelfDb, 0.006) << c.distanceCm << " cm at " << fs;
        // The shelf's corner is where its response is half its DC gain in dB. For example, at 8 cm
        // the gain is 3.99 dB, so the response at 127.28 Hz must be about 1.995 dB.
        EXPECT_NEAR (db (shelf.response (c.shelfHz, fs)), c.shelfDb / 2.0, 0.006) << c.distanceCm << " cm at " << fs;
    }
}

// The figures follow the formula in the next test with proximity 1. At 8 cm the base is 0.25,
// giving a corner of 180·0.25^0.25 = 127.28 Hz and a gain of 16·0.25^0.9 − 0.6 = 3.99 dB.
// Distances of 60 cm and beyond all give the 60 cm shelf, and 1 cm down to negative values all
// give the 1 cm shelf.
INSTANTIATE_TEST_SUITE_P (Cases, Proximity,
                          ::testing::Values (ProximityCase { 2.0f, 180.0, 15.4 },
                                             ProximityCase { 8.0f, 127.28, 3.99 },
                                             ProximityCase { 15.0f, 108.77, 2.01 },
                                             ProximityCase { 30.0f, 91.46, 0.80 },
                                             ProximityCase { 60.0f, 76.91, 0.15 },
                                             ProximityCase { 100.0f, 76.91, 0.15 },
                                             ProximityCase { 1.0e6f, 76.91, 0.15 },
                                             ProximityCase { 1.0f, 214.06, 29.26 },
                                             ProximityCase { 0.5f, 214.06, 29.26 },
                                             ProximityCase { 0.0f, 214.06, 29.26 },
                                             ProximityCase { -5.0f, 214.06, 29.26 }));

// The corner is 180·(2/d)^0.25 Hz whatever the proximity, while the gain (16·(2/d)^0.9 − 0.6) is
// multiplied by proximity. At 2 cm the base is 1, so the corner is 180 Hz and the gain is (16 −
// 0.6)·0.25 = 3.85 dB.
TEST (MicChannel, ProximityScalesWithTheModel)
{
    // Radio 20: proximity 0.25. Figures from the formula, in double.
    for (double d : { 2.0, 5.0, 20.0 })
    {
        const double base = 2.0 / d;
        const double hz = 180.0 * std::pow (base, 0.25);
        const double gain = (16.0 * std::pow (base, 0.9) - 0.6) * 0.25;
        const MicChannel ch = channelFor (3, static_cast<float> (d));
        EXPECT_NEAR (db (ch.proximityShelf.response (0.0, 48000)), gain, 1.0e-4) << d;
        EXPECT_NEAR (db (ch.proximityShelf.response (hz, 48000)), gain / 2.0, 1.0e-4) << d;
    }
}

// Off-axis: the shelf's loss at Nyquist and the level, by angle (Ribbon 121: hf 3, level 12, trim 1.5).
struct AngleCase
{
    float angleDeg;
    double t; // the effective angle as a fraction of 90 degrees
};

std::ostream& operator<< (std::ostream& os, const AngleCase& c) { return os << c.angleDeg << " degrees"; }

class OffAxis : public ::testing::TestWithParam<AngleCase> {};

TEST_P (OffAxis, LossGrowsWithTheSquareOfTheAngle)
{
    const auto& c = GetParam();
    const MicChannel ch = channelFor (8, 8.0f, c.angleDeg);
    // With t the angle as a fraction of 90 degrees, the loss is 3·t² dB at Nyquist and half that
    // at 3500 Hz, with none at DC. The level is trim minus 12·t². At 45 degrees t is 0.5, giving a
    // 0.75 dB loss and a level of −1.5 dB.
    const double hfLoss = 3.0 * c.t * c.t;
    const double levelDb = 1.5 - 12.0 * c.t * c.t;
    EXPECT_NEAR (db (ch.offAxisShelf.response (24000.0, 48000)), -hfLoss, 1.0e-4);
    EXPECT_NEAR (db (ch.offAxisShelf.response (3500.0, 48000)), -hfLoss / 2.0, 1.0e-4);
    EXPECT_NEAR (db (ch.offAxisShelf.response (0.0, 48000)), 0.0, 1.0e-9);
    // levelGain combines the model's trim with the off-axis level, so on axis it is the 1.5 dB
    // trim alone.
    EXPECT_NEAR (20.0 * std::log10 (ch.levelGain), levelDb, 1.0e-4);
}

// Negative angles act as 0 degrees and angles past 90 act as 90. At 30 degrees t is 1/3, giving a
// loss of 1/3 dB and a level of 1.5 − 12/9 ≈ 0.167 dB.
INSTANTIATE_TEST_SUITE_P (Cases, OffAxis,
                          ::testing::Values (AngleCase { 0.0f, 0.0 }, AngleCase { -10.0f, 0.0 }, AngleCase { 45.0f, 0.5 },
                                             AngleCase { 90.0f, 1.0 }, AngleCase { 120.0f, 1.0 },
                                             AngleCase { 30.0f, 1.0 / 3.0 }));

TEST (MicChannel, OffAxisShelfRespectsTheCeiling)
{
    // At 6 kHz the 3500 Hz shelf moves to 0.49 * 6000 = 2940 Hz: half the loss there.
    const MicChannel ch = channelFor (0, 8.0f, 90.0f, 6000.0);
    // Model 0 has offAxisHfDb 8, so at 90 degrees the full loss is 8 dB and half of it sits at the
    // moved corner.
    EXPECT_NEAR (db (ch.offAxisShelf.response (2940.0, 6000.0)), -8.0 / 2.0, 1.0e-4);
}

TEST (MicChannel, NoiseAmplitude)
{
    // Both figures fit 10^((selfNoiseDb − 112)/20): 12 dB gives 10^−5 and 22 dB gives 10^−4.5.
    EXPECT_NEAR (channelFor (4).noiseAmp, 1.0e-5f, 1.0e-11f);                          // 12 dB
    EXPECT_NEAR (channelFor (9).noiseAmp, std::pow (10.0, -90.0 / 20.0), 1.0e-10);    // 22 dB
    // These are the models whose catalogue selfNoiseDb is 0. Each must get a noise amplitude of
    // exactly zero.
    for (int quiet : { 0, 1, 2, 3, 8 })
        EXPECT_EQ (channelFor (quiet).noiseAmp, 0.0f) << quiet;
}

TEST (MicChannel, UpdateOnlyWhenDirty)
{
    MicChannel c = channelFor (2);
    const MicChannel before = c;
    // The settings change but dirty stays false, so update() must leave every filter and noiseAmp
    // as they were.
    c.distanceCm = 2.0f;
    c.angleDeg = 60.0f;
    c.model = 7;
    c.update();
    EXPECT_TRUE (sameFilters (c, before));
    EXPECT_EQ (c.noiseAmp, before.noiseAmp);

    // Only once dirty is set does update() rebuild from the current settings. The result must
    // equal a channel built fresh with them, and dirty must be cleared.
    c.dirty = true;
    c.update();
    EXPECT_FALSE (c.dirty);
    EXPECT_TRUE (sameFilters (c, channelFor (7, 2.0f, 60.0f)));
}

// Each band filter must have exactly the coefficients Biquad::set gives for the catalogue band's
// type, frequency, gain and q at 48 kHz, the rate channelFor uses by default, in catalogue order.
TEST (MicChannel, UsesTheModelsBandsInOrder)
{
    const MicChannel c = channelFor (2);
    const auto& bands = tvn::micModels()[2].bands;
    ASSERT_EQ (c.bandCount, static_cast<int> (bands.size()));
    for (int i = 0; i < c.bandCount; ++i)
    {
        Biquad expected;
        expected.set (bands[static_cast<size_t> (i)].type, 48000, bands[static_cast<size_t> (i)].freqHz,
                      bands[static_cast<size_t> (i)].gainDb, bands[static_cast<size_t> (i)].q);
        EXPECT_TRUE (sameCoefficients (c.bandFilters[i], expected)) << i;
    }
}

TEST (MicChannel, OutOfRangeModelAndNaNSettingsAreDefined)
{
    // Model indices outside the catalogue behave like the nearest end: 25 acts as 9 and −1 acts as
    // 0. A NaN distance acts as 8 cm, and a NaN angle acts as 0 degrees.
    EXPECT_TRUE (sameFilters (channelFor (25), channelFor (9)));
    EXPECT_TRUE (sameFilters (channelFor (-1), channelFor (0)));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (sameFilters (channelFor (1, nan, 0.0f), channelFor (1, 8.0f, 0.0f)));
    EXPECT_TRUE (sameFilters (channelFor (1, 20.0f, nan), channelFor (1, 20.0f, 0.0f)));
}

// Linear response measured with a sine through process (no saturation, no noise).
TEST (MicChannel, ProcessSettlesToResponse)
{
    const double fs = 48000.0;
    MicChannel c = channelFor (2, 5.0f, 30.0f, fs);
    // The saturation tests treat drive as amount times colour, so colour 0 leaves no drive and the
    // channel is linear.
    c.colour = 0.0f;
    for (double f : { 100.0, 1000.0, 4000.0, 12000.0 })
    {
        MicChannel run = c;
        // One second of settling, then 0.2 s of measurement. That window holds whole periods of
        // 100, 1000, 4000 and 12000 Hz, so the single-bin DFT below sees no leakage.
        const int settle = 48000, length = 9600; // whole periods of every probe
        std::complex<double> acc;
        for (int n = 0; n < settle + length; ++n)
        {
            const float y = run.process (static_cast<float> (0.25 * std::sin (2.0 * pi * f * n / fs)), 1);
            if (n >= settle)
                acc += static_cast<double> (y) * std::polar (1.0, -2.0 * pi * f * n / fs);
        }
        // A sine of amplitude A adds up to A·length/2 in acc, so 2·|acc|/length/0.25 is the gain
        // at f. It is compared in dB with the channel's own response().
        const double measured = 20.0 * std::log10 (2.0 * std::abs (acc) / length / 0.25);
        EXPECT_NEAR (measured, db (c.response (f)), 0.05) << f;
    }
}

// Saturation and DC blocker on a channel with no filters, against the curve in double.
struct SaturationCase
{
    int kind;
    float amount, colour;
    // Multiplies the drive to give the tanh bias: 0.08 with kinds 1 and 3, 0.45 with kind 2.
    double biasFactor;
};

std::ostream& operator<< (std::ostream& os, const SaturationCase& c)
{
    return os << "kind " << c.kind << " amount " << c.amount << " colour " << c.colour;
}

class Saturation : public ::testing::TestWithParam<SaturationCase> {};

TEST_P (Saturation, FollowsTheCurveThroughTheDcBlocker)
{
    const auto& c = GetParam();
    MicChannel ch;
    // dirty is cleared without calling update(), so no filters or noise amplitude are built. Only
    // the saturation and the DC blocker act on the input.
    ch.dirty = false;
    ch.satKind = c.kind;
    ch.satAmount = c.amount;
    ch.colour = c.colour;

    const double drive = static_cast<double> (c.amount) * c.colour;
    const double bias = c.biasFactor * drive, k = 1.0 + 3.0 * drive, t0 = std::tanh (bias);
    double prevIn = 0.0, prevOut = 0.0;
    for (float x : { 0.9f, -0.9f, 0.3f, 2.0f, -3.0f, 0.0f, 1.0e-4f })
    {
        // The biased tanh is shifted and scaled so that y(0) = 0 and its slope at 0 is 1. For kind
        // 2 with amount 0.6 and colour 1, the drive is 0.6, the bias 0.27 and k = 2.8.
        const double y = (std::tanh (k * x + bias) - t0) / ((1.0 - t0 * t0) * k);
        // One-pole DC blocker with pole 0.9995, fed by the curve's output, not by the raw input.
        const double out = 0.9995 * prevOut + (y - prevIn);
        prevIn = y;
        prevOut = out;
        EXPECT_NEAR (ch.process (x, 0), out, 2.0e-6) << x;
    }
    // Channel 1's blocker was not touched.
    EXPECT_EQ (ch.dcPrevIn[1], 0.0f);
    EXPECT_EQ (ch.dcPrevOut[1], 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, Saturation,
                          ::testing::Values (SaturationCase { 1, 0.2f, 1.0f, 0.08 }, SaturationCase { 1, 0.5f, 0.3f, 0.08 },
                                             SaturationCase { 2, 0.6f, 1.0f, 0.45 }, SaturationCase { 2, 0.4f, 0.5f, 0.45 },
                                             SaturationCase { 3, 0.4f, 0.5f, 0.08 }));

TEST (MicChannel, SaturationSkippedBelowTheDriveThreshold)
{
    struct Case
    {
        int model;
        float colour;
        bool saturates;
    };
    // Live 835 has amount 0.2: colour 0.00049 gives a drive just under 1e-4, 0.0006 just over.
    const Case cases[] = { { 0, 0.0f, false }, { 0, 0.00049f, false }, { 0, 0.0006f, true },
                           { 0, 1.0f, true },  { 6, 1.0f, false },     { 6, 0.5f, false } };

    for (const auto& c : cases)
    {
        MicChannel ch = channelFor (c.model);
        ch.colour = c.colour;
        MicChannel linear = ch;
        // The same channel with saturation kind 0 serves as the linear reference.
        linear.satKind = 0;

        bool differs = false;
        for (int n = 0; n < 2000; ++n)
        {
            const float x = static_cast<float> (0.9 * std::sin (0.05 * n));
            differs |= ch.process (x, 0) != linear.process (x, 0);
        }
        EXPECT_EQ (differs, c.saturates) << c.model << " colour " << c.colour;
        // When saturation is skipped, the DC blocker is skipped too, so its state stays at zero.
        EXPECT_EQ (ch.dcPrevIn[0] != 0.0f, c.saturates) << c.model << " colour " << c.colour;
        if (! c.saturates)
        {
            EXPECT_EQ (ch.dcPrevOut[0], 0.0f);
        }
    }
}

TEST (MicChannel, NoNoiseWhenTheModelHasNone)
{
    // Live 835 has selfNoiseDb 0, so noiseOn adds nothing and draws no random values.
    MicChannel c = channelFor (0);
    c.noiseOn = true;
    for (int n = 0; n < 100; ++n)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (c.process (0.0f, ch), 0.0f);
    EXPECT_EQ (c.noiseState[0], 22222u);
    EXPECT_EQ (c.noiseState[1], 77777u);

    // And a noisy model with the switch off.
    MicChannel quiet = channelFor (4);
    quiet.noiseOn = false;
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (quiet.process (0.0f, 0), 0.0f);
    EXPECT_EQ (quiet.noiseState[0], 22222u);
}

TEST (MicChannel, SelfNoiseOnSilence)
{
    MicChannel c = channelFor (4); // 12 dB: noiseAmp 1e-5, saturating at colour 0.5
    c.noiseOn = true;
    // Seeded like the channel's two generators. Each expected sample is noiseAmp times 0.2 times
    // the next reference value.
    ReferenceNoise ref[2] = { { 22222u }, { 77777u } };

    bool channelsDiffer = false;
    for (int n = 0; n < 5000; ++n)
    {
        float out[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            out[ch] = c.process (0.0f, ch);
            const double expected = 1.0e-5 * (ref[ch].next() * 0.2);
            ASSERT_NEAR (out[ch], expected, 1.0e-11) << n << " ch " << ch;
        }
        channelsDiffer |= out[0] != out[1];
    }
    // The two channels draw from different generators, so their noise on silence must differ.
    EXPECT_TRUE (channelsDiffer);
    // The noise bypasses the DC blocker.
    EXPECT_EQ (c.dcPrevIn[0], 0.0f);
    EXPECT_EQ (c.dcPrevOut[0], 0.0f);
}

TEST (MicChannel, ResetClearsStateButKeepsGenerators)
{
    // A saturating, noisy model close up and off axis, so that every kind of state is non-zero
    // before reset().
    MicChannel c = channelFor (5, 3.0f, 20.0f);
    c.noiseOn = true;
    c.colour = 1.0f;
    for (int n = 0; n < 500; ++n)
        for (int ch = 0; ch < 2; ++ch)
            c.process (static_cast<float> (std::sin (0.01 * n + ch)), ch);

    const std::uint32_t states[2] = { c.noiseState[0], c.noiseState[1] };
    // This guard ensures processing moved the generator, so the check below that reset() keeps it
    // means something.
    ASSERT_NE (states[0], 22222u);
    const MicChannel before = c;
    // reset() must zero the DC-blocker, pink-filter and biquad state on both channels, while
    // keeping the coefficients and the generators' positions.
    c.reset();

    EXPECT_EQ (c.noiseState[0], states[0]);
    EXPECT_EQ (c.noiseState[1], states[1]);
    EXPECT_TRUE (sameFilters (c, before));
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (c.dcPrevIn[ch], 0.0f);
        EXPECT_EQ (c.dcPrevOut[ch], 0.0f);
        for (float s : c.pinkState[ch])
            EXPECT_EQ (s, 0.0f);
        for (int i = 0; i < c.bandCount; ++i)
        {
            EXPECT_EQ (c.bandFilters[i].s1[ch], 0.0);
            EXPECT_EQ (c.bandFilters[i].s2[ch], 0.0);
        }
        EXPECT_EQ (c.proximityShelf.s1[ch], 0.0);
        EXPECT_EQ (c.offAxisShelf.s2[ch], 0.0);
    }

    // The noise continues from where it was, through a fresh pink filter.
    ReferenceNoise ref { states[0] };
    const float amp = c.noiseAmp;
    for (int n = 0; n < 50; ++n)
        EXPECT_NEAR (c.process (0.0f, 0), amp * (ref.next() * 0.2f), 1.0e-11);
}

TEST (MicChannel, PairMatchesChannelZeroThenChannelOneBitForBit)
{
    struct Case
    {
        int model;
        float colour;
        bool noise;
    };
    // Saturation kinds 1 and 2, none (model 6), colour off, noise on and off.
    const Case cases[] = { { 0, 1.0f, true }, { 5, 0.5f, true }, { 9, 1.0f, false }, { 6, 1.0f, true }, { 2, 0.0f, true } };
    const int length = 3000;
    const int colourChange = 1500;

    for (const auto& c : cases)
    {
        MicChannel single = channelFor (c.model, 3.0f, 30.0f);
        single.colour = c.colour;
        single.noiseOn = c.noise;
        // Copied before any processing, so both runs start from identical state.
        MicChannel pair = single;

        // The reference runs one audio channel at a time over the whole signal.
        std::vector<float> in[2], expected[2];
        for (int n = 0; n < length; ++n)
        {
            in[0].push_back (static_cast<float> (1.5 * std::sin (0.02 * n)));
            in[1].push_back (static_cast<float> (0.7 * std::sin (0.13 * n) - 0.4));
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            // Colour is set back for the second channel, because the first channel's run left it
            // halved.
            single.colour = c.colour;
            for (int n = 0; n < length; ++n)
            {
                if (n == colourChange)
                    single.colour = c.colour * 0.5f; // a new drive from here on
                expected[ch].push_back (single.process (in[ch][static_cast<size_t> (n)], ch));
            }
        }

        for (int n = 0; n < length; ++n)
        {
            if (n == colourChange)
                pair.colour = c.colour * 0.5f;
            float x0 = in[0][static_cast<size_t> (n)], x1 = in[1][static_cast<size_t> (n)];
            // Processes channel 0 then channel 1 for this frame and writes the results back into
            // x0 and x1.
            pair.processPair (x0, x1);
            ASSERT_EQ (bits (x0), bits (expected[0][static_cast<size_t> (n)])) << "model " << c.model << " sample " << n;
            ASSERT_EQ (bits (x1), bits (expected[1][static_cast<size_t> (n)])) << "model " << c.model << " sample " << n;
        }

        // The per-channel state must also match after the runs, so that later samples would
        // continue identically.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (pair.offAxisShelf.s1[ch], single.offAxisShelf.s1[ch]);
            EXPECT_EQ (pair.dcPrevIn[ch], single.dcPrevIn[ch]);
            EXPECT_EQ (pair.dcPrevOut[ch], single.dcPrevOut[ch]);
            EXPECT_EQ (pair.noiseState[ch], single.noiseState[ch]);
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ (pair.pinkState[ch][k], single.pinkState[ch][k]);
        }
    }
}
