/*
 * Tests Knob, a captioned rotary slider bound to a parameter of the test processor, through both
 * slider state and pixels of rendered images. The fixture builds each knob on the heap inside a
 * host carrying VoiceLookAndFeel, applies the look and feel as the editor does, then sets bounds.
 * Drawing tests take the dial's centre and radius from the slider's layout, predict the arc's
 * gradient colour at a given height, and sample a scale-3 render at points found by angle and
 * distance from the centre. Mouse tests drive the slider with synthetic events and watch the host
 * side through HostView.
 */
#include <gtest/gtest.h>

#include "HostView.h"
#include "PluginEditor.h"
#include "Render.h"
#include "TestProcessor.h"

#include <cmath>

using tvtest::rgbDistance;

namespace
{
// Accent ARGB words compared against; gold is also what the dial shows before any accent is set.
const juce::Colour gold (0xFFD9B46C);
const juce::Colour blue (0xFF7FB2E0);
const juce::Colour orange (0xFFE0895E);
const float pi = juce::MathConstants<float>::pi;

using tvtest::HostView;

// Left-button event on c at pos, with c as both event component and originator and the press
// recorded at downPos; clicks of 2 marks a double click.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPos, now, clicks, false);
}

struct KnobFixture : public ::testing::Test
{
    KnobFixture() { host.setLookAndFeel (&lnf); host.setSize (400, 300); }
    ~KnobFixture() override { host.deleteAllChildren(); host.setLookAndFeel (nullptr); }

    // The knob is owned by the host and freed by the fixture destructor; bounds default to 118 by
    // 123.
    Knob& makeKnob (const char* id, const char* caption, juce::Rectangle<int> bounds = { 0, 0, 118, 123 })
    {
        auto* knob = new Knob (processor.apvts, id, juce::String::fromUTF8 (caption));
        host.addAndMakeVisible (knob);
        host.sendLookAndFeelChange(); // as when the editor installs its look and feel after building
        knob->setBounds (bounds);
        return *knob;
    }

    // Dial geometry in knob coordinates: the rotary area that the framework lays out, less 4.
    struct Dial
    {
        juce::Point<float> centre;
        float radius;

        // Angles run clockwise from straight up because y grows downward: 0 points up, 0.5 pi
        // right, 1.25 pi down-left (sin -0.71, -cos +0.71), and 2 pi up again.
        juce::Point<float> along (float angle, float distance) const
        {
            return centre + juce::Point<float> (distance * std::sin (angle), -distance * std::cos (angle));
        }
    };

    static Dial dialOf (Knob& knob)
    {
        // Slider layout bounds are in slider coordinates, so they are shifted by the slider's
        // position into knob coordinates before the 4-pixel inset; the radius is half the smaller
        // side.
        auto area = knob.slider.getLookAndFeel().getSliderLayout (knob.slider).sliderBounds.toFloat()
                        .translated ((float) knob.slider.getX(), (float) knob.slider.getY())
                        .reduced (4.0f);
        return { area.getCentre(), juce::jmin (area.getWidth(), area.getHeight()) / 2.0f };
    }

    // Colour that the value arc should have at a knob-space height, from its gradient's two ends.
    static juce::Colour arcColourAt (const Dial& d, juce::Colour accent, float y)
    {
        // The fraction is 0 at the dial's top edge, 0.5 at the centre height and 1 at the bottom,
        // so the brighter end sits at the top.
        return tvtest::lerp (tvtest::brighter (accent, 0.4f), tvtest::darker (accent, 0.6f),
                             (y - (d.centre.y - d.radius)) / (2.0f * d.radius));
    }

    // The destructor body deletes the knobs while processor, declared last and destroyed first,
    // still exists.
    VoiceLookAndFeel lnf;
    juce::Component host;
    tvtest::TestProcessor processor;
};

// Render scale of sampled images; sample maps knob-space points into them.
constexpr float scale = 3.0f;

juce::Colour sample (const juce::Image& image, juce::Point<float> p)
{
    return tvtest::at (image, p.x * scale, p.y * scale);
}
} // namespace

//==============================================================================
TEST_F (KnobFixture, SliderIsSetUpFromItsParameter)
{
    auto& knob = makeKnob ("distA", "DISTÂNCIA");
    auto& s = knob.slider;

    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (s.getTextBoxWidth(), 80);
    EXPECT_EQ (s.getTextBoxHeight(), 16);
    EXPECT_TRUE (s.isTextBoxEditable());

    const auto rotary = s.getRotaryParameters();
    // 3.926991 and 8.639380 are 1.25 pi and 2.75 pi, a 1.5 pi sweep from lower left over the top
    // to lower right.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.926991f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.639380f);
    EXPECT_TRUE (rotary.stopAtEnd);

    // Range, value and text come from the parameter through the attachment.
    EXPECT_DOUBLE_EQ (s.getMinimum(), 2.0);
    // distA runs from 2 to 30 with a default of 8, and its text comes from the parameter's own
    // formatting.
    EXPECT_DOUBLE_EQ (s.getMaximum(), 30.0);
    EXPECT_DOUBLE_EQ (s.getValue(), 8.0);
    EXPECT_EQ (s.getTextFromValue (8.0), "8.0 cm");

    EXPECT_TRUE (s.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), 8.0);

    EXPECT_EQ (knob.label.getText(), juce::String::fromUTF8 ("DISTÂNCIA"));
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (knob.label.getFont(), VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.1f));
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId).getARGB(), 0xCCE9E4DAu);

    // The slider is the first child and the label the second.
    ASSERT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_EQ (knob.getChildComponent (0), &s);
    EXPECT_EQ (knob.getChildComponent (1), &knob.label);
}

TEST_F (KnobFixture, CaptionOnTopAndValueBoxAtTheBottom)
{
    // The caption takes the top 16 pixels across the full width and the slider gets the rest; a
    // 10-pixel-tall knob gives the label all 10 and leaves the slider 0 tall.
    const struct Case { int w, h; juce::Rectangle<int> label, slider; } cases[] = {
        { 132, 108, { 0, 0, 132, 16 }, { 0, 16, 132, 92 } },
        { 133, 108, { 0, 0, 133, 16 }, { 0, 16, 133, 92 } },
        { 118, 123, { 0, 0, 118, 16 }, { 0, 16, 118, 107 } },
        { 60, 10, { 0, 0, 60, 10 }, { 0, 10, 60, 0 } },
    };

    for (auto c : cases)
    {
        auto& knob = makeKnob ("blend", "BLEND A / B", { 0, 0, c.w, c.h });
        EXPECT_EQ (knob.label.getBounds(), c.label) << c.w << "x" << c.h;
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << "x" << c.h;

        // The value box is checked only where the slider is taller than the 16-pixel box.
        if (c.slider.getHeight() > 16)
        {
            juce::Label* valueBox = nullptr;
            // The value box is found as the slider's Label child.
            for (auto* child : knob.slider.getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (child))
                    valueBox = l;

            ASSERT_NE (valueBox, nullptr);
            EXPECT_EQ (valueBox->getHeight(), 16);
            EXPECT_EQ (valueBox->getWidth(), 80);
            EXPECT_EQ (valueBox->getBottom(), c.slider.getHeight());
            EXPECT_EQ (valueBox->getFont(), VoiceLookAndFeel::uiFont (11.5f, false));
            EXPECT_EQ (valueBox->findColour (juce::Label::textColourId), Palette::textDim);
            EXPECT_EQ (valueBox->findColour (juce::Label::outlineColourId).getARGB(), 0u);
            EXPECT_EQ (valueBox->findColour (juce::Label::backgroundColourId).getARGB(), 0u);
        }
    }
}

TEST_F (KnobFixture, DoubleClickReturnsToTheDefaultAsOneChange)
{
    auto& knob = makeKnob ("distA", "DISTÂNCIA");
    auto* param = processor.apvts.getParameter ("distA");
    // Moved to 20 before the listener is added, so only the double click's notifications are
    // counted.
    param->setValueNotifyingHost (param->convertTo0to1 (20.0f));
    ASSERT_DOUBLE_EQ (knob.slider.getValue(), 20.0);

    HostView hostView;
    processor.addListener (&hostView);
    knob.slider.mouseDoubleClick (mouseAt (knob.slider, { 59, 40 }, { 59, 40 }, 2));
    processor.removeListener (&hostView);

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("distA")->load(), 8.0f);
    // Exactly one gesture wraps the return, while the change count may exceed one.
    EXPECT_EQ (hostView.begins, 1);
    EXPECT_EQ (hostView.ends, 1);
    EXPECT_GE (hostView.changes, 1);
}

TEST_F (KnobFixture, DraggingPastTheEndStaysAtTheEnd)
{
    auto& knob = makeKnob ("blend", "BLEND A / B");
    auto& s = knob.slider;
    const juce::Point<float> start (59, 40);

    // 2000 pixels up goes past the top of the range, where blend stops at 1; the second drag,
    // further up and right, must not wrap past the end, as stopAtEnd requires.
    s.mouseDown (mouseAt (s, start, start, 1));
    s.mouseDrag (mouseAt (s, start + juce::Point<float> (0, -2000), start, 1));
    EXPECT_DOUBLE_EQ (s.getValue(), 1.0);
    s.mouseDrag (mouseAt (s, start + juce::Point<float> (600, -4000), start, 1));
    EXPECT_DOUBLE_EQ (s.getValue(), 1.0);
    s.mouseUp (mouseAt (s, start + juce::Point<float> (600, -4000), start, 1));

    // Mouse up ends the gesture, and the parameter holds the maximum.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("blend")->load(), 1.0f);
}

TEST_F (KnobFixture, UnknownParameterGivesAnUnboundDial)
{
    // With no parameter of that id there is no attachment, so there is no double-click return and
    // value moves reach no listener.
    auto& knob = makeKnob ("nothing", "NADA");
    auto& s = knob.slider;

    EXPECT_FALSE (s.isDoubleClickReturnEnabled());

    HostView hostView;
    processor.addListener (&hostView);
    s.setValue (7.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (s.getValue(), 7.0);
    s.mouseDoubleClick (mouseAt (s, { 59, 40 }, { 59, 40 }, 2));
    EXPECT_DOUBLE_EQ (s.getValue(), 7.0);
    processor.removeListener (&hostView);

    EXPECT_EQ (hostView.changes + hostView.begins + hostView.ends, 0);
    EXPECT_EQ (knob.label.getText(), "NADA");
}

TEST_F (KnobFixture, SetAccentStoresTheArgbWordAsAnInteger)
{
    auto& knob = makeKnob ("blend", "BLEND A / B");

    // Set twice to show that repeating the call keeps an int property with the same value.
    for (int i = 0; i < 2; ++i)
    {
        knob.setAccent (blue);
        const auto& value = knob.slider.getProperties()["accent"];
        EXPECT_TRUE (value.isInt());
        // The word's bits as a signed int, negative because the top byte is 0xFF.
        EXPECT_EQ (static_cast<int> (value), static_cast<int> (0xFF7FB2E0u));
    }

    // Stored on the slider, not on the knob; accentOf reads it back as a colour.
    EXPECT_FALSE (knob.getProperties().contains ("accent"));
    EXPECT_EQ (VoiceLookAndFeel::accentOf (knob.slider), blue);
}

//==============================================================================
TEST_F (KnobFixture, ArcAndPointerTakeTheAccentOnceSet)
{
    auto& knob = makeKnob ("blend", "BLEND A / B");
    // Blend runs 0 to 1, so 0.5 puts the value angle halfway along the sweep: 1.25 pi + 0.5 * 1.5
    // pi = 2 pi, straight up.
    knob.slider.setValue (0.5, juce::sendNotificationSync);
    const auto d = dialOf (knob);
    const float start = 1.25f * pi;

    // At 0.5 the arc runs from the start angle to straight up; the pointer points up.
    const auto check = [&] (juce::Colour accent, const char* name)
    {
        SCOPED_TRACE (name);
        const auto image = tvtest::render (knob, scale);
        tvtest::saveToGallery (tvtest::render (knob, 2.0f, Palette::panelBot), juce::String ("knob-") + name);

        // Arc samples 2 pixels inside the radius, at angles between the start and the top, must
        // match the gradient colour for their height within 6.
        for (float angle : { start + 0.2f, 1.5f * pi, 1.8f * pi })
        {
            const auto p = d.along (angle, d.radius - 2.0f);
            EXPECT_LE (rgbDistance (sample (image, p), arcColourAt (d, accent, p.y)), 6) << "angle " << angle;
        }

        // Pointer samples straight up, 12 to 20 pixels from the centre, must be the flat accent.
        for (float distance : { 12.0f, 16.0f, 20.0f })
            EXPECT_LE (rgbDistance (sample (image, d.along (2.0f * pi, distance)), accent), 2) << "distance " << distance;
    };

    check (gold, "gold");

    // A property on the knob component itself is not read: the dial reads its own.
    knob.getProperties().set ("accent", static_cast<int> (orange.getARGB()));
    check (gold, "gold-parent-property");

    knob.setAccent (blue);
    check (blue, "dynamic");

    knob.setAccent (orange);
    check (orange, "hybrid");
}

TEST_F (KnobFixture, SymmetricRangeDrawsTheArcFromZero)
{
    auto& knob = makeKnob ("input", "ENTRADA");
    const auto d = dialOf (knob);
    // Colour expected wherever the track shows with no arc over it.
    const auto track = juce::Colour (0xFF26262B);
    const float up = 2.0f * pi;

    // Each case gives one angle on the arc and two on the track on either side of the arc's ends.
    const struct Case { float value; float arcAngle; float trackAngle; float otherTrackAngle; } cases[] = {
        { 0.0f, up - 0.3f, up - 0.3f, up + 0.3f },       // zero length: track on both sides of the top
        { -12.0f, up - 0.3f, up + 0.3f, 1.55f * pi },    // from the value angle (1.625 pi) up to the top
        { 12.0f, up + 0.3f, up - 0.3f, 2.45f * pi },     // from the top to the value angle (2.375 pi)
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.slider.setValue (c.value, juce::sendNotificationSync);
        const auto image = tvtest::render (knob, scale);
        tvtest::saveToGallery (tvtest::render (knob, 2.0f, Palette::panelBot),
                               "knob-input-" + juce::String ((int) c.value));

        const auto on = [&] (float angle)
        {
            const auto p = d.along (angle, d.radius - 2.0f);
            return rgbDistance (sample (image, p), arcColourAt (d, gold, p.y)) <= 6;
        };
        const auto onTrack = [&] (float angle)
        {
            return rgbDistance (sample (image, d.along (angle, d.radius - 2.0f)), track) <= 3;
        };

        // At 0 the arc has no length, so only the track is checked.
        if (c.value != 0.0f)
        {
            EXPECT_TRUE (on (c.arcAngle));
        }

        EXPECT_TRUE (onTrack (c.trackAngle));
        EXPECT_TRUE (onTrack (c.otherTrackAngle));
        // Near both ends of the sweep the track shows for every value.
        EXPECT_TRUE (onTrack (1.25f * pi + 0.15f));
        EXPECT_TRUE (onTrack (2.75f * pi - 0.15f));
    }
}

TEST_F (KnobFixture, OneSidedRangesDrawTheArcFromTheStart)
{
    // 0..1 starts at 0, -40..0 ends at 0: both grow from the start angle.
    for (const char* id : { "blend", "lowCut" })
    {
        SCOPED_TRACE (id);
        auto& knob = makeKnob (id, "X");
        // Proportion 0.5 maps to the middle of either range, so the arc should end at 2 pi;
        // samples before it are arc and 2.3 pi after it is track.
        knob.slider.setValue (knob.slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
        const auto d = dialOf (knob);
        const auto image = tvtest::render (knob, scale);

        for (float angle : { 1.25f * pi + 0.2f, 1.6f * pi, 1.9f * pi })
        {
            const auto p = d.along (angle, d.radius - 2.0f);
            EXPECT_LE (rgbDistance (sample (image, p), arcColourAt (d, gold, p.y)), 6) << angle;
        }

        const auto p = d.along (2.3f * pi, d.radius - 2.0f);
        EXPECT_LE (rgbDistance (sample (image, p), juce::Colour (0xFF26262B)), 3);
        // Frees this knob before the next one is made on the same host.
        host.deleteAllChildren();
    }
}

TEST_F (KnobFixture, PointerLiesAlongTheStartAndEndAngles)
{
    auto& knob = makeKnob ("blend", "BLEND A / B");
    const auto d = dialOf (knob);
    const float start = 1.25f * pi, end = 2.75f * pi;

    const struct Case { double value; float pointerAngle, emptyAngle; } cases[] = {
        { 0.0, start, end },
        { 1.0, end, start },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.slider.setValue (c.value, juce::sendNotificationSync);
        const auto image = tvtest::render (knob, scale);

        // The pointer spans 0.45 r - 5 to r - 5 from the centre, with r = 0.72 R.
        const float r = 0.72f * d.radius;
        // Samples lie inside the span at both ends: with R = 40, r = 28.8, so the span is 7.96 to
        // 23.8 and the samples are 9.96, 15.16 and 21.8.
        for (float distance : { 0.45f * r - 3.0f, 0.7f * r - 5.0f, r - 7.0f })
        {
            EXPECT_LE (rgbDistance (sample (image, d.along (c.pointerAngle, distance)), gold), 2) << distance;
            // The opposite end must be far from gold, so no pointer is drawn there.
            EXPECT_GT (rgbDistance (sample (image, d.along (c.emptyAngle, distance)), gold), 60) << distance;
        }
    }
}
