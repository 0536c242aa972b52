#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MicModels.h"

// The dark theme's named colours.
namespace Palette
{
    inline const juce::Colour bgTop     { 0xFF1B1B1F };
    inline const juce::Colour bgBottom  { 0xFF0B0B0D };
    inline const juce::Colour panelTop  { 0xFF18181C };
    inline const juce::Colour panelBot  { 0xFF111114 };
    inline const juce::Colour panelEdge { 0xFF2A2A30 };
    inline const juce::Colour gold      { 0xFFD9B46C };
    inline const juce::Colour goldDark  { 0xFF8A6A32 };
    inline const juce::Colour goldLight { 0xFFF3DCAA };
    inline const juce::Colour text      { 0xFFE9E4DA };
    inline const juce::Colour textDim   { 0xFF8D8A84 };
}

// Accent of a microphone kind; gold for the condensers and for any unknown kind.
juce::Colour kindAccent (tvn::MicKind kind);

class VoiceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VoiceLookAndFeel();
    ~VoiceLookAndFeel() override = default;

    // Interface text: "Helvetica Neue", bold or plain.
    static juce::Font uiFont (float height, bool bold);
    // Titles and model names: "Didot", plain.
    static juce::Font titleFont (float height);
    // The component's own "accent" property (an ARGB word), gold when absent.
    static juce::Colour accentOf (const juce::Component& component);
    // Name of the component property that carries the accent.
    static const juce::Identifier& accentProperty();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceLookAndFeel)
};
