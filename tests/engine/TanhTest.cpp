// tvn::tanh1, tvn::tanh4 and tvn::tanh8 (where the CPU has AVX2) against the C library's tanhf (std::tanh on a float). The engine's
// saturation used std::tanh; glibc's results are the ones to keep, bit for bit.

#include "Tanh.h"
#include "FlushToZero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#if defined(__SSE__)
#include <emmintrin.h>
#endif

namespace
{
std::uint32_t bits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

float fromBits (std::uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

using tvtest::FlushToZero;

// The inputs from..to-1 (as bit patterns, stepping by step) that tanh1, tanh4 and tanh8
// answer differently from one another or, on glibc, from std::tanh.
std::uint64_t mismatches (std::uint64_t from, std::uint64_t to, std::uint64_t step, bool flush)
{
    const FlushToZero ftz (flush);
#if TV_HAS_AVX2_KERNELS
    const bool avx2 = tvn::hasAvx2Kernels();
#endif
    std::uint64_t count = 0;
    for (std::uint64_t n = from; n < to; n += 8 * step)
    {
        alignas (16) float in[8], four[8], eight[8];
        for (int l = 0; l < 8; ++l)
            in[l] = fromBits (static_cast<std::uint32_t> ((n + static_cast<std::uint64_t> (l) * step) & 0xffffffffu));
        for (int l = 0; l < 8; ++l)
            four[l] = eight[l] = tvn::tanh1 (in[l]);
#if defined(__SSE2__)
        _mm_store_ps (four, tvn::tanh4 (_mm_load_ps (in)));
        _mm_store_ps (four + 4, tvn::tanh4 (_mm_load_ps (in + 4)));
#endif
#if TV_HAS_AVX2_KERNELS
        if (avx2)
            tvn::tanh8 (in, eight);
#endif
        for (int l = 0; l < 8; ++l)
        {
            const std::uint32_t one = bits (tvn::tanh1 (in[l]));
            bool same = one == bits (four[l]) && one == bits (eight[l]);
#if defined(__GLIBC__)
            same = same && one == bits (std::tanh (in[l]));
#endif
            count += same ? 0 : 1;
        }
    }
    return count;
}

std::uint64_t mismatchesOnAllThreads (std::uint64_t step, bool flush)
{
    const std::uint64_t total = std::uint64_t { 1 } << 32;
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    const std::uint64_t perThread = (total / threads / (8 * step) + 1) * 8 * step;
    std::vector<std::uint64_t> counts (threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] { counts[t] = mismatches (t * perThread, std::min (total, (t + 1) * perThread), step, flush); });
    std::uint64_t sum = 0;
    for (unsigned t = 0; t < threads; ++t)
    {
        workers[t].join();
        sum += counts[t];
    }
    return sum;
}
} // namespace

TEST (Tanh, EdgesOfEveryBranch)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Around the tests on the input's bits in tanhf and expm1f, and the values the engine meets.
    const std::uint32_t edges[] = { 0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x24000000u, 0x32800000u,
                                    0x33000000u, 0x3e317218u, 0x3e317219u, 0x3f051592u, 0x3f800000u, 0x3fb8aa3bu,
                                    0x40f9999au, 0x41100000u, 0x41b00000u, 0x7f7fffffu };
    std::vector<float> inputs = { inf, -inf, nan, -nan, 0.5f, 0.08f, 0.45f };
    for (std::uint32_t e : edges)
        for (std::uint32_t d : { 0u, 1u, 2u })
            for (std::uint32_t sign : { 0u, 0x80000000u })
            {
                if (e >= d)
                    inputs.push_back (fromBits ((e - d) | sign));
                inputs.push_back (fromBits ((e + d) | sign));
            }

    for (bool flush : { false, true })
    {
        const FlushToZero ftz (flush);
        for (size_t n = 0; n + 8 <= inputs.size(); ++n)
        {
            const float* x = inputs.data() + n;
            float four[8], eight[8];
            for (int l = 0; l < 8; ++l)
                four[l] = eight[l] = tvn::tanh1 (x[l]);
#if defined(__SSE2__)
            _mm_storeu_ps (four, tvn::tanh4 (_mm_loadu_ps (x)));
            _mm_storeu_ps (four + 4, tvn::tanh4 (_mm_loadu_ps (x + 4)));
#endif
#if TV_HAS_AVX2_KERNELS
            if (tvn::hasAvx2Kernels())
                tvn::tanh8 (x, eight);
#endif
            for (int l = 0; l < 8; ++l)
            {
                const float one = tvn::tanh1 (x[l]);
                ASSERT_EQ (bits (one), bits (four[l])) << x[l] << (flush ? " flushed" : "");
                ASSERT_EQ (bits (one), bits (eight[l])) << x[l] << (flush ? " flushed" : "");
#if defined(__GLIBC__)
                ASSERT_EQ (bits (one), bits (std::tanh (x[l]))) << x[l] << (flush ? " flushed" : "");
#endif
            }
        }
    }
    EXPECT_EQ (tvn::tanh1 (inf), 1.0f);
    EXPECT_EQ (tvn::tanh1 (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (tvn::tanh1 (nan)));
    EXPECT_EQ (bits (tvn::tanh1 (-0.0f)), bits (-0.0f));
}

TEST (Tanh, SameBitsOnAStrideThroughEveryFloat)
{
    // Every 997th bit pattern: about 4.3 million inputs across all exponents and both signs.
    EXPECT_EQ (mismatchesOnAllThreads (997, false), 0u);
    EXPECT_EQ (mismatchesOnAllThreads (997, true), 0u);
}

// All 2^32 inputs, with and without flush-to-zero. Minutes on one core; run on demand:
// engine_tests --gtest_also_run_disabled_tests --gtest_filter=Tanh.DISABLED_SameBitsOnEveryFloat
TEST (Tanh, DISABLED_SameBitsOnEveryFloat)
{
    EXPECT_EQ (mismatchesOnAllThreads (1, false), 0u);
    EXPECT_EQ (mismatchesOnAllThreads (1, true), 0u);
}
