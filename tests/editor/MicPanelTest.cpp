/*
 * Tests MicPanel, one microphone's editor panel, against parameter state held by test processors.
 * PanelFixture hosts panels in a plain component that carries VoiceLookAndFeel, and offers three
 * states: the real plugin layout, a wide layout whose model values reach past the catalogue, and
 * an empty layout. makePanel hands each panel to the host, which deletes it in deleteAllChildren.
 * Tests move parameters through setRaw, which notifies the host, or store raw values directly,
 * then call refresh and inspect the labels, box, drawing, accent and rendered pixels. Other tests
 * cover layout across sizes, the box's menu, repaint suppression through RepaintCounter, and
 * panels destroyed while another thread moves their parameters.
 */
#include <gtest/gtest.h>

#include "HostView.h"
#include "PlainProcessor.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Render.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using tvtest::rgbDistance;
using tvtest::utf8;

namespace
{
const juce::Colour gold (0xFFD9B46C);
const juce::Colour blue (0xFF7FB2E0);
const juce::Colour orange (0xFFE0895E);

using tvtest::HostView;

// Model parameters that reach outside the catalogue, as a host's state might.
juce::AudioProcessorValueTreeState::ParameterLayout wideLayout()
{
    // The range -20 to 40 lets stored values be negative or beyond the last index 9. The defaults
    // are 0 for A and 4 for B, matching the real layout's defaults that the tests expect.
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "micA", 1 }, "Mic A",
                                                        juce::NormalisableRange<float> (-20.0f, 40.0f), 0.0f));
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "micB", 1 }, "Mic B",
                                                        juce::NormalisableRange<float> (-20.0f, 40.0f), 4.0f));
    return l;
}

// Catches every repaint of the panel and of its children without a window: the framework
// invalidates a component's cached image before it passes a repaint on.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Both invalidation paths add to count. The framework calls them when the panel or a child
    // asks for a repaint, so count counts repaint requests.
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int count = 0;
};

struct PanelFixture : public ::testing::Test
{
    // The look and feel is installed on the host before any panel exists. The 1000 by 690 host
    // holds the default 469 by 318 panel.
    PanelFixture() { host.setLookAndFeel (&lnf); host.setSize (1000, 690); }
    // Panels hold the processors' states, and those members are destroyed after this body runs.
    // Deleting the children first keeps a panel from outliving its state.
    ~PanelFixture() override { host.deleteAllChildren(); host.setLookAndFeel (nullptr); }

    MicPanel& makePanel (juce::AudioProcessorValueTreeState& state, bool isA, juce::Rectangle<int> bounds = { 0, 0, 469, 318 })
    {
        // Owned by host from here on, and deleted through deleteAllChildren.
        auto* panel = new MicPanel (state, isA);
        host.addAndMakeVisible (panel);
        // The panel must handle a look and feel change arriving after construction. setBounds
        // comes last so the final layout uses the new look and feel.
        host.sendLookAndFeelChange(); // as when the editor installs its look and feel after building
        panel->setBounds (bounds);
        return *panel;
    }

    static void setRaw (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
    {
        auto* p = state.getParameter (id);
        // The plain value is converted to 0..1 first, since setValueNotifyingHost takes a
        // normalised value.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static juce::String infoFor (const char* reference, const char* kind, const char* pattern)
    {
        // Builds the expected info line: the reference with an asterisk, then kind, then pattern,
        // joined by the separator. Every piece goes through utf8 so accented text compares equal.
        return utf8 ("Inspirado no ") + utf8 (reference) + utf8 ("*  \xc2\xb7  ") + utf8 (kind)
             + utf8 ("  \xc2\xb7  ") + utf8 (pattern);
    }

    // Declared before host so it is destroyed after it, and no component is ever left pointing at
    // a dead look and feel.
    VoiceLookAndFeel lnf;
    juce::Component host;
    tvtest::PlainProcessor plugin { TarvolinVoiceProcessor::createLayout(), "TarvolinVoice" };
    tvtest::PlainProcessor wide { wideLayout() };
    // No parameters at all, used to check a panel with no model parameter.
    tvtest::PlainProcessor bare { juce::AudioProcessorValueTreeState::ParameterLayout {} };
};

// Pixels within `tolerance` of a colour in an area of an image.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    int n = 0;
    // Clipping lets callers pass rectangles that reach outside the image, such as label bounds on
    // a small panel.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += rgbDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;

    return n;
}

// In panel coordinates. The 42 by 2 bar must be entirely the accent colour.
const juce::Rectangle<int> titleArea (19, 11, 80, 16);
const juce::Rectangle<int> barArea (21, 1, 42, 2);

// The look and feel's box arrow, centred at (w - 16, h / 2).
juce::Rectangle<int> arrowArea (const MicPanel& panel)
{
    const auto box = panel.modelBox.getBounds();
    // A left edge of right - 19 and a width of 6 span to right - 13, centred on right - 16. A top
    // of h/2 - 2 and a height of 4 centre it vertically.
    return { box.getRight() - 19, box.getY() + box.getHeight() / 2 - 2, 6, 4 };
}

void expectAccent (MicPanel& panel, juce::Colour accent)
{
    // Checks the stored colour, then each component that carries it, then the rendered pixels.
    EXPECT_EQ (panel.accentColour, accent);
    EXPECT_EQ (panel.infoLabel.findColour (juce::Label::textColourId), accent);
    EXPECT_EQ (VoiceLookAndFeel::accentOf (panel.modelBox), accent);

    for (auto* knob : { &panel.distKnob, &panel.angleKnob, &panel.colourKnob })
        EXPECT_EQ (VoiceLookAndFeel::accentOf (knob->slider), accent);

    // What a person sees: the accent bar, the title, the info line and the box arrow.
    const auto image = tvtest::render (panel, 1.0f, Palette::bgTop);
    // Every one of the 84 bar pixels must be within 3 of the accent.
    EXPECT_EQ (countNear (image, barArea, accent, 3), barArea.getWidth() * barArea.getHeight());
    EXPECT_GT (countNear (image, titleArea, accent), 25);
    // Glyph edges are blended with the panel; count the pixels mostly covered by text.
    EXPECT_GT (countNear (image, panel.infoLabel.getBounds(), accent, 40), 100);
    EXPECT_GT (countNear (image, arrowArea (panel), accent, 3), 6);

    // The other two accents must be entirely absent from the title and the info line at the
    // default tolerance of 6, so no text is left in an earlier accent.
    for (auto other : { gold, blue, orange })
        if (other != accent)
        {
            EXPECT_EQ (countNear (image, titleArea, other), 0);
            EXPECT_EQ (countNear (image, panel.infoLabel.getBounds(), other), 0);
        }
}
} // namespace

//==============================================================================
TEST_F (PanelFixture, ChildrenLandOnTheirRectanglesAsThePanelNarrows)
{
    using R = juce::Rectangle<int>;
    // Each case gives the panel size, then the expected bounds of each child. In the first case
    // the box ends at 451, 18 from the right; the text column starts at 138 = 18 + 110 + 10; the
    // knobs are 132, 132 and 133 wide with 12 between them, ending at 445 = 469 - 24.
    const struct Case
    {
        int w, h;
        R box, art, name, info, description, dist, angle, colour;
    } cases[] = {
        // The editor's size.
        { 469, 318, { 211, 10, 240, 28 }, { 18, 44, 110, 150 }, { 138, 66, 313, 38 }, { 138, 104, 313, 22 },
          { 138, 126, 313, 34 }, { 24, 200, 132, 108 }, { 168, 200, 132, 108 }, { 312, 200, 133, 108 } },
        // Taller: the knobs take the extra height.
        { 469, 350, { 211, 10, 240, 28 }, { 18, 44, 110, 150 }, { 138, 66, 313, 38 }, { 138, 104, 313, 22 },
          { 138, 126, 313, 34 }, { 24, 200, 132, 140 }, { 168, 200, 132, 140 }, { 312, 200, 133, 140 } },
        // The text column keeps one pixel, then is gone at 156.
        { 157, 318, { 82, 10, 57, 28 }, { 18, 44, 110, 150 }, { 138, 66, 1, 38 }, { 138, 104, 1, 22 },
          { 138, 126, 1, 34 }, { 24, 200, 28, 108 }, { 64, 200, 28, 108 }, { 104, 200, 29, 108 } },
        { 156, 318, { 82, 10, 56, 28 }, { 18, 44, 110, 150 }, { 138, 66, 0, 38 }, { 138, 104, 0, 22 },
          { 138, 126, 0, 34 }, { 24, 200, 28, 108 }, { 64, 200, 28, 108 }, { 104, 200, 28, 108 } },
        // Then the gap beside the drawing; the drawing keeps 110 down to 146.
        { 146, 318, { 82, 10, 46, 28 }, { 18, 44, 110, 150 }, { 128, 66, 0, 38 }, { 128, 104, 0, 22 },
          { 128, 126, 0, 34 }, { 24, 200, 24, 108 }, { 60, 200, 24, 108 }, { 96, 200, 26, 108 } },
        { 145, 318, { 82, 10, 45, 28 }, { 18, 44, 109, 150 }, { 127, 66, 0, 38 }, { 127, 104, 0, 22 },
          { 127, 126, 0, 34 }, { 24, 200, 24, 108 }, { 60, 200, 24, 108 }, { 96, 200, 25, 108 } },
        // 100 wide or less: no model box.
        { 101, 318, { 82, 10, 1, 28 }, { 18, 44, 65, 150 }, { 83, 66, 0, 38 }, { 83, 104, 0, 22 },
          { 83, 126, 0, 34 }, { 24, 200, 9, 108 }, { 45, 200, 9, 108 }, { 66, 200, 11, 108 } },
        { 100, 318, { 82, 10, 0, 28 }, { 18, 44, 64, 150 }, { 82, 66, 0, 38 }, { 82, 104, 0, 22 },
          { 82, 126, 0, 34 }, { 24, 200, 9, 108 }, { 45, 200, 9, 108 }, { 66, 200, 10, 108 } },
        // 55 high leaves the middle row one pixel; 54 or less leaves it and the knobs nothing.
        { 469, 55, { 211, 10, 240, 28 }, { 18, 44, 110, 1 }, { 138, 66, 313, 0 }, { 138, 45, 313, 0 },
          { 138, 45, 313, 0 }, { 24, 45, 132, 0 }, { 168, 45, 132, 0 }, { 312, 45, 133, 0 } },
        { 469, 54, { 211, 10, 240, 28 }, { 18, 44, 110, 0 }, { 138, 66, 313, 0 }, { 138, 44, 313, 0 },
          { 138, 44, 313, 0 }, { 24, 44, 132, 0 }, { 168, 44, 132, 0 }, { 312, 44, 133, 0 } },
        { 469, 30, { 211, 10, 240, 10 }, { 18, 20, 110, 0 }, { 138, 42, 313, 0 }, { 138, 20, 313, 0 },
          { 138, 20, 313, 0 }, { 24, 20, 132, 0 }, { 168, 20, 132, 0 }, { 312, 20, 133, 0 } },
        { 0, 0, { 18, 10, 0, 0 }, { 18, 10, 0, 0 }, { 18, 32, 0, 0 }, { 18, 10, 0, 0 },
          { 18, 10, 0, 0 }, { 24, 10, 0, 0 }, { 24, 10, 0, 0 }, { 24, 10, 0, 0 } },
    };

    // A single panel is resized through every case in turn, so the layout must depend only on the
    // current size and not on earlier ones.
    auto& panel = makePanel (plugin.apvts, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        panel.setSize (c.w, c.h);

        EXPECT_EQ (panel.modelBox.getBounds(), c.box);
        EXPECT_EQ (panel.art.getBounds(), c.art);
        EXPECT_EQ (panel.nameLabel.getBounds(), c.name);
        EXPECT_EQ (panel.infoLabel.getBounds(), c.info);
        EXPECT_EQ (panel.descriptionLabel.getBounds(), c.description);
        EXPECT_EQ (panel.distKnob.getBounds(), c.dist);
        EXPECT_EQ (panel.angleKnob.getBounds(), c.angle);
        EXPECT_EQ (panel.colourKnob.getBounds(), c.colour);

        // Whatever the size, painting stays clean.
        tvtest::render (panel);
    }
}

TEST_F (PanelFixture, FreshPanelAShowsTheFirstModelInTheDynamicAccent)
{
    auto& panel = makePanel (plugin.apvts, true);

    // Panel A reads its model from micA. A fresh panel shows the default, index 0, fully opaque.
    EXPECT_EQ (panel.paramId, "micA");
    EXPECT_EQ (panel.lastModel, 0);
    EXPECT_EQ (panel.art.modelIndex, 0);
    EXPECT_FLOAT_EQ (panel.lastAlpha, 1.0f);
    EXPECT_EQ (panel.nameLabel.getText(), "TL Live 835");
    EXPECT_EQ (panel.infoLabel.getText(), infoFor ("Sennheiser e835", "Dinâmico", "Cardioide"));
    // A second check against one whole literal, pinning the exact separators and spacing that
    // infoFor assembles.
    EXPECT_EQ (panel.infoLabel.getText(),
               juce::String (juce::CharPointer_UTF8 ("Inspirado no Sennheiser e835*  \xc2\xb7  Din\xc3\xa2mico  \xc2\xb7  Cardioide")));
    EXPECT_EQ (panel.descriptionLabel.getText(), utf8 ("Vocal de palco, presença brilhante e grave controlado"));
    EXPECT_EQ (panel.modelBox.getText(), "TL Live 835");
    EXPECT_EQ (panel.modelBox.getSelectedItemIndex(), 0);
    // The box's item ids are model index + 1, since id 0 means nothing is selected.
    EXPECT_EQ (panel.modelBox.getSelectedId(), 1);
    expectAccent (panel, blue);

    // The title reads "MIC A": the same drawing as the text itself.
    const auto image = tvtest::render (panel);
    // Draws the expected title with the same font, kerning, rectangle and justification on a
    // separate image.
    const auto title = tvtest::draw (469, 318, 1.0f, [] (juce::Graphics& g)
    {
        g.setColour (blue);
        g.setFont (VoiceLookAndFeel::uiFont (11.0f, true).withExtraKerningFactor (0.2f));
        g.drawText ("MIC A", juce::Rectangle<float> (19.0f, 11.0f, 80.0f, 16.0f), juce::Justification::centredLeft, true);
    });
    int differing = 0;
    for (int y = titleArea.getY(); y < titleArea.getBottom(); ++y)
        for (int x = titleArea.getX(); x < titleArea.getRight(); ++x)
        {
            const auto want = title.getPixelAt (x, y);
            // Only fully opaque pixels of the reference are compared, so differences in
            // antialiased glyph edges cannot fail the test.
            if (want.getAlpha() == 255)
                differing += rgbDistance (image.getPixelAt (x, y), blue) > 2 ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
}

TEST_F (PanelFixture, PanelBShowsItsOwnDefaultAndTitle)
{
    auto& panel = makePanel (plugin.apvts, false);

    EXPECT_EQ (panel.paramId, "micB");
    // Panel B starts at micB's default, 4, shown as item id 5.
    EXPECT_EQ (panel.lastModel, 4);
    EXPECT_EQ (panel.nameLabel.getText(), "TL Studio 87");
    EXPECT_EQ (panel.infoLabel.getText(), infoFor ("Neumann U 87 Ai", "Condensador", "Cardioide"));
    EXPECT_EQ (panel.modelBox.getSelectedId(), 5);
    expectAccent (panel, gold);

    // Its knobs are mic B's.
    setRaw (plugin.apvts, "distB", 21.0f);
    setRaw (plugin.apvts, "angleB", 45.0f);
    setRaw (plugin.apvts, "colourB", 0.25f);
    EXPECT_DOUBLE_EQ (panel.distKnob.slider.getValue(), 21.0);
    EXPECT_DOUBLE_EQ (panel.angleKnob.slider.getValue(), 45.0);
    EXPECT_DOUBLE_EQ (panel.colourKnob.slider.getValue(), 0.25);
    EXPECT_EQ (panel.distKnob.label.getText(), utf8 ("DISTÂNCIA"));
    EXPECT_EQ (panel.angleKnob.label.getText(), utf8 ("ÂNGULO"));
    EXPECT_EQ (panel.colourKnob.label.getText(), utf8 ("COLORAÇÃO"));

    // Panel A's title is not drawn here: "MIC B" and "MIC A" differ in their last letter only.
    const auto image = tvtest::render (panel);
    const auto titleOf = [] (const char* text)
    {
        return tvtest::draw (469, 318, 1.0f, [text] (juce::Graphics& g)
        {
            g.setColour (gold);
            g.setFont (VoiceLookAndFeel::uiFont (11.0f, true).withExtraKerningFactor (0.2f));
            g.drawText (text, juce::Rectangle<float> (19.0f, 11.0f, 80.0f, 16.0f), juce::Justification::centredLeft, true);
        });
    };
    // Passes only if the reference has solid pixels and every one of them is within 2 of gold in
    // the panel's render. The reference for "MIC A" fails only on its last letter.
    const auto matches = [&] (const juce::Image& title)
    {
        int solid = 0, hits = 0;
        for (int y = titleArea.getY(); y < titleArea.getBottom(); ++y)
            for (int x = titleArea.getX(); x < titleArea.getRight(); ++x)
                if (title.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++solid;
                    hits += rgbDistance (image.getPixelAt (x, y), gold) <= 2 ? 1 : 0;
                }
        return solid > 0 && hits == solid;
    };
    EXPECT_TRUE (matches (titleOf ("MIC B")));
    EXPECT_FALSE (matches (titleOf ("MIC A")));
}

TEST_F (PanelFixture, BoxListsTheCatalogueUnderThreeHeadings)
{
    auto& panel = makePanel (plugin.apvts, true);
    juce::StringArray rows;

    // Walks the root menu including section headers. Headers are written with "# " and items with
    // their text and id, so one list comparison checks order, grouping and ids.
    for (juce::PopupMenu::MenuItemIterator it (*panel.modelBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        rows.add (item.isSectionHeader ? "# " + item.text : item.text + " " + juce::String (item.itemID));
    }

    const juce::StringArray expected { utf8 ("# Dinâmico"), "TL Live 835 1", "TL Stage 58 2", "TL Broadcast 7 3", "TL Radio 20 4",
                                       "# Condensador", "TL Studio 87 5", "TL Tube 47 6", "TL Multi 414 7", "TL Pop 800 8",
                                       utf8 ("# Híbrido"), "TL Ribbon 121 9", "TL Stage Condenser 105 10" };
    EXPECT_EQ (rows, expected);
    // getNumItems counts the 10 models but not the three headers.
    EXPECT_EQ (panel.modelBox.getNumItems(), 10);
    EXPECT_EQ (panel.modelBox.getItemText (4), "TL Studio 87");
    // Index 4 has id 5, the same index + 1 rule as the selection.
    EXPECT_EQ (panel.modelBox.getItemId (4), 5);
}

TEST_F (PanelFixture, ChildrenAndLabelSettings)
{
    auto& panel = makePanel (plugin.apvts, true);

    const juce::Component* order[] = { &panel.modelBox, &panel.art, &panel.nameLabel, &panel.infoLabel,
                                       &panel.descriptionLabel, &panel.distKnob, &panel.angleKnob, &panel.colourKnob };
    // The order is the child order, that is, the z-order, so painting and hit testing follow it.
    ASSERT_EQ (panel.getNumChildComponents(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (panel.getChildComponent (i), order[i]) << i;
        EXPECT_TRUE (order[i]->isVisible()) << i;
    }

    EXPECT_EQ (panel.nameLabel.getFont(), VoiceLookAndFeel::titleFont (24.0f));
    EXPECT_EQ (panel.nameLabel.findColour (juce::Label::textColourId), Palette::text);
    // The name keeps a default Label's minimum horizontal scale. The info and description lines
    // below may shrink to 0.7 and 0.8.
    EXPECT_FLOAT_EQ (panel.nameLabel.getMinimumHorizontalScale(), juce::Label().getMinimumHorizontalScale());

    EXPECT_EQ (panel.infoLabel.getFont(), VoiceLookAndFeel::uiFont (12.5f, false));
    EXPECT_FLOAT_EQ (panel.infoLabel.getMinimumHorizontalScale(), 0.7f);

    auto italic = VoiceLookAndFeel::uiFont (12.5f, false);
    italic.setStyleFlags (italic.getStyleFlags() | juce::Font::italic);
    EXPECT_EQ (panel.descriptionLabel.getFont(), italic);
    EXPECT_TRUE (panel.descriptionLabel.getFont().isItalic());
    EXPECT_EQ (panel.descriptionLabel.findColour (juce::Label::textColourId), Palette::textDim);
    EXPECT_FLOAT_EQ (panel.descriptionLabel.getMinimumHorizontalScale(), 0.8f);

    for (auto* label : { &panel.nameLabel, &panel.infoLabel, &panel.descriptionLabel })
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

    // The accent lives on the box and the dials, not on the panel.
    EXPECT_FALSE (panel.getProperties().contains (VoiceLookAndFeel::accentProperty()));
    // The accent is stored on the box as an int property, which accentOf reads back.
    EXPECT_TRUE (panel.modelBox.getProperties()[VoiceLookAndFeel::accentProperty()].isInt());
}

TEST_F (PanelFixture, ChoosingRibbonInTheBoxTurnsThePanelHybrid)
{
    for (bool isA : { true, false })
    {
        SCOPED_TRACE (isA ? "A" : "B");
        auto& panel = makePanel (plugin.apvts, isA);
        // Listens to the processor's parameter gestures. The test expects exactly one begin and
        // one end per choice.
        HostView hostView;
        plugin.addListener (&hostView);

        // As the box's menu hands over a choice: asynchronously, by item identifier.
        panel.modelBox.setSelectedId (9);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        plugin.removeListener (&hostView);

        // Item id 9 is model index 8.
        EXPECT_FLOAT_EQ (plugin.apvts.getRawParameterValue (isA ? "micA" : "micB")->load(), 8.0f);
        EXPECT_EQ (hostView.begins, 1);
        EXPECT_EQ (hostView.ends, 1);

        EXPECT_EQ (panel.lastModel, 8);
        EXPECT_EQ (panel.art.modelIndex, 8);
        EXPECT_EQ (panel.nameLabel.getText(), "TL Ribbon 121");
        EXPECT_EQ (panel.infoLabel.getText(), infoFor ("Royer R-121 (fita)", "Híbrido", "Figura-8"));
        EXPECT_TRUE (panel.infoLabel.getText().endsWith ("Figura-8"));
        EXPECT_EQ (panel.descriptionLabel.getText(), utf8 ("Fita: macio, escuro e com muito corpo de perto"));
        expectAccent (panel, orange);

        // Deleted before the next pass, so only one panel is attached to the state at a time.
        host.deleteAllChildren();
    }
}

TEST_F (PanelFixture, HostAndPresetChangesReachThePanel)
{
    auto& panel = makePanel (plugin.apvts, true);

    // A change on the message thread moves the box at once; the texts follow at the next
    // refresh, since the framework tells the box before it stores the new raw value.
    setRaw (plugin.apvts, "micA", 3.0f);
    // Model 3 is item id 4. The box follows at once; the labels wait for refresh, as the comment
    // above explains.
    EXPECT_EQ (panel.modelBox.getSelectedId(), 4);
    panel.refresh();
    EXPECT_EQ (panel.nameLabel.getText(), "TL Radio 20");
    EXPECT_EQ (panel.infoLabel.getText(), infoFor ("Electro-Voice RE20", "Dinâmico", "Cardioide (Variable-D)"));

    // One from another thread shows on the next refresh, before the box has followed.
    std::thread ([this] { setRaw (plugin.apvts, "micA", 5.0f); }).join();
    panel.refresh();
    EXPECT_EQ (panel.nameLabel.getText(), "TL Tube 47");
    EXPECT_EQ (panel.infoLabel.getText(), infoFor ("Neumann U 47 (válvula)", "Condensador", "Cardioide"));
    expectAccent (panel, gold);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // After dispatch the box catches up with model 5, item id 6.
    EXPECT_EQ (panel.modelBox.getSelectedId(), 6);
}

TEST_F (PanelFixture, UnchangedModelRepaintsNothing)
{
    auto& panel = makePanel (wide.apvts, true);
    // setCachedComponentImage takes ownership. Setting nullptr at the end deletes the counter.
    auto* counter = new RepaintCounter(); // owned by the panel
    panel.setCachedComponentImage (counter);

    // The counter sees repaints of the children too.
    panel.descriptionLabel.repaint();
    EXPECT_GT (counter->count, 0);

    counter->count = 0;
    // Nothing changed since construction, so refresh must request no repaint.
    panel.refresh();
    EXPECT_EQ (counter->count, 0);

    // Values that truncate to the same index are the same model.
    for (float value : { 2.0f, 2.5f, 2.99f })
    {
        // store bypasses the parameter's listeners, so only refresh can notice the change.
        wide.apvts.getRawParameterValue ("micA")->store (value);
        panel.refresh();
        // Refreshing twice checks that a second call with nothing new stays silent too.
        panel.refresh();

        if (value == 2.0f)
        {
            EXPECT_GT (counter->count, 0);
            EXPECT_EQ (panel.nameLabel.getText(), "TL Broadcast 7");
            counter->count = 0;
        }
        else
        {
            EXPECT_EQ (counter->count, 0) << value;
        }
    }

    panel.setCachedComponentImage (nullptr);
}

TEST_F (PanelFixture, ValuesOutsideTheCatalogueShowTheNearestModel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // raw is stored directly. index is the expected lastModel: truncated toward zero (-0.5 gives
    // 0), saturated at the int limits for ±3e9, and 0 for NaN and infinity. name and accent are
    // those of the clamped model.
    const struct Case { float raw; int index; const char* name; juce::Colour accent; } cases[] = {
        { 12.0f, 12, "TL Stage Condenser 105", orange },
        { 40.0f, 40, "TL Stage Condenser 105", orange },
        { 9.9f, 9, "TL Stage Condenser 105", orange },
        { 3.99f, 3, "TL Radio 20", blue },
        { -0.5f, 0, "TL Live 835", blue },
        { -3.0f, -3, "TL Live 835", blue },
        { -20.0f, -20, "TL Live 835", blue },
        { 7.0f, 7, "TL Pop 800", gold },
        // Not a number: the parameter's default, as the processor plays it.
        { nan, 0, "TL Live 835", blue },
        { 3e9f, std::numeric_limits<int>::max(), "TL Stage Condenser 105", orange },
        { -3e9f, std::numeric_limits<int>::min(), "TL Live 835", blue },
        { inf, 0, "TL Live 835", blue },
    };

    auto& panel = makePanel (wide.apvts, true);
    auto* raw = wide.apvts.getRawParameterValue ("micA");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        raw->store (c.raw);
        panel.refresh();

        EXPECT_EQ (panel.lastModel, c.index);
        EXPECT_EQ (panel.art.modelIndex, c.index);
        EXPECT_EQ (panel.nameLabel.getText(), c.name);
        EXPECT_EQ (panel.accentColour, c.accent);

        // The drawing shows the same model as its nearest catalogue entry.
        const auto clamped = juce::jlimit (0, 9, c.index);
        MicArt nearest;
        nearest.modelIndex = clamped;
        nearest.setSize (110, 150);
        const auto want = tvtest::render (nearest);
        const auto got = tvtest::render (panel.art);
        int differing = 0;
        for (int y = 0; y < want.getHeight(); ++y)
            for (int x = 0; x < want.getWidth(); ++x)
                differing += want.getPixelAt (x, y) != got.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }

    // Panel B falls back to its own default, model 4.
    auto& b = makePanel (wide.apvts, false);
    // NaN falls back to micB's own default, model 4, not to model 0.
    wide.apvts.getRawParameterValue ("micB")->store (nan);
    b.refresh();
    EXPECT_EQ (b.lastModel, 4);
    EXPECT_EQ (b.nameLabel.getText(), "TL Studio 87");
}

TEST_F (PanelFixture, HostValuesOnTheRealLayoutStayInTheCatalogue)
{
    auto& panel = makePanel (plugin.apvts, true);
    auto* p = plugin.apvts.getParameter ("micA");

    for (float normalised : { -1.0f, 2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (normalised);
        // Normalised values outside 0..1, and NaN, go through the real parameter. lastModel must
        // stay within 0..9 and the name must match the box's item text.
        p->setValueNotifyingHost (normalised);
        panel.refresh();
        EXPECT_GE (panel.lastModel, 0);
        EXPECT_LE (panel.lastModel, 9);
        EXPECT_EQ (panel.nameLabel.getText(), panel.modelBox.getItemText (juce::jlimit (0, 9, panel.lastModel)));
    }
}

TEST_F (PanelFixture, MissingModelParameterLeavesThePanelEmpty)
{
    auto& panel = makePanel (bare.apvts, true);

    // With no micA parameter the panel has no attachment, no model (-1), empty texts, no selection
    // (id 0) and a transparent accent. The box still lists all 10 models.
    EXPECT_TRUE (panel.modelAttachment == nullptr);
    EXPECT_EQ (panel.lastModel, -1);
    EXPECT_EQ (panel.nameLabel.getText(), "");
    EXPECT_EQ (panel.infoLabel.getText(), "");
    EXPECT_EQ (panel.modelBox.getNumItems(), 10);
    EXPECT_EQ (panel.modelBox.getSelectedId(), 0);
    EXPECT_TRUE (panel.accentColour.isTransparent());

    // Choosing in the box changes nothing, and painting is clean.
    panel.modelBox.setSelectedId (9, juce::sendNotificationSync);
    panel.refresh();
    EXPECT_EQ (panel.lastModel, -1);
    EXPECT_EQ (panel.nameLabel.getText(), "");
    tvtest::render (panel);
}

// Panels come and go while another thread keeps moving their parameters; run under the
// address sanitizer this shows that no callback reaches a destroyed panel.
TEST_F (PanelFixture, DestroyedWhileItsParametersMove)
{
    std::atomic<bool> stop { false };
    std::thread mover ([&]
    {
        // Fixed seed, so every run moves the parameters through the same values.
        juce::Random random (7);
        const char* ids[] = { "micA", "distA", "angleA", "colourA", "micB" };

        // At a host's pace: a flood would only fill the message queue.
        while (! stop.load())
        {
            for (auto* id : ids)
                plugin.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());

            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });

    for (int i = 0; i < 150; ++i)
    {
        // Built with make_unique rather than makePanel so it can be destroyed during the loop. It
        // alternates between A and B.
        auto panel = std::make_unique<MicPanel> (plugin.apvts, (i % 2) == 0);
        host.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 469, 318);

        for (int k = 0; k < 3; ++k)
        {
            panel->refresh();
            // Short dispatches let queued updates reach the live panel between refreshes.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        if (i % 10 == 0)
            tvtest::render (*panel);

        // Dispatching right after destruction delivers any updates still queued for the destroyed
        // panel.
        panel.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    mover.join();
    // The thread is stopped and joined first, then the remaining messages are drained before the
    // fixture tears down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

//==============================================================================
// Both panels with a model of each kind, at the editor's size over its background,
// for looking at.
TEST_F (PanelFixture, Gallery)
{
    // A colour between bgTop and bgBottom at 241/690 of the editor's 690-pixel height.
    const auto background = tvtest::lerp (Palette::bgTop, Palette::bgBottom, 241.0f / 690.0f);
    const auto& models = tvn::micModels();

    // Each shot picks the panel, its model index and the three knob values.
    const struct Shot { bool isA; int model; float dist, angle, colour; } shots[] = {
        { true, 0, 8.0f, 0.0f, 0.5f },
        { true, 4, 4.5f, 30.0f, 0.2f },
        { true, 8, 20.0f, 90.0f, 1.0f },
        { false, 2, 2.0f, 15.0f, 0.0f },
        { false, 5, 30.0f, 45.0f, 0.75f },
        { false, 9, 12.0f, 60.0f, 0.35f },
    };

    for (const auto& s : shots)
    {
        auto& panel = makePanel (plugin.apvts, s.isA);
        const juce::String suffix = s.isA ? "A" : "B";
        // "mic" + suffix gives micA or micB. The knob ids follow the same pattern.
        setRaw (plugin.apvts, "mic" + suffix, (float) s.model);
        setRaw (plugin.apvts, "dist" + suffix, s.dist);
        setRaw (plugin.apvts, "angle" + suffix, s.angle);
        setRaw (plugin.apvts, "colour" + suffix, s.colour);
        panel.refresh();
        // Stops before saving an image of the wrong model.
        ASSERT_EQ (panel.lastModel, s.model);

        tvtest::saveToGallery (tvtest::render (panel, 1.0f, background),
                               "panel-" + suffix + "-" + models[(size_t) s.model].id);
        // Removed so that each saved image shows a single panel.
        host.deleteAllChildren();
    }
}
