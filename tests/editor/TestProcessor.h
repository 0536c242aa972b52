#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tvtest
{
// A processor with a few parameters shaped like the plug-in's.
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor() : apvts (*this, nullptr, "Test", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        const auto withUnit = [] (const char* unit)
        {
            return juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [unit] (float v, int) { return juce::String (v, 1) + " " + unit; });
        };
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "input", 1 }, "Input",
                                                            juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f, withUnit ("dB")));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "distA", 1 }, "Distance A",
                                                            juce::NormalisableRange<float> (2.0f, 30.0f, 0.1f), 8.0f, withUnit ("cm")));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "blend", 1 }, "Blend",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lowCut", 1 }, "Low Cut",
                                                            juce::NormalisableRange<float> (-40.0f, 0.0f, 0.1f), -40.0f));
        return l;
    }

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};
} // namespace tvtest
