/*
 * Checks how a MicSlot switches between its two MicChannels when a new model is chosen. The first
 * choice, or any choice while instant is set, lands on the active channel at once. Any later
 * change resets the idle channel, makes it active and crossfades to it, with fade rising by
 * fadeStep once per frame. A request that arrives during a fade is only recorded in pendingModel
 * and starts on the frame that ends the fade. The helpers copy the engine's call order: update
 * both channels once per control block, then process every channel of a frame, with the last one
 * advancing the fade.
 */
#include "MicSlot.h"
#include "MicModels.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <limits>

using tvn::MicChannel;
using tvn::MicSlot;

namespace
{
// Copies the float's bytes into an integer so two results count as equal only when every bit
// matches; == on floats would treat -0 and +0 as equal, and NaN as unequal to itself.
std::uint32_t bits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

// What the engine does every control block: update all channels.
void updateChannels (MicSlot& s)
{
    // Both channels are updated because either one can be the active one after a setModel.
    s.micChannels[0].update();
    s.micChannels[1].update();
}

// A slot that has made its first selection and has its coefficients.
MicSlot selected (int model)
{
    // On a fresh slot the first setModel is immediate, so the returned slot has the model on
    // channel 0, active 0 and fade 1, with no crossfade running.
    MicSlot s;
    s.setModel (model);
    updateChannels (s);
    return s;
}

// Frames, processed as the engine does (every channel, last one advancing), until fade is 1.
int framesUntilSettled (MicSlot& s, int channels)
{
    int frames = 0;
    // The 100000-frame cap stops a fade that never reaches 1 from hanging the test; it then shows
    // up as a wrong count.
    while (s.fade < 1.0f && frames < 100000)
    {
        for (int ch = 0; ch < channels; ++ch)
            s.process (0.1f, ch, ch == channels - 1);
        ++frames;
    }
    return frames;
}
} // namespace

TEST (MicSlot, InitialState)
{
    const MicSlot s;
    EXPECT_EQ (s.active, 0);
    EXPECT_EQ (s.previous, 1);
    EXPECT_EQ (s.fade, 1.0f);
    EXPECT_EQ (s.fadeStep, 0.001f);
    EXPECT_EQ (s.pendingModel, 0);
    EXPECT_TRUE (s.fresh);
    EXPECT_FALSE (s.instant);
    EXPECT_EQ (s.micChannels[0].model, 0);
    EXPECT_EQ (s.micChannels[1].model, 0);
}

TEST (MicSlot, FirstSelectionIsImmediateSecondCrossfades)
{
    MicSlot s;
    // Cleared first so that the true checked below can only come from setModel.
    s.micChannels[0].dirty = false;
    s.setModel (7);
    EXPECT_FALSE (s.fresh);
    EXPECT_EQ (s.active, 0);
    EXPECT_EQ (s.micChannels[0].model, 7);
    EXPECT_TRUE (s.micChannels[0].dirty);
    EXPECT_EQ (s.fade, 1.0f);
    EXPECT_EQ (s.pendingModel, 7);
    updateChannels (s);

    // Give the idle channel some state so the reset shows.
    s.micChannels[1].dcPrevIn[0] = 0.5f;
    s.micChannels[1].proximityShelf.s1[1] = 0.25;

    // A second, different model on a slot that is no longer fresh goes to the other channel and
    // starts the fade at 0, leaving model 7 on channel 0 as the outgoing sound.
    s.setModel (3);
    EXPECT_EQ (s.fade, 0.0f);
    EXPECT_EQ (s.active, 1);
    EXPECT_EQ (s.previous, 0);
    EXPECT_EQ (s.micChannels[1].model, 3);
    EXPECT_TRUE (s.micChannels[1].dirty);
    EXPECT_EQ (s.micChannels[1].dcPrevIn[0], 0.0f);
    EXPECT_EQ (s.micChannels[1].proximityShelf.s1[1], 0.0);
    EXPECT_EQ (s.micChannels[0].model, 7);
}

TEST (MicSlot, FirstSelectionOfModelZeroLeavesTheChannelAlone)
{
    MicSlot s;
    s.micChannels[0].dirty = false;
    // Channel 0 already holds model 0, so nothing is marked dirty, but the call still uses up the
    // fresh flag.
    s.setModel (0);
    EXPECT_FALSE (s.fresh);
    EXPECT_FALSE (s.micChannels[0].dirty);
    EXPECT_EQ (s.fade, 1.0f);
}

TEST (MicSlot, IndexIsClampedToTheCatalogue)
{
    struct Case
    {
        int asked, chosen;
    };
    const int last = static_cast<int> (tvn::micModels().size()) - 1;
    // The int extremes check that clamping cannot overflow; 9 is a valid index and passes through
    // unchanged.
    for (const Case c : { Case { -3, 0 }, Case { 25, last }, Case { 9, 9 },
                          Case { std::numeric_limits<int>::min(), 0 }, Case { std::numeric_limits<int>::max(), last } })
    {
        MicSlot s;
        // With instant set, each request replaces the model on the active channel, so the clamped
        // index can be read straight from it.
        s.instant = true;
        s.setModel (4);
        s.setModel (c.asked);
        EXPECT_EQ (s.micChannels[s.active].model, c.chosen) << c.asked;
        EXPECT_EQ (s.pendingModel, c.chosen) << c.asked;
    }
}

TEST (MicSlot, InstantSwitchesEveryTime)
{
    MicSlot s = selected (2);
    s.instant = true;
    // The repeated 5 checks that asking for the model already held leaves dirty false while
    // everything else stays the same.
    for (int m : { 5, 9, 0, 5, 5, 1 })
    {
        // Cleared each round so that dirty reflects only this call.
        s.micChannels[s.active].dirty = false;
        const int before = s.micChannels[s.active].model;
        s.setModel (m);
        EXPECT_EQ (s.active, 0);
        EXPECT_EQ (s.fade, 1.0f);
        EXPECT_EQ (s.micChannels[0].model, m);
        EXPECT_EQ (s.micChannels[0].dirty, before != m);
    }
}

TEST (MicSlot, SameModelDoesNothing)
{
    MicSlot s = selected (4);
    // Snapshot taken before the call so that active can be compared afterwards.
    const MicSlot before = s;
    s.setModel (4);
    EXPECT_EQ (s.active, before.active);
    EXPECT_EQ (s.fade, 1.0f);
    EXPECT_FALSE (s.micChannels[0].dirty);
    EXPECT_FALSE (s.micChannels[1].dirty);
}

// Frames a crossfade lasts with fadeStep set as the engine's prepare sets it.
struct FadeCase
{
    // At 0 the default fadeStep of 0.001 stays in place.
    double sampleRate; // 0: not prepared
    int frames;
};

std::ostream& operator<< (std::ostream& os, const FadeCase& c) { return os << c.sampleRate << " Hz"; }

class CrossfadeLength : public ::testing::TestWithParam<FadeCase> {};

TEST_P (CrossfadeLength, CountsFrames)
{
    const auto& c = GetParam();
    for (int channels : { 1, 2 })
    {
        MicSlot s = selected (0);
        if (c.sampleRate > 0.0)
            s.fadeStep = static_cast<float> (1.0 / (0.03 * c.sampleRate));
        s.setModel (6);
        updateChannels (s);
        EXPECT_EQ (framesUntilSettled (s, channels), c.frames) << channels << " channels";
        EXPECT_EQ (s.fade, 1.0f);
    }
}

// Frame counts per rate: the default step of 0.001 takes 1001 frames; at 44100 Hz the step is
// 1/1323 and takes 1324 frames; at 96000 Hz it is 1/2880 and takes 2881.
INSTANTIATE_TEST_SUITE_P (Cases, CrossfadeLength,
                          ::testing::Values (FadeCase { 0.0, 1001 }, FadeCase { 44100.0, 1324 },
                                             FadeCase { 48000.0, 1440 }, FadeCase { 96000.0, 2881 }));

TEST (MicSlot, FadeAdvancesOncePerFrame)
{
    MicSlot s = selected (1);
    s.setModel (2);
    updateChannels (s);

    // Channel 0 is not the last channel of the frame, so fade stays at 0; only the call with the
    // last flag set adds one step.
    s.process (0.3f, 0, false);
    EXPECT_EQ (s.fade, 0.0f);
    s.process (0.3f, 1, true);
    EXPECT_EQ (s.fade, 0.001f);
    s.process (0.3f, 0, false);
    EXPECT_EQ (s.fade, 0.001f);
    s.process (0.3f, 1, true);
    EXPECT_EQ (s.fade, 0.001f + 0.001f);
}

TEST (MicSlot, CrossfadeMixesTheTwoChannelsLinearly)
{
    MicSlot s = selected (0);
    s.setModel (8);
    updateChannels (s);

    // Twins of the two channels, run alongside.
    MicChannel incoming = s.micChannels[s.active];
    MicChannel outgoing = s.micChannels[s.previous];

    float f = 0.0f;
    for (int n = 0; n < 1200; ++n)
    {
        const float x = static_cast<float> (0.5 * std::sin (0.03 * n));
        const float a = incoming.process (x, 0);
        const float p = outgoing.process (x, 0);
        const float y = s.process (x, 0, true);
        // Exact equality holds because f goes through the same sequence of values as the slot's
        // fade: it starts at 0, and each frame adds 0.001 and clamps at 1.
        ASSERT_EQ (y, a * f + p * (1.0f - f)) << n;
        if (n == 0)
        {
            ASSERT_EQ (y, p); // first frame is all outgoing
        }
        // f is advanced after the output is used, because the mix for a frame uses the fade from
        // before that frame's step.
        f = std::min (f + 0.001f, 1.0f);
    }
    // Settled: only the active channel runs; the outgoing one stands still.
    const MicChannel frozen = s.micChannels[s.previous];
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ (s.process (0.2f, 0, true), incoming.process (0.2f, 0));
    EXPECT_EQ (s.micChannels[s.previous].proximityShelf.s1[0], frozen.proximityShelf.s1[0]);
}

TEST (MicSlot, ThirdModelWaitsAndFollowsOnTheSameFrame)
{
    MicSlot s = selected (0);
    s.setModel (4);
    updateChannels (s);
    const int first = s.active;

    float previousOut = 0.0f;
    float largestJump = 0.0f;
    int frame = 0;
    bool secondStarted = false;
    for (; frame < 4000; ++frame)
    {
        // The slot is updated every 32 frames, as in the engine's control blocks.
        if (frame % 32 == 0)
            updateChannels (s); // the engine's control blocks

        if (frame == 300)
        {
            // The request arrives 300 frames into the 4→8 fade, so it is only recorded; the active
            // channel keeps model 4.
            s.setModel (8);
            EXPECT_EQ (s.pendingModel, 8);
            EXPECT_EQ (s.active, first);
            EXPECT_EQ (s.micChannels[first].model, 4);
            EXPECT_GT (s.fade, 0.0f);
        }

        const float fadeBefore = s.fade;
        const float x = static_cast<float> (0.5 * std::sin (2.0 * 3.14159265358979 * 200.0 * frame / 48000.0));
        float y = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            y = s.process (x, ch, ch == 1);

        if (frame > 0)
            largestJump = std::max (largestJump, std::abs (y - previousOut));
        previousOut = y;

        // The first frame after the request where fade drops from above 0 back to 0 is the one
        // where the old fade ended and the new one began.
        if (! secondStarted && fadeBefore > 0.0f && s.fade == 0.0f)
        {
            // The frame that ends the first crossfade starts the second.
            secondStarted = true;
            EXPECT_EQ (frame, 1000); // 1001 frames: 0..1000
            EXPECT_EQ (s.active, 1 - first);
            EXPECT_EQ (s.previous, first);
            EXPECT_EQ (s.micChannels[s.active].model, 8);
            EXPECT_TRUE (s.micChannels[s.active].dirty);
        }
    }
    EXPECT_TRUE (secondStarted);
    EXPECT_EQ (s.fade, 1.0f);
    EXPECT_EQ (s.micChannels[s.active].model, 8);
    // A 200 Hz sine at 0.5 moves at most ~0.013 per sample; a click would be far larger.
    EXPECT_LT (largestJump, 0.05f);
}

TEST (MicSlot, ReturningToTheOldModelCrossfadesBack)
{
    MicSlot s = selected (3);
    // Starts a 3→5 fade; the outgoing channel keeps model 3 and its filter state.
    s.setModel (5);
    updateChannels (s);
    const int outgoing = s.previous;

    for (int n = 0; n < 100; ++n)
        s.process (0.4f, 0, true);
    // The fade is only 100 frames along, so model 3 goes into pendingModel and nothing switches.
    s.setModel (3); // recorded only
    EXPECT_EQ (s.micChannels[s.active].model, 5);
    EXPECT_EQ (s.pendingModel, 3);

    for (int n = 0; n < 100; ++n)
        s.process (0.4f, 0, true);
    // Confirms that the outgoing channel has built up non-zero filter state, so the reset checked
    // at the end means something.
    ASSERT_NE (s.micChannels[outgoing].proximityShelf.s1[0], 0.0);

    // Counting starts at 200 because that many frames of the fade have already run.
    int frames = 200;
    while (s.active != outgoing && frames < 5000)
    {
        s.process (0.4f, 0, true);
        ++frames;
    }
    // 1001 frames cover the whole 3→5 fade, and the switch back happens on its last frame.
    EXPECT_EQ (frames, 1001);
    // Now crossfading back into the channel that still holds model 3.
    EXPECT_EQ (s.active, outgoing);
    EXPECT_EQ (s.fade, 0.0f);
    EXPECT_EQ (s.micChannels[outgoing].model, 3);
    // The channel already holds model 3, so it is not marked dirty and its coefficients are
    // reused, yet its filter state is still reset.
    EXPECT_FALSE (s.micChannels[outgoing].dirty);
    EXPECT_EQ (s.micChannels[outgoing].proximityShelf.s1[0], 0.0);
}

TEST (MicSlot, AStepThatCannotFinishEndsTheFade)
{
    // A zero, negative or NaN step can never bring fade to 1 by adding; the slot must end such a
    // fade after one frame and still produce finite output.
    for (float step : { 0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN() })
    {
        MicSlot s = selected (0);
        s.fadeStep = step;
        s.setModel (1);
        updateChannels (s);
        EXPECT_EQ (framesUntilSettled (s, 2), 1) << step;
        EXPECT_TRUE (std::isfinite (s.process (0.5f, 0, true)));
    }
}

TEST (MicSlot, PairMatchesTheTwoChannelsOfAFrameBitForBit)
{
    MicSlot single = selected (0);
    // Full colour and noise on both channels bring saturation and noise into both paths being
    // compared.
    for (auto& c : single.micChannels)
    {
        c.colour = 1.0f;
        c.noiseOn = true;
    }
    single.setModel (4);
    MicSlot pair = single;

    for (int frame = 0; frame < 5000; ++frame)
    {
        if (frame % 32 == 0)
        {
            // A third model during the crossfade follows at once when it ends, inside a block.
            const int model = frame == 320 ? 8 : (frame == 3200 ? 2 : single.pendingModel);
            for (MicSlot* s : { &single, &pair })
            {
                s->setModel (model);
                updateChannels (*s);
            }
        }
        float x0 = static_cast<float> (0.9 * std::sin (0.021 * frame));
        float x1 = static_cast<float> (0.5 * std::sin (0.0037 * frame) + 0.2);
        const float y0 = single.process (x0, 0, false);
        const float y1 = single.process (x1, 1, true);
        // x0 and x1 are compared with the single-channel results after this call, so processPair
        // leaves its outputs in them.
        pair.processPair (x0, x1);
        ASSERT_EQ (bits (x0), bits (y0)) << frame;
        ASSERT_EQ (bits (x1), bits (y1)) << frame;
        ASSERT_EQ (pair.fade, single.fade) << frame;
        ASSERT_EQ (pair.active, single.active) << frame;
    }
    EXPECT_EQ (pair.micChannels[pair.active].model, 2);
    EXPECT_EQ (pair.fade, 1.0f);
    for (int i = 0; i < 2; ++i)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (pair.micChannels[i].proximityShelf.s1[ch], single.micChannels[i].proximityShelf.s1[ch]);
}

TEST (MicSlot, NoAllocationWhileProcessingAndSwitching)
{
    MicSlot s = selected (0);
    // The step the engine uses at 44100 Hz, so a fade lasts 1324 frames and overlaps the next
    // request.
    s.fadeStep = static_cast<float> (1.0 / (0.03 * 44100.0));
    for (auto& c : s.micChannels)
        c.noiseOn = true;

    // Allocations are counted only from here on, after the slot has been built.
    tvtest::AllocationScope scope;
    float sum = 0.0f;
    for (int frame = 0; frame < 200000; ++frame)
    {
        if (frame % 32 == 0)
        {
            if (frame % 640 == 0)
                s.setModel ((frame / 640) % 12 - 1); // includes out-of-range indexes
            if (frame % 4096 == 0)
                s.instant = ! s.instant;
            for (auto& c : s.micChannels)
            {
                // Distance changes every block and dirty is forced, so coefficients are recomputed
                // on every update as well.
                c.distanceCm = 1.0f + static_cast<float> (frame % 50);
                c.dirty = true;
            }
            updateChannels (s);
        }
        const float x = static_cast<float> (std::sin (0.01 * frame));
        for (int ch = 0; ch < 2; ++ch)
            sum += s.process (x, ch, ch == 1);
    }
    EXPECT_EQ (scope.count(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}
