/*
 * Draws the plugin's buttons, toggles, combo boxes, popup menus, rotary sliders and slider text
 * boxes in a dark palette, and supplies the interface and title fonts. Button, toggle, combo box
 * and rotary slider drawing read a per-component accent through accentOf, which takes an ARGB int
 * from the component's "accent" property and falls back to gold. uiFont and titleFont name a font
 * family. With embedded fonts compiled in, they first ask a lazily created singleton whether that
 * family is installed, and use a typeface loaded from library data if it is not. The constructor
 * sets the colour IDs that the base look-and-feel and the fill calls here read back.
 */
#include "LookAndFeel.h"

#if TV_EMBEDDED_FONTS
 #include "VoiceFonts.h"
#endif

namespace
{
// Used both as the family to request and as the name searched for among installed fonts, so the
// two always agree.
const char* const uiFamily = "Helvetica Neue";
const char* const titleFamily = "Didot";

// Fonts from a family name or from a loaded typeface, on JUCE 7 (no FontOptions) and 8.
juce::Font makeFont (const juce::String& family, float height, int styleFlags)
{
   #if JUCE_MAJOR_VERSION >= 8
    // The JUCE major version picks the constructor at compile time; both branches take the same
    // family, height and style flags.
    return juce::Font (juce::FontOptions (family, height, styleFlags));
   #else
    return juce::Font (family, height, styleFlags);
   #endif
}

#if TV_EMBEDDED_FONTS
// A loaded typeface carries no height, so the height is applied afterwards with withHeight.
juce::Font makeFont (const juce::Typeface::Ptr& face, float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (face).withHeight (height));
   #else
    return juce::Font (face).withHeight (height);
   #endif
}

// Wraps the in-memory font bytes so the platform builds a typeface from them; the callers only
// ever pass the data and size of one embedded font.
juce::Typeface::Ptr loadFace (const char* data, int size)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Typeface::createSystemTypefaceFor (
        juce::Span<const std::byte> (reinterpret_cast<const std::byte*> (data), (size_t) size));
   #else
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
   #endif
}

// Substitutes built into the library for systems without the interface typefaces:
// Nimbus Sans for Helvetica Neue, GFS Didot for Didot. Loaded once, released at shutdown.
// A style added to such a font later (italic, boldened) is looked up by the family
// name among the installed fonts.
class EmbeddedFaces : private juce::DeletedAtShutdown
{
public:
    // Runs on the first getInstance call. Only the families found missing get their substitutes
    // loaded, so on a system with both families installed every Ptr stays null.
    EmbeddedFaces()
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        useUiSubstitute = ! installed.contains (uiFamily);
        useTitleSubstitute = ! installed.contains (titleFamily);

        if (useUiSubstitute)
        {
            sansRegular = loadFace (VoiceFonts::NimbusSansRegular_otf, VoiceFonts::NimbusSansRegular_otfSize);
            sansBold = loadFace (VoiceFonts::NimbusSansBold_otf, VoiceFonts::NimbusSansBold_otfSize);
        }

        if (useTitleSubstitute)
            serifRegular = loadFace (VoiceFonts::GFSDidot_otf, VoiceFonts::GFSDidot_otfSize);
    }

    // Resets the singleton's stored pointer when DeletedAtShutdown deletes this, so nothing can
    // reach the freed object through getInstance.
    ~EmbeddedFaces() override { clearSingletonInstance(); }

    bool useUiSubstitute = false, useTitleSubstitute = false;
    juce::Typeface::Ptr sansRegular, sansBold, serifRegular;

    // The false flag lets a getInstance call after shutdown deletion create a new instance instead
    // of refusing.
    JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)
#endif

juce::Colour argbColour (int argb)
{
    // The cast keeps the bit pattern. An opaque colour such as 0xFF7FB2E0 is stored in a component
    // property as a negative int and comes back here as the same ARGB value.
    return juce::Colour (static_cast<juce::uint32> (argb));
}
} // namespace

//==============================================================================
juce::Colour kindAccent (tvn::MicKind kind)
{
    // Condenser and any unlisted kind fall through to gold.
    switch (kind)
    {
        case tvn::MicKind::Dynamic: return juce::Colour (0xFF7FB2E0);
        case tvn::MicKind::Hybrid:  return juce::Colour (0xFFE0895E);
        case tvn::MicKind::Condenser:
        default:                    return Palette::gold;
    }
}

//==============================================================================
juce::Font VoiceLookAndFeel::uiFont (float height, bool bold)
{
   #if TV_EMBEDDED_FONTS
    // The substitute is used only when the family is missing and the matching face loaded. A null
    // face falls through to requesting the family by name.
    if (auto* faces = EmbeddedFaces::getInstance(); faces->useUiSubstitute)
        if (auto face = bold ? faces->sansBold : faces->sansRegular)
            return makeFont (face, height);
   #endif
    return makeFont (uiFamily, height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font VoiceLookAndFeel::titleFont (float height)
{
   #if TV_EMBEDDED_FONTS
    // Only one regular serif face is loaded, so the title has no bold variant here.
    if (auto* faces = EmbeddedFaces::getInstance(); faces->useTitleSubstitute)
        if (auto face = faces->serifRegular)
            return makeFont (face, height);
   #endif
    return makeFont (titleFamily, height, juce::Font::plain);
}

// A function-local static builds the Identifier on first use, so callers in other translation
// units never see it before it is constructed.
const juce::Identifier& VoiceLookAndFeel::accentProperty()
{
    static const juce::Identifier id ("accent");
    return id;
}

juce::Colour VoiceLookAndFeel::accentOf (const juce::Component& component)
{
    // Components without an accent get gold's ARGB, cast to int to match how accents are stored.
    const auto value = component.getProperties().getWithDefault (
        accentProperty(), static_cast<int> (Palette::gold.getARGB()));
    return argbColour (static_cast<int> (value));
}

//==============================================================================
VoiceLookAndFeel::VoiceLookAndFeel()
{
    // Fully transparent; used below to hide the slider text box outline and background.
    const auto clear = juce::Colour (0x00000000);

    setColour (juce::Slider::textBoxTextColourId, Palette::textDim);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
    setColour (juce::Slider::textBoxHighlightColourId, Palette::goldDark);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, Palette::panelBot);
    setColour (juce::ComboBox::outlineColourId, Palette::panelEdge);
    setColour (juce::ComboBox::arrowColourId, Palette::gold);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF17171A));
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::gold);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::goldDark.withAlpha (0.6f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::goldLight);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF101013));
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::panelEdge);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::goldDark);
    setColour (juce::TextEditor::highlightColourId, Palette::goldDark);
    setColour (juce::CaretComponent::caretColourId, Palette::gold);
    setColour (juce::ScrollBar::thumbColourId, Palette::goldDark);
    setColour (juce::ResizableWindow::backgroundColourId, Palette::bgBottom);
}

//==============================================================================
void VoiceLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Inset by one pixel so the 1 px outline stroked on the bounds is not clipped at the edges.
    const auto bounds = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto accent = accentOf (button);
    const bool on = button.getToggleState();

    // A toggled-on button gets a vertical gradient from the accent down to a darker accent; an off
    // button gets two near-black greys.
    const auto top = on ? accent.withAlpha (0.9f) : juce::Colour (0xFF1F1F23);
    const auto bottom = on ? accent.darker (0.5f) : juce::Colour (0xFF131316);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, bounds.getY(), bottom, 0.0f, bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, 5.0f);

    // The outline turns the accent colour while the button is hovered or pressed.
    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? accent : Palette::panelEdge);
    g.drawRoundedRectangle (bounds, 5.0f, 1.0f);
}

void VoiceLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Dark text on the bright accent fill when toggled on. When off, the text alpha drops to 0.35
    // if the button is disabled.
    if (button.getToggleState())
        g.setColour (juce::Colour (0xFF141414));
    else
        g.setColour (Palette::text.withAlpha (button.isEnabled() ? 0.9f : 0.35f));

    // A caption a little too wide is narrowed just enough (down to 90 %) before it is cut.
    g.setFont (uiFont (11.0f, true).withExtraKerningFactor (0.08f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.9f);
}

void VoiceLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // s is the side of the check box area. The box is s−8 wide and h−8 tall with a 4 px margin,
    // clamped at 0 for tiny buttons. For example, a 200×24 toggle gives s = 24 and a 16×16 box at
    // (4, 4).
    const int s = juce::jmin (w, h);
    const auto accent = accentOf (button);

    const juce::Rectangle<float> box (4.0f, 4.0f, (float) juce::jmax (s - 8, 0), (float) juce::jmax (h - 8, 0));

    g.setColour (juce::Colour (0xFF121215));
    g.fillRoundedRectangle (box, 3.0f);

    g.setColour (shouldDrawButtonAsHighlighted ? accent : Palette::panelEdge.brighter (0.3f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    if (button.getToggleState())
    {
        const float bx = box.getX(), by = box.getY(), bw = box.getWidth(), bh = box.getHeight();
        juce::Path tick;
        // The tick points are fractions of the box. For the 16×16 box at (4, 4), the tick runs
        // from (7.52, 12) through (10.88, 16) to (16.8, 7.84).
        tick.startNewSubPath (bx + 0.22f * bw, by + 0.5f * bh);
        tick.lineTo (bx + 0.43f * bw, by + bh - 0.25f * bh);
        tick.lineTo (bx + bw - 0.2f * bw, by + 0.24f * bh);

        g.setColour (accent);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (Palette::text.withAlpha (button.isEnabled() ? 0.9f : 0.4f));
    g.setFont (uiFont (12.5f, false));
    // The caption starts 4 px right of the box area and may wrap onto two lines before it is
    // squeezed to 90 % width.
    g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (s + 4, 0, juce::jmax (w - s - 4, 0), h),
                      juce::Justification::centredLeft, 2, 0.9f);
}

void VoiceLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Reads the colour set in the constructor, so changing that colour ID changes every menu drawn
    // with this look-and-feel.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (Palette::panelEdge);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font VoiceLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, false);
}

void VoiceLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                     int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto accent = accentOf (box);
    // The half-pixel inset puts the 1 px outline on pixel centres, keeping it sharp.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1E1E22), 0.0f, 0.0f,
                                             juce::Colour (0xFF121215), 0.0f, h, false));
    g.fillRoundedRectangle (bounds, 6.0f);

    // isMouseOver (true) also counts child components, so hovering the combo box's text label also
    // lights the outline.
    g.setColour (box.isMouseOver (true) ? accent.darker (0.3f) : Palette::panelEdge);
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);

    juce::Path arrow;
    // An 8 px wide, 5 px tall arrow sitting 12–20 px from the right edge, inside the 20 px strip
    // that positionComboBoxText keeps free of text.
    arrow.addTriangle (w - 20.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f - 2.0f, w - 16.0f, h / 2.0f + 3.0f);
    g.setColour (accent);
    g.fillPath (arrow);
}

juce::Font VoiceLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (13.5f, false);
}

void VoiceLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 10 px in and ends 20 px before the right edge, keeping the text clear of
    // the arrow.
    label.setBounds (10, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void VoiceLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (4.0f);
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    const bool hover = slider.isMouseOverOrDragging();
    const auto accent = accentOf (slider);

    // The stroke is 8 % of the radius but never thinner than 2.5 px, so small knobs keep a visible
    // track.
    const juce::PathStrokeType stroke (juce::jmax (0.08f * radius, 2.5f),
                                       juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xFF26262B));
    g.strokePath (track, stroke);

    // The arc grows from the angle of the value 0 when the range spans both signs.
    const float valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    float originAngle = startAngle;

    // Bipolar ranges start the arc at zero. For example, a linear range of −12 to 12 puts zero at
    // proportion 0.5, so the origin is mid-sweep; a value of −6 draws back toward the start
    // because jmin and jmax order the two angles.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        originAngle = startAngle + (endAngle - startAngle) * (float) slider.valueToProportionOfLength (0.0);

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f,
                            juce::jmin (originAngle, valueAngle), juce::jmax (originAngle, valueAngle), true);
    g.setGradientFill (juce::ColourGradient (accent.brighter (0.4f), cx, cy - radius,
                                             accent.darker (0.6f), cx, cy + radius, false));
    g.strokePath (valueArc, stroke);

    // The knob body is 72 % of the arc radius, leaving a gap inside the track.
    const float r = 0.72f * radius;
    const juce::Rectangle<float> body (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::black.withAlpha (0.08f));

    // Five faint black ellipses, each shifted further down and grown, stack into a soft drop
    // shadow under the body.
    for (int i = 0; i < 5; ++i)
        g.fillEllipse (body.translated (0.0f, 2.0f + 0.6f * (float) i).expanded (0.8f * (float) i));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A3A40), cx - 0.6f * r, cy - 0.9f * r,
                                             juce::Colour (0xFF0F0F12), cx + 0.5f * r, cy + r, true));
    g.fillEllipse (body);

    g.setColour (juce::Colour (0xFF4B4B52).withAlpha (hover ? 0.95f : 0.7f));
    g.drawEllipse (body.reduced (0.5f), 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), cx, cy - r,
                                             juce::Colours::white.withAlpha (0.0f), cx, cy, false));
    g.fillEllipse (body.reduced (2.0f));

    juce::Path pointer;
    // The pointer is built around the origin, reaching from 5 − r toward the centre with length
    // 0.55 r. It is rotated first and translated second, so it turns about the knob's centre.
    pointer.addRoundedRectangle (-1.5f, 5.0f - r, 3.0f, 0.55f * r, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
    g.setColour (hover ? accent.brighter (0.3f) : accent);
    g.fillPath (pointer);
}

juce::Label* VoiceLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the editable label, and only its font, justification and colours are
    // changed before it is returned to the slider.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (uiFont (11.5f, false));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, Palette::textDim);
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    return label;
}
