#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state block: the parameter tree plus "program", as XML in the framework's
// binary wrapper (magic "VC2!", 32-bit text length, the text, a zero byte).
namespace SavedState
{
// Replaces destData with the block for the tree. Sets "program" on that tree: pass a copy.
void write (juce::ValueTree state, int program, juce::MemoryBlock& destData);

// The tree a block holds, with every parameter value finite and in its range; an invalid
// tree when the block is not the plug-in's own or holds text the XML parser must not see.
juce::ValueTree read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& apvts);

// The tree's "program" as the framework converts it to an integer; 0 when absent.
int programOf (const juce::ValueTree& state);
} // namespace SavedState
