#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "Render.h"

#include <cmath>
#include <limits>

using tvtest::rgbDistance;

namespace
{
const juce::Colour track (0xFF0D0D10);
const juce::Colour red (0xFFE05A4E);
const juce::Colour green (0xFF6FBF73);

// The editor's meter is 40 wide; 214 high gives bars of 200.
constexpr int width = 40;
constexpr int height = 214;
constexpr int barHeight = height - 14;
constexpr int inColumn = 12;   // centre of the input bar, x 8 to 17
constexpr int outColumn = 27;  // centre of the output bar, x 23 to 32

juce::Image drawMeter (float in, float out, int w = width, int h = height, float scale = 1.0f,
                       juce::Colour background = juce::Colours::transparentBlack)
{
    Meter meter;
    meter.setSize (w, h);
    meter.levelIn = in;
    meter.levelOut = out;
    return tvtest::render (meter, scale, background);
}

// Colour of the full-track gradient at the centre of pixel row y.
juce::Colour gradientAt (int y)
{
    return tvtest::lerp (red, green, ((float) y + 0.5f) / (float) barHeight);
}

// Rows of a bar's centre column that are not the empty track, counted from the bottom.
int filledRows (const juce::Image& image, int column)
{
    int rows = 0;
    for (int y = 0; y < barHeight; ++y)
        rows += rgbDistance (image.getPixelAt (column, y), track) > 8 ? 1 : 0;
    return rows;
}
} // namespace

TEST (Meter, StartsEmpty)
{
    Meter meter;
    EXPECT_EQ (meter.levelIn, 0.0f);
    EXPECT_EQ (meter.levelOut, 0.0f);

    // Both tracks empty: the bars' centre columns are the track colour from top to bottom.
    meter.setSize (width, height);
    const auto image = tvtest::render (meter);
    for (int y = 0; y < barHeight; ++y)
    {
        EXPECT_EQ (image.getPixelAt (inColumn, y), track) << y;
        EXPECT_EQ (image.getPixelAt (outColumn, y), track) << y;
    }
}

TEST (Meter, LevelsFillTheirShareOfTheBar)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Share of the bar from -60 dBFS (empty) to 0 dBFS (full).
    const struct Case { float level; float share; } cases[] = {
        { 1.0f, 1.0f },
        { 2.0f, 1.0f },
        { inf, 1.0f },
        { 0.5f, (60.0f + 20.0f * std::log10 (0.5f)) / 60.0f },
        { 0.1f, 2.0f / 3.0f },
        { 0.01f, 1.0f / 3.0f },
        { 0.001f, 0.0f },
        { 0.0001f, 0.0f },
        { 0.0f, 0.0f },
        { -0.5f, 0.0f },
        { -inf, 0.0f },
        { nan, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        const auto expected = (float) barHeight * c.share;

        // Each bar follows its own level: the other one shows full and then empty.
        for (float other : { 1.0f, 0.0f })
        {
            const auto inImage = drawMeter (c.level, other);
            EXPECT_NEAR ((float) filledRows (inImage, inColumn), expected, 1.0f);
            EXPECT_EQ (filledRows (inImage, outColumn), other > 0.0f ? barHeight : 0);

            const auto outImage = drawMeter (other, c.level);
            EXPECT_NEAR ((float) filledRows (outImage, outColumn), expected, 1.0f);
        }

        // An empty bar is the plain track, pixel for pixel.
        if (c.share == 0.0f)
        {
            const auto image = drawMeter (c.level, c.level);
            const auto empty = drawMeter (0.0f, 0.0f);
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    differing += image.getPixelAt (x, y) != empty.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (Meter, GradientSpansTheWholeTrack)
{
    const auto full = drawMeter (1.0f, 1.0f);
    const auto third = drawMeter (0.1f, 0.01f);

    // A full bar runs from red at the top to green at the bottom.
    for (int y : { 4, 50, 100, 150, 195 })
    {
        EXPECT_LE (rgbDistance (full.getPixelAt (inColumn, y), gradientAt (y)), 2) << y;
        EXPECT_LE (rgbDistance (full.getPixelAt (outColumn, y), gradientAt (y)), 2) << y;
    }

    EXPECT_LE (rgbDistance (full.getPixelAt (inColumn, 0), red), 2);
    EXPECT_LE (rgbDistance (full.getPixelAt (inColumn, barHeight - 1), green), 2);

    // A partly filled bar has the same colours where it is filled: low levels show only green.
    for (int y : { 70, 120, 195 })
        EXPECT_LE (rgbDistance (third.getPixelAt (inColumn, y), gradientAt (y)), 2) << y;

    for (int y : { 140, 170, 195 })
        EXPECT_LE (rgbDistance (third.getPixelAt (outColumn, y), gradientAt (y)), 2) << y;

    EXPECT_EQ (third.getPixelAt (inColumn, 60), track);
    EXPECT_EQ (third.getPixelAt (outColumn, 128), track);
}

TEST (Meter, BarsSitEitherSideOfTheCentre)
{
    const auto image = drawMeter (1.0f, 1.0f);

    // At width 40 the input bar spans x 8 to 17 and the output bar x 23 to 32; away from
    // the rounded ends every pixel inside is opaque and every pixel beside is clear.
    for (int y : { 10, 100, 190 })
    {
        for (int x = 0; x < width; ++x)
        {
            const bool inside = (x >= 8 && x < 17) || (x >= 23 && x < 32);
            EXPECT_EQ ((int) image.getPixelAt (x, y).getAlpha(), inside ? 255 : 0) << x << ", " << y;
        }
    }

    // The track's corners are rounded.
    EXPECT_LT ((int) image.getPixelAt (8, 0).getAlpha(), 255);
    EXPECT_LT ((int) image.getPixelAt (31, barHeight - 1).getAlpha(), 255);

    // The empty tracks take the same places.
    const auto empty = drawMeter (0.0f, 0.0f);
    EXPECT_EQ (tvtest::opaqueBounds (empty.getClippedImage ({ 0, 0, width, barHeight }), 255),
               juce::Rectangle<int>::leftTopRightBottom (8, 0, 32, barHeight));

    // A wider meter keeps the bars around its centre.
    const auto wide = drawMeter (1.0f, 1.0f, 100, height);
    EXPECT_EQ (wide.getPixelAt (38, 100).getAlpha(), 255);
    EXPECT_EQ (wide.getPixelAt (46, 100).getAlpha(), 255);
    EXPECT_EQ (wide.getPixelAt (37, 100).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (47, 100).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (53, 100).getAlpha(), 255);
    EXPECT_EQ (wide.getPixelAt (62, 100).getAlpha(), 0);
}

TEST (Meter, LabelsBelowTheBars)
{
    const auto image = drawMeter (0.0f, 0.0f);
    const auto inLabel = tvtest::opaqueBounds (image.getClippedImage ({ 0, barHeight, width / 2, 14 }), 100);
    const auto outLabel = tvtest::opaqueBounds (image.getClippedImage ({ width / 2, barHeight, width / 2, 14 }), 100);

    // Text in the dim colour, in the 12 pixels from 2 below the bar, centred under each bar.
    ASSERT_FALSE (inLabel.isEmpty());
    ASSERT_FALSE (outLabel.isEmpty());
    EXPECT_GE (inLabel.getY(), 2);
    EXPECT_LE (inLabel.getBottom(), 14);
    EXPECT_NEAR ((float) inLabel.getCentreX(), 12.5f, 1.5f);
    EXPECT_NEAR ((float) outLabel.getCentreX() + (float) width / 2.0f, 27.5f, 1.5f);
    EXPECT_LE (rgbDistance (tvtest::strongest (image, { 0, barHeight, width, 14 }).colour, Palette::textDim), 8);

    // Both labels are whole: two letters under the input bar, three under the output bar,
    // each a run of inked columns when drawn large.
    const auto letters = [] (const juce::Image& im, int x0, int x1)
    {
        int runs = 0;
        bool inRun = false;
        for (int x = x0; x < x1; ++x)
        {
            bool ink = false;
            for (int y = 4 * barHeight; y < im.getHeight(); ++y)
                ink = ink || im.getPixelAt (x, y).getAlpha() >= 128;
            runs += ink && ! inRun ? 1 : 0;
            inRun = ink;
        }
        return runs;
    };
    const auto large = drawMeter (0.0f, 0.0f, width, height, 4.0f);
    EXPECT_EQ (letters (large, 0, 74), 2);
    EXPECT_EQ (letters (large, 74, 4 * width), 3);
    EXPECT_GT (outLabel.getWidth(), inLabel.getWidth());

    // Nothing is drawn between the bars and the labels, nor in the label row outside the text.
    for (int x = 0; x < width; ++x)
        EXPECT_EQ (image.getPixelAt (x, barHeight).getAlpha(), 0) << x;
}

TEST (Meter, TinySizesDrawWithoutFault)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (40, 14), juce::Point<int> (40, 5), juce::Point<int> (3, 300) })
    {
        SCOPED_TRACE (size.toString());
        const auto image = drawMeter (1.0f, 0.5f, size.x, size.y);

        // No room for the bars: nothing of the gradient shows.
        if (size.y <= 14)
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    EXPECT_TRUE (c.getAlpha() == 0 || (rgbDistance (c, red) > 30 && rgbDistance (c, green) > 30)) << x << ", " << y;
                }
    }
}

// The meter at the editor's size at several levels, for looking at.
TEST (Meter, Gallery)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> levels[] = {
        { 0.0f, 0.0f }, { 0.001f, 0.003f }, { 0.01f, 0.03f }, { 0.1f, 0.2f },
        { 0.5f, 0.8f }, { 1.0f, 4.0f }, { nan, -1.0f },
    };

    juce::Array<juce::Image> images;
    for (auto [in, out] : levels)
        images.add (drawMeter (in, out, 40, 234, 2.0f, Palette::bgBottom));

    tvtest::saveToGallery (tvtest::strip (images, Palette::bgBottom, 16), "meter-levels");
}
