/*
 * Picks a model for a slot, either switching the active channel directly or loading the idle
 * channel and starting a crossfade.
 */
#include "MicSlot.h"

#include "MicModels.h"

namespace tvn
{

void MicSlot::setModel (int index) noexcept
{
    const int last = static_cast<int> (micModels().size()) - 1;
    const int m = index < 0 ? 0 : (index > last ? last : index);

    pendingModel = m;

    if (fresh || instant)
    {
        MicChannel& current = micChannels[active];
        if (current.model != m)
        {
            current.model = m;
            current.dirty = true;
        }
        fresh = false;
        return;
    }

    if (micChannels[active].model == m)
        return;

    // While a crossfade runs, the choice waits in pendingModel; advanceFade applies it once fade
    // reaches 1.
    if (fade < 1.0f)
        return;

    const int n = 1 - active;
    MicChannel& incoming = micChannels[n];
    if (incoming.model != m)
    {
        incoming.model = m;
        incoming.dirty = true;
    }
    incoming.reset();

    previous = active;
    active = n;
    fade = 0.0f;
}

} // namespace tvn
