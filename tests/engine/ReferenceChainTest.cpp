// The whole chain written out plainly, one audio channel and one sample at a time, with the
// filter sections of tvn::Biquad and tvn::tanh1 (equal to glibc's tanhf, see TanhTest) as its
// only shared parts. The engine, with its chunked and pair paths, block specialisations and
// cached saturation curve, must give the same bits.

#include "ReferenceNoise.h"

#include "Tanh.h"
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

using tvn::Band;
using tvn::BandType;
using tvn::Biquad;
using tvn::VoiceParams;

namespace
{
constexpr double pi = 3.14159265358979323846;

// One mic channel of the reference: a chain of up to eight model bands, a proximity low shelf, an
// off-axis high shelf, a level, optional saturation with DC blocking, and optional noise. Each
// filter keeps separate state for audio channels 0 and 1.
struct RefChannel
{
    double sampleRate = 48000.0;
    int model = 0;
    int bandCount = 0;
    Biquad bands[8], proximity, offAxis;
    float distance = 8.0f, angle = 0.0f, colour = 0.5f;
    float level = 1.0f, noiseAmp = 0.0f, satAmount = 0.0f;
    int satKind = 0;
    bool noiseOn = false, dirty = true;
    float dcIn[2] = {}, dcOut[2] = {};
    // Each audio channel's noise source has its own seed, so the two channels do not get the same
    // noise.
    tvtest::ReferenceNoise noise[2] = { { 22222u }, { 77777u } };

    // Coefficients are recomputed only when dirty is set; the filter state is kept, so a change of
    // distance or angle does not clear the audio.
    void update()
    {
        if (! dirty)
            return;
        dirty = false;
        const auto& m = tvn::micModels()[static_cast<size_t> (model)];
        // Models with more than eight bands are cut to their first eight.
        bandCount = std::min (static_cast<int> (m.bands.size()), 8);
        for (int i = 0; i < bandCount; ++i)
        {
            const Band& b = m.bands[static_cast<size_t> (i)];
            bands[i].set (b.type, sampleRate, b.freqHz, b.gainDb, b.q);
        }
        // Worked example: at 8 cm, base = 2/8 = 0.25, so the shelf sits at 180 * 0.25^0.25 ≈ 127
        // Hz with gain (16 * 0.25^0.9 - 0.6) ≈ 4.0 dB, scaled by the model's proximity. Distances
        // below 1 use base 2, and anything above 60 counts as 60.
        const float base = distance < 1.0f ? 2.0f : 2.0f / std::min (distance, 60.0f);
        proximity.set (BandType::LowShelf, sampleRate, 180.0f * std::pow (base, 0.25f),
                       (16.0f * std::pow (base, 0.9f) - 0.6f) * m.proximity, 0.6);
        // The off-axis effect grows with the square of the angle: at 45°, t = 0.5, so a quarter of
        // the model's high-frequency cut and level drop applies.
        const float t = std::clamp (angle, 0.0f, 90.0f) / 90.0f;
        offAxis.set (BandType::HighShelf, sampleRate, 3500.0, -(m.offAxisHfDb * t * t), 0.6);
        level = std::pow (10.0f, (m.trimDb - m.offAxisLevelDb * t * t) / 20.0f);
        // Models with selfNoiseDb of zero or below get no noise.
        noiseAmp = m.selfNoiseDb > 0.0f ? std::pow (10.0f, (m.selfNoiseDb - 112.0f) / 20.0f) : 0.0f;
        satKind = m.saturationKind;
        satAmount = m.saturationAmount;
    }

    // Runs the bands, then proximity, then off-axis, then level, then saturation, then noise; the
    // engine has to keep this order for bit-equal output.
    float process (float x, int ch)
    {
        for (int i = 0; i < bandCount; ++i)
            x = bands[i].process (x, ch);
        x = proximity.process (x, ch);
        x = offAxis.process (x, ch);
        x = x * level;

        const float drive = satAmount * colour;
        // Saturation runs only when the model has a kind and colour leaves a drive of at least
        // 1e-4, so colour 0 bypasses it along with its DC filter.
        if (satKind != 0 && drive >= 1.0e-4f)
        {
            // Kind 2 gets a larger bias, which makes the curve more asymmetric.
            const float bias = satKind == 2 ? 0.45f * drive : 0.08f * drive;
            const float k = 1.0f + 3.0f * drive;
            const float t0 = tvn::tanh1 (bias);
            // Subtracting tanh1(bias) makes zero in give zero out, and dividing by (1 - t0²)·k
            // sets the slope at zero to 1, since that is the derivative of tanh(k·x + bias) there.
            const float y = (tvn::tanh1 (k * x + bias) - t0) * (1.0f / ((1.0f - t0 * t0) * k));
            // A one-pole DC blocker removes the offset that the bias adds; its state belongs to
            // the audio channel.
            const float out = 0.9995f * dcOut[ch] + (y - dcIn[ch]);
            dcIn[ch] = y;
            dcOut[ch] = out;
            x = out;
        }

        if (noiseOn && noiseAmp > 0.0f)
        {
            const float p = noise[ch].next();
            x = x + noiseAmp * (p * 0.2f);
        }
        return x;
    }

    // Clears filter, DC and noise-filter state but keeps coefficients, model and dirty.
    void reset()
    {
        for (auto& b : bands)
            b.reset();
        proximity.reset();
        offAxis.reset();
        for (int ch = 0; ch < 2; ++ch)
        {
            dcIn[ch] = dcOut[ch] = 0.0f;
            noise[ch].clearFilter();
        }
    }

    // Gives the complex response of the current coefficients at f, with the level folded in;
    // saturation and noise are not included.
    std::complex<double> response (double f) const
    {
        std::complex<double> h (level, 0.0);
        for (int i = 0; i < bandCount; ++i)
            h *= bands[i].response (f, sampleRate);
        return h * proximity.response (f, sampleRate) * offAxis.response (f, sampleRate);
    }
};

// A plain crossfading slot that processes its channels one at a time, written to give the same
// bits as the engine's MicSlot.
struct RefSlot
{
    RefChannel channels[2];
    int active = 0, previous = 1;
    float fade = 1.0f, fadeStep = 0.001f;
    int pending = 0;
    bool fresh = true, instant = false;

    void setModel (int index)
    {
        const int last = static_cast<int> (tvn::micModels().size()) - 1;
        // Clamping by comparison avoids arithmetic on the index, so INT_MIN and INT_MAX cannot
        // overflow.
        const int m = index < 0 ? 0 : (index > last ? last : index);
        pending = m;
        // The first request, or any request while instant is set, replaces the active model in
        // place, with no fade and no reset.
        if (fresh || instant)
        {
            if (channels[active].model != m)
            {
                channels[active].model = m;
                channels[active].dirty = true;
            }
            fresh = false;
            return;
        }
        // A request for the model already active, or one that arrives mid-fade, changes nothing
        // beyond pending; process takes up pending when the fade ends.
        if (channels[active].model == m || fade < 1.0f)
            return;
        const int n = 1 - active;
        if (channels[n].model != m)
        {
            channels[n].model = m;
            channels[n].dirty = true;
        }
        // The incoming channel is reset even when it keeps its model, so it never starts with
        // stale filter state.
        channels[n].reset();
        previous = active;
        active = n;
        fade = 0.0f;
    }

    float process (float x, int ch, bool last)
    {
        const float a = channels[active].process (x, ch);
        // Once settled only the active channel runs, and the previous one keeps its state
        // unchanged.
        if (fade >= 1.0f)
            return a;
        const float p = channels[previous].process (x, ch);
        const float f = fade;
        // Only the last audio channel of a frame moves the fade, so all channels of one frame mix
        // with the same f.
        if (last)
        {
            fade = std::min (f + fadeStep, 1.0f);
            // When a fade ends with another model pending, the next fade starts on this same
            // frame, and the output below still uses the old f.
            if (fade >= 1.0f && pending != channels[active].model)
                setModel (pending);
        }
        // Uses the fade from before this frame's step, so the first frame of a fade is entirely
        // the outgoing channel.
        return a * f + p * (1.0f - f);
    }
};

// The whole engine written out one sample and one channel at a time: input gain, inverse source
// bands, two mic slots with B going through a fractional delay line, blend, optional polarity
// inversion, a two-section low cut, dry/wet mix and output gain.
struct RefEngine
{
    double sampleRate = 48000.0;
    int channelCount = 2;
    RefSlot slotA, slotB;
    Biquad source[8], lowCut[2];
    int sourceCount = 0, sourceIndex = 0;
    bool sourceDirty = true, lowCutDirty = true, lowCutOn = false, invertB = false;
    float lowCutHz = 20.0f;
    std::vector<float> lines[2];
    int w = 0;
    float blendTarget = 0.0f, blendCurrent = 0.0f, delayTarget = 0.0f, delayCurrent = 0.0f;
    float inGain = 1.0f, outGain = 1.0f, mix = 1.0f;

    void prepare (double rate, int numChannels)
    {
        sampleRate = rate;
        // Only the first two channels are processed; any others are left untouched.
        channelCount = std::min (numChannels, 2);
        for (RefSlot* s : { &slotA, &slotB })
        {
            for (auto& c : s->channels)
            {
                c.sampleRate = rate;
                c.dirty = true;
                c.reset();
            }
            // Crossfades last 30 ms: at 48000 Hz the step is 1/1440. Fades in progress are cut
            // short at prepare.
            s->fadeStep = static_cast<float> (1.0 / (0.03 * rate));
            s->fade = 1.0f;
        }
        for (auto& l : lines)
            l.assign (1024, 0.0f);
        w = 0;
        sourceDirty = lowCutDirty = true;
        for (auto& f : source)
            f.reset();
        for (auto& f : lowCut)
            f.reset();
    }

    void setParams (const VoiceParams& p)
    {
        slotA.setModel (p.micA);
        slotB.setModel (p.micB);
        auto apply = [&p] (RefSlot& s, float dist, float angle, float colour)
        {
            for (auto& c : s.channels)
            {
                // Changes smaller than 0.01 cm in distance or 0.05° in angle are ignored, so tiny
                // parameter jitter does not force coefficient updates.
                if (std::fabs (dist - c.distance) > 0.01f || std::fabs (angle - c.angle) > 0.05f)
                {
                    c.distance = dist;
                    c.angle = angle;
                    c.dirty = true;
                }
                c.colour = std::clamp (colour, 0.0f, 1.0f);
                c.noiseOn = p.noise;
            }
        };
        apply (slotA, p.distA, p.angleA, p.colourA);
        apply (slotB, p.distB, p.angleB, p.colourB);
        // The source filters are rebuilt only when the source index or low-cut frequency actually
        // changes.
        if (p.source != sourceIndex)
        {
            sourceIndex = p.source;
            sourceDirty = true;
        }
        if (std::fabs (p.lowCut - lowCutHz) > 0.01f)
        {
            lowCutHz = p.lowCut;
            lowCutDirty = true;
        }
        blendTarget = std::clamp (p.blend, 0.0f, 1.0f);
        // Delay goes from ms to samples and is capped at 1020, which keeps both read indexes
        // inside the 1024-sample line: 5 ms at 48000 Hz gives 240 samples.
        delayTarget = static_cast<float> (std::clamp (static_cast<double> (p.delayB) * 0.001 * sampleRate, 0.0, 1020.0));
        invertB = p.invertB;
        inGain = std::pow (10.0f, p.input / 20.0f);
        outGain = std::pow (10.0f, p.output / 20.0f);
        mix = std::clamp (p.mix, 0.0f, 1.0f);
        for (RefSlot* s : { &slotA, &slotB })
            for (auto& c : s->channels)
                c.update();

        // Rebuilt here, after the channel updates, with fresh filter state.
        if (sourceDirty)
        {
            sourceDirty = false;
            sourceCount = 0;
            const std::vector<Band> headset = { { BandType::Peak, 300.0f, -3.0f, 0.7f },
                                                { BandType::Peak, 2800.0f, 4.0f, 0.9f },
                                                { BandType::HighShelf, 8000.0f, -4.0f, 0.7f } };
            const auto& models = tvn::micModels();
            std::vector<Band> list;
            // Source 0 means none; 1 to the catalogue size picks that model's bands; the next
            // index picks the fixed headset curve; anything else leaves the list empty.
            if (sourceIndex >= 1 && sourceIndex <= static_cast<int> (models.size()))
                list = models[static_cast<size_t> (sourceIndex - 1)].bands;
            else if (sourceIndex == static_cast<int> (models.size()) + 1)
                list = headset;
            for (const Band& b : list)
            {
                // Pass filters are skipped, and the remaining gains are negated after clamping to
                // ±6 dB to undo the source's curve.
                if (b.type == BandType::HighPass || b.type == BandType::LowPass)
                    continue;
                if (sourceCount == 8)
                    break;
                source[sourceCount].set (b.type, sampleRate, b.freqHz, -std::clamp (b.gainDb, -6.0f, 6.0f), b.q);
                source[sourceCount].reset();
                ++sourceCount;
            }
        }
        if (lowCutDirty)
        {
            lowCutDirty = false;
            // 20 Hz means off; any value above 20.5 turns on two high-pass sections in series.
            lowCutOn = lowCutHz > 20.5f;
            if (lowCutOn)
            {
                lowCut[0].set (BandType::HighPass, sampleRate, lowCutHz, 0.0, 0.5412);
                lowCut[1].set (BandType::HighPass, sampleRate, lowCutHz, 0.0, 1.3066);
            }
        }
    }

    void process (float* const* channels, int numChannels, int numSamples)
    {
        // An empty block or no channels leaves everything, the ramps included, unchanged.
        const int nCh = std::min (numChannels, channelCount);
        if (nCh <= 0 || numSamples <= 0)
            return;
        // Blend and delay glide linearly across the block and are snapped to their targets at the
        // end, so the next block starts exactly on target.
        const float blendStep = (blendTarget - blendCurrent) / static_cast<float> (numSamples);
        const float delayStep = (delayTarget - delayCurrent) / static_cast<float> (numSamples);
        // A slot is skipped only when blend sits at its end both now and at the target; a skipped
        // slot's state does not move.
        const bool needA = blendTarget < 0.9999f || blendCurrent < 0.9999f;
        const bool needB = blendTarget > 1.0e-4f || blendCurrent > 1.0e-4f;
        float b = blendCurrent, d = delayCurrent;

        for (int i = 0; i < numSamples; ++i)
        {
            // Worked example: w = 5 and d = 10.25 give rp = -5.25 + 1024 = 1018.75, so i0 = 1018,
            // frac = 0.75 and i1 = 1019.
            float rp = static_cast<float> (w) - d;
            if (rp < 0.0f)
                rp += 1024.0f;
            // The clamp keeps a rounded rp of 1024.0 from indexing past the end of the line.
            const int i0 = std::min (static_cast<int> (rp), 1023);
            const float frac = rp - static_cast<float> (i0);
            const int i1 = (i0 + 1) % 1024;

            for (int c = 0; c < nCh; ++c)
            {
                const bool last = c == nCh - 1;
                const float x = channels[c][i];
                float s = x * inGain;
                for (int k = 0; k < sourceCount; ++k)
                    s = source[k].process (s, c);
                const float a = needA ? slotA.process (s, c, last) : 0.0f;
                float bd = 0.0f;
                auto& line = lines[c];
                if (needB)
                {
                    // The sample is written before it is read, so with zero delay i0 equals w,
                    // frac is 0 and the output is this very sample.
                    line[static_cast<size_t> (w)] = slotB.process (s, c, last);
                    bd = line[static_cast<size_t> (i1)] * frac + line[static_cast<size_t> (i0)] * (1.0f - frac);
                    if (invertB)
                        bd = -bd;
                }
                else
                {
                    // While B is not needed the line is filled with zeros, so old samples cannot
                    // come back when it returns.
                    line[static_cast<size_t> (w)] = 0.0f;
                }
                // The blend value for this frame is shared by both audio channels; it moves only
                // after the channel loop.
                float y = a * (1.0f - b) + bd * b;
                if (lowCutOn)
                {
                    y = lowCut[0].process (y, c);
                    y = lowCut[1].process (y, c);
                }
                // The dry part is the input after input gain but without the source filters.
                channels[c][i] = (y * mix + (1.0f - mix) * (x * inGain)) * outGain;
            }
            w = (w + 1) % 1024;
            b += blendStep;
            d += delayStep;
        }
        blendCurrent = blendTarget;
        delayCurrent = delayTarget;
    }

    // Magnitude in dB of A, B or the blend, using the active channels and the target blend and
    // delay, with B's delay as a phase term and inversion as a sign; the result is floored at
    // 1e-9, which is -180 dB.
    double responseDb (int which, double f) const
    {
        const std::complex<double> ha = slotA.channels[slotA.active].response (f);
        const std::complex<double> hb = slotB.channels[slotB.active].response (f)
                                        * ((invertB ? -1.0 : 1.0) * std::polar (1.0, -2.0 * pi * f * delayTarget / sampleRate));
        std::complex<double> h = which == 0 ? ha
                                 : which == 1 ? hb
                                              : ha * static_cast<double> (1.0f - blendTarget) + hb * static_cast<double> (blendTarget);
        for (int k = 0; k < sourceCount; ++k)
            h *= source[k].response (f, sampleRate);
        if (lowCutOn)
            h *= lowCut[0].response (f, sampleRate) * lowCut[1].response (f, sampleRate);
        return 20.0 * std::log10 (std::max (std::abs (h), 1.0e-9));
    }
};

// Settings that keep every part of the chain moving: models change faster than a crossfade
// lasts (so requests wait), blend crosses both ends, delay and low cut glide and jump.
VoiceParams busy (int block)
{
    VoiceParams p;
    // micA falls below zero on blocks where block % 97 is 5, so clamping gets exercised; models
    // change every 23 to 37 blocks, sooner than a crossfade of 32-sample blocks ends.
    p.micA = (block / 37) % 11 - (block % 97 == 5 ? 3 : 0);
    p.micB = (block / 23 + 3) % 10;
    p.source = (block / 60) % 13;
    p.distA = 2.0f + static_cast<float> (block % 300) * 0.093f;
    p.angleA = static_cast<float> ((block / 3) % 95);
    p.colourA = static_cast<float> ((block / 7) % 11) * 0.1f;
    p.distB = 30.0f - static_cast<float> (block % 250) * 0.1f;
    p.angleB = static_cast<float> ((block / 5) % 91);
    p.colourB = static_cast<float> ((block / 11) % 11) * 0.1f;
    // Blend sits at exactly 1 for blocks 281–299 of each 300 and at exactly 0 for the first 20 of
    // each 200, so each slot in turn is skipped and then brought back.
    p.blend = block % 300 > 280 ? 1.0f : (block % 200 < 20 ? 0.0f : static_cast<float> ((block / 13) % 11) * 0.1f);
    p.delayB = static_cast<float> ((block / 9) % 51) * 0.1f;
    p.invertB = (block / 40) % 2 == 1;
    p.lowCut = 20.0f + static_cast<float> ((block / 50) % 30) * 10.0f;
    p.noise = (block / 70) % 2 == 1;
    p.input = static_cast<float> ((block / 17) % 25) - 12.0f;
    p.output = static_cast<float> ((block / 19) % 13) - 6.0f;
    p.mix = static_cast<float> ((block / 29) % 11) * 0.1f;
    return p;
}

struct ChainCase
{
    double sampleRate;
    int engineChannels;
    bool instant;
};

std::ostream& operator<< (std::ostream& os, const ChainCase& c)
{
    return os << c.sampleRate << " Hz, " << c.engineChannels << " channels" << (c.instant ? ", instant" : "");
}

class ReferenceChain : public ::testing::TestWithParam<ChainCase> {};

std::uint32_t bits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}
} // namespace

TEST_P (ReferenceChain, EngineGivesTheSameBits)
{
    const auto& c = GetParam();
    tvn::VoiceEngine engine;
    RefEngine ref;
    engine.prepare (c.sampleRate, c.engineChannels);
    ref.prepare (c.sampleRate, c.engineChannels);
    engine.slotA.instant = engine.slotB.instant = c.instant;
    ref.slotA.instant = ref.slotB.instant = c.instant;

    std::uint32_t seed = 99u;
    // A fixed linear congruential generator, so both engines get the same input on every run.
    auto next = [&seed] (float amp)
    {
        seed = seed * 747796405u + 2891336453u;
        return amp * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    };

    for (int block = 0; block < 3000; ++block)
    {
        // Preparing both engines halfway through checks that prepare clears state the same way
        // while fades and requests are pending.
        if (block == 1500) // mid-stream, with crossfades and requests pending
        {
            engine.prepare (c.sampleRate, c.engineChannels);
            ref.prepare (c.sampleRate, c.engineChannels);
        }
        const VoiceParams p = busy (block);
        // Block lengths run from 1 to 32: block 1 gives 8, and block 5 gives 36, capped to 32.
        const int length = std::min (1 + (block * 7) % 40, 32);
        std::vector<float> l (static_cast<size_t> (length)), r (l.size());
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = next (0.8f);
            r[i] = next (0.5f);
        }
        std::vector<float> refL = l, refR = r;
        float* io[2] = { l.data(), r.data() };
        float* refIo[2] = { refL.data(), refR.data() };

        engine.setParams (p);
        ref.setParams (p);
        // Both are handed two channels; in the mono case only the left one is processed, and the
        // untouched right one still has to match.
        engine.process (io, 2, length);
        ref.process (refIo, 2, length);

        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_EQ (bits (l[i]), bits (refL[i])) << "block " << block << " sample " << i << " left";
            ASSERT_EQ (bits (r[i]), bits (refR[i])) << "block " << block << " sample " << i << " right";
        }
        // Responses are compared every 50 blocks, for A, B and the blend at four frequencies, with
        // exact equality.
        if (block % 50 != 0)
            continue;
        for (int which : { 0, 1, 2 })
        {
            for (double f : { 31.0, 440.0, 3000.0, 15000.0 })
            {
                ASSERT_EQ (engine.responseDb (which, f), ref.responseDb (which, f)) << "block " << block << " which " << which << " at " << f;
            }
        }
    }
}

// Covers mono, three sample rates and instant switching, where every request lands without a
// crossfade.
INSTANTIATE_TEST_SUITE_P (Cases, ReferenceChain,
                          ::testing::Values (ChainCase { 48000.0, 2, false }, ChainCase { 48000.0, 1, false },
                                             ChainCase { 44100.0, 2, false }, ChainCase { 96000.0, 2, false },
                                             ChainCase { 48000.0, 2, true }));
