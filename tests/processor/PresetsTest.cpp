// Factory presets served as programs.
#include "Parameters.h"

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>
#include <string>

namespace
{
using testparams::raw;
using testparams::setPlain;
using Values = std::array<float, 17>;

// Reads all 17 raw atomics in testparams::ids order into an array. Whole states can then be
// compared with one ==.
Values rawValues (TarvolinVoiceProcessor& processor)
{
    // The array is zero-initialised, then every slot is overwritten.
    Values v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = processor.apvts.getRawParameterValue (testparams::ids[i])->load();
    return v;
}

// The five parameters a preset leaves alone, set away from their defaults.
void moveUntouchedFive (TarvolinVoiceProcessor& processor)
{
    // Each value sits away from its default: source 11 instead of 0, noise on, input +6, output
    // -3.5 and mix 0.5 instead of 1. A preset that reset any of them would be caught.
    setPlain (processor, "source", 11.0f);
    setPlain (processor, "noise", 1.0f);
    setPlain (processor, "input", 6.0f);
    setPlain (processor, "output", -3.5f);
    setPlain (processor, "mix", 0.5f);
}

// Choices and switches must match exactly. The float values went through normalisation in
// setPlain, so they are compared with a tolerance.
void expectUntouchedFive (TarvolinVoiceProcessor& processor)
{
    EXPECT_EQ (raw (processor, "source"), 11.0f);
    EXPECT_EQ (raw (processor, "noise"), 1.0f);
    EXPECT_NEAR (raw (processor, "input"), 6.0f, 1.0e-5f);
    EXPECT_NEAR (raw (processor, "output"), -3.5f, 1.0e-5f);
    EXPECT_NEAR (raw (processor, "mix"), 0.5f, 1.0e-6f);
}

// Counts the host notifications a processor sends, per parameter index.
struct HostSpy : juce::AudioProcessorListener
{
    // A multiset keeps repeats, so comparing it with a set of single indexes proves each parameter
    // was notified exactly once.
    std::multiset<int> changed;
    // Begin and end both add here, so any gesture at all makes this nonzero.
    int gestures = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

// The program list has ten named entries. Any other index, including the int extremes, gives an
// empty name, and renaming is refused.
TEST (Programs, TenNamedProgramsAndEmptyNamesOutsideTheList)
{
    TarvolinVoiceProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 10);

    // The engine's tests hold the literal names; here they must arrive decoded as UTF-8.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (processor.getProgramName (i), juce::String::fromUTF8 (tvn::factoryPresets()[(size_t) i].name)) << i;

    // Decoded as UTF-8: "á" is one character.
    EXPECT_EQ (processor.getProgramName (2).length(), 25);

    // The extremes check that the index test does not overflow or wrap into the list.
    for (int index : { 10, -1, 11, INT_MAX, INT_MIN })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;

    // changeProgramName leaves factory names as they are.
    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), juce::String::fromUTF8 (tvn::factoryPresets()[2].name));
}

// Program 0 is reported at start, but the parameters keep their layout defaults until a program is
// actually chosen.
TEST (Programs, NewInstanceHasProgramZeroWithoutItsValues)
{
    TarvolinVoiceProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (raw (processor, "distA"), 8.0f);     // preset 0 would give 5
    EXPECT_EQ (raw (processor, "lowCut"), 20.0f);   // preset 0 would give 80
}

// Every program sets its twelve values and leaves the other five as they were.
TEST (Programs, SetCurrentProgramAppliesTwelveValuesAndKeepsFive)
{
    const auto& presets = tvn::factoryPresets();

    for (int index = 0; index < 10; ++index)
    {
        SCOPED_TRACE (index);
        TarvolinVoiceProcessor processor;
        // invertB and delayB are moved too, so the preset's own zero for them can be seen.
        moveUntouchedFive (processor);
        setPlain (processor, "invertB", 1.0f);
        setPlain (processor, "delayB", 2.5f);

        processor.setCurrentProgram (index);

        const auto& p = presets[static_cast<size_t> (index)].params;
        EXPECT_EQ (processor.getCurrentProgram(), index);
        EXPECT_EQ (raw (processor, "micA"), static_cast<float> (p.micA));
        EXPECT_EQ (raw (processor, "micB"), static_cast<float> (p.micB));
        EXPECT_NEAR (raw (processor, "distA"), p.distA, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "angleA"), p.angleA, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "colourA"), p.colourA, 1.0e-5f);
        EXPECT_NEAR (raw (processor, "distB"), p.distB, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "angleB"), p.angleB, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "colourB"), p.colourB, 1.0e-5f);
        EXPECT_NEAR (raw (processor, "blend"), p.blend, 1.0e-5f);
        // Every program puts the B delay and polarity back to zero, whatever they were before.
        EXPECT_EQ (raw (processor, "delayB"), 0.0f);
        EXPECT_EQ (raw (processor, "invertB"), 0.0f);
        EXPECT_NEAR (raw (processor, "lowCut"), p.lowCut, 1.0e-3f);
        expectUntouchedFive (processor);

        // The render thread's next snapshot sees the preset.
        const auto snapshot = processor.currentParams();
        EXPECT_EQ (snapshot.micA, p.micA);
        EXPECT_EQ (snapshot.micB, p.micB);
        EXPECT_FALSE (snapshot.invertB);
    }
}

// Pins one program's twelve values as literals, independent of the engine's preset table.
TEST (Programs, ProgramEightGivesItsListedValues)
{
    TarvolinVoiceProcessor processor;
    moveUntouchedFive (processor);
    processor.setCurrentProgram (8);

    EXPECT_EQ (processor.getCurrentProgram(), 8);
    EXPECT_EQ (raw (processor, "micA"), 8.0f);
    EXPECT_EQ (raw (processor, "micB"), 6.0f);
    EXPECT_NEAR (raw (processor, "distA"), 15.0f, 1.0e-4f);
    EXPECT_EQ (raw (processor, "angleA"), 0.0f);
    EXPECT_NEAR (raw (processor, "colourA"), 0.5f, 1.0e-6f);
    EXPECT_NEAR (raw (processor, "distB"), 15.0f, 1.0e-4f);
    EXPECT_EQ (raw (processor, "angleB"), 0.0f);
    EXPECT_NEAR (raw (processor, "colourB"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (raw (processor, "blend"), 0.45f, 1.0e-6f);
    EXPECT_EQ (raw (processor, "delayB"), 0.0f);
    EXPECT_EQ (raw (processor, "invertB"), 0.0f);
    EXPECT_NEAR (raw (processor, "lowCut"), 40.0f, 1.0e-3f);
    expectUntouchedFive (processor);
}

// distA is moved after choosing program 4, so a stray reapplication of program 4 would also show
// up as a changed value.
TEST (Programs, IndexesOutsideTheListChangeNothing)
{
    TarvolinVoiceProcessor processor;
    processor.setCurrentProgram (4);
    setPlain (processor, "distA", 21.0f);
    const auto before = rawValues (processor);

    for (int index : { -1, 10, 11, INT_MAX, INT_MIN })
    {
        // setCurrentProgram and applyPreset are both checked, since each takes an index from
        // outside.
        processor.setCurrentProgram (index);
        processor.applyPreset (index);
        EXPECT_EQ (processor.getCurrentProgram(), 4) << index;
        EXPECT_EQ (rawValues (processor), before) << index;
    }
}

// applyPreset records the index as the current program. Choosing that program again restores all
// of its values after the user has moved them.
TEST (Programs, ApplyPresetRecordsItsIndexAndRestoresTheCurrentProgram)
{
    TarvolinVoiceProcessor processor;
    processor.applyPreset (3);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_NEAR (raw (processor, "distA"), 6.0f, 1.0e-4f);

    // The user moves knobs; choosing the current program again restores it.
    setPlain (processor, "distA", 20.0f);
    setPlain (processor, "blend", 0.8f);
    setPlain (processor, "micB", 9.0f);
    processor.applyPreset (processor.getCurrentProgram());
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_NEAR (raw (processor, "distA"), 6.0f, 1.0e-4f);
    // 0 and 3 are program 3's blend and micB, not the layout defaults 0 and 4.
    EXPECT_EQ (raw (processor, "blend"), 0.0f);
    EXPECT_EQ (raw (processor, "micB"), 3.0f);
}

// The twelve changes reach the host as ordinary notified changes, without gestures.
TEST (Programs, PresetChangesAreNotifiedToTheHost)
{
    TarvolinVoiceProcessor processor;
    HostSpy spy;
    // The spy listens only around the program change, so construction and other setup send nothing
    // to it.
    processor.addListener (&spy);
    processor.setCurrentProgram (8);
    processor.removeListener (&spy);

    std::multiset<int> expected;
    const auto& parameters = processor.getParameters();
    // Each identifier is mapped to its host index by a search over the parameter list, rather than
    // by relying on order.
    for (const char* id : { "micA", "distA", "angleA", "colourA", "micB", "distB", "angleB", "colourB", "blend", "delayB",
                            "invertB", "lowCut" })
        for (auto* parameter : parameters)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                expected.insert (ranged->getParameterIndex());

    // Twelve matches mean every identifier was found, so the comparison below covers all of them.
    ASSERT_EQ (expected.size(), 12u);
    EXPECT_EQ (spy.changed, expected);
    EXPECT_EQ (spy.gestures, 0);
}
