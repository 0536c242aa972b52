/*
 * Listener that tallies parameter changes and gesture begins and ends reported by a processor, so
 * tests can check what a host would be told.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tvtest
{
// Counts what a host would see of parameter changes.
struct HostView : public juce::AudioProcessorListener
{
    // One count per call, so a single gesture may add several changes.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int changes = 0, begins = 0, ends = 0;
};
} // namespace tvtest
