#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using tvtest::rgbDistance;

// The response plot, drawn headless at the window's size for it (420 x 246) on the
// real processor, whose settings are read from a temporary folder.
namespace
{
constexpr int viewWidth = 420;
constexpr int viewHeight = 246;

// The plot rectangle at 420 x 246: x 35, y 15, 350 x 210.
constexpr float plotX = 35.0f;
constexpr float plotY = 15.0f;
constexpr float plotW = 350.0f;
constexpr float plotH = 210.0f;

const juce::Colour frameFill (0xFF0D0D10);
const juce::Colour dynamicAccent (0xFF7FB2E0);
const juce::Colour hybridAccent (0xFFE0895E);

float xOf (double hz)
{
    return plotX + plotW * (float) (std::log (hz / 20.0) / std::log (1000.0));
}

float yOf (float db)
{
    return plotY + plotH / 2.0f - (juce::jlimit (-18.0f, 18.0f, db) / 18.0f) * plotH / 2.0f;
}

// Pixel classes over the dark frame: the dynamic accent is blue, the hybrid one orange;
// grid, labels and title are grey.
bool bluish (juce::Colour c) { return (int) c.getBlue() - (int) c.getRed() > 20; }
bool orangish (juce::Colour c) { return (int) c.getRed() - (int) c.getBlue() > 20; }

int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& match)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += match (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Bounding box of the pixels in an area that stand out from the frame's fill (text, lines).
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> box;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (rgbDistance (image.getPixelAt (x, y), frameFill) > 30)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

const juce::Rectangle<int> plotArea (35, 13, 350, 214); // with the two rows the clip adds above and below

// Counts the repaints a component asks for.
struct RepaintCounter : public juce::CachedComponentImage
{
    int& repaints;
    explicit RepaintCounter (int& counter) : repaints (counter) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return false; }
    void releaseResources() override {}
};

struct ResponseViewTest : public ::testing::Test
{
    static void SetUpTestSuite()
    {
        settingsFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("tv-plot-tests", "");
        settingsFolder.createDirectory();
        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
            previousConfigHome = previous;
        ::setenv ("XDG_CONFIG_HOME", settingsFolder.getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        if (previousConfigHome.has_value())
            ::setenv ("XDG_CONFIG_HOME", previousConfigHome->c_str(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");
        previousConfigHome.reset();
        settingsFolder.deleteRecursively();
    }

    ResponseViewTest()
    {
        view = std::make_unique<ResponseView> (processor);
        view->setSize (viewWidth, viewHeight);
    }

    // Sets a parameter in its own units, as a host would.
    void set (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Stores a raw parameter value directly, for values the parameter itself would snap
    // to its steps or clamp to its range.
    void setRaw (const char* id, float value) { processor.apvts.getRawParameterValue (id)->store (value); }

    // Counts the repaints the view asks for from here on.
    void countRepaints()
    {
        view->setVisible (true);
        view->setCachedComponentImage (new RepaintCounter (repaints));
        repaints = 0;
    }

    juce::Image render() { return tvtest::render (*view, 1.0f, Palette::bgBottom); }

    // The blended curve's pixels, at every point where the curve is nearly level, compared with a colour.
    int curvePixelsNear (const juce::Image& image, juce::Colour colour, int& checked)
    {
        const auto& sum = view->getCurveSum();
        const int n = (int) sum.size();
        int matches = 0;
        checked = 0;
        for (int i = 1; i < n - 1; ++i)
        {
            if (std::abs (yOf (sum[(size_t) i + 1]) - yOf (sum[(size_t) i - 1])) > 0.5f)
                continue;
            const float x = plotX + (float) i * plotW / (float) (n - 1);
            ++checked;
            matches += rgbDistance (tvtest::at (image, x, yOf (sum[(size_t) i])), colour) <= 24 ? 1 : 0;
        }
        return matches;
    }

    static inline juce::File settingsFolder;
    static inline std::optional<std::string> previousConfigHome;
    TarvolinVoiceProcessor processor;
    int repaints = 0; // outlives the view, whose repaint counter points at it
    std::unique_ptr<ResponseView> view;
};
} // namespace

TEST_F (ResponseViewTest, GridLinesAndLabelsSitOnTheLogScale)
{
    const auto image = render(); // no update yet: grid and labels only

    // The 10 kHz line 314.88 px right of the plot's left edge, drawn at whole pixel 314.
    const int tenK = (int) plotX + 314;
    ASSERT_EQ ((int) xOf (10000.0), tenK);
    for (int y : { 16, 100, 224 })
    {
        EXPECT_EQ (image.getPixelAt (tenK - 1, y), frameFill) << y;
        EXPECT_EQ (image.getPixelAt (tenK + 1, y), frameFill) << y;
        EXPECT_GT (image.getPixelAt (tenK, y).getBrightness(), frameFill.getBrightness() + 0.02f) << y;
    }

    // Every frequency line, each at its own truncated position, and nothing between them on row 100.
    std::vector<int> lines;
    for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        lines.push_back ((int) xOf (f));
    for (int x = (int) plotX; x < (int) (plotX + plotW); ++x)
    {
        const bool line = std::find (lines.begin(), lines.end(), x) != lines.end();
        EXPECT_EQ (image.getPixelAt (x, 100) != frameFill, line) << x;
    }

    // The 0 dB line is brighter than the others; rows at +/-12 and +/-6 dB.
    const auto row = [&] (float db) { return image.getPixelAt (200, (int) yOf (db)); };
    EXPECT_GT (row (0.0f).getBrightness(), row (6.0f).getBrightness() + 0.02f);
    for (float db : { -12.0f, -6.0f, 6.0f, 12.0f })
        EXPECT_GT (row (db).getBrightness(), frameFill.getBrightness() + 0.02f) << db;

    // The 10k label is centred on the unrounded position, below the plot.
    const auto label = inkBounds (image, { tenK - 20, 227, 42, 14 });
    ASSERT_FALSE (label.isEmpty());
    EXPECT_NEAR ((float) label.getX() + (float) label.getWidth() / 2.0f, xOf (10000.0), 1.5f);
    EXPECT_GE (label.getY(), 227);
    EXPECT_LE (label.getBottom(), 240);

    // The dB labels sit in the left margin, right-aligned to x 31, each centred on its line.
    for (float db : { -12.0f, -6.0f, 0.0f, 6.0f, 12.0f })
    {
        const auto dbLabel = inkBounds (image, { 2, (int) yOf (db) - 7, 32, 14 });
        ASSERT_FALSE (dbLabel.isEmpty()) << db;
        EXPECT_LE (dbLabel.getRight(), 31) << db;
        EXPECT_GE (dbLabel.getRight(), 29) << db;
        EXPECT_NEAR ((float) dbLabel.getCentreY(), yOf (db), 3.0f) << db;
    }
}

TEST_F (ResponseViewTest, BeforeTheFirstUpdateThereIsNoCurve)
{
    EXPECT_TRUE (view->getCurveSum().empty());
    auto image = render();
    EXPECT_EQ (count (image, plotArea, bluish), 0);
    EXPECT_EQ (count (image, plotArea, orangish), 0);
    EXPECT_EQ (count (image, plotArea, [] (juce::Colour c) { return rgbDistance (c, Palette::text) <= 24; }), 0);

    // Frame and title are there.
    EXPECT_EQ (image.getPixelAt (0, 0), Palette::bgBottom); // outside the rounded corner
    EXPECT_GT (count (image, { 41, 15, 200, 14 }, [] (juce::Colour c) { return rgbDistance (c, Palette::textDim) <= 30; }), 20);

    view->update();
    image = render();
    EXPECT_GT (count (image, plotArea, bluish), 300);
}

TEST_F (ResponseViewTest, BlendChoosesTheCurvesAndTheirColours)
{
    set ("micA", 0); // dynamic: blue
    set ("micB", 8); // hybrid: orange

    // Whether the blue curve of A and the orange one of B show: many pixels, none, or
    // either (a thin curve that the blended one, drawn over it, nearly hides).
    enum Shows { none, many, either };
    struct Case
    {
        float blend;
        juce::Colour top;
        Shows blue, orange;
    };
    const Case cases[] = {
        { 0.5f, Palette::text, many, many },
        { 0.002f, Palette::text, either, many },
        { 0.001f, dynamicAccent, many, none },
        { 0.0f, dynamicAccent, many, none },
        { 0.998f, Palette::text, many, either },
        { 0.999f, hybridAccent, none, many },
        { 1.0f, hybridAccent, none, many },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blend);
        setRaw ("blend", c.blend); // the parameter itself moves in steps of 0.01
        ASSERT_EQ (processor.currentParams().blend, c.blend);
        view->update();
        const auto image = render();

        // The blended curve is drawn last, so it shows in its colour along its whole length.
        int checked = 0;
        const int matches = curvePixelsNear (image, c.top, checked);
        EXPECT_GT (checked, 100);
        EXPECT_GE (matches, checked * 95 / 100);

        const auto expect = [&] (Shows shows, int pixels)
        {
            if (shows == many)
            {
                EXPECT_GT (pixels, 300);
            }
            else if (shows == none)
            {
                EXPECT_EQ (pixels, 0);
            }
        };
        expect (c.blue, count (image, plotArea, bluish));
        expect (c.orange, count (image, plotArea, orangish));
    }
}

TEST_F (ResponseViewTest, ModelsOutsideTheCatalogueTakeTheNearestAccent)
{
    // Raw values no host would send, as a damaged state might hold.
    setRaw ("micA", -3.0f);
    setRaw ("micB", 25.0f);
    set ("blend", 0.0f);
    view->update();
    int checked = 0;
    auto image = render();
    EXPECT_GE (curvePixelsNear (image, dynamicAccent, checked), checked * 95 / 100); // model 0

    set ("blend", 1.0f);
    view->update();
    image = render();
    EXPECT_GE (curvePixelsNear (image, hybridAccent, checked), checked * 95 / 100); // model 9
}

TEST_F (ResponseViewTest, CurvesHoldOnePointPerPixelAtLeastTwo)
{
    set ("micA", 2);
    set ("source", 11);
    set ("lowCut", 90.0f);
    set ("blend", 0.3f);
    set ("delayB", 0.4f);

    for (int width : { 420, 57, 2, 1, 0 })
    {
        view->setSize (width, viewHeight);
        view->update();
        const size_t n = (size_t) juce::jmax (width, 2);
        ASSERT_EQ (view->getCurveA().size(), n) << width;
        ASSERT_EQ (view->getCurveB().size(), n) << width;
        ASSERT_EQ (view->getCurveSum().size(), n) << width;

        // Point i at 20 * 1000^(i / (n - 1)) Hz, with the values responseDb gives there.
        tvn::VoiceEngine reference;
        reference.setParams (processor.currentParams());
        for (size_t i = 0; i < n; ++i)
        {
            const double f = 20.0 * std::pow (1000.0, (double) i / (double) (n - 1));
            EXPECT_NEAR (view->getCurveA()[i], reference.responseDb (0, f), 0.001) << width << " " << i;
            EXPECT_NEAR (view->getCurveB()[i], reference.responseDb (1, f), 0.001) << width << " " << i;
            EXPECT_NEAR (view->getCurveSum()[i], reference.responseDb (2, f), 0.001) << width << " " << i;
        }
    }

    render(); // a view too narrow for its plot still paints
}

TEST_F (ResponseViewTest, AModelChangeShowsCompletelyInTheNextCurves)
{
    set ("blend", 0.5f);
    view->update();

    for (int model : { 7, 3, 9, 0 })
    {
        set ("micA", (float) model);
        set ("micB", (float) (9 - model));
        view->update();

        // A fresh engine knows no crossfade: its curves are the settled ones.
        tvn::VoiceEngine settled;
        settled.setParams (processor.currentParams());
        const auto& a = view->getCurveA();
        const auto& b = view->getCurveB();
        for (size_t i = 0; i < a.size(); ++i)
        {
            const double f = 20.0 * std::pow (1000.0, (double) i / (double) (a.size() - 1));
            ASSERT_NEAR (a[i], settled.responseDb (0, f), 0.001) << model << " " << i;
            ASSERT_NEAR (b[i], settled.responseDb (1, f), 0.001) << model << " " << i;
        }
    }
}

TEST_F (ResponseViewTest, TheNoiseSwitchChangesNothing)
{
    set ("micA", 5); // a model with self-noise
    set ("micB", 4);
    set ("blend", 0.5f);
    view->update();
    const auto a = view->getCurveA();
    const auto sum = view->getCurveSum();

    countRepaints();
    set ("noise", 1.0f);
    ASSERT_TRUE (processor.currentParams().noise);
    view->update();
    EXPECT_EQ (view->getCurveA(), a);
    EXPECT_EQ (view->getCurveSum(), sum);
    EXPECT_EQ (repaints, 0);

    view->setCachedComponentImage (nullptr);
}

TEST_F (ResponseViewTest, RecomputesAndRepaintsOnlyWhenThePictureChanges)
{
    countRepaints();
    view->update();
    EXPECT_EQ (repaints, 1);

    // The usual tick, and settings that do not reach the curves.
    view->update();
    set ("colourA", 0.9f);
    set ("output", -6.0f);
    set ("mix", 0.5f);
    view->update();
    EXPECT_EQ (repaints, 1);

    set ("blend", 0.25f);
    view->update();
    EXPECT_EQ (repaints, 2);

    view->setSize (300, viewHeight);
    repaints = 0; // resizing repaints by itself
    view->update();
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (view->getCurveSum().size(), 300u);
    view->update();
    EXPECT_EQ (repaints, 1);

    view->setCachedComponentImage (nullptr);
}

TEST_F (ResponseViewTest, UpdatesAllocateNothingOnceAWidthHasBeenSeen)
{
    view->update(); // the first update at 420 may allocate

    long allocations = 0;
    const auto update = [&]
    {
        tvtest::AllocationScope scope;
        view->update();
        allocations += scope.count();
    };

    const std::function<void()> changes[] = {
        [&] { set ("micA", 8); },     [&] { set ("micB", 1); },     [&] { set ("blend", 0.5f); },
        [&] { set ("source", 11); },  [&] { set ("lowCut", 200.0f); }, [&] { set ("delayB", 2.5f); },
        [&] { set ("invertB", 1.0f); }, [&] { set ("distA", 3.0f); },  [&] { set ("angleB", 70.0f); },
    };
    for (const auto& change : changes)
    {
        change();
        update();
    }

    // Narrower, then back to 420: the storage held is reused.
    view->setSize (300, viewHeight);
    update();
    view->setSize (viewWidth, viewHeight);
    set ("micA", 2);
    update();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (view->getCurveSum().size(), (size_t) viewWidth);
}

TEST_F (ResponseViewTest, ResponsesBeyondEighteenDecibelsRunAlongTheEdge)
{
    struct Case
    {
        const char* what;
        float model, dist, source, lowCut;
        bool top;
    };
    // The ribbon at 2 cm, corrected as if recorded on itself, rises past +23 dB in the bass;
    // a 300 Hz low cut drops the bass far below -18 dB.
    const Case cases[] = {
        { "above +18 dB", 8.0f, 2.0f, 9.0f, 20.0f, true },
        { "below -18 dB", 0.0f, 8.0f, 0.0f, 300.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set ("micA", c.model);
        set ("distA", c.dist);
        set ("source", c.source);
        set ("lowCut", c.lowCut);
        set ("blend", 0.0f);
        view->update();
        const auto image = render();
        const auto accent = c.model == 8.0f ? hybridAccent : dynamicAccent;
        const auto near = [accent] (juce::Colour p) { return rgbDistance (p, accent) <= 24; };

        // Nothing of the curve leaves the plot and its two extra rows.
        EXPECT_EQ (count (image, { 0, 0, viewWidth, 13 }, near), 0);
        EXPECT_EQ (count (image, { 0, 227, viewWidth, viewHeight - 227 }, near), 0);

        // Beyond the range, and with both neighbours beyond it, the curve lies on the edge row itself.
        const auto& sum = view->getCurveSum();
        const int n = (int) sum.size();
        const auto past = [&] (int i)
        {
            const float v = sum[(size_t) juce::jlimit (0, n - 1, i)];
            return c.top ? v > 18.5f : v < -18.5f;
        };
        int beyond = 0;
        for (int i = 0; i < n; ++i)
        {
            if (! (past (i - 1) && past (i) && past (i + 1)))
                continue;
            const float x = juce::jmin (plotX + (float) i * plotW / (float) (n - 1), plotX + plotW - 1.0f);
            const float edge = c.top ? plotY : plotY + plotH;
            ++beyond;
            EXPECT_TRUE (near (tvtest::at (image, x, edge - 0.5f))) << i << " " << sum[(size_t) i] << " dB";
        }
        EXPECT_GT (beyond, 10);
    }
}

TEST_F (ResponseViewTest, ClicksFallThrough)
{
    bool self = true, children = true;
    view->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (ResponseViewTest, Gallery)
{
    // Dynamic A, hybrid B, corrected for a recording on the broadcast dynamic, low cut at 120 Hz.
    set ("micA", 1);
    set ("micB", 8);
    set ("distB", 5.0f);
    set ("source", 3);
    set ("lowCut", 120.0f);

    for (float blend : { 0.0f, 0.5f, 1.0f })
    {
        set ("blend", blend);
        view->update();
        tvtest::saveToGallery (render(), "plot-blend-" + juce::String (juce::roundToInt (blend * 100.0f)));
    }
}
