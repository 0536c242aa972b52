// Stereo blocks without a crossfade run chunk by chunk and stage by stage; every other block,
// and every block once setChunkedProcessing (false) is called, runs frame by frame. Both
// must give the same bits, with any block length and whatever the input holds.

#include "Tanh.h"
#include "FlushToZero.h"
#include "VoiceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
std::uint32_t bits (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

struct Scenario
{
    const char* name;
    tvn::VoiceParams (*params) (int block);
};

tvn::VoiceParams worstCase (int)
{
    tvn::VoiceParams p;
    p.blend = 0.5f;
    p.source = 11;
    p.lowCut = 80.0f;
    p.noise = true;
    p.colourA = p.colourB = 1.0f;
    return p;
}

// Models, distances, delay, polarity, blend, gains and source move; models change only now
// and then, so that most blocks run without a crossfade.
tvn::VoiceParams moving (int block)
{
    tvn::VoiceParams p;
    p.micA = (block / 400) % 10;
    p.micB = (block / 300 + 5) % 10;
    p.source = (block / 90) % 13;
    p.distA = 1.0f + static_cast<float> (block % 170) * 0.3f;
    p.angleB = static_cast<float> ((block / 4) % 91);
    p.colourA = static_cast<float> ((block / 13) % 11) * 0.1f;
    p.colourB = 1.0f - p.colourA;
    p.blend = block % 250 < 30 ? 0.0f : (block % 250 > 220 ? 1.0f : static_cast<float> ((block / 7) % 11) * 0.1f);
    p.delayB = static_cast<float> ((block / 5) % 53) * 0.4f;
    p.invertB = (block / 33) % 2 == 1;
    p.lowCut = (block / 120) % 3 == 0 ? 20.0f : 30.0f + static_cast<float> ((block / 17) % 20) * 12.0f;
    p.noise = (block / 50) % 3 != 0;
    p.input = static_cast<float> ((block / 23) % 37) - 12.0f;
    p.output = static_cast<float> ((block / 29) % 13) - 6.0f;
    p.mix = static_cast<float> ((block / 41) % 11) * 0.1f;
    return p;
}

using tvtest::FlushToZero;

// Allows or forbids the AVX2 kernels while it lives.
struct Avx2Kernels
{
    explicit Avx2Kernels (bool allowed)
    {
#if TV_HAS_AVX2_KERNELS
        tvn::allowAvx2Kernels (allowed);
#else
        (void) allowed;
#endif
    }
    ~Avx2Kernels()
    {
#if TV_HAS_AVX2_KERNELS
        tvn::allowAvx2Kernels (true);
#endif
    }
};

std::ostream& operator<< (std::ostream& os, const Scenario& s) { return os << s.name; }

class ChunkedPath : public ::testing::TestWithParam<Scenario> {};
} // namespace

TEST_P (ChunkedPath, GivesTheBitsOfTheFramePath)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // 44.1 kHz with flush-to-zero, as the processor runs its blocks; 48 kHz without. The
    // SSE2 kernels, then the AVX2 ones where the CPU has them.
    struct Run
    {
        bool avx2;
        double rate;
    };
    for (const Run run : { Run { false, 48000.0 }, Run { false, 44100.0 }, Run { true, 48000.0 }, Run { true, 44100.0 } })
    {
        const bool avx2 = run.avx2;
        const double rate = run.rate;
        const FlushToZero ftz (rate == 44100.0);
        const Avx2Kernels kernels (avx2);
        tvn::VoiceEngine chunked, frames;
        chunked.prepare (rate, 2);
        frames.prepare (rate, 2);
        frames.setChunkedProcessing (false);

        std::uint32_t seed = 7u;
        auto next = [&seed] (float amp)
        {
            seed = seed * 747796405u + 2891336453u;
            return amp * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
        };

        for (int block = 0; block < 2500; ++block)
        {
            // Lengths from 1 to 70 frames (chunks of 16 plus a rest), now and then a long one.
            const int length = block % 97 == 3 ? 1000 : 1 + (block * 13) % 70;
            std::vector<float> l (static_cast<size_t> (length)), r (l.size());
            for (size_t i = 0; i < l.size(); ++i)
            {
                l[i] = next (block % 200 < 10 ? 40.0f : 0.9f); // bursts far beyond full scale
                r[i] = next (0.3f);
            }
            if (block % 331 == 100) // broken input: the state is cleared the same way in both paths
            {
                l[0] = nan;
                r[l.size() / 2] = inf;
            }
            if (block % 331 == 101)
                l[0] = 1.0e30f;
            if (block % 211 == 50) // zeros of both signs
                for (size_t i = 0; i < l.size(); ++i)
                    l[i] = r[i] = (i % 2 == 0) ? 0.0f : -0.0f;

            std::vector<float> l2 = l, r2 = r;
            float* io[2] = { l.data(), r.data() };
            float* io2[2] = { l2.data(), r2.data() };
            const tvn::VoiceParams p = GetParam().params (block);
            chunked.setParams (p);
            frames.setParams (p);
            chunked.process (io, 2, length);
            frames.process (io2, 2, length);

            for (size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_EQ (bits (l[i]), bits (l2[i])) << rate << " Hz, avx2 " << avx2 << ", block " << block << " frame " << i << " left";
                ASSERT_EQ (bits (r[i]), bits (r2[i])) << rate << " Hz, avx2 " << avx2 << ", block " << block << " frame " << i << " right";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Scenarios, ChunkedPath, ::testing::Values (Scenario { "worstCase", worstCase }, Scenario { "moving", moving }),
                          [] (const ::testing::TestParamInfo<Scenario>& info) { return std::string (info.param.name); });
