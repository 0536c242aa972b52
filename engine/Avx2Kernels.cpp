// The optional AVX2 kernels, chosen at run time. Only the functions marked for AVX2 use it,
// so the unit builds without -m flags and the rest of it runs on any x86-64.

#include "ChunkStages.h"
#include "Tanh.h"

#if TV_HAS_AVX2_KERNELS

#include <immintrin.h>

namespace tvn
{

namespace
{
// Every helper below carries this attribute so it can be inlined into the AVX2 functions, while
// the rest of the unit keeps the default target.
#define TV_AVX2 __attribute__ ((target ("avx2"))) inline

TV_AVX2 __m256 f8 (float c) { return _mm256_set1_ps (c); }
TV_AVX2 __m256i i8 (int c) { return _mm256_set1_epi32 (c); }
TV_AVX2 __m256 asFloat (__m256i b) { return _mm256_castsi256_ps (b); }
TV_AVX2 __m256i asInt (__m256 x) { return _mm256_castps_si256 (x); }
// Compares bit patterns as signed ints. For non-negative floats this orders them the same way as
// their values, which is why tanh8 tests magnitudes with it.
TV_AVX2 __m256 below (__m256i a, int limit) { return asFloat (_mm256_cmpgt_epi32 (i8 (limit), a)); }
TV_AVX2 __m256 equal (__m256i a, int c) { return asFloat (_mm256_cmpeq_epi32 (a, i8 (c))); }
// Mask lanes take a and the others take b. blendv reads only the top bit of each lane, and the
// compares above set all the bits.
TV_AVX2 __m256 select (__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps (b, a, mask); }

// tanh4 on eight floats: the same operations lane by lane, so the same bits.
TV_AVX2 __m256 tanh8 (__m256 v)
{
    const __m256i signBit = i8 (static_cast<int> (0x80000000u));
    // Clearing the sign bit leaves ix holding |v| as bits, and ax holding it as a float.
    const __m256i ix = _mm256_andnot_si256 (signBit, asInt (v));
    const __m256 ax = asFloat (ix);
    const __m256 small = below (ix, 0x3f800000); // |x| < 1

    // u is 2|x|, made negative when |x| < 1. The small branch then works from exp(-2|x|) and the
    // large one from exp(2|x|).
    const __m256 u = _mm256_or_ps (_mm256_mul_ps (f8 (2.0f), ax), _mm256_and_ps (small, asFloat (signBit)));
    const __m256i hu = _mm256_andnot_si256 (signBit, asInt (u));

    const __m256 half = select (small, f8 (-0.5f), f8 (0.5f));
    // k is u times the constant, rounded to nearest: adding a half with u's sign and then
    // truncating does the rounding.
    __m256i k = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (f8 (1.4426950216e+00f), u), half));
    // Lanes under this threshold get k = -1. The next line then zeroes k for lanes under the
    // smaller threshold, and these select the yMinus1 and y0 forms below.
    k = asInt (select (below (hu, 0x3f851592), asFloat (i8 (-1)), asFloat (k)));
    k = asInt (_mm256_andnot_ps (below (hu, 0x3eb17219), asFloat (k)));
    const __m256 kf = _mm256_cvtepi32_ps (k);
    // The reduction is kept in two parts, so that r carries the reduced argument and c the
    // rounding lost in forming it.
    const __m256 hi = _mm256_sub_ps (u, _mm256_mul_ps (kf, f8 (6.9313812256e-01f)));
    const __m256 lo = _mm256_mul_ps (kf, f8 (9.0580006145e-06f));
    const __m256 r = _mm256_sub_ps (hi, lo);
    const __m256 c = _mm256_sub_ps (_mm256_sub_ps (hi, r), lo);

    const __m256 hfx = _mm256_mul_ps (f8 (0.5f), r);
    const __m256 hxs = _mm256_mul_ps (r, hfx);
    __m256 poly = _mm256_add_ps (f8 (4.0082177293e-06f), _mm256_mul_ps (hxs, f8 (-2.0109921195e-07f)));
    poly = _mm256_add_ps (f8 (-7.9365076090e-05f), _mm256_mul_ps (hxs, poly));
    poly = _mm256_add_ps (f8 (1.5873016091e-03f), _mm256_mul_ps (hxs, poly));
    poly = _mm256_add_ps (f8 (-3.3333335072e-02f), _mm256_mul_ps (hxs, poly));
    const __m256 r1 = _mm256_add_ps (f8 (1.0f), _mm256_mul_ps (hxs, poly));
    const __m256 t = _mm256_sub_ps (f8 (3.0f), _mm256_mul_ps (r1, hfx));
    __m256 e = _mm256_mul_ps (hxs, _mm256_div_ps (_mm256_sub_ps (r1, t), _mm256_sub_ps (f8 (6.0f), _mm256_mul_ps (r, t))));

    const __m256 y0 = _mm256_sub_ps (r, _mm256_sub_ps (_mm256_mul_ps (r, e), hxs));
    // From here e includes the reduction error c, which is the form the k != 0 reconstructions
    // need.
    e = _mm256_sub_ps (_mm256_sub_ps (_mm256_mul_ps (r, _mm256_sub_ps (e, c)), c), hxs);
    const __m256 yMinus1 = _mm256_sub_ps (_mm256_mul_ps (f8 (0.5f), _mm256_sub_ps (r, e)), f8 (0.5f));
    // Adding k shifted into the exponent field to a float's bits multiplies that float by 2^k.
    const __m256i scale = _mm256_slli_epi32 (k, 23);
    const __m256 twoToMinusK = asFloat (_mm256_slli_epi32 (_mm256_sub_epi32 (i8 (0x7f), k), 23));
    const __m256 yFar = _mm256_sub_ps (asFloat (_mm256_add_epi32 (asInt (_mm256_sub_ps (f8 (1.0f), _mm256_sub_ps (e, r))), scale)), f8 (1.0f));
    const __m256 yMid = asFloat (_mm256_add_epi32 (asInt (_mm256_sub_ps (_mm256_sub_ps (f8 (1.0f), twoToMinusK), _mm256_sub_ps (e, r))), scale));
    const __m256 yHigh = asFloat (_mm256_add_epi32 (asInt (_mm256_add_ps (_mm256_sub_ps (r, _mm256_add_ps (e, twoToMinusK)), f8 (1.0f))), scale));

    // The selects overwrite one another in order, so the later ones win. The result is k = 0 → y0,
    // k = -1 → yMinus1, k below -1 or above 56 → yFar, otherwise yMid below 23 and yHigh from 23
    // up.
    __m256 em1 = select (below (k, 23), yMid, yHigh);
    em1 = select (_mm256_or_ps (below (k, -1), asFloat (_mm256_cmpgt_epi32 (k, i8 (56)))), yFar, em1);
    em1 = select (equal (k, -1), yMinus1, em1);
    em1 = select (equal (k, 0), y0, em1);

    const __m256 q = _mm256_div_ps (select (small, _mm256_xor_ps (em1, asFloat (signBit)), f8 (2.0f)), _mm256_add_ps (em1, f8 (2.0f)));
    __m256 z = select (small, q, _mm256_sub_ps (f8 (1.0f), q));
    z = select (below (ix, 0x41b00000), z, _mm256_sub_ps (f8 (1.0f), f8 (1.0e-30f)));
    // Puts v's sign back onto the result, since all the work above used |v|.
    z = _mm256_or_ps (z, _mm256_and_ps (v, asFloat (signBit)));

    const __m256 handled = _mm256_andnot_ps (below (ix, 0x32800000), below (ix, 0x7f800000));
    const int mask = _mm256_movemask_ps (handled);
    // Only when a lane falls outside both thresholds does it go through memory and redo those
    // lanes with scalar tanh1; otherwise everything stays in registers.
    if (mask != 0xff)
    {
        // Alignment of 32 bytes is required by the aligned store and load below.
        alignas (32) float in[8], out[8];
        _mm256_store_ps (in, v);
        _mm256_store_ps (out, z);
        for (int n = 0; n < 8; ++n)
            if ((mask & (1 << n)) == 0)
                out[n] = tanh1 (in[n]);
        z = _mm256_load_ps (out);
    }
    return z;
}
// A section of mic A and the same-numbered section of mic B, both audio channels of each:
// lanes { A 0, A 1, B 0, B 1 }.
struct SectionQuad
{
    __m256d b0, b1, b2, a1, a2, s1, s2;
};

TV_AVX2 SectionQuad join (const chunk::SectionLanes& a, const chunk::SectionLanes& b)
{
    // _mm256_set_m128d takes the high half first, so mic A goes to the low two lanes.
    return { _mm256_set_m128d (b.b0, a.b0), _mm256_set_m128d (b.b1, a.b1), _mm256_set_m128d (b.b2, a.b2),
             _mm256_set_m128d (b.a1, a.a1), _mm256_set_m128d (b.a2, a.a2), _mm256_set_m128d (b.s1, a.s1),
             _mm256_set_m128d (b.s2, a.s2) };
}

// Only the state is written back, because stepping never changes the coefficients.
TV_AVX2 void split (const SectionQuad& q, chunk::SectionLanes& a, chunk::SectionLanes& b)
{
    a.s1 = _mm256_castpd256_pd128 (q.s1);
    a.s2 = _mm256_castpd256_pd128 (q.s2);
    b.s1 = _mm256_extractf128_pd (q.s1, 1);
    b.s2 = _mm256_extractf128_pd (q.s2, 1);
}

// One frame of each microphone in place: SectionLanes::step on both.
TV_AVX2 void step (SectionQuad& q, float* fa, float* fb)
{
    // Loads two floats from each frame, channels 0 and 1 of a and of b, into one vector in the
    // quad's lane order.
    const __m128i frames = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (fa)),
                                               _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (fb)));
    // Widens to double, so that only y is rounded to float, as in the scalar section.
    const __m256d in = _mm256_cvtps_pd (_mm_castsi128_ps (frames));
    const __m256d y = _mm256_add_pd (_mm256_mul_pd (q.b0, in), q.s1);
    q.s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (q.b1, in), _mm256_mul_pd (q.a1, y)), q.s2);
    q.s2 = _mm256_sub_pd (_mm256_mul_pd (q.b2, in), _mm256_mul_pd (q.a2, y));
    const __m128 out = _mm256_cvtpd_ps (y);
    // The low pair goes back to mic A's frame and the high pair to mic B's.
    _mm_storel_pi (reinterpret_cast<__m64*> (fa), out);
    _mm_storeh_pi (reinterpret_cast<__m64*> (fb), out);
}

// runSectionGroup<n, n>, the two microphones in one register.
template <int n>
__attribute__ ((target ("avx2"))) void runQuads (chunk::SectionLanes* sa, chunk::Chunk& a, chunk::SectionLanes* sb, chunk::Chunk& b,
                                                 int len)
{
    SectionQuad q0 = join (sa[0], sb[0]);
    // With one section, q1 is a copy that is never stepped or split.
    SectionQuad q1 = n > 1 ? join (sa[1], sb[1]) : q0;
    // The two sections are pipelined. At step i, section 0 takes frame i while section 1 takes
    // frame i - 1, which section 0 finished one step earlier. The extra final step lets section 1
    // take the last frame.
    for (int i = 0; i <= len; ++i)
    {
        if (i < len)
            step (q0, a.v[i], b.v[i]);
        if (n > 1 && i > 0)
            step (q1, a.v[i - 1], b.v[i - 1]);
    }
    split (q0, sa[0], sb[0]);
    if (n > 1)
        split (q1, sa[1], sb[1]);
}
} // namespace

void chunk::runSectionPairsAvx2 (SectionLanes* sa, Chunk& a, SectionLanes* sb, Chunk& b, int count, int len) noexcept
{
    // Any count above one runs the two-section path.
    if (count > 1)
        runQuads<2> (sa, a, sb, b, len);
    else
        runQuads<1> (sa, a, sb, b, len);
}

namespace
{
// Detected while the program loads, so that the audio thread only reads it.
const bool avx2Available = []
{
    // Fills the CPU data that __builtin_cpu_supports reads, because this runs during static
    // initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
// A switch that is on by default. Clearing it makes hasAvx2Kernels report false while the CPU
// check stays fixed.
bool avx2Allowed = true;
} // namespace

bool hasAvx2Kernels() noexcept { return avx2Available && avx2Allowed; }

void allowAvx2Kernels (bool allowed) noexcept { avx2Allowed = allowed; }

// Uses unaligned loads and stores, so in and out need no 32-byte alignment; eight floats are read
// and eight are written.
__attribute__ ((target ("avx2"))) void tanh8 (const float* in, float* out) noexcept
{
    _mm256_storeu_ps (out, tanh8 (_mm256_loadu_ps (in)));
}

__attribute__ ((target ("avx2"))) void chunk::levelAndSaturate8 (float* x, int count, float level, const MicChannel::SaturationCurve& s) noexcept
{
    // Each pass reads and writes eight floats, so the loop covers count rounded up to a multiple
    // of eight.
    for (int n = 0; n < count; n += 8)
    {
        __m256 v = _mm256_mul_ps (_mm256_loadu_ps (x + n), f8 (level));
        // When the curve is on, each sample becomes (tanh(k·v + bias) − t0) · scale after the
        // level gain. When it is off, the samples are only multiplied by level.
        if (s.on)
            v = _mm256_mul_ps (_mm256_sub_ps (tanh8 (_mm256_add_ps (_mm256_mul_ps (f8 (s.k), v), f8 (s.bias))), f8 (s.t0)), f8 (s.scale));
        _mm256_storeu_ps (x + n, v);
    }
}

} // namespace tvn

#endif
