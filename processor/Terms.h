#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The consent record: a per-user settings file that remembers the accepted terms of use.
namespace Terms
{
// True exactly when the settings file holds "termsVersion" equal to "1.0".
// Opens the file afresh on every call; reading creates no file and no folder.
bool isAccepted();

// The first of the user's preferred languages as the system names it ("en-GB",
// "pt_BR.UTF-8"), or an empty text when there is none.
// macOS: the first entry of the user's preferred languages. Elsewhere: the first of
// LANGUAGE (its first item), LC_ALL, LC_MESSAGES and LANG that is set, not empty and
// neither "C" nor "POSIX".
juce::String preferredLanguage();

// Replaces where preferredLanguage() comes from, for tests; an empty function restores
// the system's.
void setPreferredLanguageSource (std::function<juce::String()> source);

// The text stored as "termsAcceptedAt" for a moment: its local date and time in ISO 8601
// form with milliseconds, then the offset from UTC, "Z" when there is none
// (2030-03-07T09:05:03.040-03:00).
juce::String acceptedAtText (juce::Time moment);

// The terms overlay's language for a language name, by how it begins (any case):
// "pt" 0, "en" 1, "es" 2, "it" 3; Portuguese (0) for anything else.
int languageIndex (const juce::String& language);
} // namespace Terms

// The terms of use over the whole editor: in consent mode a tick box and an accept
// button that writes the consent record; in view-only mode a close button. It holds the
// keyboard focus among its own controls: Tab never leaves it for a control beneath.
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

    // Consent mode: the line that says the last accept could not be saved, in the current
    // language, with the settings file's path and the system's reason when it gave one.
    // Shown until an accept succeeds.
    juce::Label saveFailedLabel;
    juce::String saveFailedPath;
    juce::String saveFailedReason;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TermsOverlay)
};
