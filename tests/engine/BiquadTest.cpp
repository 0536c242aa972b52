/*
 * Checks the Biquad section from design to sample loop. set turns a type, sample rate, frequency,
 * gain and Q into five coefficients, with the frequency held between 10 Hz and 0.49 of the rate, Q
 * held at 0.1 or more, and unusable rates or gains leaving the identity. response evaluates the
 * transfer function at one frequency and is compared with analytic magnitudes. process and
 * processPair run two channels, each with its own s1 and s2 state, and are checked against a
 * hand-written transposed direct form, against each other bit for bit, and against a measured
 * sine.
 */
#include "Biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <complex>
#include <limits>
#include <vector>

using tvn::BandType;
using tvn::Biquad;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Magnitude in dB; a zero response gives minus infinity, so the rejection test looks at the
// magnitude directly instead.
double db (std::complex<double> h)
{
    return 20.0 * std::log10 (std::abs (h));
}

Biquad designed (BandType type, double fs, double f, double gainDb, double q)
{
    // A fresh section, so the state starts at zero on both channels.
    Biquad b;
    b.set (type, fs, f, gainDb, q);
    return b;
}

void expectSameCoefficients (const Biquad& x, const Biquad& y)
{
    EXPECT_DOUBLE_EQ (x.b0, y.b0);
    EXPECT_DOUBLE_EQ (x.b1, y.b1);
    EXPECT_DOUBLE_EQ (x.b2, y.b2);
    EXPECT_DOUBLE_EQ (x.a1, y.a1);
    EXPECT_DOUBLE_EQ (x.a2, y.a2);
}

// Both poles strictly inside the unit circle.
std::uint32_t bits (float x)
{
    // Copies the float's bit pattern, so comparisons are exact: +0 and -0 differ and identical
    // NaNs compare equal.
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

bool isStable (const Biquad& b)
{
    // For a denominator 1 + a1 z^-1 + a2 z^-2 these two inequalities form the stability triangle;
    // a1 = -1.9, a2 = 0.95 passes since 1.9 < 1.95, while a2 = 1 fails whatever a1 is.
    return std::abs (b.a2) < 1.0 && std::abs (b.a1) < 1.0 + b.a2;
}

// Amplitude of the settled output for a unit sine at f (single-bin DFT over whole periods).
double measuredGainDb (Biquad filter, double fs, double f, int channel)
{
    // The filter is taken by value, so this runs on a copy and the caller's state is untouched;
    // the first second is dropped so the transient has died down.
    const int settle = static_cast<int> (fs); // one second
    const int periods = 200;
    // Rounded to whole samples: at 48 kHz and 1 kHz this is exactly 9600 samples, 200 periods; at
    // 48 kHz and 2400 Hz it is 4000.
    const int length = static_cast<int> (std::lround (periods * fs / f));

    std::complex<double> acc;
    for (int n = 0; n < settle + length; ++n)
    {
        const float x = static_cast<float> (std::sin (2.0 * pi * f * n / fs));
        const float y = filter.process (x, channel);
        if (n >= settle)
            acc += static_cast<double> (y) * std::polar (1.0, -2.0 * pi * f * n / fs);
    }
    // Over whole periods a sine of amplitude A correlates with the probe to A * length / 2, so
    // 2|acc| / length recovers A; a +6 dB peak turns the unit sine into about 2.0, reported as
    // about 6 dB.
    return 20.0 * std::log10 (2.0 * std::abs (acc) / length);
}
} // namespace

TEST (Biquad, DefaultIsIdentity)
{
    // An unset section must pass every sample through unchanged, bit for bit, on either channel,
    // with a flat unit response at every frequency.
    Biquad b;
    for (float x : { 0.0f, 1.0f, -0.37f, 1.0e-30f, 12345.678f })
    {
        EXPECT_EQ (b.process (x, 0), x);
        EXPECT_EQ (b.process (x, 1), x);
    }
    for (double f : { 0.0, 20.0, 1000.0, 23999.0 })
        EXPECT_EQ (b.response (f, 48000.0), std::complex<double> (1.0, 0.0));
}

// Magnitudes the analytic filters have at chosen frequencies.
struct MagnitudeCase
{
    const char* what;
    BandType type;
    double fs, f0, gainDb, q;
    double probeHz;
    double expectedDb;
};

// Lets gtest name each case by its description in failure messages.
std::ostream& operator<< (std::ostream& os, const MagnitudeCase& c) { return os << c.what; }

class BiquadMagnitude : public ::testing::TestWithParam<MagnitudeCase> {};

TEST_P (BiquadMagnitude, MatchesAnalyticFilter)
{
    const auto& c = GetParam();
    const Biquad b = designed (c.type, c.fs, c.f0, c.gainDb, c.q);
    // A 1e-6 dB tolerance means response must match the analytic magnitude, not just approach it,
    // and every design must also pass the stability check.
    EXPECT_NEAR (db (b.response (c.probeHz, c.fs)), c.expectedDb, 1.0e-6) << c.what;
    EXPECT_TRUE (isStable (b)) << c.what;
}

// For passes a corner gain of 20 log10(q) means q 0.7 gives about -3.1 dB and q 2 about +6.0 dB;
// the ceiling case uses 0.49 x 32000 = 15680 Hz, and casting 7 to BandType checks the fallback to
// a high shelf.
INSTANTIATE_TEST_SUITE_P (
    Cases, BiquadMagnitude,
    ::testing::Values (
        // Peaks: the gain at the centre frequency.
        MagnitudeCase { "peak +6 at centre", BandType::Peak, 48000, 1000, 6, 1, 1000, 6 },
        MagnitudeCase { "peak -9 at centre", BandType::Peak, 44100, 3000, -9, 2, 3000, -9 },
        MagnitudeCase { "peak +4 narrow", BandType::Peak, 96000, 9000, 4, 1.6, 9000, 4 },
        MagnitudeCase { "peak at DC is 0 dB", BandType::Peak, 48000, 1000, 6, 1, 0, 0 },
        // Shelves: full gain far from the corner, half of it (in dB) at the corner.
        MagnitudeCase { "low shelf at DC", BandType::LowShelf, 48000, 200, 8, 0.7, 0, 8 },
        MagnitudeCase { "low shelf at corner", BandType::LowShelf, 48000, 200, 8, 0.7, 200, 4 },
        MagnitudeCase { "low shelf at Nyquist", BandType::LowShelf, 48000, 200, 8, 0.7, 24000, 0 },
        MagnitudeCase { "low shelf cut at corner", BandType::LowShelf, 44100, 100, -1, 0.6, 100, -0.5 },
        MagnitudeCase { "high shelf at Nyquist", BandType::HighShelf, 48000, 5000, -6, 0.7, 24000, -6 },
        MagnitudeCase { "high shelf at corner", BandType::HighShelf, 48000, 5000, -6, 0.7, 5000, -3 },
        MagnitudeCase { "high shelf at DC", BandType::HighShelf, 48000, 5000, -6, 0.7, 0, 0 },
        // Passes: 20*log10(q) at the corner, unity in the pass band.
        MagnitudeCase { "high-pass corner q 0.7", BandType::HighPass, 48000, 100, 0, 0.7, 100, 20.0 * std::log10 (0.7) },
        MagnitudeCase { "high-pass at Nyquist", BandType::HighPass, 48000, 100, 0, 0.7, 24000, 0 },
        MagnitudeCase { "low-pass corner q 2", BandType::LowPass, 48000, 5000, 0, 2, 5000, 20.0 * std::log10 (2.0) },
        MagnitudeCase { "low-pass at DC", BandType::LowPass, 48000, 5000, 0, 2, 0, 0 },
        MagnitudeCase { "low-pass corner q 0.5412", BandType::LowPass, 96000, 40, 0, 0.5412, 40, 20.0 * std::log10 (0.5412) },
        // Ceiling: 20 kHz at 32 kHz is designed at 15680 Hz.
        MagnitudeCase { "low-pass ceiling", BandType::LowPass, 32000, 20000, 0, 0.7, 15680, 20.0 * std::log10 (0.7) },
        // Type values above the last one are high shelves.
        MagnitudeCase { "type 7 is a high shelf", static_cast<BandType> (7), 48000, 5000, -6, 0.7, 24000, -6 }));

TEST (Biquad, HighPassRejectsDcAndLowPassRejectsNyquist)
{
    // The high-pass must have a zero at DC and the low-pass one at Nyquist, so only rounding is
    // left there.
    EXPECT_LT (std::abs (designed (BandType::HighPass, 48000, 100, 0, 0.7).response (0, 48000)), 1.0e-12);
    EXPECT_LT (std::abs (designed (BandType::LowPass, 48000, 5000, 0, 0.7).response (24000, 48000)), 1.0e-12);
}

TEST (Biquad, FrequencyBounds)
{
    // The floor is 10 Hz: every frequency below it, down to minus infinity, designs the same as 10
    // Hz; the ceiling is 0.49 of the rate, 15680 Hz at 32 kHz and 23520 Hz at 48 kHz.
    const Biquad at10 = designed (BandType::Peak, 48000, 10, 6, 1);
    for (double f : { 9.99, 5.0, 0.0, -100.0, -std::numeric_limits<double>::infinity() })
        expectSameCoefficients (designed (BandType::Peak, 48000, f, 6, 1), at10);

    expectSameCoefficients (designed (BandType::LowPass, 32000, 20000, 0, 0.7),
                            designed (BandType::LowPass, 32000, 15680, 0, 0.7));
    expectSameCoefficients (designed (BandType::HighShelf, 48000, 1.0e9, 3, 0.7),
                            designed (BandType::HighShelf, 48000, 0.49 * 48000, 3, 0.7));

    // Just inside the bounds nothing moves.
    EXPECT_NE (designed (BandType::Peak, 48000, 10.5, 6, 1).a1, at10.a1);
    EXPECT_NE (designed (BandType::LowPass, 32000, 15600, 0, 0.7).a1,
               designed (BandType::LowPass, 32000, 15680, 0, 0.7).a1);
}

TEST (Biquad, CeilingAppliesEvenBelowTheFloorAtTinySampleRates)
{
    // At 16 Hz the 10 Hz floor lies above Nyquist; the section must stay stable.
    for (double f : { 5.0, 12.0, 1000.0 })
    {
        // At a 16 Hz rate the ceiling is 0.49 x 16 = 7.84 Hz, below the 10 Hz floor; 5, 12 and
        // 1000 Hz all design at 7.84 Hz, so the ceiling wins over the floor.
        const Biquad b = designed (BandType::HighPass, 16.0, f, 0, 0.7);
        EXPECT_TRUE (isStable (b)) << f;
        expectSameCoefficients (b, designed (BandType::HighPass, 16.0, 0.49 * 16.0, 0, 0.7));
    }
}

TEST (Biquad, QFloor)
{
    // A Q below 0.1, zero, negative or NaN all design as 0.1; 0.11 shows the floor reaches no
    // higher.
    const Biquad floor = designed (BandType::Peak, 48000, 1000, 6, 0.1);
    for (double q : { 0.0, -1.0, 0.05, std::numeric_limits<double>::quiet_NaN() })
        expectSameCoefficients (designed (BandType::Peak, 48000, 1000, 6, q), floor);
    EXPECT_NE (designed (BandType::Peak, 48000, 1000, 6, 0.11).b0, floor.b0);
}

TEST (Biquad, ZeroGainEqualisersAreIdentity)
{
    // With 0 dB gain the equalisers must be flat to 1e-12 at DC, Nyquist and between.
    for (BandType type : { BandType::Peak, BandType::LowShelf, BandType::HighShelf })
    {
        const Biquad b = designed (type, 48000, 1000, 0, 0.7);
        for (double f : { 0.0, 50.0, 1000.0, 15000.0, 24000.0 })
            EXPECT_NEAR (std::abs (b.response (f, 48000) - 1.0), 0.0, 1.0e-12);
    }
}

TEST (Biquad, PassesIgnoreGain)
{
    // Gain only shapes equalisers; high- and low-pass coefficients must not change with it.
    for (BandType type : { BandType::HighPass, BandType::LowPass })
        for (double gain : { -12.0, 3.0, 40.0 })
            expectSameCoefficients (designed (type, 48000, 700, gain, 0.8), designed (type, 48000, 700, 0, 0.8));
}

TEST (Biquad, UnusableDesignsPassTheSignal)
{
    // A rate that is zero, negative, NaN or infinite, or a gain that is NaN or infinite, leaves
    // the coefficients equal to a default-constructed section's.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Biquad identity;

    expectSameCoefficients (designed (BandType::Peak, 0.0, 1000, 6, 1), identity);
    expectSameCoefficients (designed (BandType::Peak, -48000.0, 1000, 6, 1), identity);
    expectSameCoefficients (designed (BandType::Peak, nan, 1000, 6, 1), identity);
    expectSameCoefficients (designed (BandType::LowShelf, inf, 1000, 6, 1), identity);
    expectSameCoefficients (designed (BandType::LowShelf, 48000, 1000, nan, 1), identity);
    expectSameCoefficients (designed (BandType::HighShelf, 48000, 1000, inf, 1), identity);

    // A NaN frequency is not below the floor, so it lands on the ceiling.
    expectSameCoefficients (designed (BandType::Peak, 48000, nan, 6, 1),
                            designed (BandType::Peak, 48000, 0.49 * 48000, 6, 1));
}

TEST (Biquad, ChannelsAreIndependent)
{
    // Running 100 samples on channel 1 must leave channel 0's state exactly as its single sample
    // left it.
    Biquad b = designed (BandType::Peak, 48000, 1000, 6, 1);
    b.process (0.5f, 0);
    const double s10 = b.s1[0], s20 = b.s2[0];
    for (int i = 0; i < 100; ++i)
        b.process (std::sin (0.1f * i), 1);
    EXPECT_EQ (b.s1[0], s10);
    EXPECT_EQ (b.s2[0], s20);

    // Same input on both channels gives the same output sequence.
    Biquad c = designed (BandType::LowPass, 48000, 3000, 0, 0.7);
    for (int i = 0; i < 100; ++i)
    {
        const float x = std::cos (0.37f * i);
        EXPECT_EQ (c.process (x, 0), c.process (x, 1));
    }
}

TEST (Biquad, SetKeepsStateAndResetKeepsCoefficients)
{
    // set replaces only the coefficients, so a change mid-stream continues from the current state;
    // reset is the reverse and clears s1 and s2 on both channels.
    Biquad b = designed (BandType::Peak, 48000, 1000, 6, 1);
    for (int ch = 0; ch < 2; ++ch)
        b.process (1.0f, ch);
    const double s1[2] = { b.s1[0], b.s1[1] };
    const double s2[2] = { b.s2[0], b.s2[1] };
    ASSERT_NE (s1[0], 0.0);

    b.set (BandType::LowShelf, 44100, 200, -3, 0.7);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.s1[ch], s1[ch]);
        EXPECT_EQ (b.s2[ch], s2[ch]);
    }

    const Biquad before = b;
    b.reset();
    expectSameCoefficients (b, before);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.s1[ch], 0.0);
        EXPECT_EQ (b.s2[ch], 0.0);
    }
}

TEST (Biquad, ProcessFollowsTransposedDirectForm)
{
    Biquad b = designed (BandType::Peak, 48000, 2000, 5, 0.9);
    // The reference keeps its state in double and rounds only the output to float; the exact
    // comparison means process must use the same operations in the same order.
    double s1 = 0.0, s2 = 0.0;
    for (int n = 0; n < 64; ++n)
    {
        const float x = static_cast<float> (std::sin (0.3 * n) + 0.2);
        const double y = b.b0 * x + s1;
        s1 = b.b1 * x - b.a1 * y + s2;
        s2 = b.b2 * x - b.a2 * y;
        ASSERT_EQ (b.process (x, 1), static_cast<float> (y)) << n;
    }
}

TEST (Biquad, PairMatchesTwoSingleChannelCallsBitForBit)
{
    // A chain, since each section must hand the next a float: the compiler may not skip that
    // rounding. (GCC 12 at -O3 does skip it when it vectorises two interleaved single-channel
    // chains itself, so the reference runs one channel at a time.)
    const Biquad designs[] = { designed (BandType::Peak, 48000, 300, -3, 0.7), designed (BandType::HighShelf, 48000, 8000, 4, 0.7),
                               designed (BandType::LowShelf, 44100, 150, 9, 0.6), designed (BandType::HighPass, 96000, 80, 0, 1.3066),
                               designed (BandType::LowPass, 48000, 12000, 0, 0.5) };
    constexpr size_t sections = std::size (designs);
    const int length = 2000;
    std::vector<float> in[2], expected[2];
    for (int n = 0; n < length; ++n)
    {
        in[0].push_back (static_cast<float> (0.8 * std::sin (0.05 * n) + 0.1 * std::sin (2.9 * n)));
        // Channel 1 adds a unit impulse every 300 samples to a slow cosine, so the channels differ
        // and the sections ring.
        in[1].push_back (n % 300 == 0 ? 1.0f : static_cast<float> (0.3 * std::cos (0.011 * n)));
    }

    // Reference: each channel runs alone through all five sections, one sample at a time, each
    // section's float output feeding the next.
    Biquad single[sections];
    std::copy (std::begin (designs), std::end (designs), single);
    for (int ch = 0; ch < 2; ++ch)
        for (float x : in[ch])
        {
            for (auto& f : single)
                x = f.process (x, ch);
            expected[ch].push_back (x);
        }

    Biquad pair[sections];
    std::copy (std::begin (designs), std::end (designs), pair);
    for (int n = 0; n < length; ++n)
    {
        float x0 = in[0][static_cast<size_t> (n)], x1 = in[1][static_cast<size_t> (n)];
        for (auto& f : pair)
            f.processPair (x0, x1);
        // Compared as bit patterns, so a last-bit difference or a flipped sign of zero fails.
        ASSERT_EQ (bits (x0), bits (expected[0][static_cast<size_t> (n)])) << n;
        ASSERT_EQ (bits (x1), bits (expected[1][static_cast<size_t> (n)])) << n;
    }
    // Besides the output, every section's state on both channels must end identical.
    for (size_t k = 0; k < sections; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (pair[k].s1[ch], single[k].s1[ch]);
            EXPECT_EQ (pair[k].s2[ch], single[k].s2[ch]);
        }
}

// A sine through process settles to the magnitude response predicts.
struct SineCase
{
    BandType type;
    double fs, f0, gainDb, q, probeHz;
};

std::ostream& operator<< (std::ostream& os, const SineCase& c)
{
    return os << "type " << static_cast<int> (c.type) << " at " << c.f0 << " Hz, probe " << c.probeHz << " Hz";
}

class BiquadSine : public ::testing::TestWithParam<SineCase> {};

TEST_P (BiquadSine, SettlesToResponse)
{
    // Each channel is measured on its own copy of the freshly designed section, and the settled
    // sine must land within 0.05 dB of what response predicts.
    const auto& c = GetParam();
    const Biquad b = designed (c.type, c.fs, c.f0, c.gainDb, c.q);
    const double predicted = db (b.response (c.probeHz, c.fs));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (measuredGainDb (b, c.fs, c.probeHz, channel), predicted, 0.05);
}

// Peaks and passes are probed at their centre or corner, the rest off it: the 4800 Hz peak at 2400
// Hz, the 200 Hz low shelf an octave below at 100 Hz.
INSTANTIATE_TEST_SUITE_P (
    Cases, BiquadSine,
    ::testing::Values (SineCase { BandType::Peak, 48000, 1000, 6, 1, 1000 },
                       SineCase { BandType::Peak, 48000, 4800, -8, 2, 2400 },
                       SineCase { BandType::LowShelf, 44100, 200, 10, 0.6, 100 },
                       SineCase { BandType::HighShelf, 96000, 3500, -6, 0.6, 8000 },
                       SineCase { BandType::HighPass, 48000, 300, 0, 0.7, 300 },
                       SineCase { BandType::LowPass, 48000, 6000, 0, 1.5, 6000 }));
