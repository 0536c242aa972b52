#include "VoiceEngine.h"

#include "ChunkStages.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

namespace tvn
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Source correction for material recorded on a headset or notebook microphone.
constexpr Band headsetBands[] = {
    { BandType::Peak, 300.0f, -3.0f, 0.7f },
    { BandType::Peak, 2800.0f, 4.0f, 0.9f },
    { BandType::HighShelf, 8000.0f, -4.0f, 0.7f },
};

// Highest gain in dB that input and output accept; keeps the linear gain finite.
constexpr float maxGainDb = 100.0f;

// Higher rates are held here: far above it the crossfade step vanishes against the fade
// position in a float and a crossfade would never end.
constexpr double maxSampleRate = 10.0e6;

double saneSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || ! (rate > 0.0))
        return 48000.0;
    return std::min (rate, maxSampleRate);
}

void finiteOr (float& value, float fallback) noexcept
{
    if (! std::isfinite (value))
        value = fallback;
}

// Every non-finite field takes its default.
VoiceParams sanitised (const VoiceParams& p) noexcept
{
    const VoiceParams d;
    VoiceParams s = p;
    finiteOr (s.distA, d.distA);
    finiteOr (s.angleA, d.angleA);
    finiteOr (s.colourA, d.colourA);
    finiteOr (s.distB, d.distB);
    finiteOr (s.angleB, d.angleB);
    finiteOr (s.colourB, d.colourB);
    finiteOr (s.blend, d.blend);
    finiteOr (s.delayB, d.delayB);
    finiteOr (s.lowCut, d.lowCut);
    finiteOr (s.input, d.input);
    finiteOr (s.output, d.output);
    finiteOr (s.mix, d.mix);
    return s;
}

// Signal state beyond this magnitude (about +400 dBFS) can only come from broken input.
constexpr double stateLimit = 1.0e20;

bool sane (double v) noexcept { return std::fabs (v) <= stateLimit; } // false for NaN

bool isSane (const Biquad& f) noexcept
{
    return sane (f.s1[0]) & sane (f.s1[1]) & sane (f.s2[0]) & sane (f.s2[1]);
}

// The sections in use and the saturation and noise state of a microphone channel. Sections
// beyond bandCount were checked while they were in use and have not run since.
bool isSane (const MicChannel& m) noexcept
{
    bool ok = isSane (m.proximityShelf) & isSane (m.offAxisShelf);
    for (int n = 0; n < m.bandCount; ++n)
        ok &= isSane (m.bandFilters[n]);
    for (int ch = 0; ch < 2; ++ch)
    {
        ok &= sane (m.dcPrevIn[ch]) & sane (m.dcPrevOut[ch]);
        for (float v : m.pinkState[ch])
            ok &= sane (v);
    }
    return ok;
}

// The channels of a slot that ran in the block: the active one, and the outgoing one when
// the block began inside a crossfade (a crossfade cannot start in a block that began without one).
void clearIfBroken (MicSlot& slot, bool wasFading) noexcept
{
    for (int n = 0; n < 2; ++n)
    {
        MicChannel& m = slot.micChannels[n];
        if ((n == slot.active || wasFading) && ! isSane (m))
            m.reset();
    }
}
} // namespace

void VoiceEngine::prepare (double newSampleRate, int numChannels)
{
    sampleRate = saneSampleRate (newSampleRate);
    channelCount = std::clamp (numChannels, 0, 2);

    const auto step = static_cast<float> (1.0 / (0.03 * sampleRate));
    for (MicSlot* slot : { &slotA, &slotB })
    {
        for (auto& m : slot->micChannels)
        {
            m.sampleRate = sampleRate;
            m.dirty = true;
            m.reset();
        }
        slot->fadeStep = step;
        slot->fade = 1.0f;
    }

    for (auto& line : delayLines)
        line.assign (delayLineSize, 0.0f);
    writeIndex = 0;

    sourceDirty = true;
    lowCutDirty = true;
    for (auto& f : sourceFilters)
        f.reset();
    for (auto& f : lowCutFilters)
        f.reset();
}

void VoiceEngine::setParams (const VoiceParams& params) noexcept
{
    const VoiceParams p = sanitised (params);

    slotA.setModel (p.micA);
    slotB.setModel (p.micB);

    auto apply = [&p] (MicSlot& slot, float dist, float angle, float colour)
    {
        for (auto& m : slot.micChannels)
        {
            if (std::fabs (dist - m.distanceCm) > 0.01f || std::fabs (angle - m.angleDeg) > 0.05f)
            {
                m.distanceCm = dist;
                m.angleDeg = angle;
                m.dirty = true;
            }
            m.colour = std::clamp (colour, 0.0f, 1.0f);
            m.noiseOn = p.noise;
        }
    };
    apply (slotA, p.distA, p.angleA, p.colourA);
    apply (slotB, p.distB, p.angleB, p.colourB);

    if (p.source != source)
    {
        source = p.source;
        sourceDirty = true;
    }

    if (std::fabs (p.lowCut - lowCutHz) > 0.01f)
    {
        lowCutHz = p.lowCut;
        lowCutDirty = true;
    }

    blendTarget = std::clamp (p.blend, 0.0f, 1.0f);
    delayTarget = static_cast<float> (std::clamp (static_cast<double> (p.delayB) * 0.001 * sampleRate, 0.0,
                                                  static_cast<double> (maxDelaySamples)));
    invertB = p.invertB;
    inGain = std::pow (10.0f, std::min (p.input, maxGainDb) / 20.0f);
    outGain = std::pow (10.0f, std::min (p.output, maxGainDb) / 20.0f);
    mix = std::clamp (p.mix, 0.0f, 1.0f);

    slotA.micChannels[0].update();
    slotA.micChannels[1].update();
    slotB.micChannels[0].update();
    slotB.micChannels[1].update();

    if (sourceDirty)
        updateSource();

    if (lowCutDirty)
    {
        lowCutDirty = false;
        lowCutOn = lowCutHz > 20.5f;
        if (lowCutOn)
        {
            // Two Butterworth sections: a fourth-order high-pass.
            lowCutFilters[0].set (BandType::HighPass, sampleRate, lowCutHz, 0.0, 0.5412);
            lowCutFilters[1].set (BandType::HighPass, sampleRate, lowCutHz, 0.0, 1.3066);
        }
    }
}

void VoiceEngine::updateSource() noexcept
{
    sourceDirty = false;
    sourceFilterCount = 0;

    const auto& models = micModels();
    const int modelCount = static_cast<int> (models.size());

    const Band* bands = nullptr;
    int count = 0;
    if (source >= 1 && source <= modelCount)
    {
        const auto& list = models[static_cast<size_t> (source - 1)].bands;
        bands = list.data();
        count = static_cast<int> (list.size());
    }
    else if (source == modelCount + 1)
    {
        bands = headsetBands;
        count = static_cast<int> (std::size (headsetBands));
    }

    for (int i = 0; i < count; ++i)
    {
        const Band& band = bands[i];
        if (band.type == BandType::HighPass || band.type == BandType::LowPass)
            continue;
        if (sourceFilterCount == maxSourceFilters)
            break;
        Biquad& f = sourceFilters[sourceFilterCount];
        f.set (band.type, sampleRate, band.freqHz, -std::clamp (band.gainDb, -6.0f, 6.0f), band.q);
        f.reset();
        ++sourceFilterCount;
    }
}

namespace
{
// What one control block works on; positions and ramps are carried back out.
struct Block
{
    MicSlot& slotA;
    MicSlot& slotB;
    Biquad* sourceFilters;
    int sourceCount;
    Biquad* lowCut;
    float* lines[2];
    float* const* channels;
    int nCh;
    int numSamples;
    float inGain, outGain, mix;
    bool invertB;
    int w;       // write index
    float b, d;  // blend and delay in samples
    float blendStep, delayStep;
};

// Where the delay line is read for write index w and a delay of d samples.
struct DelayTap
{
    int i0, i1;
    float frac;
};

DelayTap tapAt (int w, float d) noexcept
{
    constexpr int size = VoiceEngine::delayLineSize;
    // d stays within 0..1020, so rp is finite and non-negative; the index is still bounded.
    float rp = static_cast<float> (w) - d;
    if (rp < 0.0f)
        rp += static_cast<float> (size);
    int i0 = static_cast<int> (rp);
    i0 = i0 < 0 ? 0 : (i0 > size - 1 ? size - 1 : i0);
    return { i0, (i0 + 1) & (size - 1), rp - static_cast<float> (i0) };
}

// A section or a slot over one frame of nCh audio channels: both at once when there are two.
template <int nCh>
void runFrame (Biquad& f, float (&x)[nCh]) noexcept
{
    if constexpr (nCh == 2)
        f.processPair (x[0], x[1]);
    else
        x[0] = f.process (x[0], 0);
}

template <int nCh>
void runFrame (MicSlot& slot, float (&x)[nCh]) noexcept
{
    if constexpr (nCh == 2)
        slot.processPair (x[0], x[1]);
    else
        x[0] = slot.process (x[0], 0, true);
}

// The per-frame loop, specialised on the decisions taken once per block and on the channel count.
// The audio channels of a frame are independent until the output, so they run side by side.
template <bool needA, bool needB, bool lowCutOn, int nCh>
void runBlock (Block& k) noexcept
{
    constexpr int size = VoiceEngine::delayLineSize;
    int w = k.w;
    float b = k.b;
    float d = k.d;
    const float mix = k.mix;
    const float dryMix = 1.0f - mix;

    for (int i = 0; i < k.numSamples; ++i)
    {
        const auto [i0, i1, frac] = tapAt (w, d);

        float gained[nCh];
        for (int c = 0; c < nCh; ++c)
            gained[c] = k.channels[c][i] * k.inGain;

        float s[nCh];
        for (int c = 0; c < nCh; ++c)
            s[c] = gained[c];
        for (int n = 0; n < k.sourceCount; ++n)
            runFrame (k.sourceFilters[n], s);

        float a[nCh] = {};
        if constexpr (needA)
        {
            for (int c = 0; c < nCh; ++c)
                a[c] = s[c];
            runFrame (k.slotA, a);
        }

        float bd[nCh] = {};
        if constexpr (needB)
        {
            float bs[nCh];
            for (int c = 0; c < nCh; ++c)
                bs[c] = s[c];
            runFrame (k.slotB, bs);
            for (int c = 0; c < nCh; ++c)
            {
                float* line = k.lines[c];
                line[w] = bs[c];
                bd[c] = line[i1] * frac + line[i0] * (1.0f - frac);
                if (k.invertB)
                    bd[c] = -bd[c];
            }
        }
        else
        {
            for (int c = 0; c < nCh; ++c)
                k.lines[c][w] = 0.0f;
        }

        float y[nCh];
        for (int c = 0; c < nCh; ++c)
            y[c] = a[c] * (1.0f - b) + bd[c] * b;
        if constexpr (lowCutOn)
        {
            runFrame (k.lowCut[0], y);
            runFrame (k.lowCut[1], y);
        }

        for (int c = 0; c < nCh; ++c)
            k.channels[c][i] = (y[c] * mix + dryMix * gained[c]) * k.outGain;

        w = (w + 1) & (size - 1);
        b += k.blendStep;
        d += k.delayStep;
    }

    k.w = w;
    k.b = b;
    k.d = d;
}

#if defined(__SSE2__)
// Mic B into its delay line and out at the delayed position, with its polarity; then the
// blend with mic A. Frame by frame, since the delay and the blend glide along the block.
void delayAndBlend (Block& k, const chunk::Chunk& a, const chunk::Chunk& b, chunk::Chunk& y, int len, bool needA, bool needB) noexcept
{
    int w = k.w;
    float blend = k.b, delay = k.d;
    for (int i = 0; i < len; ++i)
    {
        const auto [i0, i1, frac] = tapAt (w, delay);
        for (int c = 0; c < 2; ++c)
        {
            float* line = k.lines[c];
            float bd = 0.0f;
            if (needB)
            {
                line[w] = b.v[i][c];
                bd = line[i1] * frac + line[i0] * (1.0f - frac);
                if (k.invertB)
                    bd = -bd;
            }
            else
            {
                line[w] = 0.0f;
            }
            const float av = needA ? a.v[i][c] : 0.0f;
            y.v[i][c] = av * (1.0f - blend) + bd * blend;
        }
        w = (w + 1) & (VoiceEngine::delayLineSize - 1);
        blend += k.blendStep;
        delay += k.delayStep;
    }
    k.w = w;
    k.b = blend;
    k.d = delay;
}

// The block, chunk by chunk and stage by stage, for two audio channels while neither
// microphone in use is crossfading: every stage runs over the whole chunk before the next
// one starts, with its state held in locals. The same arithmetic per sample as runBlock.
void runChunked (Block& k, bool needA, bool needB, bool lowCutOn) noexcept
{
    using namespace chunk;

    // The work fixed for the block: coefficients broadcast, curves and switches fetched.
    Sections source, micA, micB, lowCut;
    for (int n = 0; n < k.sourceCount; ++n)
        source.add (k.sourceFilters[n]);
    MicTail tailA, tailB;
    auto prepareMic = [] (MicSlot& slot, Sections& sections, MicTail& tail)
    {
        MicChannel& m = slot.micChannels[slot.active];
        for (int n = 0; n < m.bandCount; ++n)
            sections.add (m.bandFilters[n]);
        sections.add (m.proximityShelf);
        sections.add (m.offAxisShelf);
        tail.begin (m);
    };
    if (needA)
        prepareMic (k.slotA, micA, tailA);
    if (needB)
        prepareMic (k.slotB, micB, tailB);
    if (lowCutOn)
    {
        lowCut.add (k.lowCut[0]);
        lowCut.add (k.lowCut[1]);
    }

    Chunk dry, s, a, b, y;
    for (int start = 0; start < k.numSamples; start += frames)
    {
        const int len = std::min (frames, k.numSamples - start);

        for (int i = 0; i < len; ++i) // input gain
            for (int c = 0; c < 2; ++c)
                dry.v[i][c] = k.channels[c][start + i] * k.inGain;

        s = dry;
        runSections (source, s, len); // source correction

        a = s;
        b = s;
        runSections (micA, a, micB, b, len); // the microphones' filters
        runTails (needA ? &tailA : nullptr, a, needB ? &tailB : nullptr, b, len); // level, saturation, self-noise

        delayAndBlend (k, a, b, y, len, needA, needB);
        runSections (lowCut, y, len);

        const float dryMix = 1.0f - k.mix; // dry/wet mix, output gain
        for (int i = 0; i < len; ++i)
            for (int c = 0; c < 2; ++c)
                k.channels[c][start + i] = (y.v[i][c] * k.mix + dryMix * dry.v[i][c]) * k.outGain;
    }

    for (const Sections* sections : { &source, &micA, &micB, &lowCut })
        sections->storeState();
    if (needA)
        tailA.end();
    if (needB)
        tailB.end();
}
#endif

using Runner = void (*) (Block&) noexcept;

template <int nCh>
constexpr Runner runners[8] = {
    runBlock<false, false, false, nCh>, runBlock<false, false, true, nCh>, runBlock<false, true, false, nCh>,
    runBlock<false, true, true, nCh>,   runBlock<true, false, false, nCh>, runBlock<true, false, true, nCh>,
    runBlock<true, true, false, nCh>,   runBlock<true, true, true, nCh>,
};
} // namespace

void VoiceEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;
    if (delayLines[0].size() != static_cast<size_t> (delayLineSize) || delayLines[1].size() != static_cast<size_t> (delayLineSize))
        return; // not prepared

    int nCh = std::min (numChannels, static_cast<int> (channelCount));
    for (int c = 0; c < nCh; ++c)
    {
        if (channels[c] == nullptr)
        {
            nCh = c;
            break;
        }
    }
    if (nCh <= 0)
        return;

    const bool needA = blendTarget < 0.9999f || blendCurrent < 0.9999f;
    const bool needB = blendTarget > 1.0e-4f || blendCurrent > 1.0e-4f;

    Block k { slotA, slotB, sourceFilters, sourceFilterCount, lowCutFilters,
              { delayLines[0].data(), delayLines[1].data() }, channels, nCh, numSamples,
              inGain, outGain, mix, invertB, writeIndex, blendCurrent, delayCurrent,
              (blendTarget - blendCurrent) / static_cast<float> (numSamples),
              (delayTarget - delayCurrent) / static_cast<float> (numSamples) };

    const bool fadingA = slotA.fade < 1.0f;
    const bool fadingB = slotB.fade < 1.0f;
    [[maybe_unused]] const bool chunkedBlock = chunked && nCh == 2 && ! (needA && fadingA) && ! (needB && fadingB);
#if defined(__SSE2__)
    if (chunkedBlock)
        runChunked (k, needA, needB, lowCutOn);
    else
#endif
    {
        const int choice = (needA ? 4 : 0) | (needB ? 2 : 0) | (lowCutOn ? 1 : 0);
        (nCh == 2 ? runners<2> : runners<1>)[choice](k);
    }

    const int firstWrite = writeIndex;
    writeIndex = k.w;
    blendCurrent = blendTarget;
    delayCurrent = delayTarget;

    clearBrokenState (needA, needB, fadingA, fadingB, nCh, firstWrite, numSamples);
}

void VoiceEngine::clearBrokenState (bool checkA, bool checkB, bool fadingA, bool fadingB, int nCh, int firstWrite,
                                    int numSamples) noexcept
{
    // Non-finite or absurdly large input must not stay in the filters or the delay lines.
    if (checkA)
        clearIfBroken (slotA, fadingA);
    if (checkB)
        clearIfBroken (slotB, fadingB);

    bool ok = true;
    for (int k = 0; k < sourceFilterCount; ++k)
        ok &= isSane (sourceFilters[k]);
    if (! ok)
        for (auto& f : sourceFilters)
            f.reset();

    if (lowCutOn && ! (isSane (lowCutFilters[0]) & isSane (lowCutFilters[1])))
        for (auto& f : lowCutFilters)
            f.reset();

    if (checkB)
    {
        const int written = std::min (numSamples, delayLineSize);
        for (int c = 0; c < nCh; ++c)
        {
            float* line = delayLines[c].data();
            for (int i = 0; i < written; ++i)
            {
                float& v = line[(firstWrite + i) & (delayLineSize - 1)];
                if (! sane (v))
                    v = 0.0f;
            }
        }
    }
}

double VoiceEngine::responseDb (int which, double frequencyHz) const noexcept
{
    const double fs = sampleRate;
    const std::complex<double> ha = slotA.micChannels[slotA.active].response (frequencyHz);
    const std::complex<double> hb = slotB.micChannels[slotB.active].response (frequencyHz);

    const double sign = invertB ? -1.0 : 1.0;
    const std::complex<double> hbDelayed = hb * (sign * std::polar (1.0, -2.0 * pi * frequencyHz * static_cast<double> (delayTarget) / fs));

    std::complex<double> h;
    if (which == 0)
        h = ha;
    else if (which == 1)
        h = hbDelayed;
    else
        h = ha * static_cast<double> (1.0f - blendTarget) + hbDelayed * static_cast<double> (blendTarget);

    for (int k = 0; k < sourceFilterCount; ++k)
        h *= sourceFilters[k].response (frequencyHz, fs);

    if (lowCutOn)
        h *= lowCutFilters[0].response (frequencyHz, fs) * lowCutFilters[1].response (frequencyHz, fs);

    double magnitude = std::abs (h);
    if (! (magnitude > 1.0e-9))
        magnitude = 1.0e-9;
    return 20.0 * std::log10 (magnitude);
}

} // namespace tvn
