/*
 * Tests for VoiceLookAndFeel covering the accent for each mic kind, the per-component accent
 * property, the colour table, the interface and title fonts, and how buttons, toggle buttons and
 * combo boxes are drawn. Components are painted into images with the tvtest helpers. Pixels are
 * then compared with expected colours within small RGB distances, since antialiasing and gradients
 * make exact matches unreliable. Fixture tests put components under a host that carries the look
 * and feel, and clear them away before the next case. Some tests also save renders to a gallery so
 * they can be inspected by eye.
 */
#include <gtest/gtest.h>

#include "LookAndFeel.h"
#include "Render.h"

using tvtest::render;
using tvtest::rgbDistance;
using tvtest::utf8;

namespace
{
// Reference colours for the assertions. Gold is what a component without its own accent, or an
// unknown mic kind, is expected to get.
const juce::Colour gold (0xFFD9B46C);
const juce::Colour blue (0xFF7FB2E0);
const juce::Colour orange (0xFFE0895E);
const juce::Colour text (0xFFE9E4DA);

// The colour is stored as an int, so any value with the top alpha bit set becomes negative; the
// Accent test relies on this.
void setAccent (juce::Component& c, juce::uint32 argb)
{
    c.getProperties().set ("accent", static_cast<int> (argb));
}

// A themed parent for the components under test.
struct Themed : public ::testing::Test
{
    // The look and feel is set on the host before anything is added, so children pick it up
    // through their parent rather than each needing their own.
    Themed() { host.setLookAndFeel (&lnf); host.setSize (400, 300); }
    // Children added with add() were allocated with new and are deleted here. The host is then
    // detached so no component still points at lnf when lnf is destroyed.
    ~Themed() override { host.deleteAllChildren(); host.setLookAndFeel (nullptr); }

    // Takes ownership of a heap-allocated component; the fixture destructor, or a test's
    // deleteAllChildren call, deletes it.
    template <typename C>
    C& add (C* c, juce::Rectangle<int> bounds)
    {
        host.addAndMakeVisible (c);
        host.sendLookAndFeelChange(); // as when the editor installs its look and feel after building
        // Bounds are set only after the look-and-feel change, so layout such as the combo box
        // label's position is computed under the theme.
        c->setBounds (bounds);
        return *c;
    }

    VoiceLookAndFeel lnf;
    juce::Component host;
};
} // namespace

//==============================================================================
TEST (KindAccent, EachKindHasItsColourAndUnknownKindsAreGold)
{
    // Kinds 0 to 2 each have their own accent, while 3 and the out-of-range -1 must fall back to
    // gold.
    const struct { int kind; juce::uint32 argb; } cases[] = {
        { 0, 0xFF7FB2E0 }, { 1, 0xFFD9B46C }, { 2, 0xFFE0895E }, { 3, 0xFFD9B46C }, { -1, 0xFFD9B46C },
    };

    for (auto c : cases)
        EXPECT_EQ (kindAccent (static_cast<tvn::MicKind> (c.kind)).getARGB(), c.argb) << "kind " << c.kind;
}

// The accent is read only from the component's own properties: a parent's accent must not leak to
// its child.
TEST (Accent, ReadsOnlyTheComponentsOwnProperty)
{
    juce::Component parent, child;
    parent.addChildComponent (child);

    // No property set gives gold.
    EXPECT_EQ (VoiceLookAndFeel::accentOf (child).getARGB(), gold.getARGB());

    setAccent (parent, blue.getARGB());
    EXPECT_EQ (VoiceLookAndFeel::accentOf (parent).getARGB(), blue.getARGB());
    EXPECT_EQ (VoiceLookAndFeel::accentOf (child).getARGB(), gold.getARGB());

    // Alpha comes back as stored, not forced opaque.
    setAccent (child, 0x807FB2E0);
    EXPECT_EQ (VoiceLookAndFeel::accentOf (child).getARGB(), 0x807FB2E0u);

    // An opaque colour is stored as a negative integer.
    EXPECT_LT (static_cast<int> (parent.getProperties()["accent"]), 0);
}

// Each listed colour id must resolve to the theme's value and not to the base class's.
TEST (ColourTable, ThemeEntriesReplaceTheBaseColours)
{
    VoiceLookAndFeel lnf;
    const struct { int id; juce::uint32 argb; } table[] = {
        { 0x1001400, 0xFF8D8A84 }, { 0x1001700, 0x00000000 }, { 0x1001500, 0x00000000 },
        { 0x1001600, 0xFF8A6A32 }, { 0x1000281, 0xFFE9E4DA }, { 0x1000A00, 0xFFE9E4DA },
        { 0x1000B00, 0xFF111114 }, { 0x1000C00, 0xFF2A2A30 }, { 0x1000E00, 0xFFD9B46C },
        { 0x1000700, 0xFF17171A }, { 0x1000600, 0xFFE9E4DA }, { 0x1000601, 0xFFD9B46C },
        { 0x1000900, 0x998A6A32 }, { 0x1000800, 0xFFF3DCAA }, { 0x1000200, 0xFF101013 },
        { 0x1000201, 0xFFE9E4DA }, { 0x1000205, 0xFF2A2A30 }, { 0x1000206, 0xFF8A6A32 },
        { 0x1000202, 0xFF8A6A32 }, { 0x1000204, 0xFFD9B46C }, { 0x1000400, 0xFF8A6A32 },
        { 0x1005700, 0xFF0B0B0D },
    };

    for (auto e : table)
        EXPECT_EQ (lnf.findColour (e.id).getARGB(), e.argb) << std::hex << "colour id 0x" << e.id;

    // Identifiers outside the table keep the base class's colours.
    juce::LookAndFeel_V4 base;
    // A sample of ids the table leaves out, compared with a fresh LookAndFeel_V4 to show they are
    // untouched.
    for (int id : { (int) juce::TextButton::buttonColourId, (int) juce::Slider::thumbColourId,
                    (int) juce::ToggleButton::tickColourId, (int) juce::Label::backgroundColourId })
        EXPECT_EQ (lnf.findColour (id), base.findColour (id));
}

//==============================================================================
TEST (Fonts, InterfaceFontDiffersOnlyInBoldAndUsesRealBoldFaces)
{
    const auto bold = VoiceLookAndFeel::uiFont (11.0f, true);
    const auto plain = VoiceLookAndFeel::uiFont (11.0f, false);

    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (plain.isBold());
    EXPECT_FALSE (bold.isItalic() || plain.isItalic());
    EXPECT_FLOAT_EQ (bold.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 11.0f);
    // The bold flag alone separates the two fonts: same family, same height.
    EXPECT_EQ (bold.getTypefaceName(), plain.getTypefaceName());

    // The faces that render are a real bold and a real regular of one family.
    const auto boldFace = bold.getTypefacePtr();
    const auto plainFace = plain.getTypefacePtr();
    EXPECT_EQ (boldFace->getStyle(), "Bold");
    EXPECT_EQ (plainFace->getStyle(), "Regular");
    EXPECT_EQ (boldFace->getName(), plainFace->getName());

    // The expected family depends on which fonts are installed, so the test passes with either.
    const bool haveHelvetica = juce::Font::findAllTypefaceNames().contains ("Helvetica Neue");
    EXPECT_EQ (plainFace->getName(), haveHelvetica ? "Helvetica Neue" : "Nimbus Sans");
}

TEST (Fonts, TitleFontIsPlainDidotOrItsSubstitute)
{
    const auto title = VoiceLookAndFeel::titleFont (24.0f);
    EXPECT_FALSE (title.isBold());
    EXPECT_FALSE (title.isItalic());
    EXPECT_FLOAT_EQ (title.getHeight(), 24.0f);

    const bool haveDidot = juce::Font::findAllTypefaceNames().contains ("Didot");
    EXPECT_EQ (title.getTypefacePtr()->getName(), haveDidot ? "Didot" : "GFS Didot");
    EXPECT_EQ (title.getTypefacePtr()->getStyle(), "Regular");
}

TEST (Fonts, BoldTextCarriesMoreInkThanPlain)
{
    // Measures how much ink the text leaves by summing the alpha of every pixel after drawing it
    // in white on a transparent image. A face that is only synthetically emboldened would leave
    // little extra.
    const auto ink = [] (const juce::Font& font)
    {
        auto image = tvtest::draw (300, 60, 1.0f, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            // The sample text contains accented letters so non-ASCII glyphs are covered too.
            g.drawText (utf8 ("DISTÂNCIA Ruído"), juce::Rectangle<float> (0, 0, 300, 60), juce::Justification::centred, false);
        });

        double sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getAlpha();
        return sum;
    };

    const double bold = ink (VoiceLookAndFeel::uiFont (30.0f, true));
    const double plain = ink (VoiceLookAndFeel::uiFont (30.0f, false));
    EXPECT_GT (plain, 0.0);
    // Bold must carry at least 25% more total alpha than plain; the plain check above rules out a
    // pass when both are zero.
    EXPECT_GT (bold, 1.25 * plain);
}

TEST (Fonts, ItalicAddedByTheCallerFindsAnItalicFace)
{
    for (auto font : { VoiceLookAndFeel::uiFont (12.5f, false), VoiceLookAndFeel::titleFont (34.0f) })
    {
        // Italic is added by the caller on top of the returned style, and it must still resolve to
        // a true italic face of the same family.
        const auto italic = font.withStyle (font.getStyleFlags() | juce::Font::italic);
        EXPECT_TRUE (italic.isItalic());
        EXPECT_EQ (italic.getTypefacePtr()->getName(), font.getTypefacePtr()->getName());
        EXPECT_TRUE (italic.getTypefacePtr()->getStyle().containsIgnoreCase ("Italic"))
            << italic.getTypefacePtr()->getStyle();
    }
}

//==============================================================================
// Text of a text button, drawn alone so its pixels keep their alpha bytes.
TEST_F (Themed, ButtonTextColourFollowsToggleAndEnabledState)
{
    // The expected alpha byte encodes the text opacity. Off buttons get 0xE6 when enabled and 0x59
    // when they or their parent are disabled. Toggled-on buttons get a fully opaque dark colour
    // whether enabled or not.
    const struct Case { const char* name; bool on, enabled, parentEnabled; juce::uint32 argb; } cases[] = {
        { "enabled", false, true, true, 0xE6E9E4DA },
        { "disabled", false, false, true, 0x59E9E4DA },
        { "disabled-parent", false, true, false, 0x59E9E4DA },
        { "on", true, true, true, 0xFF141414 },
        { "on-disabled", true, false, true, 0xFF141414 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        host.addAndMakeVisible (parent);
        parent.setBounds (0, 0, 100, 40);
        juce::TextButton button ("TERMOS");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 84, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);

        // Only drawButtonText is called, at scale 4 on a transparent image, so the text's alpha is
        // not blended with a button background.
        const auto image = tvtest::draw (84, 30, 4.0f, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); });
        const auto ink = tvtest::strongest (image, image.getBounds());
        EXPECT_EQ (ink.alpha, (int) (c.argb >> 24));
        EXPECT_LE (rgbDistance (ink.colour, juce::Colour (c.argb)), 2);

        // The text stays inside the button and is centred.
        const auto box = tvtest::opaqueBounds (image, 1);
        // Centre of an 84 by 30 button at scale 4 is (168, 60); 8 pixels of slack allow for glyph
        // shapes.
        EXPECT_NEAR (box.getCentreX(), 42 * 4, 8);
        EXPECT_NEAR (box.getCentreY(), 15 * 4, 8);

        tvtest::saveToGallery (render (button, 2.0f, Palette::bgBottom), juce::String ("button-") + c.name);
        // parent and button live on the stack, so they are only removed here, never deleted
        // through the host.
        host.removeChildComponent (&parent);
    }
}

TEST_F (Themed, ToggledButtonFillsInTheAccentFromTopToBottom)
{
    auto& button = add (new juce::TextButton (utf8 ("Ø  POLARIDADE B")), { 0, 0, 110, 30 });
    const auto off = render (button);

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button);

    // The fill runs from y 1 to y 29: accent at alpha 0.9 on top, accent darker by 0.5 below.
    const auto expected = [] (juce::Colour accent, int y)
    {
        // Vertical gradient from the accent at alpha 0xE6 down to the accent darkened by 0.5,
        // sampled at pixel centres over rows 1 to 29. For example, row 2 gives t = 1.5 / 28, about
        // 0.05, and row 27 gives 26.5 / 28, about 0.95.
        return tvtest::lerp (accent.withAlpha ((juce::uint8) 0xE6), tvtest::darker (accent, 0.5f),
                             ((float) y + 0.5f - 1.0f) / 28.0f);
    };

    // Rows above and below the caption, which now spans the whole width.
    for (int y : { 2, 6, 24, 27 })
    {
        // x 55 is the middle of the 110-wide button.
        const auto pixel = on.getPixelAt (55, y);
        EXPECT_LE (rgbDistance (pixel, expected (gold, y)), 2) << "y " << y;
        EXPECT_NEAR (pixel.getAlpha(), expected (gold, y).getAlpha(), 2) << "y " << y;
    }

    // The off state has fixed fill colours near its top and bottom rows instead of the accent.
    EXPECT_LE (rgbDistance (off.getPixelAt (55, 2), juce::Colour (0xFF1F1F23)), 2);
    EXPECT_LE (rgbDistance (off.getPixelAt (55, 27), juce::Colour (0xFF131316)), 2);

    // Frame: panel edge when neither hovered nor pressed.
    EXPECT_LE (rgbDistance (off.getPixelAt (55, 1), Palette::panelEdge), 12);

    // A button with its own accent fills in it.
    setAccent (button, orange.getARGB());
    // The orange accent is set on the button itself, so the fill follows it.
    EXPECT_LE (rgbDistance (render (button).getPixelAt (55, 6), expected (orange, 6)), 2);
}

TEST_F (Themed, ToggleButtonDrawsTickOnlyWhenOnAndDimsItsLabelWhenDisabled)
{
    // The label dims from 0xE6 to 0x66 when disabled, independent of the toggle state.
    const struct Case { const char* name; bool on, enabled; int labelAlpha; } cases[] = {
        { "off", false, true, 0xE6 },
        { "on", true, true, 0xE6 },
        { "off-disabled", false, false, 0x66 },
        { "on-disabled", true, false, 0x66 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& toggle = add (new juce::ToggleButton (utf8 ("Ruído próprio")), { 0, 0, 110, 26 });
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);

        const float scale = 4.0f;
        const auto image = render (toggle, scale);

        // Tick: accent-coloured pixels inside the box (4, 4, 18, 18).
        int tickPixels = 0;
        // Scans the box from (4, 4) to (22, 22) in component pixels, scaled by 4, counting pixels
        // within 24 of gold.
        for (int y = 4 * 4; y < 22 * 4; ++y)
            for (int x = 4 * 4; x < 22 * 4; ++x)
                if (rgbDistance (image.getPixelAt (x, y), gold) < 24)
                    ++tickPixels;

        // A tick gives well over 100 such pixels; the off state must give none at all.
        if (c.on)
            EXPECT_GT (tickPixels, 100);
        else
            EXPECT_EQ (tickPixels, 0);

        // Box outline: the panel edge brightened by 0.3 when not hovered.
        EXPECT_LE (rgbDistance (image.getPixelAt (16, 13 * 4), juce::Colour (0xFF5B5B5F)), 1);

        // Label right of the strip, on a transparent background.
        const auto label = tvtest::strongest (image, { 30 * 4, 0, 80 * 4, 26 * 4 });
        // The strongest pixel of the label area carries the text's alpha, since the background is
        // transparent.
        EXPECT_EQ (label.alpha, c.labelAlpha);
        EXPECT_LE (rgbDistance (label.colour, text), 2);

        tvtest::saveToGallery (render (toggle, 2.0f, Palette::bgBottom), juce::String ("toggle-") + c.name);
        // Deletes the toggle made by add() so each case starts with an empty host.
        host.deleteAllChildren();
    }
}

TEST_F (Themed, NarrowToggleButtonKeepsItsBoxAndHasNoLabelArea)
{
    // At 20 pixels wide there is room for the box but not for a label.
    auto& toggle = add (new juce::ToggleButton (utf8 ("Ruído próprio")), { 0, 0, 20, 30 });
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = render (toggle, 4.0f);

    // Box (4, 4, 12, 22) with its 1-pixel outline; nothing right of it.
    const auto drawn = tvtest::opaqueBounds (image, 64);
    EXPECT_NEAR (drawn.getX(), 3.5 * 4, 2);
    EXPECT_NEAR (drawn.getRight(), 16.5 * 4, 2);
    EXPECT_NEAR (drawn.getY(), 3.5 * 4, 2);
    EXPECT_NEAR (drawn.getBottom(), 26.5 * 4, 2);
}

//==============================================================================
TEST_F (Themed, ComboBoxArrowTakesTheBoxsOwnAccentOnly)
{
    auto& box = add (new juce::ComboBox(), { 0, 0, 200, 28 });
    box.addItem ("TL Live 835", 1);
    box.setSelectedItemIndex (0, juce::dontSendNotification);

    // Arrow triangle (180, 12) (188, 12) (184, 17); (184, 13) lies wholly inside.
    const auto arrow = [&] { return render (box).getPixelAt (184, 13); };
    EXPECT_EQ (arrow().getARGB(), gold.getARGB());

    // An accent on the host must not change the box's arrow.
    setAccent (host, blue.getARGB());
    EXPECT_EQ (arrow().getARGB(), gold.getARGB());

    setAccent (box, blue.getARGB());
    EXPECT_EQ (arrow().getARGB(), blue.getARGB());

    // Frame when the mouse is elsewhere: the panel edge.
    EXPECT_LE (rgbDistance (render (box).getPixelAt (100, 0), Palette::panelEdge), 12);
}

TEST_F (Themed, ComboBoxTextLabelIsPlacedAndSetInTheInterfaceFont)
{
    auto& box = add (new juce::ComboBox(), { 0, 0, 240, 28 });
    box.addItem ("TL Studio 87", 1);
    box.setSelectedId (1);

    // The combo box's first child is expected to be its text label.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label is inset 10 on the left and spans the width minus 30, so 240 wide gives 210. The
    // smaller case below shows the width clamps at zero: 24 minus 30 gives 0, not negative.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 1, 210, 26));
    EXPECT_EQ (label->getFont(), VoiceLookAndFeel::uiFont (13.5f, false));
    EXPECT_EQ (label->getText(), "TL Studio 87");

    // A box narrower than 30 pixels gives its label no width.
    box.setSize (24, 28);
    EXPECT_EQ (label->getWidth(), 0);
}

TEST_F (Themed, PressingAComboBoxChangesNothingInItsDrawing)
{
    auto& box = add (new juce::ComboBox(), { 0, 0, 200, 28 });
    const auto draw = [&] (bool down)
    {
        // drawComboBox is called directly with only the button-down flag differing, with the arrow
        // area spanning x 170 to 200.
        return tvtest::draw (200, 28, 1.0f, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 200, 28, down, 170, 0, 30, 28, box); });
    };

    const auto up = draw (false), down = draw (true);
    // ASSERT stops at the first differing pixel instead of reporting thousands.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (up.getPixelAt (x, y), down.getPixelAt (x, y)) << x << "," << y;
}
