#pragma once

#include <juce_core/juce_core.h>

// Folders the test binary made for itself at start-up; the real home is never used.
namespace testenv
{
// Fresh temporary folder that $XDG_CONFIG_HOME points at by default.
juce::File configRoot();
// Fresh temporary folder that $HOME points at.
juce::File homeRoot();
// A new, not yet existing folder inside the temporary area.
juce::File newScratchFolder();
} // namespace testenv
