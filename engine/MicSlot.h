#pragma once

#include "MicChannel.h"

#include <cstdint>

namespace tvn
{

// One microphone: two channels so that model changes crossfade (30 ms, linear).
struct MicSlot
{
    MicChannel micChannels[2];
    std::int32_t active = 0;     // channel carrying the selected model
    std::int32_t previous = 1;   // outgoing channel during a crossfade
    float fade = 1.0f;           // weight of the active channel; 1 outside a crossfade
    float fadeStep = 0.001f;     // per frame; 1 / (0.03 * sampleRate) once prepared
    std::int32_t pendingModel = 0;
    bool fresh = true;           // nothing selected yet: the first selection is immediate
    bool instant = false;        // every selection is immediate

    // Selects a catalogue model (index clamped to the catalogue).
    void setModel (int index) noexcept;

    // One sample of audio channel 0 or 1; the crossfade advances when lastChannel is true.
    float process (float x, int channel, bool lastChannel) noexcept
    {
        const float a = micChannels[active].process (x, channel);
        if (fade >= 1.0f)
            return a;

        const float p = micChannels[previous].process (x, channel);
        const float f = fade;

        if (lastChannel)
            advanceFade();

        return a * f + p * (1.0f - f);
    }

    // One frame of two audio channels: the same as process() on channel 0, then on channel 1 as the last.
    void processPair (float& x0, float& x1) noexcept
    {
        float a0 = x0, a1 = x1;
        micChannels[active].processPair (a0, a1);
        if (fade >= 1.0f)
        {
            x0 = a0;
            x1 = a1;
            return;
        }

        float p0 = x0, p1 = x1;
        micChannels[previous].processPair (p0, p1);
        const float f = fade;
        advanceFade();

        x0 = a0 * f + p0 * (1.0f - f);
        x1 = a1 * f + p1 * (1.0f - f);
    }

private:
    // One frame's step of a running crossfade; a pending model follows as soon as it ends.
    void advanceFade() noexcept
    {
        const float next = fade + fadeStep;
        // A step that is not positive (or NaN) would never finish: end the fade instead.
        fade = (next < 1.0f && fadeStep > 0.0f) ? next : 1.0f;

        if (fade >= 1.0f && pendingModel != micChannels[active].model)
            setModel (pendingModel);
    }
};

} // namespace tvn
