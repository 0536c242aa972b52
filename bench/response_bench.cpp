// The response plot's update at 420 points (the window's plot width): a new snapshot into
// the plot's engine and the three curves, evaluated point by point with responseDb
// (plain, the reference) and with tvn::ResponseCurves (fast), in the same run.

#include "ResponseCurves.h"
#include "VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int points = 420;

enum class Change
{
    everything, // models, distances, angles, source, low cut, delay, polarity and blend
    distanceOnly // the default settings (mic A alone, no correction, no low cut), mic A moving
};

const char* changeName (Change c)
{
    return c == Change::everything ? "every_setting" : "distance_only";
}

// Two snapshots that the iterations alternate between, so every update sees a new one.
void snapshots (Change c, tvn::VoiceParams (&p)[2])
{
    if (c == Change::distanceOnly)
    {
        p[0] = p[1] = tvn::VoiceParams();
        p[1].distA = 9.0f;
        return;
    }

    p[0].micA = 0;
    p[0].micB = 8;
    p[0].source = 1;
    p[0].lowCut = 100.0f;
    p[0].blend = 0.5f;

    p[1].micA = 1;
    p[1].micB = 5;
    p[1].distA = 4.0f;
    p[1].angleA = 30.0f;
    p[1].distB = 20.0f;
    p[1].angleB = 60.0f;
    p[1].source = 11;
    p[1].lowCut = 150.0f;
    p[1].delayB = 0.8f;
    p[1].invertB = true;
    p[1].blend = 0.35f;
}

struct Plot
{
    tvn::VoiceEngine engine;
    std::vector<float> a, b, sum;

    Plot() : a (points), b (points), sum (points)
    {
        engine.slotA.instant = true;
        engine.slotB.instant = true;
        engine.prepare (48000.0, 1);
    }
};

void benchPlain (benchmark::State& state, Change c)
{
    tvn::VoiceParams p[2];
    snapshots (c, p);
    Plot plot;
    int k = 0;

    for (auto _ : state)
    {
        plot.engine.setParams (p[k ^= 1]);
        for (int i = 0; i < points; ++i)
        {
            const double f = 20.0 * std::pow (1000.0, static_cast<double> (i) / (points - 1));
            plot.a[static_cast<size_t> (i)] = static_cast<float> (plot.engine.responseDb (0, f));
            plot.b[static_cast<size_t> (i)] = static_cast<float> (plot.engine.responseDb (1, f));
            plot.sum[static_cast<size_t> (i)] = static_cast<float> (plot.engine.responseDb (2, f));
        }
        benchmark::DoNotOptimize (plot.sum.data());
        benchmark::ClobberMemory();
    }
}

void benchFast (benchmark::State& state, Change c)
{
    tvn::VoiceParams p[2];
    snapshots (c, p);
    Plot plot;
    tvn::ResponseCurves curves;
    int k = 0;

    for (auto _ : state)
    {
        plot.engine.setParams (p[k ^= 1]);
        curves.setPointCount (points);
        curves.evaluate (plot.engine, plot.a.data(), plot.b.data(), plot.sum.data());
        benchmark::DoNotOptimize (plot.sum.data());
        benchmark::ClobberMemory();
    }
}

// Console output as usual, plus the fastest time per iteration of every benchmark.
class BestReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> best; // microseconds per update

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double t = run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier (benchmark::kMicrosecond)
                             / benchmark::GetTimeUnitMultiplier (run.time_unit);
            const std::string name = run.benchmark_name();
            auto it = best.find (name);
            if (it == best.end() || t < it->second)
                best[name] = t;
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    const Change changes[] = { Change::everything, Change::distanceOnly };
    for (Change c : changes)
    {
        benchmark::RegisterBenchmark ((std::string ("plain/") + changeName (c)).c_str(), benchPlain, c)
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark ((std::string ("fast/") + changeName (c)).c_str(), benchFast, c)
            ->Unit (benchmark::kMicrosecond);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\nupdate at %d points\n%-14s %12s %12s %10s\n", points, "change", "plain us", "fast us", "speed-up");
    for (Change c : changes)
    {
        const std::string plain = std::string ("plain/") + changeName (c);
        const std::string fast = std::string ("fast/") + changeName (c);
        if (reporter.best.count (plain) == 0 || reporter.best.count (fast) == 0)
            continue;
        std::printf ("%-14s %12.1f %12.1f %10.2f\n", changeName (c), reporter.best[plain], reporter.best[fast],
                     reporter.best[plain] / reporter.best[fast]);
    }
    std::printf ("targets: fast at most 150 us and at least 5x faster than plain\n");
    benchmark::Shutdown();
    return 0;
}
