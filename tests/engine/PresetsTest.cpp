/*
 * Checks the built-in preset list returned by factoryPresets: its order, exact UTF-8 names and
 * stored parameter values. It also checks that every value sits on its parameter's range and step,
 * and that the fields a preset does not apply keep neutral values. Further checks confirm that the
 * list is built once, is the same object across threads and does not allocate after the first
 * call, and that each preset's params can drive a VoiceEngine with finite output.
 */
#include "VoiceEngine.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using tvn::Preset;
using tvn::VoiceParams;
using tvn::factoryPresets;

namespace
{
// Names as UTF-8 bytes, written with escapes so the check does not depend on the
// source file's encoding: \xc3\xa1 á, \xc3\xa7 ç, \xc3\xa3 ã, \xc3\xba ú.
const char* const expectedNames[] = {
    "Voz ao vivo (Live 835)",
    "Live 835 + Studio 87 (corpo)",
    "Palco cl\xc3\xa1ssico (Stage 58)",
    "Podcast (Broadcast 7)",
    "Locu\xc3\xa7\xc3\xa3o de r\xc3\xa1" "dio (Radio 20)",
    "Est\xc3\xba" "dio limpo (Studio 87)",
    "Vintage quente (Tube 47)",
    "Pop moderno (Pop 800)",
    "Fita + condensador (121 + 414)",
    "M\xc3\xa3o de est\xc3\xba" "dio (Stage Cond 105)",
};

// Holds ten of the twelve values checked per preset; delayB and invertB are expected to be 0 and
// false for every preset and are checked directly.
struct Expected
{
    int micA, micB;
    float distA, angleA, colourA, distB, angleB, colourB, blend, lowCut;
};

const Expected expectedValues[] = {
    { 0, 4,  5.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.0f,  80.0f },
    { 0, 4,  5.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.35f, 70.0f },
    { 1, 4,  4.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.0f,  90.0f },
    { 2, 3,  6.0f, 0.0f, 0.5f,  8.0f, 0.0f, 0.5f, 0.0f,  60.0f },
    { 3, 2,  4.0f, 0.0f, 0.5f,  6.0f, 0.0f, 0.5f, 0.25f, 50.0f },
    { 4, 6, 15.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.3f, 0.0f,  40.0f },
    { 5, 8, 12.0f, 0.0f, 0.7f, 20.0f, 0.0f, 0.5f, 0.0f,  40.0f },
    { 7, 4, 10.0f, 0.0f, 0.5f, 15.0f, 0.0f, 0.5f, 0.0f,  60.0f },
    { 8, 6, 15.0f, 0.0f, 0.5f, 15.0f, 0.0f, 0.3f, 0.45f, 40.0f },
    { 9, 0,  5.0f, 0.0f, 0.4f,  5.0f, 0.0f, 0.4f, 0.0f,  80.0f },
};

// True when v lies in [lo, hi] and on the grid lo + k * step (to float precision).
bool onGrid (float v, double lo, double hi, double step)
{
    // Values outside the range fail first, so the grid test below only sees in-range values.
    if (v < lo || v > hi)
        return false;
    // k is the number of steps from lo, so it should be a whole number: blend 0.35f with step 0.01
    // gives k ≈ 35. The 1e-3 tolerance absorbs float rounding and still rejects values that fall
    // between steps.
    const double k = (v - lo) / step;
    return std::abs (k - std::round (k)) < 1.0e-3;
}
} // namespace

TEST (Presets, TenInProgramOrderWithExactUtf8Names)
{
    const auto& presets = factoryPresets();
    // Stops here if the count is wrong, so the loop never reads past the ten expected names.
    ASSERT_EQ (presets.size(), 10u);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        ASSERT_NE (presets[i].name, nullptr) << "program " << i;
        EXPECT_EQ (std::string (presets[i].name), std::string (expectedNames[i])) << "program " << i;
    }
    // "Palco clássico (Stage 58)" is 25 characters, 26 bytes.
    EXPECT_EQ (std::strlen (presets[2].name), 26u);
}

TEST (Presets, TwelveValuesOfEveryPreset)
{
    const auto& presets = factoryPresets();
    // The table of expected values has to line up index by index with the preset list.
    ASSERT_EQ (presets.size(), std::size (expectedValues));
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        const VoiceParams& p = presets[i].params;
        const Expected& e = expectedValues[i];
        EXPECT_EQ (p.micA, e.micA);
        EXPECT_EQ (p.micB, e.micB);
        EXPECT_EQ (p.distA, e.distA);
        EXPECT_EQ (p.angleA, e.angleA);
        EXPECT_EQ (p.colourA, e.colourA);
        EXPECT_EQ (p.distB, e.distB);
        EXPECT_EQ (p.angleB, e.angleB);
        EXPECT_EQ (p.colourB, e.colourB);
        EXPECT_EQ (p.blend, e.blend);
        // Every preset stores no delay on B and polarity off.
        EXPECT_EQ (p.delayB, 0.0f);
        EXPECT_FALSE (p.invertB);
        EXPECT_EQ (p.lowCut, e.lowCut);
    }
}

// Every preset turns polarity off and holds the neutral values for the five
// parameters a preset never applies.
TEST (Presets, PolarityOffAndUnappliedFieldsNeutral)
{
    for (const Preset& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        EXPECT_FALSE (preset.params.invertB);
        EXPECT_EQ (preset.params.source, 0);
        EXPECT_FALSE (preset.params.noise);
        EXPECT_EQ (preset.params.input, 0.0f);
        EXPECT_EQ (preset.params.output, 0.0f);
        EXPECT_EQ (preset.params.mix, 1.0f);
    }
}

// A value off its parameter's range or step would be moved when applied; every
// preset value must survive unchanged.
TEST (Presets, ValuesLieOnTheParameterGrids)
{
    // Mic indexes must be valid positions in the model catalogue, not values the engine would
    // clamp.
    const auto modelCount = static_cast<int> (tvn::micModels().size());
    for (const Preset& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const VoiceParams& p = preset.params;
        EXPECT_GE (p.micA, 0);
        EXPECT_LT (p.micA, modelCount);
        EXPECT_GE (p.micB, 0);
        EXPECT_LT (p.micB, modelCount);
        // Ranges and steps: distance 2 to 30 in 0.1, angle 0 to 90 in 1, colour and blend 0 to 1
        // in 0.01, delay 0 to 5 in 0.01, low cut 20 to 300 in 1.
        EXPECT_TRUE (onGrid (p.distA, 2.0, 30.0, 0.1));
        EXPECT_TRUE (onGrid (p.distB, 2.0, 30.0, 0.1));
        EXPECT_TRUE (onGrid (p.angleA, 0.0, 90.0, 1.0));
        EXPECT_TRUE (onGrid (p.angleB, 0.0, 90.0, 1.0));
        EXPECT_TRUE (onGrid (p.colourA, 0.0, 1.0, 0.01));
        EXPECT_TRUE (onGrid (p.colourB, 0.0, 1.0, 0.01));
        EXPECT_TRUE (onGrid (p.blend, 0.0, 1.0, 0.01));
        EXPECT_TRUE (onGrid (p.delayB, 0.0, 5.0, 0.01));
        EXPECT_TRUE (onGrid (p.lowCut, 20.0, 300.0, 1.0));
    }
}

TEST (Presets, BuiltOnceAndAllocationFreeAfterwards)
{
    // The first call comes before the scope opens, so whatever building the list allocates is not
    // counted.
    const auto* first = &factoryPresets();
    const char* firstName = first->front().name;

    tvtest::AllocationScope scope;
    const auto* again = &factoryPresets();
    EXPECT_EQ (scope.count(), 0);
    EXPECT_EQ (first, again);
    // The same name pointer shows that the list was not rebuilt or copied between the two calls.
    EXPECT_EQ (firstName, again->front().name);
}

TEST (Presets, SameListSeenFromSeveralThreads)
{
    // Each thread writes only its own element, so the threads share nothing apart from the call
    // itself.
    const std::vector<Preset>* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &factoryPresets(); });
    // All threads are joined before the results are read.
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ (s, &factoryPresets());
}

// A preset's snapshot drives an engine like any other: output stays finite.
TEST (Presets, EveryPresetRunsThroughTheEngine)
{
    for (const Preset& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        tvn::VoiceEngine engine;
        // Each preset gets a freshly prepared stereo engine at 48 kHz, so no state carries over
        // from the preset before.
        engine.prepare (48000.0, 2);
        engine.setParams (preset.params);
        std::vector<float> left (32), right (32);
        for (int block = 0; block < 20; ++block)
        {
            for (int i = 0; i < 32; ++i)
                left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] = std::sin (0.05f * static_cast<float> (block * 32 + i)) * 0.5f;
            float* channels[] = { left.data(), right.data() };
            engine.process (channels, 2, 32);
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (left[static_cast<size_t> (i)]) && std::isfinite (right[static_cast<size_t> (i)]));
        }
    }
}
