#pragma once

// Stage kernels of the engine's chunked path: each runs one kind of stage over a chunk of
// frames of both audio channels, with the same float and double operations, in the same
// order per sample, as the per-frame path. Internal to the engine.

#include "Biquad.h"
#include "MicChannel.h"
#include "Tanh.h"

#if defined(__SSE2__)

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>

namespace tvn::chunk
{

constexpr int frames = 16;

// A chunk of both audio channels, frame by frame: { channel 0, channel 1 }.
struct alignas (16) Chunk
{
    float v[frames][2] = {};
};

inline __m128 loadFrame (const float* f) noexcept { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (f))); }
inline void storeFrame (float* f, __m128 x) noexcept { _mm_storel_epi64 (reinterpret_cast<__m128i*> (f), _mm_castps_si128 (x)); }

#if TV_HAS_AVX2_KERNELS
// x[n] *= level, then the saturation when it is on, eight values at a time (count a multiple
// of 8): the operations of MicTail::shape. Only where hasAvx2Kernels().
void levelAndSaturate8 (float* x, int count, float level, const MicChannel::SaturationCurve& s) noexcept;
#endif

// One section for both audio channels, its coefficients broadcast once per block.
struct SectionLanes
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    void load (const Biquad& f) noexcept
    {
        b0 = _mm_set1_pd (f.b0);
        b1 = _mm_set1_pd (f.b1);
        b2 = _mm_set1_pd (f.b2);
        a1 = _mm_set1_pd (f.a1);
        a2 = _mm_set1_pd (f.a2);
        s1 = _mm_loadu_pd (f.s1);
        s2 = _mm_loadu_pd (f.s2);
    }

    void store (Biquad& f) const noexcept
    {
        _mm_storeu_pd (f.s1, s1);
        _mm_storeu_pd (f.s2, s2);
    }

    // One frame in place: Biquad::processPair.
    void step (float* frame) noexcept
    {
        const __m128d in = _mm_cvtps_pd (loadFrame (frame));
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, in), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, in), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, in), _mm_mul_pd (a2, y));
        storeFrame (frame, _mm_cvtpd_ps (y));
    }
};

// A chain of sections for one block.
struct Sections
{
    static constexpr int maxCount = 10;
    SectionLanes lanes[maxCount];
    Biquad* filters[maxCount] = {};
    int count = 0;

    void add (Biquad& f) noexcept
    {
        lanes[count].load (f);
        filters[count++] = &f;
    }

    void storeState() const noexcept
    {
        for (int j = 0; j < count; ++j)
            lanes[j].store (*filters[j]);
    }
};

#if TV_HAS_AVX2_KERNELS
// runSectionGroup<count, count> (count 1 or 2) with mic A's and mic B's sections side by
// side in one AVX register. Only where hasAvx2Kernels().
void runSectionPairsAvx2 (SectionLanes* sa, Chunk& a, SectionLanes* sb, Chunk& b, int count, int len) noexcept;
#endif

// Up to two consecutive sections of each of two chains over a chunk, in place, with their
// state in registers. Staggered: the second section of a chain runs one frame behind the
// first, on the frame the first wrote one step before, so that the (up to) four recurrences
// overlap instead of each waiting for the one before it.
template <int nA, int nB>
void runSectionGroup (SectionLanes* sa, Chunk& a, SectionLanes* sb, Chunk& b, int len) noexcept
{
    SectionLanes a0, a1, b0, b1;
    if constexpr (nA > 0) a0 = sa[0];
    if constexpr (nA > 1) a1 = sa[1];
    if constexpr (nB > 0) b0 = sb[0];
    if constexpr (nB > 1) b1 = sb[1];

    for (int i = 0; i <= len; ++i)
    {
        if (i < len)
        {
            if constexpr (nA > 0) a0.step (a.v[i]);
            if constexpr (nB > 0) b0.step (b.v[i]);
        }
        if (i > 0)
        {
            if constexpr (nA > 1) a1.step (a.v[i - 1]);
            if constexpr (nB > 1) b1.step (b.v[i - 1]);
        }
    }

    if constexpr (nA > 0) sa[0] = a0;
    if constexpr (nA > 1) sa[1] = a1;
    if constexpr (nB > 0) sb[0] = b0;
    if constexpr (nB > 1) sb[1] = b1;
}

// Chain a over chunk x and chain b over chunk y (either may be empty), two sections of each at a time.
inline void runSections (Sections& a, Chunk& x, Sections& b, Chunk& y, int len) noexcept
{
    using Group = void (*) (SectionLanes*, Chunk&, SectionLanes*, Chunk&, int) noexcept;
    static constexpr Group groups[3][3] = {
        { nullptr, runSectionGroup<0, 1>, runSectionGroup<0, 2> },
        { runSectionGroup<1, 0>, runSectionGroup<1, 1>, runSectionGroup<1, 2> },
        { runSectionGroup<2, 0>, runSectionGroup<2, 1>, runSectionGroup<2, 2> },
    };
#if TV_HAS_AVX2_KERNELS
    const bool avx2 = hasAvx2Kernels();
#endif
    for (int ja = 0, jb = 0; ja < a.count || jb < b.count;)
    {
        const int na = std::min (2, a.count - ja), nb = std::min (2, b.count - jb);
#if TV_HAS_AVX2_KERNELS
        if (avx2 && na == nb)
            runSectionPairsAvx2 (a.lanes + ja, x, b.lanes + jb, y, na, len);
        else
#endif
            groups[na][nb](a.lanes + ja, x, b.lanes + jb, y, len);
        ja += na;
        jb += nb;
    }
}

inline void runSections (Sections& a, Chunk& x, int len) noexcept
{
    Sections none;
    runSections (a, x, none, x, len);
}

// The DC blocker after the saturation, both audio channels as lanes.
struct DcBlocker
{
    __m128 prevIn = _mm_setzero_ps(), prevOut = _mm_setzero_ps();

    void load (const MicChannel& m) noexcept
    {
        prevIn = _mm_setr_ps (m.dcPrevIn[0], m.dcPrevIn[1], 0.0f, 0.0f);
        prevOut = _mm_setr_ps (m.dcPrevOut[0], m.dcPrevOut[1], 0.0f, 0.0f);
    }

    void store (MicChannel& m) const noexcept
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, prevIn);
        _mm_store_ps (out, prevOut);
        for (int ch = 0; ch < 2; ++ch)
        {
            m.dcPrevIn[ch] = in[ch];
            m.dcPrevOut[ch] = out[ch];
        }
    }

    __m128 process (__m128 y) noexcept
    {
        const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.9995f), prevOut), _mm_sub_ps (y, prevIn));
        prevIn = y;
        prevOut = out;
        return out;
    }
};

// The self-noise generator: white noise from each channel's generator, then the pink filter
// with both audio channels as lanes.
struct PinkNoise
{
    std::uint32_t state[2] = {};
    __m128 b[7] = {};
    __m128 amp = _mm_setzero_ps();

    void load (const MicChannel& m) noexcept
    {
        state[0] = m.noiseState[0];
        state[1] = m.noiseState[1];
        for (int n = 0; n < 7; ++n)
            b[n] = _mm_setr_ps (m.pinkState[0][n], m.pinkState[1][n], 0.0f, 0.0f);
        amp = _mm_set1_ps (m.noiseAmp);
    }

    void store (MicChannel& m) const noexcept
    {
        m.noiseState[0] = state[0];
        m.noiseState[1] = state[1];
        for (int n = 0; n < 7; ++n)
        {
            alignas (16) float v[4];
            _mm_store_ps (v, b[n]);
            m.pinkState[0][n] = v[0];
            m.pinkState[1][n] = v[1];
        }
    }

    // x plus the next noise sample of each channel.
    __m128 add (__m128 x) noexcept
    {
        state[0] = state[0] * 1664525u + 1013904223u;
        state[1] = state[1] * 1664525u + 1013904223u;
        const __m128i top = _mm_setr_epi32 (static_cast<int> (state[0] >> 8), static_cast<int> (state[1] >> 8), 0, 0);
        const __m128 white = _mm_sub_ps (_mm_mul_ps (_mm_cvtepi32_ps (top), _mm_set1_ps (1.0f / 8388608.0f)), _mm_set1_ps (1.0f));

        const auto f = [] (float c) { return _mm_set1_ps (c); };
        b[0] = _mm_add_ps (_mm_mul_ps (f (0.99886f), b[0]), _mm_mul_ps (white, f (0.0555179f)));
        b[1] = _mm_add_ps (_mm_mul_ps (f (0.99332f), b[1]), _mm_mul_ps (white, f (0.0750759f)));
        b[2] = _mm_add_ps (_mm_mul_ps (f (0.96900f), b[2]), _mm_mul_ps (white, f (0.1538520f)));
        b[3] = _mm_add_ps (_mm_mul_ps (f (0.86650f), b[3]), _mm_mul_ps (white, f (0.3104856f)));
        b[4] = _mm_add_ps (_mm_mul_ps (f (0.55000f), b[4]), _mm_mul_ps (white, f (0.5329522f)));
        b[5] = _mm_sub_ps (_mm_mul_ps (f (-0.7616f), b[5]), _mm_mul_ps (white, f (0.0168980f)));
        __m128 pink = _mm_add_ps (b[0], b[1]);
        for (int n = 2; n < 7; ++n)
            pink = _mm_add_ps (pink, b[n]);
        pink = _mm_add_ps (pink, _mm_mul_ps (white, f (0.5362f)));
        b[6] = _mm_mul_ps (white, f (0.115926f));

        return _mm_add_ps (x, _mm_mul_ps (amp, _mm_mul_ps (pink, f (0.2f))));
    }
};

// What follows a microphone channel's sections, fetched once per block: level, saturation
// and its DC blocker, self-noise.
struct MicTail
{
    MicChannel* mic = nullptr;
    float level = 1.0f;
    MicChannel::SaturationCurve sat;
    bool noise = false;
    bool avx2 = false;
    DcBlocker dc;
    PinkNoise pink;

    void begin (MicChannel& m) noexcept
    {
        mic = &m;
        level = m.levelGain;
        sat = m.saturation();
        noise = m.noiseOn && m.noiseAmp > 0.0f;
#if TV_HAS_AVX2_KERNELS
        avx2 = hasAvx2Kernels();
#endif
        dc.load (m);
        pink.load (m);
    }

    void end() const noexcept
    {
        if (sat.on)
            dc.store (*mic);
        if (noise)
            pink.store (*mic);
    }

    // Level and saturation of a chunk, four samples at once (eight with AVX2).
    void shape (Chunk& x, int len) const noexcept
    {
#if TV_HAS_AVX2_KERNELS
        if (avx2)
        {
            levelAndSaturate8 (x.v[0], (2 * len + 7) & ~7, level, sat);
            return;
        }
#endif
        const __m128 g = _mm_set1_ps (level);
        for (int i = 0; i < len; i += 2)
        {
            __m128 v = _mm_mul_ps (_mm_load_ps (x.v[i]), g);
            if (sat.on)
                v = _mm_mul_ps (_mm_sub_ps (tanh4 (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (sat.k), v), _mm_set1_ps (sat.bias))),
                                            _mm_set1_ps (sat.t0)),
                                _mm_set1_ps (sat.scale));
            _mm_store_ps (x.v[i], v);
        }
    }

    // DC blocker and self-noise of one frame.
    void recur (float* frame) noexcept
    {
        __m128 v = loadFrame (frame);
        if (sat.on)
            v = dc.process (v);
        if (noise)
            v = pink.add (v);
        storeFrame (frame, v);
    }
};

// The tails of both microphones over a chunk, the two side by side.
inline void runTails (MicTail* a, Chunk& x, MicTail* b, Chunk& y, int len) noexcept
{
    if (a != nullptr)
        a->shape (x, len);
    if (b != nullptr)
        b->shape (y, len);

    const bool recurA = a != nullptr && (a->sat.on || a->noise);
    const bool recurB = b != nullptr && (b->sat.on || b->noise);
    if (! recurA && ! recurB)
        return;
    for (int i = 0; i < len; ++i)
    {
        if (recurA)
            a->recur (x.v[i]);
        if (recurB)
            b->recur (y.v[i]);
    }
}

} // namespace tvn::chunk

#endif
