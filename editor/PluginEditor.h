#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "LookAndFeel.h"

#include <ResponseCurves.h>
#include <VoiceEngine.h>

#include <vector>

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

//==============================================================================
// One microphone's panel: model box, drawing, name, info and description lines, and
// its distance, angle and colour knobs, all in the accent of the model's kind.
class MicPanel : public juce::Component
{
public:
    MicPanel (juce::AudioProcessorValueTreeState& apvts, bool isA);
    ~MicPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Brings the panel in line with its model parameter; does nothing when the model
    // index has not changed since the last call.
    void refresh();

    juce::AudioProcessorValueTreeState& apvts;
    const bool isA;
    const juce::String paramId;
    juce::ComboBox modelBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modelAttachment;
    MicArt art;
    juce::Label nameLabel;
    juce::Label infoLabel;
    juce::Label descriptionLabel;
    Knob distKnob;
    Knob angleKnob;
    Knob colourKnob;
    juce::Colour accentColour;
    float lastAlpha = 1.0f;   // written by the editor's timer only
    int lastModel = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicPanel)
};

//==============================================================================
// Input and output peak bars, -60 to 0 dBFS.
class Meter : public juce::Component
{
public:
    Meter() = default;
    ~Meter() override = default;

    void paint (juce::Graphics& g) override;

    float levelIn = 0.0f;    // linear, 1 = 0 dBFS
    float levelOut = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

//==============================================================================
class TarvolinVoiceProcessor;

// Frequency response of mic A, mic B and their blend, 20 Hz to 20 kHz over +/-18 dB,
// computed by a private engine from the processor's current parameters.
class ResponseView : public juce::Component
{
public:
    explicit ResponseView (TarvolinVoiceProcessor& processor);
    ~ResponseView() override;

    // Takes a new parameter snapshot and recomputes the three curves; does nothing while
    // neither the settings the curves show nor the width have changed.
    void update();

    void paint (juce::Graphics& g) override;

    const std::vector<float>& getCurveA() const noexcept { return curveA; }
    const std::vector<float>& getCurveB() const noexcept { return curveB; }
    const std::vector<float>& getCurveSum() const noexcept { return curveSum; }

private:
    TarvolinVoiceProcessor& processorRef;
    tvn::VoiceEngine engine;
    std::vector<float> curveA;
    std::vector<float> curveB;
    std::vector<float> curveSum;
    float blend = 0.0f;
    juce::Colour accentA;
    juce::Colour accentB;

    // Point frequencies and unit-circle terms for the current width, and the evaluator.
    tvn::ResponseCurves evaluator;
    // The snapshot the curves were computed from; while it stands, update does nothing.
    tvn::VoiceParams shownParams;
    bool hasCurves = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResponseView)
};

//==============================================================================
class TermsOverlay;

// The plug-in's window: two microphone panels, the response plot, six knobs, the
// polarity, noise and source controls, the meters, the preset box, and the terms
// overlay while consent is missing or the terms are being read.
class TarvolinVoiceEditor : public juce::AudioProcessorEditor,
                            private juce::Timer
{
public:
    explicit TarvolinVoiceEditor (TarvolinVoiceProcessor& p);
    ~TarvolinVoiceEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Every 33 ms: panels, plot, meters, program and consent.
    void timerCallback() override;

    // Keeps the keyboard focus out of the controls beneath an open overlay.
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    // Opens the terms overlay over the whole window; replaces one already open.
    void showTerms (bool viewOnly);

    // The About box's message.
    static juce::String aboutText();

    // Background, glow, titles, rule and footer are drawn once into an image and
    // blitted afterwards; off draws them afresh on every paint.
    void setBackgroundCached (bool shouldCache);

    TarvolinVoiceProcessor& processorRef;
    VoiceLookAndFeel lnf;
    juce::ComboBox presetBox;
    juce::TextButton termsButton;
    juce::TextButton aboutButton;
    MicPanel micPanelA;
    MicPanel micPanelB;
    ResponseView responseView;
    Knob blendKnob;
    Knob delayKnob;
    Knob lowCutKnob;
    Knob inputKnob;
    Knob outputKnob;
    Knob mixKnob;
    juce::TextButton invertButton;
    juce::ToggleButton noiseToggle;
    juce::Label sourceLabel;
    juce::ComboBox sourceBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> invertAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> noiseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> sourceAttachment;
    Meter meter;
    std::unique_ptr<TermsOverlay> termsOverlay;
    int lastProgram = -1;

private:
    void presetChosen();
    void showAbout();
    void paintBackground (juce::Graphics& g) const;
    void applyPanelAlpha (MicPanel& panel, float alpha);
    void focusTerms();
    void closeTerms();

    juce::Image background;       // the static picture behind the children
    float backgroundScale = 0.0f; // physical pixels per point it was drawn at
    bool cacheBackground = true;

    // The keyboard focus goes into an overlay once it is on screen (the framework cannot
    // give it before), and back to where it was before the overlay when the overlay goes.
    int takeKeyboardTicks = 0;
    juce::Component::SafePointer<juce::Component> focusBeforeTerms;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvolinVoiceEditor)
};
