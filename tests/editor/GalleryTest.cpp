/*
 * Renders themed widgets and every microphone drawing into the gallery folder as images for people
 * to inspect, and checks pixel colours in the open model list. A fixture owns one VoiceLookAndFeel
 * and a host component that carries it. Widget tests add what they draw to the host so it takes
 * that look and feel, draw it through the tvtest helpers, then remove it or leave it for the
 * fixture to free. Images of several states are joined with tvtest::strip and saved under one
 * name.
 */
#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "Render.h"
#include "TestProcessor.h"

using tvtest::rgbDistance;
using tvtest::utf8;

// Draws every themed widget and each microphone into the gallery folder, for
// looking at, and checks what only shows when they are drawn together.
namespace
{
struct Gallery : public ::testing::Test
{
    // Children take their look and feel from this host, so each widget test adds what it draws to
    // the host first.
    Gallery() { host.setLookAndFeel (&lnf); host.setSize (320, 460); }
    // Heap-made children such as the combo box are freed here, and the look and feel is cleared
    // before lnf is destroyed so the host keeps no pointer to it.
    ~Gallery() override { host.deleteAllChildren(); host.setLookAndFeel (nullptr); }

    // Declared before host, so it is destroyed after it and outlives every component that uses it.
    VoiceLookAndFeel lnf;
    juce::Component host;
};

// Section headings indexed by the numeric value of a model's kind, 0 to 2, the same value the loop
// in OpenComboBox compares against.
const char* const kindNames[] = { "Dinâmico", "Condensador", "Híbrido" };
} // namespace

TEST_F (Gallery, EachMicrophone)
{
    const auto& models = tvn::micModels();
    juce::Array<juce::Image> large;

    // Each model is drawn twice: at 110 by 150 and scale 3, saved on its own under its id, and at
    // 212 by 212 and scale 1, kept for one combined strip.
    for (int i = 0; i < (int) models.size(); ++i)
    {
        MicArt art;
        art.modelIndex = i;
        art.setSize (110, 150);
        tvtest::saveToGallery (tvtest::render (art, 3.0f, Palette::panelTop), juce::String ("mic-") + models[(size_t) i].id);

        art.setSize (212, 212);
        large.add (tvtest::render (art, 1.0f, Palette::panelTop));
    }

    tvtest::saveToGallery (tvtest::strip (large, Palette::panelBot), "mics-212");
}

TEST_F (Gallery, ButtonsInEachState)
{
    juce::Array<juce::Image> images;

    // The button lives on the stack and sits in the host only while it is drawn, then is removed
    // so the fixture's deleteAllChildren never deletes it.
    const auto button = [&] (const char* text, bool on, bool enabled, bool highlighted)
    {
        juce::TextButton b (utf8 (text));
        host.addAndMakeVisible (b);
        b.setBounds (0, 0, 110, 30);
        b.setToggleState (on, juce::dontSendNotification);
        b.setEnabled (enabled);
        // The look-and-feel routines are called directly so the highlighted flag can be forced,
        // since no mouse is over the button in a test.
        images.add (tvtest::draw (110, 30, 2.0f, [&] (juce::Graphics& g)
        {
            g.fillAll (Palette::bgBottom);
            lnf.drawButtonBackground (g, b, {}, highlighted, false);
            lnf.drawButtonText (g, b, highlighted, false);
        }));
        host.removeChildComponent (&b);
    };

    // Off, off hovered, on, on hovered, then disabled off and disabled on.
    button ("TERMOS", false, true, false);
    button ("SOBRE", false, true, true);
    button ("Ø  POLARIDADE B", true, true, false);
    button ("Ø  POLARIDADE B", true, true, true);
    button ("TERMOS", false, false, false);
    button ("Ø  POLARIDADE B", true, false, false);

    // Toggle buttons go through their own painting, in all four on and enabled combinations.
    for (bool on : { false, true })
        for (bool enabled : { true, false })
        {
            juce::ToggleButton t (utf8 ("Ruído próprio"));
            host.addAndMakeVisible (t);
            t.setBounds (0, 0, 110, 26);
            t.setToggleState (on, juce::dontSendNotification);
            t.setEnabled (enabled);
            images.add (tvtest::render (t, 2.0f, Palette::bgBottom));
            host.removeChildComponent (&t);
        }

    tvtest::saveToGallery (tvtest::strip (images, Palette::bgBottom), "buttons");
}

TEST_F (Gallery, KnobInEachAccent)
{
    tvtest::TestProcessor processor;
    juce::Array<juce::Image> images;

    // A default Colour is transparent and stands for no accent, so the first knob shows the look
    // and feel's own colour.
    for (auto accent : { juce::Colour(), kindAccent (tvn::MicKind::Dynamic), kindAccent (tvn::MicKind::Condenser),
                         kindAccent (tvn::MicKind::Hybrid) })
    {
        Knob knob (processor.apvts, "distA", utf8 ("DISTÂNCIA"));
        host.addAndMakeVisible (knob);
        // The look and feel is applied after the knob exists, as the editor does.
        host.sendLookAndFeelChange();
        knob.setBounds (0, 0, 132, 108);
        knob.slider.setValue (12.0, juce::sendNotificationSync);

        if (! accent.isTransparent())
            knob.setAccent (accent);

        images.add (tvtest::render (knob, 2.0f, Palette::panelBot));
        host.removeChildComponent (&knob);
    }

    tvtest::saveToGallery (tvtest::strip (images, Palette::panelBot), "knobs");
}

// The model box open on its grouped list, as the microphone panel fills it. A menu
// window needs a display, so the list is drawn with the look and feel's own menu
// routines, the way the menu window draws it, under the box.
TEST_F (Gallery, OpenComboBox)
{
    // Owned by the host once added, and freed by the fixture's destructor.
    auto* box = new juce::ComboBox();
    host.addAndMakeVisible (box);
    box->setBounds (0, 0, 240, 28);

    const auto& models = tvn::micModels();
    // Headings go in kind order, each followed by the models of that kind; IDs are the model index
    // plus one because ComboBox reserves 0 for no item.
    for (int kind = 0; kind < 3; ++kind)
    {
        box->addSectionHeading (utf8 (kindNames[kind]));
        for (size_t i = 0; i < models.size(); ++i)
            if ((int) models[i].kind == kind)
                box->addItem (models[i].name, (int) i + 1);
    }

    // The checks at the end confirm which ID and text this index selects.
    box->setSelectedItemIndex (4, juce::dontSendNotification);
    host.sendLookAndFeelChange();
    box->setBounds (0, 0, 240, 28);

    // Item rows as the menu lays them out; the selected item is highlighted.
    struct Row { juce::PopupMenu::Item item; juce::Rectangle<int> area; };
    std::vector<Row> rows;
    // Rows stack from the border down at their ideal heights, with 24 passed as the standard item
    // height; a border of 2 and three rows of 24 would put rows at y 2, 26 and 50 and give a menu
    // height of 76.
    const int border = lnf.getPopupMenuBorderSize();
    int y = border;

    for (juce::PopupMenu::MenuItemIterator it (*box->getRootMenu()); it.next();)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, 24, w, h);
        rows.push_back ({ it.getItem(), { border, y, 240 - 2 * border, h } });
        y += h;
    }

    const int menuHeight = y + border;
    const auto list = tvtest::draw (240, menuHeight, 2.0f, [&] (juce::Graphics& g)
    {
        // Background first, then each row over it: headings with the section routine, items marked
        // highlighted when their ID is the selected one.
        lnf.drawPopupMenuBackground (g, 240, menuHeight);

        for (const auto& row : rows)
        {
            if (row.item.isSectionHeader)
                lnf.drawPopupMenuSectionHeader (g, row.area, row.item.text);
            else
                lnf.drawPopupMenuItem (g, row.area, false, true, row.item.itemID == box->getSelectedId(),
                                       row.item.isTicked, false, row.item.text, {}, nullptr, nullptr);
        }
    });

    // Canvas at scale 2 with a 20-pixel margin; 2 * (28 + 4) puts the list below the box's scaled
    // height plus a scaled gap of 4.
    juce::Image image (juce::Image::ARGB, 2 * 260, 2 * (40 + menuHeight), true);
    {
        juce::Graphics g (image);
        g.fillAll (Palette::bgBottom);
        g.drawImageAt (tvtest::render (*box, 2.0f), 20, 20);
        g.drawImageAt (list, 20, 2 * (28 + 4) + 20);
    }
    tvtest::saveToGallery (image, "combo-open");

    // Frame in the panel edge, filled with 0xFF17171A.
    EXPECT_LE (rgbDistance (list.getPixelAt (list.getWidth() / 2, 0), Palette::panelEdge), 2);
    EXPECT_LE (rgbDistance (list.getPixelAt (list.getWidth() - 3, list.getHeight() - 3), juce::Colour (0xFF17171A)), 2);

    // Headings in gold, the highlighted row in goldDark at 0.6 over the menu colour.
    int goldPixels = 0, highlightPixels = 0, lightText = 0;
    // Alpha 0x99 is 153 of 255, the 0.6 named above.
    const auto highlight = juce::Colour (0xFF17171A).overlaidWith (juce::Colour (0x998A6A32));
    for (int py = 0; py < list.getHeight(); ++py)
        for (int px = 0; px < list.getWidth(); ++px)
        {
            const auto c = list.getPixelAt (px, py);
            // Text colours get a tolerance of 12 for anti-aliased edges; the flat highlight fill
            // only 3.
            goldPixels += rgbDistance (c, Palette::gold) < 12 ? 1 : 0;
            highlightPixels += rgbDistance (c, highlight) < 3 ? 1 : 0;
            lightText += rgbDistance (c, Palette::goldLight) < 12 ? 1 : 0;
        }

    EXPECT_GT (goldPixels, 20);
    // More than 1000 matches needs a filled row area, far more than the edges of gold text could
    // give.
    EXPECT_GT (highlightPixels, 1000);
    EXPECT_GT (lightText, 10);
    // The selected index 4 must land on ID 5 and show that model's name.
    EXPECT_EQ (box->getText(), "TL Studio 87");
    EXPECT_EQ (box->getSelectedId(), 5);
}
