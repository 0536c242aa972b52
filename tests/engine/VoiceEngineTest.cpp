/*
 * Tests VoiceEngine's processing: which mic chains run for a blend, B's whole and fractional
 * delay, exact cancellation, mix and gains, parameter clamping, the low cut, source correction
 * bands, channel counts, prepare, independence from block size, non-finite or extreme parameters,
 * samples and rates, and processing without allocation. run feeds a signal through an engine in
 * 32-sample blocks with setParams before each block, the pattern every glide and threshold test
 * relies on. noise gives reproducible input, channelIsSilentState tells whether a mic chain's
 * filter states are all still zero, and EngineTest gives each test a 48 kHz stereo engine. Several
 * tests read engine internals directly (slots, their active channel, fade and pending model, delay
 * lines and filter states).
 */
#include "VoiceEngine.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The block between parameter snapshots in run; several tests expect the blend and delay glides to
// finish within one such block.
constexpr int controlBlock = 32;
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Deterministic test signal, uniform in [-amp, amp).
std::vector<float> noise (int n, std::uint32_t seed, float amp = 0.25f)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& s : v)
    {
        // A linear congruential step; seed >> 8 keeps 24 bits, and dividing by 2^23 and
        // subtracting one maps 0 to -1 and 2^24 - 1 to just under 1, then amp scales the range.
        seed = seed * 747796405u + 2891336453u;
        s = amp * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

struct Stereo
{
    std::vector<float> l, r;
    // n frames of silence on both channels.
    explicit Stereo (int n) : l (static_cast<size_t> (n), 0.0f), r (static_cast<size_t> (n), 0.0f) {}
    Stereo (std::vector<float> left, std::vector<float> right) : l (std::move (left)), r (std::move (right)) {}
    int size() const { return static_cast<int> (l.size()); }
};

// Runs a whole signal through the engine in control blocks, a snapshot before each block.
void run (tvn::VoiceEngine& e, const tvn::VoiceParams& p, Stereo& io, int block = controlBlock, int channels = 2)
{
    for (int start = 0; start < io.size(); start += block)
    {
        // The last block is shorter when the length is not a multiple: 1000 samples give 31 full
        // blocks and one of 8.
        const int len = std::min (block, io.size() - start);
        // Both pointers are always passed; the channels argument decides how many the engine may
        // use.
        float* ptrs[2] = { io.l.data() + start, io.r.data() + start };
        e.setParams (p);
        e.process (ptrs, channels, len);
    }
}

bool allFinite (const std::vector<float>& v)
{
    for (float s : v)
        if (! std::isfinite (s))
            return false;
    return true;
}

bool allZero (const std::vector<float>& v)
{
    for (float s : v)
        if (s != 0.0f)
            return false;
    return true;
}

// Every band filter's two state pairs and both shelves' first state pair must be exactly zero;
// tests use it to tell a chain that was skipped from one that ran on noise.
bool channelIsSilentState (const tvn::MicChannel& m)
{
    for (const auto& f : m.bandFilters)
        if (f.s1[0] != 0.0 || f.s1[1] != 0.0 || f.s2[0] != 0.0 || f.s2[1] != 0.0)
            return false;
    return m.proximityShelf.s1[0] == 0.0 && m.proximityShelf.s1[1] == 0.0 && m.offAxisShelf.s1[0] == 0.0
           && m.offAxisShelf.s1[1] == 0.0;
}

struct EngineTest : ::testing::Test
{
    tvn::VoiceEngine engine;
    void SetUp() override { engine.prepare (48000.0, 2); }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Blend: which microphones run

TEST_F (EngineTest, BlendZeroRunsOnlyMicAAndKeepsZerosInTheDelayLines)
{
    tvn::VoiceParams p; // defaults: blend 0
    Stereo io (noise (4096, 1), noise (4096, 2));
    run (engine, p, io);

    // active selects which of the slot's two channels is current; the other is the crossfade
    // partner.
    EXPECT_FALSE (channelIsSilentState (engine.slotA.micChannels[engine.slotA.active]));
    EXPECT_TRUE (channelIsSilentState (engine.slotB.micChannels[0]));
    EXPECT_TRUE (channelIsSilentState (engine.slotB.micChannels[1]));
    // With blend 0 nothing is written into B's delay lines.
    EXPECT_TRUE (allZero (engine.getDelayLine (0)));
    EXPECT_TRUE (allZero (engine.getDelayLine (1)));
}

TEST_F (EngineTest, BlendOneRunsOnlyMicB)
{
    tvn::VoiceParams p;
    p.blend = 1.0f;
    // One block of silence lets the blend glide from 0 to 1; A's channels are then reset so any
    // later state in them could only come from processing.
    Stereo settle (controlBlock); // blend glides from 0 during the first block
    run (engine, p, settle);
    for (auto& m : engine.slotA.micChannels)
        m.reset();

    Stereo io (noise (4096, 3), noise (4096, 4));
    run (engine, p, io);

    EXPECT_TRUE (channelIsSilentState (engine.slotA.micChannels[0]));
    EXPECT_TRUE (channelIsSilentState (engine.slotA.micChannels[1]));
    EXPECT_FALSE (channelIsSilentState (engine.slotB.micChannels[engine.slotB.active]));
    EXPECT_FALSE (allZero (engine.getDelayLine (0)));
    EXPECT_FALSE (allZero (engine.getDelayLine (1)));
}

TEST_F (EngineTest, BlendGlideRunsBothMicsAndStartsFromThePreviousBlend)
{
    tvn::VoiceEngine reference;
    reference.prepare (48000.0, 2);

    tvn::VoiceParams p;
    Stereo warm (noise (256, 5), noise (256, 6));
    // The engine and the reference warm up on identical input with identical parameters, so they
    // start the next block in the same state.
    Stereo warmRef = warm;
    run (engine, p, warm);
    run (reference, p, warmRef);

    tvn::VoiceParams moved = p;
    moved.blend = 0.5f;
    Stereo io (noise (controlBlock, 7), noise (controlBlock, 8));
    Stereo ioRef = io;
    run (engine, moved, io);
    // Only the engine is moved to blend 0.5; the reference stays at 0 for comparison.
    run (reference, p, ioRef);

    // First sample still at blend 0, then the blend glides towards 0.5.
    EXPECT_EQ (io.l[0], ioRef.l[0]);
    EXPECT_EQ (io.r[0], ioRef.r[0]);
    EXPECT_NE (io.l[controlBlock - 1], ioRef.l[controlBlock - 1]);
    EXPECT_FALSE (channelIsSilentState (engine.slotB.micChannels[engine.slotB.active]));
    // After one control block the current blend has reached its target.
    EXPECT_FLOAT_EQ (engine.getBlendCurrent(), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Delay of mic B

TEST (VoiceEngine, DelayTargetInSamples)
{
    // The target is ms · rate / 1000 samples, held to 0 at the bottom and 1020 at the top: 5 ms at
    // 250 kHz asks 1250 and gets 1020, -1 ms gets 0, and 10^30 ms gets 1020.
    struct Case
    {
        double rate;
        float ms;
        float samples;
    } cases[] = {
        { 48000.0, 5.0f, 240.0f },   // 5 ms at 48 kHz
        { 250000.0, 5.0f, 1020.0f }, // 1250 samples, limited by the line
        { 44100.0, 5.0f, 220.5f },
        { 96000.0, 2.5f, 240.0f },
        { 48000.0, 0.5f, 24.0f },
        { 48000.0, -1.0f, 0.0f },
        { 48000.0, 1.0e30f, 1020.0f },
    };
    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        e.prepare (c.rate, 2);
        tvn::VoiceParams p;
        p.delayB = c.ms;
        e.setParams (p);
        EXPECT_FLOAT_EQ (e.getDelayTarget(), c.samples) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST_F (EngineTest, MicBIsDelayedByWholeAndFractionalSamples)
{
    // Mic B alone, the same input with and without delay: the delayed output is the
    // undelayed one shifted (linear interpolation between neighbours for a fraction).
    struct Case
    {
        float ms;
        int whole;
        float frac;
    } cases[] = { { 5.0f, 240, 0.0f }, { 0.21875f, 10, 0.5f }, { 0.0f, 0, 0.0f } };

    for (const auto& c : cases)
    {
        tvn::VoiceEngine plain, delayed;
        plain.prepare (48000.0, 1);
        delayed.prepare (48000.0, 1);
        tvn::VoiceParams p;
        p.blend = 1.0f;
        p.colourB = 0.0f;
        tvn::VoiceParams pd = p;
        pd.delayB = c.ms;

        // One silent block lets the blend reach 1 before the measured signal.
        Stereo settleA (controlBlock), settleB (controlBlock);
        run (plain, p, settleA, controlBlock, 1);
        run (delayed, pd, settleB, controlBlock, 1);

        const auto in = noise (2048, 9);
        Stereo a (in, std::vector<float> (in.size())), b (in, std::vector<float> (in.size()));
        run (plain, p, a, controlBlock, 1);
        run (delayed, pd, b, controlBlock, 1);

        // Starting at whole + 1 keeps both indices n - whole and n - whole - 1 inside the
        // undelayed output.
        for (int n = c.whole + 1; n < a.size(); ++n)
        {
            const float expected = a.l[static_cast<size_t> (n - c.whole)] * (1.0f - c.frac)
                                   + a.l[static_cast<size_t> (n - c.whole - 1)] * c.frac;
            ASSERT_NEAR (b.l[static_cast<size_t> (n)], expected, 1.0e-6f) << c.ms << " ms, sample " << n;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cancellation, mix and gains

TEST (VoiceEngine, IdenticalMicsWithInvertedPolarityCancelExactly)
{
    for (bool noiseOn : { false, true })
    {
        tvn::VoiceEngine e;
        e.prepare (48000.0, 2);
        tvn::VoiceParams p;
        p.micA = p.micB = 5; // saturating tube model with self-noise
        p.distA = p.distB = 4.0f;
        p.angleA = p.angleB = 30.0f;
        p.colourA = p.colourB = 1.0f;
        p.blend = 0.5f;
        p.invertB = true;
        p.noise = noiseOn;
        p.source = 11;
        p.lowCut = 120.0f;

        // The blend glides up during the first block; prepare then clears every state
        // (the low cut's tail included) and keeps the blend reached.
        Stereo first (noise (controlBlock, 10), noise (controlBlock, 11));
        run (e, p, first);
        e.prepare (48000.0, 2);
        Stereo io (noise (8192, 12), noise (8192, 13));
        run (e, p, io);
        // The output must be exactly zero even with self-noise on, so A's and B's noise must match
        // sample for sample in this setup and cancel with B inverted.
        EXPECT_TRUE (allZero (io.l)) << "noise " << noiseOn;
        EXPECT_TRUE (allZero (io.r)) << "noise " << noiseOn;
    }
}

TEST (VoiceEngine, MixZeroGivesTheGainedInput)
{
    struct Case
    {
        float inDb, outDb;
    } cases[] = { { 0.0f, 0.0f }, { 6.0f, -3.0f }, { -24.0f, 24.0f }, { 12.5f, 0.0f } };

    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        e.prepare (44100.0, 2);
        tvn::VoiceParams p;
        p.mix = 0.0f;
        p.input = c.inDb;
        p.output = c.outDb;
        p.blend = 0.3f;
        p.lowCut = 200.0f;
        const Stereo in (noise (1000, 14), noise (1000, 15));
        Stereo io = in;
        run (e, p, io);

        const double gain = std::pow (10.0, c.inDb / 20.0) * std::pow (10.0, c.outDb / 20.0);
        for (int n = 0; n < io.size(); ++n)
        {
            // The tolerance scales with the gain, a relative error of 10^-5.
            ASSERT_NEAR (io.l[static_cast<size_t> (n)], in.l[static_cast<size_t> (n)] * gain, 1.0e-5 * gain);
            ASSERT_NEAR (io.r[static_cast<size_t> (n)], in.r[static_cast<size_t> (n)] * gain, 1.0e-5 * gain);
        }
        // The chain keeps running underneath.
        EXPECT_FALSE (channelIsSilentState (e.slotA.micChannels[e.slotA.active]));
    }
}

TEST (VoiceEngine, ParametersAreClampedToTheirRanges)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p;
    // blend is held to 1, mix to 0, and colour to the range 0 to 1.
    p.blend = 3.0f;
    p.mix = -2.0f;
    p.colourA = 7.0f;
    p.colourB = -1.0f;
    p.input = 1000.0f; // would overflow the linear gain
    // -1000 dB must give an output gain of exactly zero, while +1000 dB on the input is only
    // required to stay finite.
    p.output = -1000.0f;
    e.setParams (p);
    EXPECT_EQ (e.getBlendTarget(), 1.0f);
    EXPECT_EQ (e.getMix(), 0.0f);
    EXPECT_EQ (e.slotA.micChannels[0].colour, 1.0f);
    EXPECT_EQ (e.slotB.micChannels[1].colour, 0.0f);
    EXPECT_TRUE (std::isfinite (e.getInGain()));
    EXPECT_EQ (e.getOutGain(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Low cut

TEST (VoiceEngine, LowCutThresholds)
{
    struct Case
    {
        float hz;
        bool on;
    } cases[] = { { 20.0f, false }, { 20.5f, false }, { 20.6f, true }, { 80.0f, true }, { -5.0f, false }, { 300.0f, true } };
    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        tvn::VoiceParams p;
        p.lowCut = c.hz;
        e.setParams (p);
        EXPECT_EQ (e.isLowCutOn(), c.on) << c.hz;
    }
}

TEST (VoiceEngine, LowCutIgnoresChangesOfAHundredthOfAHertz)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p;
    p.lowCut = 80.0f;
    e.setParams (p);
    // Section 0's b0 shows whether the filter has been redesigned.
    const double b0 = e.getLowCutFilter (0).b0;

    // Steps of 0.008 Hz: each one alone is ignored; the sum passes 0.01 Hz on the second.
    p.lowCut = 80.008f;
    e.setParams (p);
    EXPECT_EQ (e.getLowCutHz(), 80.0f);
    EXPECT_EQ (e.getLowCutFilter (0).b0, b0);
    // 79.992 is 0.008 Hz from the kept 80, not the last asked 80.008, so it is ignored as well.
    p.lowCut = 79.992f;
    e.setParams (p);
    EXPECT_EQ (e.getLowCutHz(), 80.0f);

    p.lowCut = 80.016f;
    e.setParams (p);
    EXPECT_EQ (e.getLowCutHz(), 80.016f);
    EXPECT_NE (e.getLowCutFilter (0).b0, b0);

    // Back to 20 (off) and on again: the sections are redesigned.
    p.lowCut = 20.0f;
    e.setParams (p);
    EXPECT_FALSE (e.isLowCutOn());
}

TEST (VoiceEngine, LowCutIsAFourthOrderButterworth)
{
    tvn::VoiceEngine e;
    tvn::VoiceParams p;
    p.lowCut = 100.0f;
    e.setParams (p);
    tvn::VoiceParams off;
    tvn::VoiceEngine ref;
    ref.setParams (off);

    // At the corner each section gives its q: 0.5412 x 1.3066, that is -3.01 dB.
    const double atCorner = e.responseDb (0, 100.0) - ref.responseDb (0, 100.0);
    EXPECT_NEAR (atCorner, 20.0 * std::log10 (0.5412 * 1.3066), 1.0e-9);
    // An octave below: the analogue prototype's -24.1 dB (warping is tiny at 48 kHz).
    const double octaveDown = e.responseDb (0, 50.0) - ref.responseDb (0, 50.0);
    // For a fourth-order Butterworth high-pass an octave below the corner, (fc / f)^8 = 2^8 = 256,
    // so the gain is -10 · log10 (1 + 256), about -24.1 dB.
    EXPECT_NEAR (octaveDown, -10.0 * std::log10 (1.0 + 256.0), 0.05);
    const double twoOctavesUp = e.responseDb (0, 400.0) - ref.responseDb (0, 400.0);
    // Two octaves above, (fc / f)^8 is 4^-8, so the cut is far below 0.01 dB.
    EXPECT_NEAR (twoOctavesUp, 0.0, 0.01);
}

// ---------------------------------------------------------------------------------------------
// Source correction

namespace
{
// Designs the expected section at 48 kHz, the rate the unprepared engines below use, and compares
// its five coefficients with the engine's.
void expectSection (const tvn::Biquad& actual, tvn::BandType type, double hz, double gainDb, double q)
{
    tvn::Biquad expected;
    expected.set (type, 48000.0, hz, gainDb, q);
    EXPECT_DOUBLE_EQ (actual.b0, expected.b0) << hz;
    EXPECT_DOUBLE_EQ (actual.b1, expected.b1) << hz;
    EXPECT_DOUBLE_EQ (actual.b2, expected.b2) << hz;
    EXPECT_DOUBLE_EQ (actual.a1, expected.a1) << hz;
    EXPECT_DOUBLE_EQ (actual.a2, expected.a2) << hz;
}
} // namespace

TEST (VoiceEngine, SourceOutsideTheListGivesNoCorrection)
{
    for (int source : { 0, 12, -1, 1000, std::numeric_limits<int>::min() })
    {
        tvn::VoiceEngine e;
        tvn::VoiceParams p;
        // Source 11 first gives three sections, so the change to an outside value has a nonzero
        // count to clear.
        p.source = 11;
        e.setParams (p);
        ASSERT_EQ (e.getSourceFilterCount(), 3);
        p.source = source;
        e.setParams (p);
        EXPECT_EQ (e.getSourceFilterCount(), 0) << source;
        for (int which : { 0, 1, 2 })
        {
            tvn::VoiceEngine plain;
            tvn::VoiceParams q = p;
            // Source 0 is the uncorrected reference.
            q.source = 0;
            plain.setParams (q);
            EXPECT_DOUBLE_EQ (e.responseDb (which, 1000.0), plain.responseDb (which, 1000.0));
        }
    }
}

TEST (VoiceEngine, SourceCorrectionBands)
{
    using T = tvn::BandType;
    struct Section
    {
        T type;
        double hz, gainDb, q;
    };
    struct Case
    {
        int source;
        std::vector<Section> sections;
    } cases[] = {
        // Headset: its own list, inverted.
        { 11, { { T::Peak, 300, 3, 0.7f }, { T::Peak, 2800, -4, 0.9f }, { T::HighShelf, 8000, 4, 0.7f } } },
        // The reference of catalogue entry 2: its peaks and shelf inverted, the passes left out.
        { 3, { { T::Peak, 200, -1, 0.8f }, { T::Peak, 4500, -2, 0.8f }, { T::HighShelf, 10000, 3, 0.7f } } },
        // Catalogue entry 0: four peaks.
        { 1, { { T::Peak, 220, 1, 0.8f }, { T::Peak, 2200, -1, 1 }, { T::Peak, 4800, -4, 1 }, { T::Peak, 9000, -2, 1.6f } } },
        // Catalogue entry 6: two peaks.
        { 7, { { T::Peak, 3000, -0.5, 0.8f }, { T::Peak, 12000, -2, 1 } } },
    };
    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        tvn::VoiceParams p;
        p.source = c.source;
        e.setParams (p);
        // The count must equal the listed sections before they are compared one by one.
        ASSERT_EQ (e.getSourceFilterCount(), static_cast<int> (c.sections.size())) << c.source;
        for (size_t k = 0; k < c.sections.size(); ++k)
        {
            const auto& s = c.sections[k];
            expectSection (e.getSourceFilter (static_cast<int> (k)), s.type, s.hz, s.gainDb, s.q);
        }
    }

    // The headset's 2.8 kHz dip, seen at its centre through the engine.
    tvn::VoiceEngine e;
    tvn::VoiceParams p;
    p.source = 11;
    e.setParams (p);
    // A peak section gives its full gain at its centre frequency, so the headset's inverted dip
    // reads -4 dB there.
    EXPECT_NEAR (20.0 * std::log10 (std::abs (e.getSourceFilter (1).response (2800.0, 48000.0))), -4.0, 1.0e-9);
}

TEST (VoiceEngine, EverySourceModelCorrectsWithItsPeaksAndShelves)
{
    const auto& models = tvn::micModels();
    for (int s = 1; s <= static_cast<int> (models.size()); ++s)
    {
        int expected = 0;
        // Source s corrects for catalogue entry s - 1, with one section for each band that is not
        // a high or low pass.
        for (const auto& b : models[static_cast<size_t> (s - 1)].bands)
            if (b.type != tvn::BandType::HighPass && b.type != tvn::BandType::LowPass)
                ++expected;
        tvn::VoiceEngine e;
        tvn::VoiceParams p;
        p.source = s;
        e.setParams (p);
        EXPECT_EQ (e.getSourceFilterCount(), expected) << s;
    }
}

TEST_F (EngineTest, ANewSourceStartsFromClearedState)
{
    tvn::VoiceParams p;
    p.source = 11;
    Stereo io (noise (512, 16), noise (512, 17));
    run (engine, p, io);
    // After processing, the first source section holds signal state.
    EXPECT_NE (engine.getSourceFilter (0).s1[0], 0.0);

    p.source = 5;
    // setParams alone, before any processing, must leave the new source's sections cleared.
    engine.setParams (p);
    for (int k = 0; k < engine.getSourceFilterCount(); ++k)
    {
        EXPECT_EQ (engine.getSourceFilter (k).s1[0], 0.0);
        EXPECT_EQ (engine.getSourceFilter (k).s2[1], 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Channels, prepare, block sizes

TEST (VoiceEngine, OneChannelEngineProcessesOnlyChannelZero)
{
    tvn::VoiceEngine e;
    e.prepare (48000.0, 1);
    const Stereo in (noise (512, 18), noise (512, 19));
    Stereo io = in;
    run (e, tvn::VoiceParams(), io, controlBlock, 2);
    // A one-channel engine leaves the second buffer bit for bit as it was, though its pointer was
    // passed.
    EXPECT_EQ (std::memcmp (io.r.data(), in.r.data(), in.r.size() * sizeof (float)), 0);
    EXPECT_NE (std::memcmp (io.l.data(), in.l.data(), in.l.size() * sizeof (float)), 0);
}

TEST (VoiceEngine, StereoMatchesTwoOneChannelEnginesBitForBit)
{
    // Without self-noise (whose generators differ per channel) each channel of a stereo engine
    // is what a one-channel engine makes of it, though the stereo one runs both side by side.
    const int length = 6016; // whole control blocks
    const Stereo in (noise (length, 41, 0.9f), noise (length, 42, 0.6f));
    tvn::VoiceEngine stereo, left, right;
    stereo.prepare (48000.0, 2);
    left.prepare (48000.0, 1);
    right.prepare (48000.0, 1);

    Stereo io = in;
    std::vector<float> l = in.l, r = in.r;
    for (int start = 0, block = 0; start < length; start += controlBlock, ++block)
    {
        tvn::VoiceParams p;
        p.micA = block < 40 ? 2 : (block < 50 ? 5 : 9); // crossfades, one waiting for another
        p.micB = block < 90 ? 8 : 1;
        p.colourA = p.colourB = 1.0f;
        p.blend = block < 20 ? 0.0f : (block < 120 ? 0.45f : 1.0f);
        p.delayB = block < 60 ? 0.7f : 2.3f;
        p.invertB = block >= 100;
        p.source = 11;
        p.lowCut = 90.0f;
        p.input = 6.0f;
        p.mix = 0.8f;

        float* both[2] = { io.l.data() + start, io.r.data() + start };
        float* one[2] = { l.data() + start, r.data() + start };
        stereo.setParams (p);
        stereo.process (both, 2, controlBlock);
        left.setParams (p);
        left.process (&one[0], 1, controlBlock);
        right.setParams (p);
        right.process (&one[1], 1, controlBlock);
    }
    // memcmp demands identical bits, not just near values.
    EXPECT_EQ (std::memcmp (io.l.data(), l.data(), l.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (io.r.data(), r.data(), r.size() * sizeof (float)), 0);
}

TEST (VoiceEngine, ChannelCountsAreBounded)
{
    struct Case
    {
        int asked, kept;
    } cases[] = { { 1, 1 }, { 2, 2 }, { 8, 2 }, { 0, 0 }, { -4, 0 } };
    for (const auto& c : cases)
    {
        tvn::VoiceEngine e;
        e.prepare (48000.0, c.asked);
        EXPECT_EQ (e.getChannelCount(), c.kept) << c.asked;

        const Stereo in (noise (64, 20), noise (64, 21));
        Stereo io = in;
        run (e, tvn::VoiceParams(), io);
        EXPECT_EQ (io.l != in.l, c.kept >= 1) << c.asked;
        EXPECT_EQ (io.r != in.r, c.kept >= 2) << c.asked;
    }
}

TEST (VoiceEngine, NullChannelPointersAreNotRead)
{
    tvn::VoiceEngine e;
    e.prepare (48000.0, 2);
    e.setParams (tvn::VoiceParams());
    // A null array of channel pointers must be tolerated.
    e.process (nullptr, 2, 32);

    auto left = noise (32, 22);
    const auto in = left;
    float* ptrs[2] = { left.data(), nullptr };
    e.process (ptrs, 2, 32);
    // Channel 0 is still processed while the null channel 1 is skipped.
    EXPECT_NE (left, in);
}

TEST (VoiceEngine, ProcessBeforePrepareLeavesTheSamplesAlone)
{
    tvn::VoiceEngine e;
    e.setParams (tvn::VoiceParams());
    const Stereo in (noise (64, 23), noise (64, 24));
    Stereo io = in;
    // An engine without prepare passes samples through unchanged.
    run (e, tvn::VoiceParams(), io);
    EXPECT_EQ (io.l, in.l);
    EXPECT_EQ (io.r, in.r);
}

TEST_F (EngineTest, PrepareDuringACrossfadeEndsIt)
{
    tvn::VoiceParams p;
    p.micA = 0;
    Stereo io (noise (64, 25), noise (64, 26));
    run (engine, p, io);

    p.micA = 1; // starts a crossfade
    Stereo more (noise (64, 27), noise (64, 28));
    run (engine, p, more);
    ASSERT_LT (engine.slotA.fade, 1.0f);

    // A model change while a crossfade runs is stored as pending instead of starting another fade.
    p.micA = 2; // waits for the crossfade
    engine.setParams (p);
    EXPECT_EQ (engine.slotA.pendingModel, 2);

    // prepare ends the fade on the model being faded to (1) and drops the pending model 2.
    engine.prepare (48000.0, 2);
    EXPECT_EQ (engine.slotA.fade, 1.0f);
    EXPECT_EQ (engine.slotA.micChannels[engine.slotA.active].model, 1); // the pending model is not applied

    engine.setParams (p); // asks for model 2 again: a new crossfade
    EXPECT_EQ (engine.slotA.fade, 0.0f);
    EXPECT_EQ (engine.slotA.micChannels[engine.slotA.active].model, 2);
}

TEST_F (EngineTest, PrepareClearsSignalStateAndKeepsSettings)
{
    tvn::VoiceParams p;
    p.blend = 0.5f;
    p.delayB = 2.0f;
    p.source = 11;
    p.lowCut = 90.0f;
    Stereo io (noise (2048, 29), noise (2048, 30));
    run (engine, p, io);

    engine.prepare (96000.0, 2);
    EXPECT_TRUE (allZero (engine.getDelayLine (0)));
    EXPECT_TRUE (channelIsSilentState (engine.slotA.micChannels[0]));
    EXPECT_EQ (engine.getSourceFilter (0).s1[0], 0.0);
    EXPECT_EQ (engine.getLowCutFilter (1).s2[0], 0.0);
    EXPECT_EQ (engine.getBlendTarget(), 0.5f);
    EXPECT_TRUE (engine.isLowCutOn());
    // fadeStep is the per-sample increment of a 30 ms crossfade: 1 / (0.03 · 96000), so a fade
    // takes 2880 samples.
    EXPECT_EQ (engine.slotA.fadeStep, static_cast<float> (1.0 / (0.03 * 96000.0)));

    // The next snapshot redesigns for the new rate: the delay doubles in samples.
    engine.setParams (p);
    // 2 ms at 96 kHz is 192 samples.
    EXPECT_FLOAT_EQ (engine.getDelayTarget(), 192.0f);
    EXPECT_EQ (engine.slotA.micChannels[0].sampleRate, 96000.0);
}

TEST_F (EngineTest, DistanceFollowsOnlyPastTheThreshold)
{
    tvn::VoiceParams p;
    engine.setParams (p);
    const float start = p.distA;
    for (int step = 1; step <= 3; ++step)
    {
        p.distA = start + 0.004f * static_cast<float> (step);
        engine.setParams (p);
    }
    // 0.004 and 0.008 cm are ignored; 0.012 cm passes the 0.01 cm threshold.
    EXPECT_FLOAT_EQ (engine.slotA.micChannels[0].distanceCm, start + 0.012f);

    // 0.016 cm is only 0.004 from the kept 0.012, so it is ignored.
    p.distA = start + 0.016f;
    engine.setParams (p);
    EXPECT_FLOAT_EQ (engine.slotA.micChannels[0].distanceCm, start + 0.012f);
}

TEST_F (EngineTest, BlockSizeDoesNotChangeTheResult)
{
    tvn::VoiceParams p;
    p.blend = 0.4f;
    p.delayB = 3.3f;
    p.source = 2;
    p.lowCut = 70.0f;
    p.noise = true;

    const Stereo in (noise (5000, 31), noise (5000, 32));
    // Each render settles one block at the control size and then processes the signal in blocks of
    // the given size; with self-noise on, the output must still match bit for bit.
    auto render = [&] (int block)
    {
        tvn::VoiceEngine e;
        e.prepare (48000.0, 2);
        Stereo settle (controlBlock);
        run (e, p, settle);
        Stereo io = in;
        run (e, p, io, block);
        return io;
    };

    const Stereo reference = render (controlBlock);
    // Sizes below, around and above the control block and around 1024.
    for (int block : { 1, 2, 7, 31, 33, 100, 1023, 1024, 1025, 3000 })
    {
        const Stereo io = render (block);
        EXPECT_EQ (io.l, reference.l) << block;
        EXPECT_EQ (io.r, reference.r) << block;
    }
}

TEST_F (EngineTest, EmptyBlockChangesNothing)
{
    tvn::VoiceParams p;
    p.blend = 0.8f;
    p.delayB = 1.0f;
    engine.setParams (p);
    float sample = 0.5f;
    float* ptrs[2] = { &sample, &sample };
    // A zero or negative frame count and zero channels must change no sample and must not advance
    // the glides.
    engine.process (ptrs, 2, 0);
    engine.process (ptrs, 2, -5);
    engine.process (ptrs, 0, 32);
    EXPECT_EQ (sample, 0.5f);
    EXPECT_EQ (engine.getBlendCurrent(), 0.0f);
    EXPECT_EQ (engine.getDelayCurrent(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Untrusted values: parameters, samples, sample rates

TEST_F (EngineTest, NonFiniteParameterFieldsCountAsTheirDefaults)
{
    using F = float tvn::VoiceParams::*;
    const F fields[] = { &tvn::VoiceParams::distA,  &tvn::VoiceParams::angleA, &tvn::VoiceParams::colourA,
                         &tvn::VoiceParams::distB,  &tvn::VoiceParams::angleB, &tvn::VoiceParams::colourB,
                         &tvn::VoiceParams::blend,  &tvn::VoiceParams::delayB, &tvn::VoiceParams::lowCut,
                         &tvn::VoiceParams::input,  &tvn::VoiceParams::output, &tvn::VoiceParams::mix };

    tvn::VoiceParams base; // both mics in use, everything switched on
    base.blend = 0.5f;
    base.delayB = 1.0f;
    base.lowCut = 60.0f;
    base.source = 11;
    base.noise = true;
    base.input = 3.0f;
    base.mix = 0.7f;
    const tvn::VoiceParams defaults;

    int index = 0;
    for (F field : fields)
    {
        for (float bad : { qnan, inf, -inf })
        {
            tvn::VoiceParams broken = base;
            // A non-finite value in one field must behave exactly as that field's default: same
            // output bits and same responseDb.
            broken.*field = bad;
            tvn::VoiceParams expected = base;
            expected.*field = defaults.*field;

            tvn::VoiceEngine a, b;
            a.prepare (48000.0, 2);
            b.prepare (48000.0, 2);
            const Stereo in (noise (512, 33), noise (512, 34));
            Stereo outA = in, outB = in;
            run (a, broken, outA);
            run (b, expected, outB);

            EXPECT_TRUE (allFinite (outA.l) && allFinite (outA.r)) << "field " << index << " value " << bad;
            EXPECT_EQ (outA.l, outB.l) << "field " << index << " value " << bad;
            EXPECT_EQ (outA.r, outB.r) << "field " << index << " value " << bad;
            for (int which : { 0, 1, 2 })
                EXPECT_EQ (a.responseDb (which, 1000.0), b.responseDb (which, 1000.0));
        }
        ++index;
    }
}

TEST (VoiceEngine, NonFiniteAndHugeSamplesDoNotPoisonTheState)
{
    // Besides NaN and infinities, finite values large enough to overflow once gained.
    const float bad[] = { qnan, inf, -inf, 3.0e38f, -3.0e38f, 1.0e30f };

    struct Setup
    {
        const char* name;
        tvn::VoiceParams p;
    };
    std::vector<Setup> setups;
    setups.push_back ({ "defaults", tvn::VoiceParams() });
    {
        tvn::VoiceParams p;
        p.blend = 0.5f;
        p.delayB = 2.7f;
        p.source = 11;
        p.lowCut = 80.0f;
        p.noise = true;
        p.colourA = p.colourB = 1.0f;
        p.micB = 8;
        p.input = 24.0f;
        p.mix = 0.6f;
        setups.push_back ({ "everything", p });
    }
    {
        tvn::VoiceParams p;
        p.blend = 1.0f;
        p.colourB = 0.0f;
        p.invertB = true;
        setups.push_back ({ "mic B only", p });
    }

    for (const auto& s : setups)
    {
        for (float value : bad)
        {
            // Left gets the bad value at position and right at the mirrored index, so start,
            // middle and end of a block are each hit on both channels.
            for (int position : { 0, 17, controlBlock - 1 })
            {
                tvn::VoiceEngine e;
                e.prepare (48000.0, 2);
                Stereo warm (noise (256, 35), noise (256, 36));
                run (e, s.p, warm);

                // A model change puts a crossfade through the bad block as well.
                tvn::VoiceParams p = s.p;
                p.micA = 3;
                p.micB = 6;
                Stereo hit (noise (controlBlock, 37), noise (controlBlock, 38));
                hit.l[static_cast<size_t> (position)] = value;
                hit.r[static_cast<size_t> (controlBlock - 1 - position)] = value;
                run (e, p, hit);

                // From the next control block on, the output is finite again.
                Stereo after (noise (4096, 39), noise (4096, 40));
                run (e, p, after);
                EXPECT_TRUE (allFinite (after.l) && allFinite (after.r))
                    << s.name << ", value " << value << " at " << position;
                // A finite but runaway state would pass the finiteness check, so the peak is
                // bounded too.
                float peak = 0.0f;
                for (int n = 0; n < after.size(); ++n)
                    peak = std::max ({ peak, std::fabs (after.l[static_cast<size_t> (n)]), std::fabs (after.r[static_cast<size_t> (n)]) });
                EXPECT_LT (peak, 100.0f) << s.name << ", value " << value << " at " << position;
                for (int c = 0; c < 2; ++c)
                    EXPECT_TRUE (allFinite (e.getDelayLine (c)));
            }
        }
    }
}

TEST (VoiceEngine, SampleRatesThatAreNotPositiveAndFiniteCountAs48k)
{
    // Zero, negative and non-finite rates.
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (double rate : rates)
    {
        tvn::VoiceEngine e;
        e.prepare (rate, 2);
        EXPECT_EQ (e.getSampleRate(), 48000.0) << rate;
        // 1 / (0.03 · 48000) is 1/1440 per sample.
        EXPECT_EQ (e.slotA.fadeStep, static_cast<float> (1.0 / (0.03 * 48000.0)));
        tvn::VoiceParams p;
        p.delayB = 5.0f;
        p.blend = 0.5f;
        p.lowCut = 100.0f;
        Stereo io (noise (256, 41), noise (256, 42));
        run (e, p, io);
        // 5 ms at the 48 kHz fallback is 240 samples.
        EXPECT_FLOAT_EQ (e.getDelayTarget(), 240.0f);
        EXPECT_TRUE (allFinite (io.l) && allFinite (io.r)) << rate;
        for (int which : { 0, 1, 2 })
            EXPECT_TRUE (std::isfinite (e.responseDb (which, 1000.0))) << rate;
    }
}

TEST (VoiceEngine, ExtremeSampleRatesStayUsable)
{
    // Rates above 10 MHz are held there, so a crossfade (30 ms) still ends.
    struct Case
    {
        double asked, used;
    } held[] = { { 1.0e7, 1.0e7 }, { 1.0e10, 1.0e7 }, { 1.0e300, 1.0e7 }, { 1.0e-3, 1.0e-3 } };
    for (const auto& c : held)
    {
        tvn::VoiceEngine e;
        e.prepare (c.asked, 2);
        EXPECT_EQ (e.getSampleRate(), c.used) << c.asked;
    }

    for (double rate : { 1.0e-300, 1.0e-3, 1.0, 20.0, 8000.0, 768000.0, 1.0e9, 1.0e300 })
    {
        tvn::VoiceEngine e;
        e.prepare (rate, 2);
        tvn::VoiceParams p;
        p.blend = 0.5f;
        p.delayB = 5.0f;
        p.lowCut = 300.0f;
        p.source = 11;
        p.noise = true;
        Stereo io (noise (4096, 43, 0.9f), noise (4096, 44, 0.9f));
        run (e, p, io);
        EXPECT_TRUE (allFinite (io.l) && allFinite (io.r)) << rate;

        // A model change still crossfades to its end.
        p.micA = 7;
        e.setParams (p);
        // setParams starts the crossfade at zero.
        ASSERT_EQ (e.slotA.fade, 0.0f) << rate;
        long frames = 0;
        std::vector<float> l (controlBlock), r (controlBlock);
        // The frame cap ends the loop if the fade never finishes; at 10^7 Hz a 30 ms fade needs
        // 300000 frames, far below it.
        while (e.slotA.fade < 1.0f && frames < 20000000)
        {
            float* ptrs[2] = { l.data(), r.data() };
            e.setParams (p);
            e.process (ptrs, 2, controlBlock);
            frames += controlBlock;
        }
        EXPECT_EQ (e.slotA.fade, 1.0f) << rate;
    }
}

// ---------------------------------------------------------------------------------------------
// Real time

TEST (VoiceEngine, SetParamsAndProcessAllocateNothingAfterPrepare)
{
    tvn::VoiceEngine e;
    e.prepare (48000.0, 2);
    e.setParams (tvn::VoiceParams());

    auto l = noise (controlBlock, 47);
    auto r = noise (controlBlock, 48);
    float* ptrs[2] = { l.data(), r.data() };

    {
        // The scope counts allocations made while it lives.
        const tvtest::AllocationScope scope;
        for (int block = 0; block < 20000; ++block)
        {
            tvn::VoiceParams p;
            p.micA = (block / 50) % 10;
            p.micB = (block / 70 + 3) % 10;
            // Sources -1 to 11, so switching between none, every model and the headset happens
            // inside the scope.
            p.source = (block / 90) % 13 - 1;
            p.distA = 2.0f + static_cast<float> (block % 280) * 0.1f;
            p.angleB = static_cast<float> (block % 91);
            p.colourA = static_cast<float> (block % 101) * 0.01f;
            p.blend = static_cast<float> ((block / 10) % 11) * 0.1f;
            p.delayB = static_cast<float> (block % 51) * 0.1f;
            p.invertB = (block / 33) % 2 == 0;
            p.lowCut = 20.0f + static_cast<float> ((block / 40) % 29) * 10.0f;
            p.noise = (block / 25) % 2 == 1;
            p.input = static_cast<float> (block % 49) - 24.0f;
            p.mix = static_cast<float> (block % 11) * 0.1f;
            // A NaN blend every 500th block and an infinite right channel every 777th exercise the
            // fallback paths in real time too.
            if (block % 500 == 0)
                p.blend = qnan;
            e.setParams (p);
            for (int n = 0; n < controlBlock; ++n)
            {
                l[static_cast<size_t> (n)] = 0.3f * std::sin (0.01f * static_cast<float> (block * controlBlock + n));
                r[static_cast<size_t> (n)] = block % 777 == 0 ? inf : -l[static_cast<size_t> (n)];
            }
            // Block lengths cycle through 32, 31 and 30 frames.
            e.process (ptrs, 2, controlBlock - (block % 3));
        }
        EXPECT_EQ (scope.count(), 0);
    }
}
