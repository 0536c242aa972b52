#pragma once

#include <PluginProcessor.h>

#include <gtest/gtest.h>

// Parameter access shared by the processor tests.
namespace testparams
{
// The seventeen identifiers, in host order.
inline const char* const ids[] = { "micA", "distA", "angleA", "colourA", "micB", "distB", "angleB", "colourB", "blend",
                                   "delayB", "invertB", "source", "lowCut", "noise", "input", "output", "mix" };

// Sets a parameter to a value in its own units, as a host would.
inline void setPlain (TarvolinVoiceProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The raw value the processor reads.
inline float raw (TarvolinVoiceProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace testparams
