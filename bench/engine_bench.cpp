// Voice engine throughput: ns per stereo frame and real-time factor at 48 kHz for three
// scenarios, each beside a floor measured in the same run: a plain loop of as many
// second-order sections and std::tanh calls per frame as the scenario's engine runs. Each
// scenario runs twice: as the engine chooses (engine/) and frame by frame throughout
// (frames/, the path that crossfades and mono use), so the table shows the speed-up.

#include "VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int controlBlock = 32;
constexpr int framesPerIteration = 4096;

struct Input
{
    std::vector<float> l, r;
    Input() : l (framesPerIteration), r (framesPerIteration)
    {
        std::uint32_t seed = 12345u;
        for (int n = 0; n < framesPerIteration; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const float white = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
            l[static_cast<size_t> (n)] = 0.25f * white;
            r[static_cast<size_t> (n)] = 0.25f * std::sin (0.013f * static_cast<float> (n)) + 0.05f * white;
        }
    }
};

const Input& input()
{
    static const Input in;
    return in;
}

enum class Scenario
{
    defaults,
    bothMics,
    crossfading
};

const char* scenarioName (Scenario s)
{
    switch (s)
    {
        case Scenario::defaults: return "defaults";
        case Scenario::bothMics: return "both_mics";
        case Scenario::crossfading: return "crossfading";
    }
    return "";
}

tvn::VoiceParams paramsFor (Scenario s)
{
    tvn::VoiceParams p;
    if (s == Scenario::bothMics)
    {
        p.blend = 0.5f;
        p.source = 11;
        p.lowCut = 80.0f;
        p.noise = true;
        p.colourA = p.colourB = 1.0f;
    }
    else if (s == Scenario::crossfading)
    {
        // Models of equal length: 5 bands each, all saturating.
        p.micA = 1;
        p.micB = 4;
        p.blend = 0.5f;
    }
    return p;
}

// Keeps both slots crossfading: always ask for the model the active channel does not hold.
void keepCrossfading (tvn::VoiceEngine& e, tvn::VoiceParams& p)
{
    p.micA = e.slotA.micChannels[e.slotA.active].model == 1 ? 2 : 1;
    p.micB = e.slotB.micChannels[e.slotB.active].model == 4 ? 7 : 4;
}

// Sections and tanh calls per audio channel sample that the engine runs in its current state.
struct Work
{
    int sections = 0;
    int tanhCalls = 0;
};

Work channelWork (const tvn::MicChannel& m)
{
    Work w;
    w.sections = m.bandCount + 2;
    // One tanh per sample while saturating; tanh (bias) is computed once per drive.
    if (m.satKind != 0 && m.satAmount * m.colour >= 1.0e-4f)
        w.tanhCalls = 1;
    return w;
}

Work engineWork (const tvn::VoiceEngine& e, Scenario s)
{
    Work w;
    auto add = [&w] (const tvn::MicChannel& m)
    {
        const Work c = channelWork (m);
        w.sections += c.sections;
        w.tanhCalls += c.tanhCalls;
    };
    const bool needA = e.getBlendTarget() < 0.9999f;
    const bool needB = e.getBlendTarget() > 1.0e-4f;
    for (const tvn::MicSlot* slot : { &e.slotA, &e.slotB })
    {
        if ((slot == &e.slotA && ! needA) || (slot == &e.slotB && ! needB))
            continue;
        add (slot->micChannels[slot->active]);
        if (s == Scenario::crossfading)
            add (slot->micChannels[1 - slot->active]);
    }
    w.sections += e.getSourceFilterCount() + (e.isLowCutOn() ? 2 : 0);
    return w;
}

struct Prepared
{
    tvn::VoiceEngine engine;
    tvn::VoiceParams params;

    explicit Prepared (Scenario s) : params (paramsFor (s))
    {
        engine.prepare (sampleRate, 2);
        std::vector<float> l (input().l), r (input().r);
        process (s, l.data(), r.data()); // settle ramps; start the crossfades
        if (s == Scenario::crossfading)
            process (s, l.data(), r.data());
    }

    void process (Scenario s, float* l, float* r)
    {
        for (int start = 0; start < framesPerIteration; start += controlBlock)
        {
            if (s == Scenario::crossfading)
                keepCrossfading (engine, params);
            float* ptrs[2] = { l + start, r + start };
            engine.setParams (params);
            engine.process (ptrs, 2, controlBlock);
        }
    }
};

void setCounters (benchmark::State& state, const Work& w)
{
    const double frames = static_cast<double> (state.iterations()) * framesPerIteration;
    // Time per stereo frame; seconds of 48 kHz audio per second (the real-time factor);
    // sections and tanh calls per stereo frame.
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["audio_seconds"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.counters["sections"] = 2.0 * w.sections;
    state.counters["tanh"] = 2.0 * w.tanhCalls;
}

void runEngine (benchmark::State& state, Scenario s, bool chunked)
{
    Prepared prep (s);
    prep.engine.setChunkedProcessing (chunked);
    const Work w = engineWork (prep.engine, s);
    std::vector<float> l (framesPerIteration), r (framesPerIteration);

    for (auto _ : state)
    {
        std::memcpy (l.data(), input().l.data(), framesPerIteration * sizeof (float));
        std::memcpy (r.data(), input().r.data(), framesPerIteration * sizeof (float));
        prep.process (s, l.data(), r.data());
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    setCounters (state, w);
}

void benchEngine (benchmark::State& state, Scenario s) { runEngine (state, s, true); }

// The per-frame path throughout, as every block ran before the chunked path.
void benchFrames (benchmark::State& state, Scenario s) { runEngine (state, s, false); }

// A plain second-order section, transposed direct form II in double.
struct Section
{
    double b0, b1, b2, a1, a2;
    double s1[2] = { 0.0, 0.0 };
    double s2[2] = { 0.0, 0.0 };
};

void benchFloor (benchmark::State& state, Scenario s)
{
    Prepared prep (s);
    const Work w = engineWork (prep.engine, s);

    // Some real designs, so the arithmetic stays in the range the engine sees.
    std::vector<Section> sections;
    for (int k = 0; k < w.sections; ++k)
    {
        tvn::Biquad q;
        q.set (tvn::BandType::Peak, sampleRate, 200.0 * (k + 1), (k % 2 == 0) ? 3.0 : -2.0, 0.9);
        sections.push_back ({ q.b0, q.b1, q.b2, q.a1, q.a2 });
    }
    const int tanhCalls = w.tanhCalls;
    std::vector<float> l (framesPerIteration), r (framesPerIteration);

    for (auto _ : state)
    {
        std::memcpy (l.data(), input().l.data(), framesPerIteration * sizeof (float));
        std::memcpy (r.data(), input().r.data(), framesPerIteration * sizeof (float));
        float* ch[2] = { l.data(), r.data() };
        for (int n = 0; n < framesPerIteration; ++n)
        {
            for (int c = 0; c < 2; ++c)
            {
                float x = ch[c][n];
                for (auto& sec : sections)
                {
                    const double in = x;
                    const double y = sec.b0 * in + sec.s1[c];
                    sec.s1[c] = sec.b1 * in - sec.a1 * y + sec.s2[c];
                    sec.s2[c] = sec.b2 * in - sec.a2 * y;
                    x = static_cast<float> (y);
                }
                for (int t = 0; t < tanhCalls; ++t)
                    x = std::tanh (1.1f * x + 0.01f);
                ch[c][n] = x;
            }
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    setCounters (state, w);
}

// Console output as usual, plus the fastest time per iteration of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> best;   // ns per iteration
    std::map<std::string, double> xRealtime;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            const double t = run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier (benchmark::kNanosecond)
                             / benchmark::GetTimeUnitMultiplier (run.time_unit);
            auto it = best.find (name);
            if (it == best.end() || t < it->second)
            {
                best[name] = t;
                const auto c = run.counters.find ("audio_seconds");
                if (c != run.counters.end())
                    xRealtime[name] = c->second.value;
            }
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
#if defined(__SSE__)
    // As the processor does around every block: flush denormals to zero.
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif

    const Scenario scenarios[] = { Scenario::defaults, Scenario::bothMics, Scenario::crossfading };
    for (Scenario s : scenarios)
    {
        benchmark::RegisterBenchmark ((std::string ("engine/") + scenarioName (s)).c_str(), benchEngine, s);
        benchmark::RegisterBenchmark ((std::string ("frames/") + scenarioName (s)).c_str(), benchFrames, s);
        benchmark::RegisterBenchmark ((std::string ("floor/") + scenarioName (s)).c_str(), benchFloor, s);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\n%-12s %-7s %12s %12s %10s %12s %10s\n", "scenario", "path", "ns/frame", "floor ns/fr", "ratio", "x realtime",
                 "speed-up");
    for (Scenario s : scenarios)
    {
        const std::string e = std::string ("engine/") + scenarioName (s);
        const std::string p = std::string ("frames/") + scenarioName (s);
        const std::string f = std::string ("floor/") + scenarioName (s);
        if (reporter.best.count (f) == 0)
            continue;
        const double floorNs = reporter.best[f] / framesPerIteration;
        const bool both = reporter.best.count (e) != 0 && reporter.best.count (p) != 0;
        for (const auto& [name, label] : { std::pair { p, "frames" }, std::pair { e, "engine" } })
        {
            if (reporter.best.count (name) == 0)
                continue;
            const double ns = reporter.best[name] / framesPerIteration;
            std::printf ("%-12s %-7s %12.2f %12.2f %10.3f %12.1f", scenarioName (s), label, ns, floorNs, ns / floorNs,
                         reporter.xRealtime[name]);
            if (both && name == e)
                std::printf (" %9.2fx", reporter.best[p] / reporter.best[e]);
            std::printf ("\n");
        }
    }
    std::printf ("targets: every ratio at most 1.5; both_mics at least 250x real time on one core and 2.3x the frames path\n");
    benchmark::Shutdown();
    return 0;
}
