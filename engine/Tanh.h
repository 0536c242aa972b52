#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Optional AVX2 kernels (Avx2Kernels.cpp), compiled for AVX2 function by function and chosen
// at run time, so that the build needs no -m flags.
#if defined(__GNUC__) && defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define TV_HAS_AVX2_KERNELS 1
#else
#define TV_HAS_AVX2_KERNELS 0
#endif

namespace tvn
{

namespace tanhDetail
{
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline float fromBits (std::uint32_t u) noexcept
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

// expm1 for the arguments tanh1 gives it (finite, |x| < 44), fdlibm's algorithm.
inline float expm1 (float x) noexcept
{
    const std::uint32_t hx = bitsOf (x) & 0x7fffffffu;
    const bool negative = x < 0.0f;

    int k = 0;
    float c = 0.0f;
    if (hx > 0x3eb17218u) // |x| > ln2 / 2
    {
        float hi, lo;
        if (hx < 0x3f851592u) // and |x| < 1.5 ln2
        {
            hi = negative ? x + 6.9313812256e-01f : x - 6.9313812256e-01f;
            lo = negative ? -9.0580006145e-06f : 9.0580006145e-06f;
            k = negative ? -1 : 1;
        }
        else
        {
            k = static_cast<int> (1.4426950216e+00f * x + (negative ? -0.5f : 0.5f));
            const float t = static_cast<float> (k);
            hi = x - t * 6.9313812256e-01f;
            lo = t * 9.0580006145e-06f;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    }
    else if (hx < 0x33000000u) // |x| < 2^-25
    {
        return x - ((1.0e30f + x) - 1.0e30f);
    }

    const float hfx = 0.5f * x;
    const float hxs = x * hfx;
    const float r1 = 1.0f + hxs * (-3.3333335072e-02f + hxs * (1.5873016091e-03f + hxs * (-7.9365076090e-05f + hxs * (4.0082177293e-06f + hxs * -2.0109921195e-07f))));
    float t = 3.0f - r1 * hfx;
    float e = hxs * ((r1 - t) / (6.0f - x * t));
    if (k == 0)
        return x - (x * e - hxs);

    e = x * (e - c) - c;
    e -= hxs;
    if (k == -1)
        return 0.5f * (x - e) - 0.5f;
    if (k == 1)
        return x < -0.25f ? -2.0f * (e - (x + 0.5f)) : 1.0f + 2.0f * (x - e);

    const std::uint32_t scale = static_cast<std::uint32_t> (k) << 23; // adds k to an exponent
    if (k <= -2 || k > 56)
        return fromBits (bitsOf (1.0f - (e - x)) + scale) - 1.0f;
    if (k < 23)
    {
        t = fromBits (0x3f800000u - (0x1000000u >> k)); // 1 - 2^-k
        return fromBits (bitsOf (t - (e - x)) + scale);
    }
    t = fromBits (static_cast<std::uint32_t> (0x7f - k) << 23); // 2^-k
    float y = x - (e + t);
    y += 1.0f;
    return fromBits (bitsOf (y) + scale);
}
} // namespace tanhDetail

// tanh of one float, the same to the bit as glibc's tanhf (fdlibm's algorithm): the same
// float operations in the same order, on any platform. For one value at a time; tanh4 below
// does four at once without branches.
inline float tanh1 (float x) noexcept
{
    using namespace tanhDetail;
    const std::uint32_t jx = bitsOf (x);
    const std::uint32_t ix = jx & 0x7fffffffu;
    const bool negative = (jx & 0x80000000u) != 0;

    if (ix >= 0x7f800000u) // inf or NaN
        return negative ? 1.0f / x - 1.0f : 1.0f / x + 1.0f;

    float z;
    if (ix < 0x41b00000u) // |x| < 22
    {
        if (ix == 0)
            return x;
        if (ix < 0x24000000u) // |x| < 2^-55
            return x * (1.0f + x);
        if (ix >= 0x3f800000u) // |x| >= 1
        {
            const float t = expm1 (2.0f * std::fabs (x));
            z = 1.0f - 2.0f / (t + 2.0f);
        }
        else
        {
            const float t = expm1 (-2.0f * std::fabs (x));
            z = -t / (t + 2.0f);
        }
    }
    else
    {
        z = 1.0f - 1.0e-30f;
    }
    return negative ? -z : z;
}

#if defined(__SSE2__)

// tanh1 on four floats at once, equal to it to the bit on every input.
//
// Exactness: every lane performs the float operations of every branch of tanh1 and its expm1
// that this range can reach, in the same order, and keeps the result of the branch that
// tanh1's tests on the input's bits would take; in the range handled here no intermediate is subnormal, so
// flush-to-zero cannot change a result either. Non-finite inputs and magnitudes below 2^-26
// are rare and go to tanh1 lane by lane. A test compares both with std::tanh (glibc's tanhf)
// on all 2^32 inputs, with and without flush-to-zero.
inline __m128 tanh4 (__m128 v) noexcept
{
    const auto f = [] (float c) { return _mm_set1_ps (c); };
    const auto i = [] (int c) { return _mm_set1_epi32 (c); };
    const auto asFloat = [] (__m128i b) { return _mm_castsi128_ps (b); };
    const auto asInt = [] (__m128 x) { return _mm_castps_si128 (x); };
    const auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    const auto below = [] (__m128i a, int limit) { return _mm_castsi128_ps (_mm_cmplt_epi32 (a, _mm_set1_epi32 (limit))); };
    const auto equal = [] (__m128i a, int c) { return _mm_castsi128_ps (_mm_cmpeq_epi32 (a, _mm_set1_epi32 (c))); };

    const __m128i signBit = i (static_cast<int> (0x80000000u));
    const __m128i ix = _mm_andnot_si128 (signBit, asInt (v)); // bits of |x|
    const __m128 ax = asFloat (ix);
    const __m128 large = _mm_xor_ps (below (ix, 0x3f800000), asFloat (i (-1))); // |x| >= 1

    // tanhf: t = expm1f (2|x|) when |x| >= 1, else expm1f (-2|x|).
    const __m128 u = _mm_or_ps (_mm_mul_ps (f (2.0f), ax), _mm_andnot_ps (large, asFloat (signBit)));
    const __m128i hu = _mm_andnot_si128 (signBit, asInt (u));
    const __m128 negative = _mm_andnot_ps (large, asFloat (i (-1)));

    // expm1f's argument reduction: k = 0 up to ln2/2, -1 up to 1.5 ln2 (negative u only
    // reaches it), else rounded u / ln2.
    const __m128 half = select (negative, f (-0.5f), f (0.5f));
    __m128i k = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (f (1.4426950216e+00f), u), half));
    k = asInt (select (below (hu, 0x3f851592), asFloat (i (-1)), asFloat (k)));
    k = asInt (_mm_andnot_ps (below (hu, 0x3eb17219), asFloat (k)));
    const __m128 kf = _mm_cvtepi32_ps (k);
    const __m128 hi = _mm_sub_ps (u, _mm_mul_ps (kf, f (6.9313812256e-01f)));
    const __m128 lo = _mm_mul_ps (kf, f (9.0580006145e-06f));
    const __m128 r = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, r), lo);

    // The primary range.
    const __m128 hfx = _mm_mul_ps (f (0.5f), r);
    const __m128 hxs = _mm_mul_ps (r, hfx);
    __m128 poly = _mm_add_ps (f (4.0082177293e-06f), _mm_mul_ps (hxs, f (-2.0109921195e-07f)));
    poly = _mm_add_ps (f (-7.9365076090e-05f), _mm_mul_ps (hxs, poly));
    poly = _mm_add_ps (f (1.5873016091e-03f), _mm_mul_ps (hxs, poly));
    poly = _mm_add_ps (f (-3.3333335072e-02f), _mm_mul_ps (hxs, poly));
    const __m128 r1 = _mm_add_ps (f (1.0f), _mm_mul_ps (hxs, poly));
    const __m128 t = _mm_sub_ps (f (3.0f), _mm_mul_ps (r1, hfx));
    __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (f (6.0f), _mm_mul_ps (r, t))));

    const __m128 y0 = _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs)); // k == 0
    e = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
    const __m128 yMinus1 = _mm_sub_ps (_mm_mul_ps (f (0.5f), _mm_sub_ps (r, e)), f (0.5f)); // k == -1
    const __m128i scale = _mm_slli_epi32 (k, 23);                                         // adds k to an exponent
    const __m128 twoToMinusK = asFloat (_mm_slli_epi32 (_mm_sub_epi32 (i (0x7f), k), 23));
    // k <= -2 or k > 56
    const __m128 yFar = _mm_sub_ps (asFloat (_mm_add_epi32 (asInt (_mm_sub_ps (f (1.0f), _mm_sub_ps (e, r))), scale)), f (1.0f));
    // 2 <= k < 23
    const __m128 yMid = asFloat (_mm_add_epi32 (asInt (_mm_sub_ps (_mm_sub_ps (f (1.0f), twoToMinusK), _mm_sub_ps (e, r))), scale));
    // 23 <= k <= 56
    const __m128 yHigh = asFloat (_mm_add_epi32 (asInt (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (e, twoToMinusK)), f (1.0f))), scale));

    __m128 em1 = select (below (k, 23), yMid, yHigh);
    em1 = select (_mm_or_ps (below (k, -1), _mm_castsi128_ps (_mm_cmpgt_epi32 (k, i (56)))), yFar, em1);
    em1 = select (equal (k, -1), yMinus1, em1);
    em1 = select (equal (k, 0), y0, em1);

    // tanhf: 1 - 2 / (t + 2) when |x| >= 1, else -t / (t + 2); 1 - tiny from 22 on.
    const __m128 q = _mm_div_ps (select (large, f (2.0f), _mm_xor_ps (em1, asFloat (signBit))), _mm_add_ps (em1, f (2.0f)));
    __m128 z = select (large, _mm_sub_ps (f (1.0f), q), q);
    z = select (below (ix, 0x41b00000), z, _mm_sub_ps (f (1.0f), f (1.0e-30f)));
    z = _mm_or_ps (z, _mm_and_ps (v, asFloat (signBit)));

    const __m128 handled = _mm_andnot_ps (below (ix, 0x32800000), below (ix, 0x7f800000));
    if (_mm_movemask_ps (handled) != 0xf)
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, v);
        _mm_store_ps (out, z);
        const int mask = _mm_movemask_ps (handled);
        for (int n = 0; n < 4; ++n)
            if ((mask & (1 << n)) == 0)
                out[n] = tanh1 (in[n]);
        z = _mm_load_ps (out);
    }
    return z;
}

#endif

#if TV_HAS_AVX2_KERNELS
// True when this CPU and system run AVX2 code (and it is allowed).
bool hasAvx2Kernels() noexcept;

// Lets tests run the SSE2 kernels on an AVX2 machine. Not while audio is being processed.
void allowAvx2Kernels (bool allowed) noexcept;

// tanh4 on eight values at once, the same bits; only where hasAvx2Kernels().
void tanh8 (const float* in, float* out) noexcept;
#endif

} // namespace tvn
