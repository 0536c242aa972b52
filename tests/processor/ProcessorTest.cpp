// The processor object: fixed answers, bus layouts, the parameter snapshot.
#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Writes the atomic directly, bypassing range and normalisation. This can feed the snapshot values
// a host setter never could, such as 3.7 for a choice or NaN.
void setRaw (TarvolinVoiceProcessor& processor, const char* id, float value)
{
    processor.apvts.getRawParameterValue (id)->store (value);
}

// Builds a layout with exactly one input bus and one output bus.
juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

// Fixed answers: no MIDI, no tail and no latency, plus one stereo bus each way named "Input" and
// "Output".
TEST (Processor, FixedAnswers)
{
    TarvolinVoiceProcessor processor;
    EXPECT_EQ (processor.getName(), "Tarvolin Voice");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    // This is the type name of the state tree.
    EXPECT_EQ (processor.apvts.state.getType().toString(), "TarvolinVoice");
}

TEST (Processor, AcceptsMonoToMonoAndStereoToStereoOnly)
{
    using Set = juce::AudioChannelSet;
    TarvolinVoiceProcessor processor;

    struct Case { const char* what; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    // These layouts leave one side with an empty bus list.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());

    const Case cases[] = {
        { "mono to mono", layout (Set::mono(), Set::mono()), true },
        { "stereo to stereo", layout (Set::stereo(), Set::stereo()), true },
        { "mono to stereo", layout (Set::mono(), Set::stereo()), false },
        { "stereo to mono", layout (Set::stereo(), Set::mono()), false },
        { "no input bus", noInput, false },
        { "no output bus", noOutput, false },
        { "disabled to disabled", layout (Set::disabled(), Set::disabled()), false },
        { "5.1 to 5.1", layout (Set::create5point1(), Set::create5point1()), false },
        { "quadraphonic", layout (Set::quadraphonic(), Set::quadraphonic()), false },
        { "discrete 2 to discrete 2", layout (Set::discreteChannels (2), Set::discreteChannels (2)), false },
        { "LCR to LCR", layout (Set::createLCR(), Set::createLCR()), false },
    };

    for (const auto& c : cases)
    {
        // Accepted layouts must also be taken by setBusesLayout. The accepted cases run mono
        // first, so the processor ends in stereo.
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_TRUE (processor.setBusesLayout (c.layout)) << c.what;
        }
    }

    // setBusesLayout must also refuse a mismatched pair, not just checkBusesLayoutSupported.
    EXPECT_FALSE (processor.setBusesLayout (layout (Set::mono(), Set::stereo())));
}

// Choices are truncated toward zero: 3.7 gives 3, 9.99 gives 9, -0.7 gives 0 and -1.5 gives -1,
// where a floor would give -2. Switches are on only above 0.5, so 0.5 is off and 0.51 is on.
TEST (Processor, SnapshotTruncatesChoicesAndThresholdsSwitches)
{
    TarvolinVoiceProcessor processor;

    setRaw (processor, "micA", 3.7f);
    setRaw (processor, "micB", 9.99f);
    setRaw (processor, "source", -0.7f);
    setRaw (processor, "invertB", 0.5f);
    setRaw (processor, "noise", 0.51f);
    auto p = processor.currentParams();
    EXPECT_EQ (p.micA, 3);
    EXPECT_EQ (p.micB, 9);
    EXPECT_EQ (p.source, 0);
    EXPECT_FALSE (p.invertB);
    EXPECT_TRUE (p.noise);

    setRaw (processor, "source", -1.5f);
    setRaw (processor, "invertB", 1.0f);
    setRaw (processor, "noise", 0.0f);
    p = processor.currentParams();
    EXPECT_EQ (p.source, -1);
    EXPECT_TRUE (p.invertB);
    EXPECT_FALSE (p.noise);

    // Out-of-range floats pass unchanged; the engine bounds them.
    setRaw (processor, "distA", 55.5f);
    setRaw (processor, "blend", -3.0f);
    setRaw (processor, "lowCut", 20.6f);
    setRaw (processor, "output", -99.0f);
    p = processor.currentParams();
    EXPECT_EQ (p.distA, 55.5f);
    EXPECT_EQ (p.blend, -3.0f);
    EXPECT_EQ (p.lowCut, 20.6f);
    EXPECT_EQ (p.output, -99.0f);
}

// A fresh processor's snapshot must equal a default-built engine VoiceParams, field by field.
TEST (Processor, SnapshotOfANewInstanceIsTheDefaults)
{
    TarvolinVoiceProcessor processor;
    const auto p = processor.currentParams();
    const tvn::VoiceParams d;
    EXPECT_EQ (p.micA, d.micA);
    EXPECT_EQ (p.micB, d.micB);
    EXPECT_EQ (p.source, d.source);
    EXPECT_EQ (p.distA, d.distA);
    EXPECT_EQ (p.angleA, d.angleA);
    EXPECT_EQ (p.colourA, d.colourA);
    EXPECT_EQ (p.distB, d.distB);
    EXPECT_EQ (p.angleB, d.angleB);
    EXPECT_EQ (p.colourB, d.colourB);
    EXPECT_EQ (p.blend, d.blend);
    EXPECT_EQ (p.delayB, d.delayB);
    EXPECT_EQ (p.invertB, d.invertB);
    EXPECT_EQ (p.lowCut, d.lowCut);
    EXPECT_EQ (p.noise, d.noise);
    EXPECT_EQ (p.input, d.input);
    EXPECT_EQ (p.output, d.output);
    EXPECT_EQ (p.mix, d.mix);
}

// Values set through the normalised host setter reach the snapshot. The floats go through
// normalisation and back, hence the tolerances.
TEST (Processor, SnapshotFollowsTheHostsParameterChanges)
{
    TarvolinVoiceProcessor processor;
    auto set = [&] (const char* id, float plain)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };

    set ("micA", 7.0f);
    set ("distB", 22.5f);
    set ("delayB", 2.5f);
    set ("invertB", 1.0f);
    set ("source", 11.0f);
    set ("mix", 0.25f);

    const auto p = processor.currentParams();
    EXPECT_EQ (p.micA, 7);
    EXPECT_NEAR (p.distB, 22.5f, 1e-4f);
    EXPECT_NEAR (p.delayB, 2.5f, 1e-4f);
    EXPECT_TRUE (p.invertB);
    EXPECT_EQ (p.source, 11);
    EXPECT_NEAR (p.mix, 0.25f, 1e-6f);
}

// Each non-finite raw value has to be replaced by that field's engine default, for every one of
// the 17 parameters.
TEST (Processor, NonFiniteRawValuesBecomeTheDefaults)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    const char* ids[] = { "micA", "distA", "angleA", "colourA", "micB", "distB", "angleB", "colourB", "blend",
                          "delayB", "invertB", "source", "lowCut", "noise", "input", "output", "mix" };

    for (float value : bad)
    {
        TarvolinVoiceProcessor processor;
        // Move every parameter off its default first, so a default can only come from the guard.
        for (const char* id : ids)
        {
            auto* param = processor.apvts.getParameter (id);
            // A normalised default above 0.5 is moved to 0.1, any other to 0.9. For example, mix
            // at 1.0 goes to 0.1 and micA at 0 goes to 0.9.
            param->setValueNotifyingHost (param->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
        }
        for (const char* id : ids)
            setRaw (processor, id, value);

        const auto p = processor.currentParams();
        const tvn::VoiceParams d;
        EXPECT_EQ (p.micA, d.micA) << value;
        EXPECT_EQ (p.micB, d.micB) << value;
        EXPECT_EQ (p.source, d.source) << value;
        EXPECT_EQ (p.distA, d.distA) << value;
        EXPECT_EQ (p.angleA, d.angleA) << value;
        EXPECT_EQ (p.colourA, d.colourA) << value;
        EXPECT_EQ (p.distB, d.distB) << value;
        EXPECT_EQ (p.angleB, d.angleB) << value;
        EXPECT_EQ (p.colourB, d.colourB) << value;
        EXPECT_EQ (p.blend, d.blend) << value;
        EXPECT_EQ (p.delayB, d.delayB) << value;
        EXPECT_EQ (p.invertB, d.invertB) << value;
        EXPECT_EQ (p.lowCut, d.lowCut) << value;
        EXPECT_EQ (p.noise, d.noise) << value;
        EXPECT_EQ (p.input, d.input) << value;
        EXPECT_EQ (p.output, d.output) << value;
        EXPECT_EQ (p.mix, d.mix) << value;
    }
}

// Only finiteness and a valid mic index are required here. Which value a NaN becomes is left open.
TEST (Processor, NaNFromTheHostsNormalisedSetterNeverReachesTheSnapshot)
{
    TarvolinVoiceProcessor processor;
    for (const char* id : { "distA", "micB", "noise", "mix" })
        processor.apvts.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto p = processor.currentParams();
    EXPECT_TRUE (std::isfinite (p.distA));
    EXPECT_TRUE (std::isfinite (p.mix));
    EXPECT_GE (p.micB, 0);
    EXPECT_LE (p.micB, 9);
}

// Conversion to int saturates. 1e30 gives the int32 maximum and -1e30 the minimum. 2147483648 is
// 2^31, one past the maximum, so it also clamps to the maximum.
TEST (Processor, HugeChoiceValuesSaturateInsteadOfOverflowing)
{
    TarvolinVoiceProcessor processor;
    setRaw (processor, "micA", 1.0e30f);
    setRaw (processor, "micB", -1.0e30f);
    setRaw (processor, "source", 2147483648.0f);
    const auto p = processor.currentParams();
    EXPECT_EQ (p.micA, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (p.micB, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ (p.source, std::numeric_limits<std::int32_t>::max());
}
