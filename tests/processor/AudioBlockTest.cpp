// One audio block: consent gate, 32-sample control blocks, channels, meters, hostile input.
#include "Parameters.h"

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using testparams::setPlain;

// The fixture prepares at this rate, and fillVoice uses it to turn a sample position into time.
constexpr double rate = 48000.0;

void fillVoice (juce::AudioBuffer<float>& buffer, int offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (i + offset) / rate;
            buffer.setSample (ch, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t + ch)
                                              + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)));
        }
}

// Compares the raw bytes of one channel, so 0.0 against -0.0, or two NaNs with different bits,
// count as different. Buffers with different sample counts are never identical. The channel must
// exist in both buffers.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return a.getNumSamples() == b.getNumSamples()
        && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                        sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

// Only the first numChannels channels are checked, so a test can leave an extra channel out.
bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Each test starts with consent given and the processor prepared for blocks of up to 512 samples.
// A test that needs the gate closed clears termsAccepted afterwards.
class AudioBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.termsAccepted = true;
        processor.prepareToPlay (rate, 512);
    }

    // Each call passes a new, empty MIDI buffer.
    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Each test gets its own processor, so meter levels and engine state do not carry over from
    // one test to the next.
    TarvolinVoiceProcessor processor;
};
} // namespace

TEST_F (AudioBlock, WithoutConsentTheAudioPassesBitForBitAndTheMetersFollow)
{
    // Input gain and blend are moved away from their defaults, so any processing would show in the
    // output.
    processor.termsAccepted = false;
    setPlain (processor, "input", 12.0f);
    setPlain (processor, "blend", 0.5f);

    juce::AudioBuffer<float> buffer (2, 300);
    fillVoice (buffer);
    buffer.setSample (1, 17, -0.875f);
    const juce::AudioBuffer<float> original (buffer);

    run (buffer);

    EXPECT_TRUE (bitIdentical (buffer, original, 0));
    EXPECT_TRUE (bitIdentical (buffer, original, 1));
    // Channel 1 holds -0.875 at sample 17, which is louder than the voice's maximum of 0.6. Both
    // meters must therefore read exactly 0.875, the louder channel's magnitude taken from the
    // untouched audio.
    const float peak = juce::jmax (original.getMagnitude (0, 0, 300), original.getMagnitude (1, 0, 300));
    EXPECT_EQ (processor.inputLevel.load(), peak);
    EXPECT_EQ (processor.outputLevel.load(), peak);
}

TEST_F (AudioBlock, WithConsentTheEngineRuns)
{
    juce::AudioBuffer<float> buffer (2, 256);
    fillVoice (buffer);
    const juce::AudioBuffer<float> original (buffer);
    run (buffer);
    EXPECT_FALSE (bitIdentical (buffer, original, 0));
    EXPECT_FALSE (bitIdentical (buffer, original, 1));
    EXPECT_TRUE (allFinite (buffer, 2));
}

TEST_F (AudioBlock, ConsentGivenLaterOpensTheGateAtTheNextBlock)
{
    processor.termsAccepted = false;
    juce::AudioBuffer<float> buffer (2, 64);
    fillVoice (buffer);
    const juce::AudioBuffer<float> original (buffer);
    run (buffer);
    EXPECT_TRUE (bitIdentical (buffer, original, 0));

    // The same buffer, already passed through unchanged once, is changed by the very next call. So
    // termsAccepted is read at each block.
    processor.termsAccepted = true;
    run (buffer);
    EXPECT_FALSE (bitIdentical (buffer, original, 0));
}

// The processor must match an engine driven by hand in control blocks of 32, 32, 32 and 4
// samples, each after its own snapshot; blend and delay ramps make any other cut differ.
TEST_F (AudioBlock, HundredSamplesRunAsControlBlocksOf32_32_32_4)
{
    // The reference engine starts from the processor's parameters as they stood before the changes
    // below, so both ramp from the same values.
    tvn::VoiceEngine reference;
    reference.prepare (rate, 2);
    reference.setParams (processor.currentParams());

    setPlain (processor, "blend", 1.0f);
    setPlain (processor, "delayB", 3.0f);
    setPlain (processor, "lowCut", 120.0f);
    const auto snapshot = processor.currentParams();

    juce::AudioBuffer<float> buffer (2, 100);
    fillVoice (buffer);
    juce::AudioBuffer<float> expected (buffer);
    juce::AudioBuffer<float> oneBlock (buffer);

    // The starts give slices of 32, 32, 32 and jmin(32, 4) = 4 samples. Setting the same snapshot
    // before each slice copies the processor's one snapshot per control block.
    for (int start : { 0, 32, 64, 96 })
    {
        const int len = juce::jmin (32, 100 - start);
        reference.setParams (snapshot);
        float* channels[2] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
        reference.process (channels, 2, len);
    }

    // The same input as a single control block gives another result.
    tvn::VoiceEngine single;
    single.prepare (rate, 2);
    // The defaults are set first, so the snapshot arrives as a change, as it does for the
    // reference engine.
    single.setParams (tvn::VoiceParams {});
    single.setParams (snapshot);
    float* whole[2] = { oneBlock.getWritePointer (0), oneBlock.getWritePointer (1) };
    single.process (whole, 2, 100);

    run (buffer);

    EXPECT_TRUE (bitIdentical (buffer, expected, 0));
    EXPECT_TRUE (bitIdentical (buffer, expected, 1));
    // Only channel 0 is checked for a difference from the single-block result.
    EXPECT_FALSE (bitIdentical (buffer, oneBlock, 0));
}

TEST_F (AudioBlock, AParameterChangeReachesTheSoundWithinOneControlBlock)
{
    // Two processors see the same audio; one has its output gain raised before the
    // second block. Its output differs from the first sample of that block on.
    TarvolinVoiceProcessor other;
    other.termsAccepted = true;
    other.prepareToPlay (rate, 512);

    // Both processors get identical blocks and must match bit for bit at first, so any later
    // difference comes from the gain change alone.
    juce::AudioBuffer<float> a (2, 100), b (2, 100);
    fillVoice (a);
    fillVoice (b);
    juce::MidiBuffer midi;
    processor.processBlock (a, midi);
    other.processBlock (b, midi);
    EXPECT_TRUE (bitIdentical (a, b, 0));

    setPlain (other, "output", 6.0f);
    fillVoice (a, 100);
    fillVoice (b, 100);
    processor.processBlock (a, midi);
    other.processBlock (b, midi);
    // At sample 0 the outputs only have to differ. By sample 50, b must equal a times 10^(6/20),
    // about 1.995, within 1e-5.
    EXPECT_NE (a.getSample (0, 0), b.getSample (0, 0));
    EXPECT_NEAR (b.getSample (0, 50), a.getSample (0, 50) * std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
}

TEST_F (AudioBlock, MonoLayoutMatchesAOneChannelEngine)
{
    TarvolinVoiceProcessor mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is set before prepareToPlay, so preparation sees one channel.
    ASSERT_TRUE (mono.setBusesLayout (layout));
    mono.termsAccepted = true;
    mono.prepareToPlay (rate, 64);

    tvn::VoiceEngine reference;
    reference.prepare (rate, 1);
    reference.setParams (mono.currentParams());

    juce::AudioBuffer<float> buffer (1, 70);
    fillVoice (buffer);
    juce::AudioBuffer<float> expected (buffer);
    // The slices are 32, 32 and jmin(32, 6) = 6 samples, each after a fresh snapshot, as the
    // processor cuts the block.
    for (int start = 0; start < 70; start += 32)
    {
        reference.setParams (mono.currentParams());
        // Only one channel is processed, so the second pointer slot stays null.
        float* channels[2] = { expected.getWritePointer (0, start), nullptr };
        reference.process (channels, 1, juce::jmin (32, 70 - start));
    }

    juce::MidiBuffer midi;
    mono.processBlock (buffer, midi);
    EXPECT_TRUE (bitIdentical (buffer, expected, 0));
}

TEST_F (AudioBlock, AThirdChannelIsLeftAsItCame)
{
    juce::AudioBuffer<float> buffer (3, 200);
    fillVoice (buffer);
    // At 5.0 this sample is louder than anything on channels 0 and 1, which stay within 0.6. An
    // input level below 1 therefore shows that channel 2 is not measured.
    buffer.setSample (2, 10, 5.0f); // louder than anything measured
    const juce::AudioBuffer<float> original (buffer);

    run (buffer);

    EXPECT_TRUE (bitIdentical (buffer, original, 2));
    EXPECT_FALSE (bitIdentical (buffer, original, 0));
    EXPECT_FALSE (bitIdentical (buffer, original, 1));
    EXPECT_LT (processor.inputLevel.load(), 1.0f);
}

TEST_F (AudioBlock, MidiIsIgnoredAndLeftInPlace)
{
    juce::AudioBuffer<float> buffer (2, 64);
    fillVoice (buffer);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 10), 40);
    processor.processBlock (buffer, midi);
    // The count and the first and last times are unchanged, so the processor neither consumes nor
    // adds events.
    EXPECT_EQ (midi.getNumEvents(), 2);
    EXPECT_EQ (midi.getFirstEventTime(), 3);
    EXPECT_EQ (midi.getLastEventTime(), 40);
}

TEST_F (AudioBlock, MetersFallByNineTenthsAndFollowALargerPeak)
{
    processor.termsAccepted = false;
    juce::AudioBuffer<float> buffer (2, 16);

    auto blockWithPeak = [&] (float peak)
    {
        // The size is reset to 16 because the end of the test shrinks the buffer. Clearing removes
        // the previous block's peak before one sample of magnitude peak is placed.
        buffer.setSize (2, 16);
        buffer.clear();
        buffer.setSample (1, 5, -peak);
        run (buffer);
    };

    blockWithPeak (1.0f);
    EXPECT_EQ (processor.inputLevel.load(), 1.0f);
    // The level falls to 1.0 × 0.9 = 0.9, which is above this block's peak of 0.5, so the fall
    // wins.
    blockWithPeak (0.5f);
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 0.9f);
    EXPECT_FLOAT_EQ (processor.outputLevel.load(), 0.9f);
    // 0.95 is above 0.9 × 0.9 = 0.81, so the meter jumps to the new peak.
    blockWithPeak (0.95f);
    EXPECT_EQ (processor.inputLevel.load(), 0.95f);

    // A block of zero samples only lets both levels fall.
    buffer.setSize (2, 0);
    const float before = processor.outputLevel.load();
    run (buffer);
    EXPECT_EQ (processor.inputLevel.load(), before * 0.9f);
    EXPECT_EQ (processor.outputLevel.load(), before * 0.9f);
}

TEST_F (AudioBlock, ABufferWithoutChannelsIsMeasuredAsSilence)
{
    processor.inputLevel = 0.5f;
    processor.outputLevel = 0.5f;
    // Zero channels with 128 samples: both levels fall from 0.5 to 0.45, as for silence.
    juce::AudioBuffer<float> none (0, 128);
    run (none);
    EXPECT_EQ (processor.inputLevel.load(), 0.5f * 0.9f);
    EXPECT_EQ (processor.outputLevel.load(), 0.5f * 0.9f);

    // A default buffer, with no channels and no samples, falls again: 0.45 × 0.9 = 0.405.
    juce::AudioBuffer<float> empty;
    run (empty);
    EXPECT_EQ (processor.inputLevel.load(), 0.5f * 0.9f * 0.9f);
}

TEST_F (AudioBlock, AClearFlaggedBufferStillRunsTheEngine)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    ASSERT_TRUE (buffer.hasBeenCleared());
    // The meter is zeroed first, so a silent block must keep it at exactly 0.
    processor.inputLevel = 0.0f;
    run (buffer);
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    // The cleared flag is gone after processing, so the engine wrote into the buffer rather than
    // skipping it.
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_TRUE (allFinite (buffer, 2));
}

TEST_F (AudioBlock, NonFinitePeaksResetTheMetersInsteadOfLatching)
{
    const float bad[] = { std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() };

    // The cases cover both gate states, each non-finite value, and positions 0, 7 and 63: the
    // first, a middle and the last sample of 64.
    for (bool consent : { false, true })
        for (float value : bad)
            for (int position : { 0, 7, 63 })
            {
                processor.termsAccepted = consent;
                processor.prepareToPlay (rate, 64);
                juce::AudioBuffer<float> buffer (2, 64);
                fillVoice (buffer);
                buffer.setSample (0, position, value);
                run (buffer);
                EXPECT_TRUE (std::isfinite (processor.inputLevel.load())) << value << " at " << position;
                EXPECT_TRUE (std::isfinite (processor.outputLevel.load())) << value << " at " << position;

                // Finite input afterwards: the meters rebuild from the new peaks.
                fillVoice (buffer);
                // Twenty finite blocks must bring the input level above 0.1, so a bad peak does
                // not hold the meter at zero or at any other stuck value.
                for (int i = 0; i < 20; ++i)
                    run (buffer);
                EXPECT_TRUE (std::isfinite (processor.inputLevel.load()));
                EXPECT_GT (processor.inputLevel.load(), 0.1f);
                EXPECT_TRUE (std::isfinite (processor.outputLevel.load()));
            }
}

TEST_F (AudioBlock, InfinitePeakStoresZero)
{
    processor.termsAccepted = false;
    // The earlier level would decay to 0.63. An infinite sample must instead store exactly 0 in
    // both meters.
    processor.inputLevel = 0.7f;
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    buffer.setSample (1, 3, std::numeric_limits<float>::infinity());
    run (buffer);
    EXPECT_EQ (processor.inputLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputLevel.load(), 0.0f);
}

TEST_F (AudioBlock, HostileSamplesNeverBreakLaterFiniteAudio)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f,
                              std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min() };
    // Blend, delay, low cut and source are set away from their defaults before the hostile samples
    // arrive.
    setPlain (processor, "blend", 0.5f);
    setPlain (processor, "delayB", 1.0f);
    setPlain (processor, "lowCut", 80.0f);
    setPlain (processor, "source", 3.0f);

    for (float value : hostile)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        fillVoice (buffer);
        // Each hostile value goes into both channels at different positions. Eight following
        // finite blocks continue the wave, and the last of them must be finite.
        buffer.setSample (0, 40, value);
        buffer.setSample (1, 90, value);
        run (buffer);

        for (int block = 0; block < 8; ++block)
        {
            fillVoice (buffer, block * 128);
            run (buffer);
        }
        EXPECT_TRUE (allFinite (buffer, 2)) << value;
        EXPECT_TRUE (std::isfinite (processor.outputLevel.load())) << value;
    }
}

TEST_F (AudioBlock, HugeFiniteSamplesGiveFiniteOutput)
{
    juce::AudioBuffer<float> buffer (2, 256);
    // The buffer is refilled before each gain, so peaks reach at most 0.6 × scale, up to 6e29.
    for (float scale : { 1.0e6f, 1.0e20f, 1.0e30f })
    {
        fillVoice (buffer);
        buffer.applyGain (scale);
        run (buffer);
        EXPECT_TRUE (allFinite (buffer, 2)) << scale;
    }
}

TEST (AudioBlockRates, AnyRateAndBlockSizeGivesFiniteOutputForFiniteInput)
{
    // The rates include zero, a negative rate, NaN, infinity and 1 Hz. Each rate gets a new
    // processor with extreme settings.
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1.0, 8000.0, 44100.0, 96000.0, 384000.0 };
    // The sizes include an empty block and sizes on either side of 32. The offset keeps the wave
    // continuous across the blocks of one rate.
    const int sizes[] = { 0, 1, 31, 32, 33, 4096 };

    for (double sampleRate : rates)
    {
        TarvolinVoiceProcessor processor;
        processor.termsAccepted = true;
        processor.prepareToPlay (sampleRate, 512);
        setPlain (processor, "blend", 0.6f);
        setPlain (processor, "delayB", 5.0f);
        setPlain (processor, "lowCut", 300.0f);
        setPlain (processor, "noise", 1.0f);
        setPlain (processor, "micB", 8.0f);

        int offset = 0;
        for (int size : sizes)
        {
            juce::AudioBuffer<float> buffer (2, size);
            fillVoice (buffer, offset);
            offset += size;
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            EXPECT_TRUE (allFinite (buffer, 2)) << "rate " << sampleRate << " size " << size;
        }
        EXPECT_TRUE (std::isfinite (processor.outputLevel.load())) << sampleRate;
    }
}

TEST (AudioBlockLifecycle, BlocksBeforePrepareAndAfterReleaseAreSafe)
{
    TarvolinVoiceProcessor processor;
    processor.termsAccepted = true;

    juce::AudioBuffer<float> buffer (2, 100);
    fillVoice (buffer);
    juce::MidiBuffer midi;
    // Processing before any prepareToPlay must still give finite output.
    processor.processBlock (buffer, midi); // never prepared
    EXPECT_TRUE (allFinite (buffer, 2));

    processor.prepareToPlay (44100.0, 100);
    fillVoice (buffer);
    processor.processBlock (buffer, midi);
    const juce::AudioBuffer<float> processed (buffer);

    processor.releaseResources();
    fillVoice (buffer, 100);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer, 2));
    // After releaseResources, the block must still be finite and not silent, and latency stays at
    // 0.
    EXPECT_GT (buffer.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (AudioBlockLifecycle, PrepareClearsTheSignalState)
{
    TarvolinVoiceProcessor processor;
    processor.termsAccepted = true;
    juce::MidiBuffer midi;

    // Each call prepares again and processes the same 128-sample voice block.
    auto firstBlockAfterPrepare = [&]
    {
        processor.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (2, 128);
        fillVoice (buffer);
        processor.processBlock (buffer, midi);
        return buffer;
    };

    const auto first = firstBlockAfterPrepare();
    juce::AudioBuffer<float> noise (2, 1000);
    // Offset 333 makes this a different stretch of the wave, so the engine's state moves away from
    // where it was after the first block.
    fillVoice (noise, 333);
    processor.processBlock (noise, midi);
    const auto again = firstBlockAfterPrepare();

    // The two first blocks match bit for bit, so prepareToPlay leaves no signal state from earlier
    // audio.
    EXPECT_TRUE (bitIdentical (first, again, 0));
    EXPECT_TRUE (bitIdentical (first, again, 1));
}
