#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "LookAndFeel.h"

//==============================================================================
// A captioned rotary dial with its value box, bound to one parameter.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& apvts, const char* paramID, const juce::String& caption);
    ~Knob() override;

    // Stores the colour on the dial as its "accent" property and repaints it.
    void setAccent (juce::Colour colour);

    void resized() override;

    juce::Slider slider;
    juce::Label label;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

//==============================================================================
// Vector drawing of one catalogue microphone, outlined in its kind's accent.
class MicArt : public juce::Component
{
public:
    MicArt() = default;
    ~MicArt() override = default;

    void paint (juce::Graphics& g) override;

    // Catalogue index of the model to draw; clamped to the catalogue when drawing.
    int modelIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicArt)
};
