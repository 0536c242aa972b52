/*
 * Turns a catalogue model and the distance and angle settings into the channel's filter
 * coefficients, level gain and noise amplitude, only when marked dirty. response() gives the
 * linear part of that chain, and reset() clears running state while leaving the noise generators
 * as they are.
 */
#include "MicChannel.h"

#include "MicModels.h"

#include <algorithm>
#include <cmath>

namespace tvn
{

void MicChannel::update()
{
    if (! dirty)
        return;
    // Cleared first, so a repeat call with no new setting returns at once.
    dirty = false;

    const auto& models = micModels();
    const int index = std::clamp (static_cast<int> (model), 0, static_cast<int> (models.size()) - 1);
    const MicModel& m = models[static_cast<size_t> (index)];

    // Capped at the eight bandFilters slots; any later bands are dropped.
    bandCount = static_cast<std::int32_t> (std::min<size_t> (m.bands.size(), 8));
    for (int i = 0; i < bandCount; ++i)
    {
        const Band& band = m.bands[static_cast<size_t> (i)];
        bandFilters[i].set (band.type, sampleRate, band.freqHz, band.gainDb, band.q);
    }

    // A NaN distance or angle counts as the channel's initial setting.
    const float distance = std::isnan (distanceCm) ? 8.0f : distanceCm;
    const float angle = std::isnan (angleDeg) ? 0.0f : angleDeg;

    // Closer gives a larger base, so a higher and stronger shelf: 8 cm gives base 0.25, about 127
    // Hz and 4.0 dB times proximity. Below 1 cm it holds at base 2, and beyond 60 cm at 2/60.
    const float base = distance < 1.0f ? 2.0f : 2.0f / std::min (distance, 60.0f);
    const float shelfHz = 180.0f * std::pow (base, 0.25f);
    const float shelfDb = (16.0f * std::pow (base, 0.9f) - 0.6f) * m.proximity;
    proximityShelf.set (BandType::LowShelf, sampleRate, shelfHz, shelfDb, 0.6);

    const float t = std::clamp (angle, 0.0f, 90.0f) / 90.0f;
    const float hfLoss = m.offAxisHfDb * t * t;
    offAxisShelf.set (BandType::HighShelf, sampleRate, 3500.0, -hfLoss, 0.6);

    levelGain = std::pow (10.0f, (m.trimDb - m.offAxisLevelDb * t * t) / 20.0f);
    // A selfNoiseDb of 12 gives 10^(-100/20) = 1e-5; zero or less gives 0, which process() treats
    // as noise off.
    noiseAmp = m.selfNoiseDb > 0.0f ? std::pow (10.0f, (m.selfNoiseDb - 112.0f) / 20.0f) : 0.0f;

    satKind = m.saturationKind;
    satAmount = m.saturationAmount;
}

std::complex<double> MicChannel::response (double frequencyHz) const noexcept
{
    std::complex<double> h (levelGain, 0.0);
    for (int i = 0; i < bandCount; ++i)
        h *= bandFilters[i].response (frequencyHz, sampleRate);
    h *= proximityShelf.response (frequencyHz, sampleRate);
    h *= offAxisShelf.response (frequencyHz, sampleRate);
    return h;
}

void MicChannel::reset() noexcept
{
    for (auto& filter : bandFilters)
        filter.reset();
    proximityShelf.reset();
    offAxisShelf.reset();

    for (int ch = 0; ch < 2; ++ch)
    {
        dcPrevIn[ch] = 0.0f;
        dcPrevOut[ch] = 0.0f;
        for (auto& s : pinkState[ch])
            s = 0.0f;
    }
}

} // namespace tvn
