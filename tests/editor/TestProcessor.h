/*
 * Defines a processor for editor tests with four float parameters: input and distance show one
 * decimal plus a unit, so 8.0 in distA shows as "8.0 cm", while blend and low cut keep the default
 * text. The layout is built by a static function so it exists before the PlainProcessor base is
 * constructed from it.
 */
#pragma once

#include "PlainProcessor.h"

namespace tvtest
{
// A processor with a few parameters shaped like the plug-in's.
class TestProcessor : public PlainProcessor
{
public:
    TestProcessor() : PlainProcessor (layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // Each unit is captured as a pointer; the int argument, the maximum text length, is
        // ignored.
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
        // Low cut runs from -40 to 0 and defaults to its lowest value, -40.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lowCut", 1 }, "Low Cut",
                                                            juce::NormalisableRange<float> (-40.0f, 0.0f, 0.1f), -40.0f));
        return l;
    }
};
} // namespace tvtest
