#pragma once

// The consent record: a per-user settings file that remembers the accepted terms of use.
namespace Terms
{
// True exactly when the settings file holds "termsVersion" equal to "1.0".
// Opens the file afresh on every call; reading creates no file and no folder.
bool isAccepted();
} // namespace Terms

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The terms of use over the whole editor: in consent mode a tick box and an accept
// button that writes the consent record; in view-only mode a close button.
class TermsOverlay : public juce::Component
{
public:
    TermsOverlay (std::function<void()> onDone, bool viewOnly);
    ~TermsOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onDone;
    const bool viewOnly;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    juce::ComboBox languageBox;
    juce::TextEditor termsText;
    juce::ToggleButton agreeToggle;
    juce::TextButton acceptButton;
    juce::TextButton closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TermsOverlay)
};
