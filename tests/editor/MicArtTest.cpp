/*
 * Renders the microphone drawing, MicArt, into images through the tvtest helpers and checks its
 * shape and colours pixel by pixel. drawModel builds a fresh drawing for one model index and size
 * and renders it at a scale. rowRun, columnRun and accentRow measure a render: the outer span of
 * solid pixels along a row or column, or the row nearest an accent colour down a column. Tests
 * compare these measurements with layout figures for a 212 square and for the 110 by 150 drawing
 * area. Others check that widening only moves the drawing, that out-of-range indexes clamp, that
 * tiny sizes paint, and that each model's colours sit at chosen points.
 */
#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "Render.h"

#include <cmath>

using tvtest::rgbDistance;

namespace
{
const juce::Colour gold (0xFFD9B46C);
const juce::Colour blue (0xFF7FB2E0);
const juce::Colour orange (0xFFE0895E);

// Pixels at least this opaque belong to the drawing; the glow stays far below.
constexpr int solid = 153;

// Each call builds its own MicArt, so no state carries between renders. With scale 2 or 4, a
// layout point (x, y) is read near pixel (2x, 2y) or (4x, 4y), as the tests below do.
juce::Image drawModel (int index, int w, int h, float scale = 1.0f)
{
    MicArt art;
    art.modelIndex = index;
    art.setSize (w, h);
    return tvtest::render (art, scale);
}

// A closed span of pixel indices. first stays -1 when no pixel qualified, so length reports 0
// rather than last - first + 1. For example, first 70 and last 141 give 72.
struct Run
{
    int first = -1, last = -1;
    int length() const { return first < 0 ? 0 : last - first + 1; }
};

// Records the first and last solid pixel from left to right. Gaps between them still count, so the
// run is the outer extent of the drawing on that row, not one unbroken stretch.
Run rowRun (const juce::Image& image, int y)
{
    Run run;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() >= solid)
        {
            if (run.first < 0)
                run.first = x;
            run.last = x;
        }
    return run;
}

// Same as rowRun, scanning a column from top to bottom.
Run columnRun (const juce::Image& image, int x)
{
    Run run;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() >= solid)
        {
            if (run.first < 0)
                run.first = y;
            run.last = y;
        }
    return run;
}

// Centre of the row, within [from, to), whose pixel in column x is nearest the accent:
// the accent outline drawn across a silhouette.
float accentRow (const juce::Image& image, int x, int from, int to, juce::Colour accent)
{
    // Strict less-than keeps the earliest row on ties. The returned value adds 0.5 to give the
    // pixel's centre: a best row of 90 returns 90.5, which is compared against 12 + 78.96 = 90.96.
    int best = from, bestDistance = 1000;
    for (int y = from; y < to; ++y)
    {
        const int d = rgbDistance (image.getPixelAt (x, y), accent);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = y;
        }
    }
    return (float) best + 0.5f;
}

// Different sizes fail at once. Otherwise every pixel must match exactly, with no tolerance.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// An unweighted mean of the three channels. It is used only to compare neighbouring pixels, so the
// weighting does not matter.
float luminance (juce::Colour c)
{
    return ((float) c.getRed() + (float) c.getGreen() + (float) c.getBlue()) / 3.0f;
}
} // namespace

//==============================================================================
// At 212 pixels high the drawing area is 200 high, centred on (106, 106).
TEST (MicArt, SilhouetteSizesAtHeight212)
{
    {
        SCOPED_TRACE ("handheld: head 72 across, its top 3.6 below the area's top");
        const auto image = drawModel (0, 212, 212);
        EXPECT_NEAR (rowRun (image, 45).length(), 72, 1);
        // (first + last + 1) / 2 is the centre of the span measured between pixel edges: first 70
        // and last 141 give 106, the area's centre.
        EXPECT_NEAR ((rowRun (image, 45).first + rowRun (image, 45).last + 1) / 2.0, 106, 0.5);
        // The area's top is 6, so the head starts at 6 + 3.6 = 9.6. last + 1 below turns the last
        // pixel into the bottom edge.
        EXPECT_NEAR (columnRun (image, 106).first, 6 + 3.6, 1);
        EXPECT_NEAR (columnRun (image, 106).last + 1, 206 - 4, 1);
    }
    {
        SCOPED_TRACE ("studio body: 68 by 188, head 78.96 high");
        // The body spans from 12 for 188 rows, down to 200. The gold outline at the head's foot is
        // searched for in rows 75 to 105, around 12 + 78.96.
        const auto image = drawModel (7, 212, 212);
        EXPECT_NEAR (rowRun (image, 150).length(), 68, 1);
        EXPECT_NEAR (columnRun (image, 106).length(), 188, 1);
        EXPECT_NEAR (columnRun (image, 106).first, 12, 1);
        EXPECT_NEAR (accentRow (image, 106, 75, 105, gold), 12 + 78.96, 1);
    }
    {
        SCOPED_TRACE ("ribbon body: 56 by 184");
        const auto image = drawModel (8, 212, 212);
        EXPECT_NEAR (rowRun (image, 180).length(), 56, 1);
        EXPECT_NEAR (columnRun (image, 106).length(), 184, 1);
        // A top of 14 centres the 184-high body in 212: (212 - 184) / 2 = 14.
        EXPECT_NEAR (columnRun (image, 106).first, 14, 1);
    }
}

// At 110 by 150 the area is (6, 6, 98, 138) with centre (55, 75).
TEST (MicArt, SilhouetteSizesInThePanelsDrawingArea)
{
    {
        SCOPED_TRACE ("handheld: head from y 8.484 to 58.164, handle down to 140");
        const auto image = drawModel (1, 110, 150);
        // Row 33 crosses the head. The expected width, 49.68, is the s used for the handle taper
        // below.
        EXPECT_NEAR (rowRun (image, 33).length(), 49.68, 1);
        EXPECT_NEAR (columnRun (image, 55).first, 8.484, 1);
        EXPECT_NEAR (accentRow (image, 55, 50, 66, blue), 58.164, 1);
        EXPECT_NEAR (columnRun (image, 55).last + 1, 140, 1);

        // The handle tapers to half its top width: 0.3 s = 14.9 at the bottom.
        EXPECT_NEAR (rowRun (image, 139).length(), 0.3 * 49.68, 1.5);
    }
    {
        SCOPED_TRACE ("broadcast body: 41.4 wide, head 58.374 high");
        const auto image = drawModel (2, 110, 150);
        // Centre 75 minus half of 0.94 of the area's 138 height: 75 - 64.86 = 10.14.
        const double top = 75 - 0.94 * 138 / 2;
        EXPECT_NEAR (rowRun (image, 110).length(), 41.4, 1);
        EXPECT_NEAR (columnRun (image, 55).first, top, 1);
        EXPECT_NEAR (columnRun (image, 55).length(), 0.94 * 138, 1);
        // The head's lower outline is expected at 10.14 + 58.374 ≈ 68.5, inside the searched rows
        // 60 to 78.
        EXPECT_NEAR (accentRow (image, 55, 60, 78, blue), top + 58.374, 1);
    }
}

TEST (MicArt, WidthMovesTheSilhouetteButKeepsItsSize)
{
    for (int index = 0; index < 10; ++index)
    {
        SCOPED_TRACE (index);
        // opaqueBounds uses the same solid threshold as rowRun. Only the horizontal position may
        // change: centres 55 and 100 are half of widths 110 and 200.
        const auto narrow = tvtest::opaqueBounds (drawModel (index, 110, 150), solid);
        const auto wide = tvtest::opaqueBounds (drawModel (index, 200, 150), solid);
        EXPECT_EQ (narrow.getWidth(), wide.getWidth());
        EXPECT_EQ (narrow.getHeight(), wide.getHeight());
        EXPECT_EQ (narrow.getY(), wide.getY());
        EXPECT_NEAR (narrow.getCentreX(), 55, 1);
        EXPECT_NEAR (wide.getCentreX(), 100, 1);
    }
}

TEST (MicArt, IndexesOutsideTheCatalogueDrawTheNearestModel)
{
    // The first and last models must differ, or the clamping checks below would prove nothing.
    const auto first = drawModel (0, 110, 150);
    const auto last = drawModel (9, 110, 150);
    EXPECT_FALSE (sameImage (first, last));

    EXPECT_TRUE (sameImage (drawModel (-1, 110, 150), first));
    // The extremes of int must clamp too, not wrap or overflow.
    EXPECT_TRUE (sameImage (drawModel (std::numeric_limits<int>::min(), 110, 150), first));
    EXPECT_TRUE (sameImage (drawModel (10, 110, 150), last));
    EXPECT_TRUE (sameImage (drawModel (std::numeric_limits<int>::max(), 110, 150), last));
}

TEST (MicArt, TinyComponentsPaintWithoutFault)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (12, 12), juce::Point<int> (5, 300) })
        for (int index = 0; index < 10; ++index)
        {
            MicArt art;
            art.modelIndex = index;
            art.setSize (size.x, size.y);
            // The target image is 20 by 320, larger than every component size tried, so painting
            // never reaches past it.
            juce::Image image (juce::Image::ARGB, 20, 320, true);
            juce::Graphics g (image);
            art.paintEntireComponent (g, false);
            // There are no other assertions, so reaching this line for each size and model is the
            // whole check.
            SUCCEED();
        }
}

//==============================================================================
// Each model's silhouette, part colours and accent, read where each part is plain
// metal: the cylinder shading's brightest stop lies 0.35 across the part.
TEST (MicArt, EachModelHasItsColoursAndAccent)
{
    enum Shape { handheld, broadcast, studio, ribbon };
    // One entry per catalogue model. shape chooses which points are probed. body is the part
    // colour whose 0.35-brightened version marks plain metal. collar is read only for handheld
    // models. badge says whether an accent badge sits below the head.
    const struct Model { const char* id; Shape shape; juce::uint32 body; juce::Colour collar; juce::Colour accent; bool badge; } models[] = {
        { "live835", handheld, 0xFF2B2C31, juce::Colour (0xFF1A1A1D), blue, false },
        { "stage58", handheld, 0xFF2B2C31, tvtest::brighter (juce::Colour (0xFF2B2C31), 0.2f), blue, false },
        { "broadcast7", broadcast, 0xFF2C2D33, {}, blue, false },
        { "radio20", broadcast, 0xFF6F7A73, {}, blue, false },
        { "studio87", studio, 0xFFBFC1C6, {}, gold, true },
        { "tube47", studio, 0xFFC9B27A, {}, gold, true },
        { "multi414", studio, 0xFF3A3C42, {}, gold, false },
        { "pop800", studio, 0xFF8A8D94, {}, gold, false },
        { "ribbon121", ribbon, 0xFF6B6E75, {}, orange, false },
        { "stagecond105", handheld, 0xFFB9BCC2, tvtest::brighter (juce::Colour (0xFFB9BCC2), 0.2f), orange, false },
    };

    const auto& catalogue = tvn::micModels();
    // Both arrays are indexed by i below, so the test stops if their lengths differ.
    ASSERT_EQ (catalogue.size(), std::size (models));
    juce::Array<juce::Image> gallery;

    for (int i = 0; i < 10; ++i)
    {
        const auto& m = models[i];
        SCOPED_TRACE (m.id);
        ASSERT_STREQ (catalogue[(size_t) i].id, m.id);

        const auto image = drawModel (i, 212, 212);
        // The double-scale render is used for thin outlines, which a 1x render blends with their
        // surroundings.
        const auto twice = drawModel (i, 212, 212, 2.0f);
        const auto bright = tvtest::brighter (juce::Colour (m.body), 0.35f);
        // Renders at the panel's drawing size, collected into the strip saved at the end.
        gallery.add (drawModel (i, 110, 150, 2.0f));

        // Area (6, 6, 200, 200), centre (106, 106).
        if (m.shape == handheld)
        {
            // Here handleLeft = 106 - 21.6 = 84.4. The handle is 0.6 s wide, so the probe 0.35
            // across it is at 84.4 + 15.12 = 99.52, truncated to column 99 on row 150.
            const float s = 72.0f, handleLeft = 106.0f - 0.3f * s;
            EXPECT_LE (rgbDistance (image.getPixelAt ((int) (handleLeft + 0.35f * 0.6f * s), 150), bright), 3);
            EXPECT_LE (rgbDistance (image.getPixelAt (83, 76), m.collar), 1);
            // Pixel 139 at double scale lies just left of layout x 70, on the head's outline at
            // row 91.
            EXPECT_LE (rgbDistance (twice.getPixelAt (2 * 70 - 1, 91), m.accent), 12);   // head outline
        }
        else if (m.shape == ribbon)
        {
            // The ribbon body is 56 wide from 106 - 28 = 78, so the probe is at 78 + 19.6 = 97.6,
            // truncated to 97.
            EXPECT_LE (rgbDistance (image.getPixelAt ((int) (78 + 0.35f * 56), 180), bright), 3);
            EXPECT_LE (rgbDistance (twice.getPixelAt (2 * 78 - 1, 212), m.accent), 12);  // body outline
            EXPECT_LE (rgbDistance (image.getPixelAt (106, 60), m.accent), 40);          // the ribbon
        }
        else
        {
            // The body is 60 wide for broadcast and 68 for studio, giving bx = 76 or 72.
            const float bw = (m.shape == broadcast ? 0.30f : 0.34f) * 200.0f;
            const float bx = 106.0f - bw / 2.0f;
            // The head height is 0.45 or 0.42 of 188. The studio value, 78.96, matches the outline
            // found in the first test.
            const float hh = (m.shape == broadcast ? 0.45f : 0.42f) * 188.0f;
            // Rounded rather than truncated: for studio, 72 + 23.8 = 95.8 reads column 96.
            EXPECT_LE (rgbDistance (image.getPixelAt ((int) std::round (bx + 0.35f * bw), 170), bright), 4);
            EXPECT_LE (rgbDistance (twice.getPixelAt ((int) (2 * bx) - 1, 2 * 51), m.accent), 12); // head outline

            // The badge lies a fifth of the way down the body below the head. For studio, 12 +
            // 78.96 + 0.2 × 109.04 = 112.77, so row 112.
            const float badgeY = 12.0f + hh + 0.2f * (188.0f - hh);
            const auto badge = image.getPixelAt (106, (int) badgeY);
            // Badged models must show the accent exactly. Others must stay more than 30 away from
            // it, so a faint tint does not count as a badge.
            if (m.badge)
                EXPECT_EQ (badge, m.accent);
            else
                EXPECT_GT (rgbDistance (badge, m.accent), 30);
        }
    }

    tvtest::saveToGallery (tvtest::strip (gallery, Palette::panelBot), "mics-110x150");
}

// Model heads: "multi414" alone has the small corner and the rounded grille.
TEST (MicArt, OnlyTheMulti414HasASquareHeadAndGrille)
{
    // Renders at 4x so fractional layout points can be read as 4 × coordinate.
    const auto multi = drawModel (6, 212, 212, 4.0f);
    const auto pop = drawModel (7, 212, 212, 4.0f);

    // Near the head's top-left corner (72, 12): filled with a corner of 0.18 bw, empty with 0.48 bw.
    EXPECT_GE (multi.getPixelAt (4 * 77, 4 * 17).getAlpha(), solid);
    EXPECT_LT (pop.getPixelAt (4 * 77, 4 * 17).getAlpha(), solid);

    // Grille (75, 15, 62, 72.96), mesh every 3 pixels from its left edge. A mesh line
    // darkens its column against the columns halfway to its neighbours.
    const auto lineAt = [] (const juce::Image& image, float x, float y)
    {
        // floor(4 × px) picks the pixel under a fractional layout x. A column counts as a line
        // when it is darker by more than 4 than both points half a mesh step, 1.5, to either side.
        const auto lum = [&] (float px) { return luminance (image.getPixelAt ((int) std::floor (4 * px), (int) (4 * y))); };
        return lum (x) < lum (x + 1.5f) - 4.0f && lum (x) < lum (x - 1.5f) - 4.0f;
    };

    // 15 + 36 + 1.5 = 52.5 lies between the horizontal lines at 51 and 54, so only vertical lines
    // darken this row.
    const float between = 15.0f + 3.0f * 12 + 1.5f; // a row halfway between two horizontal lines
    // Runs from i = 1 up to x = 135, stopping before the grille's right edge at 75 + 62 = 137. The
    // left edge itself is skipped.
    for (int i = 1; 75.0f + 3.0f * (float) i < 137.0f; ++i)
    {
        EXPECT_TRUE (lineAt (multi, 75.0f + 3.0f * (float) i, between)) << "line " << i;
        // A point halfway between lines must not read as a line, so this catches a mesh drawn
        // twice as dense.
        EXPECT_FALSE (lineAt (multi, 75.0f + 3.0f * (float) i + 1.5f, between)) << "gap " << i;
    }

    // Horizontal lines every 3 pixels from the grille's top, read down a column between two vertical lines.
    const auto rowLineAt = [] (const juce::Image& image, float x, float y)
    {
        // The same test turned vertical: floor(4 × py) picks the row, and neighbours lie 1.5 above
        // and below.
        const auto lum = [&] (float py) { return luminance (image.getPixelAt ((int) (4 * x), (int) std::floor (4 * py))); };
        return lum (y) < lum (y + 1.5f) - 4.0f && lum (y) < lum (y - 1.5f) - 4.0f;
    };

    // 75 + 30 + 1.5 = 106.5 lies between the vertical lines at 105 and 108.
    const float column = 75.0f + 3.0f * 10 + 1.5f;
    // 87.96 is the grille's bottom, 15 + 72.96. j runs from 1 while 15 + 3j stays below it, so up
    // to 24.
    for (int j = 1; 15.0f + 3.0f * (float) j < 87.96f; ++j)
    {
        EXPECT_TRUE (rowLineAt (multi, column, 15.0f + 3.0f * (float) j)) << "line " << j;
        EXPECT_FALSE (rowLineAt (multi, column, 15.0f + 3.0f * (float) j + 1.5f)) << "gap " << j;
    }

    // Near the top-left the rounded grille still has its lines; the elliptical one has none.
    EXPECT_TRUE (lineAt (multi, 78.0f, 26.5f));
    // The same point on the pop800 head, whose grille is elliptical, must show no line.
    EXPECT_FALSE (lineAt (pop, 78.0f, 26.5f));
}
