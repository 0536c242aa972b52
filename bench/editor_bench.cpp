// The open window's cost on the message thread: one idle tick of the editor's timer
// (no parameter moves, the levels do) including painting what it dirtied into an image
// of the window's size, beside one full paint of the window measured in the same run.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{
// Collects the areas the editor and its children ask to repaint, as a window would.
struct DirtyRecorder : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { dirty.add (bounds); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return true; }
    void releaseResources() override {}

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;
};

struct Window
{
    Window()
    {
        // No settings are read: the flag is set before the editor opens.
        const auto root = juce::File::createTempFile ("tv-editor-bench");
        ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<TarvolinVoiceProcessor>();
        processor->termsAccepted.store (true);
        editor = std::make_unique<TarvolinVoiceEditor> (*processor);
        editor->setVisible (true);
        recorder = new DirtyRecorder();
        recorder->bounds = editor->getLocalBounds();
        editor->setCachedComponentImage (recorder);
        editor->timerCallback();
        paintAll();
        recorder->dirty.clear();
    }

    ~Window()
    {
        editor.reset();
        processor.reset();
    }

    void paintAll()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    void paintDirty()
    {
        if (recorder->dirty.isEmpty())
            return;

        juce::Graphics g (image);
        g.reduceClipRegion (recorder->dirty);
        editor->paintEntireComponent (g, true);
        recorder->dirty.clear();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<TarvolinVoiceProcessor> processor;
    std::unique_ptr<TarvolinVoiceEditor> editor;
    DirtyRecorder* recorder = nullptr;
    juce::Image image { juce::Image::ARGB, 1000, 690, true };
};

Window& window()
{
    static Window w;
    return w;
}

double fullPaintSeconds (Window& w, int repetitions)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i)
        w.paintAll();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / repetitions;
}

void BM_IdleTickWithPaint (benchmark::State& state)
{
    auto& w = window();
    int n = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // Levels move as with a voice at the input; nothing else does.
        const float level = 0.2f + 0.1f * (float) (n++ % 7);
        w.processor->inputLevel.store (level);
        w.processor->outputLevel.store (0.8f * level);
        w.editor->timerCallback();
        w.paintDirty();
    }

    const double tick = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count()
                        / (double) juce::jmax<juce::int64> (1, (juce::int64) state.iterations());
    const double full = fullPaintSeconds (w, 20);
    state.counters["full_paint_ms"] = 1.0e3 * full;
    state.counters["tick_per_full_paint"] = tick / full;
}

void BM_FullPaint (benchmark::State& state)
{
    auto& w = window();

    for (auto _ : state)
        w.paintAll();
}

void BM_FullPaintUncachedBackground (benchmark::State& state)
{
    auto& w = window();
    w.editor->setBackgroundCached (false);

    for (auto _ : state)
        w.paintAll();

    w.editor->setBackgroundCached (true);
}
} // namespace

BENCHMARK (BM_IdleTickWithPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaintUncachedBackground)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
