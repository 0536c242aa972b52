/*
 * Draws and wires the plugin's editor: rotary knobs and combo boxes bound to the processor's
 * parameter tree, a drawn microphone for each of two mic slots, an input/output meter, a
 * frequency-response plot, and the top-level window that lays them out. Controls follow the
 * parameters through attachments. A 33 ms timer in the editor pulls the rest from the processor
 * (model choice, blend, levels, current program) and calls MicPanel::refresh and
 * ResponseView::update, which redraw only when their inputs moved. A model's kind gives an accent
 * colour, stored as an "accent" component property that the look and feel reads when drawing. The
 * editor also keeps a terms overlay on top until acceptance is recorded, and moves keyboard focus
 * into and back out of it.
 */
#include "PluginEditor.h"

#include "MicModels.h"
#include "PluginProcessor.h"
#include "Terms.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

//==============================================================================
// Knob

Knob::Knob (juce::AudioProcessorValueTreeState& apvts, const char* paramID, const juce::String& caption)
{
    // getParameter gives nullptr for an unknown ID; the knob is then still built and shown, but
    // stays unbound and has no double-click default.
    auto* parameter = apvts.getParameter (paramID);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, apvts.undoManager);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    // The knob sweeps from 1.25π to 2.75π, which is 1.5π (270°) with the gap at the bottom; true
    // stops the drag at either end instead of wrapping round.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                                juce::MathConstants<float>::pi * 2.75f, true);

    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.1f));
    label.setColour (juce::Label::textColourId, Palette::text.withAlpha ((juce::uint8) 0xCC));

    label.setMinimumHorizontalScale (0.9f);

    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

Knob::~Knob()
{
    // Resetting here detaches from the slider while the slider still exists, whatever the order
    // the members are declared in.
    attachment.reset();
}

void Knob::setAccent (juce::Colour colour)
{
    // The ARGB word is stored as an int in the slider's properties, where
    // VoiceLookAndFeel::accentOf reads it back when the knob is drawn; repaint makes the new
    // colour show at once.
    slider.getProperties().set (VoiceLookAndFeel::accentProperty(), static_cast<int> (colour.getARGB()));
    slider.repaint();
}

void Knob::resized()
{
    // The caption takes at most 16 px and the slider the rest: height 100 gives a 16 px label and
    // an 84 px slider, and a knob under 16 px tall leaves the slider no height.
    const int caption = juce::jmin (getHeight(), 16);
    label.setBounds (0, 0, getWidth(), caption);
    slider.setBounds (0, caption, getWidth(), getHeight() - caption);
}

//==============================================================================
// MicArt

void MicArt::paint (juce::Graphics& g)
{
    const auto& models = tvn::micModels();

    if (models.empty())
        return;

    // The index is clamped, so a saturated or negative index from modelIndexOf draws the last or
    // first catalogue model instead of reading past the table.
    const auto& model = models[(size_t) juce::jlimit (0, (int) models.size() - 1, modelIndex)];
    // Shapes are chosen by comparing the model's id text; any id not named below falls through to
    // the final side-address body drawing.
    const auto is = [&model] (const char* id) { return std::strcmp (model.id, id) == 0; };

    // A 6 px margin on every side. For a 110×150 component W is 98, H is 138 and C is (55, 75);
    // both sizes are clamped to zero for tiny bounds.
    const float W = (float) juce::jmax (getWidth() - 12, 0);
    const float H = (float) juce::jmax (getHeight() - 12, 0);
    const float top = 6.0f;
    const float bottom = 6.0f + H;
    const juce::Point<float> C (6.0f + W / 2.0f, 6.0f + H / 2.0f);
    const auto accent = kindAccent (model.kind);

    // Horizontal metal shading: dark edges, a highlight left of the centre.
    const auto setCylinderFill = [&g] (juce::Rectangle<float> r, juce::Colour c)
    {
        // The gradient runs across the rectangle's width: darkened edges, brightest at 35 %, the
        // plain colour at 55 %. It only sets the fill, so each call must come directly before the
        // fill it shades.
        juce::ColourGradient gradient (c.darker (0.7f), r.getX(), r.getY(),
                                       c.darker (0.7f), r.getRight(), r.getY(), false);
        gradient.addColour (0.35, c.brighter (0.35f));
        gradient.addColour (0.55, c);
        g.setGradientFill (gradient);
    };

    // A fine mesh with a soft highlight from the top-left corner, clipped to the head.
    const auto drawGrille = [&g] (juce::Rectangle<float> r, bool elliptical)
    {
        // The saved state restores the clip on return, so the head clip does not limit the outline
        // drawn afterwards.
        juce::Graphics::ScopedSaveState saved (g);

        juce::Path clip;

        if (elliptical)
            clip.addEllipse (r);
        else
            clip.addRoundedRectangle (r, 0.18f * r.getWidth());

        g.reduceClipRegion (clip);

        g.setColour (juce::Colour (0x59000000));

        // Lines are 3 px apart and drawn while their start is inside the box: a 10 px wide box
        // gets lines at offsets 0, 3, 6 and 9.
        for (int i = 0; r.getX() + 3.0f * (float) i < r.getRight(); ++i)
        {
            const float x = r.getX() + 3.0f * (float) i;
            g.drawLine (x, r.getY(), x, r.getBottom(), 0.6f);
        }

        for (int i = 0; r.getY() + 3.0f * (float) i < r.getBottom(); ++i)
        {
            const float y = r.getY() + 3.0f * (float) i;
            g.drawLine (r.getX(), y, r.getRight(), y, 0.6f);
        }

        // A radial gradient from the top-left corner that fades out at the centre, laid over the
        // mesh inside the same clip.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x38FFFFFF), r.getX(), r.getY(),
                                                 juce::Colour (0x00FFFFFF), r.getCentreX(), r.getCentreY(), true));
        g.fillRect (r);
    };

    // The glow's radius is the distance from the centre to 20 px above the top, H/2 + 20, so it
    // fades out just beyond the 0.9W × 0.9H ellipse it fills.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x2E), C.x, C.y,
                                             juce::Colours::transparentBlack, C.x, top - 20.0f, true));
    g.fillEllipse (juce::Rectangle<float> (0.9f * W, 0.9f * H).withCentre (C));

    // Handheld shape: a square head of side 0.36H at the top, over a handle tapering from 0.6s to
    // 0.3s wide that ends 4 px above the bottom.
    if (is ("live835") || is ("stage58") || is ("stagecond105"))
    {
        const float s = 0.36f * H;
        const juce::Rectangle<float> head (C.x - s / 2.0f, top + 0.05f * s, s, s);
        // The handle starts 0.12s above the head's bottom, so the head, drawn after it, covers the
        // join.
        const float t = head.getBottom() - 0.12f * s;

        juce::Path handle;
        handle.startNewSubPath (C.x - 0.30f * s, t);
        handle.lineTo (C.x + 0.30f * s, t);
        handle.lineTo (C.x + 0.15f * s, bottom - 4.0f);
        handle.lineTo (C.x - 0.15f * s, bottom - 4.0f);
        handle.closeSubPath();

        // The collar colour is assigned in every branch below; only the handle and head colours
        // have defaults.
        juce::Colour handleColour (0xFF2B2C31), collarColour, headColour (0xFF3A3C42);

        if (is ("live835"))
        {
            collarColour = juce::Colour (0xFF1A1A1D);
        }
        else if (is ("stage58"))
        {
            collarColour = handleColour.brighter (0.2f);
            headColour = juce::Colour (0xFFB0B3B8);
        }
        else
        {
            handleColour = juce::Colour (0xFFB9BCC2);
            collarColour = handleColour.brighter (0.2f);
            headColour = juce::Colour (0xFF9A9EA6);
        }

        // The gradient spans the handle's bounding box, its widest part, so the taper shows the
        // same shading as the head.
        setCylinderFill ({ C.x - 0.30f * s, t, 0.6f * s, bottom - 4.0f - t }, handleColour);
        g.fillPath (handle);

        g.setColour (collarColour);
        // The collar is a 0.66s × 0.12s bar centred on the handle's top edge, drawn before the
        // head so the head overlaps it.
        g.fillRoundedRectangle (juce::Rectangle<float> (0.66f * s, 0.12f * s).withCentre ({ C.x, t + 0.02f * s }), 2.0f);

        setCylinderFill (head, headColour);
        g.fillEllipse (head);
        drawGrille (head, true);

        g.setColour (accent.withAlpha ((juce::uint8) 0xCC));
        g.drawEllipse (head, 1.0f);
    }
    else if (is ("ribbon121"))
    {
        // Ribbon body: 0.28H wide and 0.92H tall, centred. The window is inset 16 % on each side
        // and 8 % from the top, and is 0.59 of the body tall; for H = 138 that is about 27.0 by
        // 74.9 px.
        const float bw = 0.28f * H;
        const float bh = 0.92f * H;
        const juce::Rectangle<float> body (C.x - bw / 2.0f, C.y - bh / 2.0f, bw, bh);
        const juce::Rectangle<float> window (body.getX() + 0.16f * bw, body.getY() + 0.08f * bh,
                                             juce::jmax (bw - 0.32f * bw, 0.0f),
                                             juce::jmax (juce::jmax (bh - 0.16f * bh, 0.0f) - 0.25f * bh, 0.0f));

        setCylinderFill (body, juce::Colour (0xFF6B6E75));
        g.fillRoundedRectangle (body, 6.0f);

        g.setColour (juce::Colour (0xFF141416));
        g.fillRoundedRectangle (window, 4.0f);

        g.setColour (accent.withAlpha ((juce::uint8) 0xD9));
        // A 2 px accent strip, 86 % of the window's height, centred in it, beneath the grille mesh
        // drawn next.
        g.fillRect (juce::Rectangle<float> (2.0f, 0.86f * window.getHeight()).withCentre (window.getCentre()));

        drawGrille (window, false);

        g.setColour (accent.withAlpha ((juce::uint8) 0xCC));
        g.drawRoundedRectangle (body, 6.0f, 1.0f);
    }
    else
    {
        // Two ids give a narrower body (0.30H instead of 0.34H) and a taller head (45 % of the
        // body instead of 42 %).
        const bool broadcast = is ("broadcast7") || is ("radio20");
        const float bw = (broadcast ? 0.30f : 0.34f) * H;
        const float bh = 0.94f * H;
        const float bx = C.x - bw / 2.0f;
        const float by = C.y - bh / 2.0f;
        const float hh = juce::jmin (bh, (broadcast ? 0.45f : 0.42f) * bh);
        const juce::Rectangle<float> head (bx, by, bw, hh);
        // The lower part begins where the head ends; its filled shape below starts 6 px higher so
        // that its rounded top corners lie under the head drawn over it.
        const juce::Rectangle<float> lower (bx, by + hh, bw, bh - hh);

        juce::Colour bodyColour (0xFF2C2D33);
        float headCorner = 0.48f * bw;
        bool badge = false;

        // The models not named here keep the dark default body and a round head of corner 0.48
        // times the width.
        if (is ("radio20"))        bodyColour = juce::Colour (0xFF6F7A73);
        else if (is ("studio87"))  { bodyColour = juce::Colour (0xFFBFC1C6); badge = true; }
        else if (is ("tube47"))    { bodyColour = juce::Colour (0xFFC9B27A); badge = true; }
        else if (is ("multi414"))  { bodyColour = juce::Colour (0xFF3A3C42); headCorner = 0.18f * bw; }
        else if (is ("pop800"))    bodyColour = juce::Colour (0xFF8A8D94);

        const auto headColour = broadcast ? juce::Colour (0xFF2A2B30) : bodyColour.brighter (0.1f);

        setCylinderFill (lower, bodyColour);
        g.fillRoundedRectangle (juce::Rectangle<float> (bx, by + hh - 6.0f, bw, juce::jmax (bh - hh + 6.0f, 0.0f)),
                                0.22f * bw);

        setCylinderFill (head, headColour);
        g.fillRoundedRectangle (head, headCorner);

        // The grille is inset 3 px inside the head and is clipped to a rounded rectangle only for
        // multi414, matching its squarer head.
        drawGrille ({ bx + 3.0f, by + 3.0f, juce::jmax (bw - 6.0f, 0.0f), juce::jmax (hh - 6.0f, 0.0f) },
                    ! is ("multi414"));

        if (badge)
        {
            const float d = 0.12f * bw;
            g.setColour (accent);
            // The badge is a dot 0.12 times the body width across, centred 20 % of the way down
            // the lower part.
            g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ C.x, lower.getY() + 0.2f * lower.getHeight() }));
        }

        g.setColour (accent.withAlpha ((juce::uint8) 0xCC));
        g.drawRoundedRectangle (head, headCorner, 1.0f);
    }
}

//==============================================================================
// MicPanel

namespace
{
// Kind texts, indexed by tvn::MicKind; they also head the groups of the model box.
const char* const kindNames[] = { "Dinâmico", "Condensador", "Híbrido" };

juce::String kindName (tvn::MicKind kind)
{
    const auto k = static_cast<int> (kind);
    // A kind outside the table gives an empty text rather than an out-of-range read.
    return k >= 0 && k < (int) std::size (kindNames) ? juce::String::fromUTF8 (kindNames[k]) : juce::String();
}

// A choice's raw value as an index: truncation toward zero, saturated to the int range.
// A value that is not a number gives the parameter's default, as the processor plays it.
int modelIndexOf (float raw, const juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId)
{
    if (! std::isfinite (raw))
    {
        auto* parameter = apvts.getParameter (paramId);
        raw = parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0f;

        if (! std::isfinite (raw))
            return 0;
    }

    // 2147483648 is 2^31, exact as a float; the int maximum is not and rounds up to it, so this
    // test catches every value that would overflow the cast. Example: 3e9 gives INT_MAX.
    if (raw >= 2147483648.0f)
        return std::numeric_limits<int>::max();

    // -2^31 itself fits an int and passes to the cast below.
    if (raw < -2147483648.0f)
        return std::numeric_limits<int>::min();

    // Truncation toward zero: 2.9 gives 2 and -0.5 gives 0.
    return static_cast<int> (raw);
}
} // namespace

// isA picks the "A" or "B" parameter IDs for the model box and all three knobs.
MicPanel::MicPanel (juce::AudioProcessorValueTreeState& s, bool a)
    : apvts (s), isA (a), paramId (a ? "micA" : "micB"),
      distKnob (s, a ? "distA" : "distB", juce::String::fromUTF8 ("DISTÂNCIA")),
      angleKnob (s, a ? "angleA" : "angleB", juce::String::fromUTF8 ("ÂNGULO")),
      colourKnob (s, a ? "colourA" : "colourB", juce::String::fromUTF8 ("COLORAÇÃO"))
{
    const auto& models = tvn::micModels();

    // Grouped by kind; with the catalogue in kind order the item index is the catalogue index.
    for (auto kind : { tvn::MicKind::Dynamic, tvn::MicKind::Condenser, tvn::MicKind::Hybrid })
    {
        // A heading is added for each kind, even if no model has it.
        modelBox.addSectionHeading (kindName (kind));

        for (size_t i = 0; i < models.size(); ++i)
            if (models[i].kind == kind)
                modelBox.addItem (juce::String::fromUTF8 (models[i].name), (int) i + 1);
    }

    // Without the parameter the box stays unbound, and refresh returns before reading anything.
    if (apvts.getParameter (paramId) != nullptr)
        modelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, paramId, modelBox);

    // Set after the attachment, so its first selection does not call it.
    modelBox.onChange = [this] { refresh(); };

    addAndMakeVisible (modelBox);
    addAndMakeVisible (art);

    nameLabel.setFont (VoiceLookAndFeel::titleFont (24.0f));
    nameLabel.setColour (juce::Label::textColourId, Palette::text);

    infoLabel.setFont (VoiceLookAndFeel::uiFont (12.5f, false));
    infoLabel.setMinimumHorizontalScale (0.7f);

    // The description font is the plain interface font with the italic flag added to whatever
    // flags it already has.
    auto italic = VoiceLookAndFeel::uiFont (12.5f, false);
    italic.setStyleFlags (italic.getStyleFlags() | juce::Font::italic);
    descriptionLabel.setFont (italic);
    descriptionLabel.setColour (juce::Label::textColourId, Palette::textDim);
    descriptionLabel.setMinimumHorizontalScale (0.8f);

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (infoLabel);
    addAndMakeVisible (descriptionLabel);
    addAndMakeVisible (distKnob);
    addAndMakeVisible (angleKnob);
    addAndMakeVisible (colourKnob);

    // Fills labels, accents and the drawing from the parameter's current value, before the first
    // timer tick.
    refresh();
}

MicPanel::~MicPanel()
{
    // Destroys the attachment before modelBox, which it listens to.
    modelAttachment.reset();
}

void MicPanel::refresh()
{
    // Called on every editor tick and on each box change; the raw value is an atomic shared with
    // the processor, read without a lock.
    auto* raw = apvts.getRawParameterValue (paramId);

    if (raw == nullptr)
        return;

    const int index = modelIndexOf (raw->load(), apvts, paramId);

    // Returns unless the model changed, so a normal tick neither sets texts nor repaints anything.
    if (index == lastModel)
        return;

    // lastModel keeps the unclamped index, while the lookup below is clamped to the catalogue.
    lastModel = index;

    const auto& models = tvn::micModels();

    if (models.empty())
        return;

    const auto& model = models[(size_t) juce::jlimit (0, (int) models.size() - 1, index)];
    accentColour = kindAccent (model.kind);

    if (art.modelIndex != index)
    {
        art.modelIndex = index;
        art.repaint();
    }

    // Two spaces, a middle dot (U+00B7), two spaces.
    const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

    nameLabel.setText (juce::String::fromUTF8 (model.name), juce::dontSendNotification);
    // Reads as "Inspirado no <reference>*", separator, kind, separator, pattern; the asterisk
    // refers to the footer note.
    infoLabel.setText ("Inspirado no " + juce::String::fromUTF8 (model.reference) + "*" + separator
                           + kindName (model.kind) + separator + juce::String::fromUTF8 (model.pattern),
                       juce::dontSendNotification);
    infoLabel.setColour (juce::Label::textColourId, accentColour);
    descriptionLabel.setText (juce::String::fromUTF8 (model.description), juce::dontSendNotification);

    // The box gets the accent through the same property the knobs use, for the look and feel to
    // draw it.
    modelBox.getProperties().set (VoiceLookAndFeel::accentProperty(), static_cast<int> (accentColour.getARGB()));

    distKnob.setAccent (accentColour);
    angleKnob.setAccent (accentColour);
    colourKnob.setAccent (accentColour);

    // Repaints the panel so the accent stripe drawn in paint follows the model.
    repaint();
}

void MicPanel::paint (juce::Graphics& g)
{
    // Inset 1 px so the 1 px outline is not clipped by the edges.
    const juce::Rectangle<float> r (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                    (float) juce::jmax (0, getHeight() - 2));

    g.setGradientFill (juce::ColourGradient (Palette::panelTop, 0.0f, r.getY(),
                                             Palette::panelBot, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 10.0f);

    g.setColour (Palette::panelEdge);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    g.setColour (accentColour);
    // A short accent stripe along the top edge, above the "MIC" title.
    g.fillRoundedRectangle (19.0f, 1.0f, 46.0f, 2.5f, 1.0f);

    g.setFont (VoiceLookAndFeel::uiFont (11.0f, true).withExtraKerningFactor (0.2f));
    g.drawText (isA ? "MIC A" : "MIC B", juce::Rectangle<float> (19.0f, 11.0f, 80.0f, 16.0f),
                juce::Justification::centredLeft, true);
}

void MicPanel::resized()
{
    // Inner area: 18 px margins at the sides, 10 at top and bottom. Each size below is capped by
    // the space left, so a short panel loses rows from the bottom instead of overlapping.
    const int aw = juce::jmax (0, getWidth() - 36);
    const int ah = juce::jmax (0, getHeight() - 20);

    // Top row: the painted title on the left, the model box on the right.
    const int th = juce::jmin (28, ah);
    // At the editor's size (469 × 318): aw = 433, ah = 298, the box is 240 wide at x = 211.
    const int bw = juce::jmin (240, juce::jmax (0, aw - 64));
    modelBox.setBounds (18 + aw - bw, 10, bw, th);

    // Middle row: the drawing, then the name, info and description lines.
    const int g1 = juce::jmin (6, ah - th);
    const int ym = 10 + th + g1;
    // At that size mh = 150 with ym = 44; the drawing is 110 wide, and the text column starts at x
    // = 138 and is 313 wide.
    const int mh = juce::jmin (150, ah - th - g1);
    const int aa = juce::jmin (110, aw);
    art.setBounds (18, ym, aa, mh);

    const int g2 = juce::jmin (10, aw - aa);
    const int xt = 18 + aa + g2;
    const int tw = aw - aa - g2;
    const int nb = juce::jmin (60, mh);
    const int ih = juce::jmin (22, mh - nb);
    // The name starts 22 px into the row; info follows at 60 px and the description at 82, at most
    // 34 px tall.
    nameLabel.setBounds (xt, ym + 22, tw, juce::jmax (0, nb - 22));
    infoLabel.setBounds (xt, ym + nb, tw, ih);
    descriptionLabel.setBounds (xt, ym + nb + ih, tw, juce::jmin (34, mh - nb - ih));

    // Knob row: three columns, each knob inset by 6 on both sides.
    const int rest = ah - th - g1 - mh;
    const int g3 = juce::jmin (6, rest);
    const int yk = ym + mh + g3;
    const int kh = rest - g3;
    // With aw = 433 the columns are 144, 144 and 145 wide; the last takes aw − t − t2 and so gets
    // any remainder of the division.
    const int t = aw / 3;
    const int t2 = juce::jmin (t, aw - t);
    distKnob.setBounds (24, yk, juce::jmax (0, t - 12), kh);
    angleKnob.setBounds (24 + t, yk, juce::jmax (0, t2 - 12), kh);
    colourKnob.setBounds (24 + t + t2, yk, juce::jmax (0, aw - t - t2 - 12), kh);
}

//==============================================================================
// Meter

void Meter::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth() / 2.0f;
    // The bottom 14 px are left for the "IN"/"OUT" captions.
    const float barHeight = juce::jmax ((float) getHeight() - 14.0f, 0.0f);

    const auto drawBar = [&g] (juce::Rectangle<float> r, float level, const juce::String& label)
    {
        const float x = r.getX(), y = r.getY(), bw = r.getWidth(), bh = r.getHeight();

        g.setColour (juce::Colour (0xFF0D0D10));
        g.fillRoundedRectangle (r, 3.0f);

        // dB above -60; zero, negative and NaN levels give an empty bar.
        const float v = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) + 60.0f : 0.0f;
        // Example: level 0.1 is −20 dB, so v = 40 and the bar fills two thirds of its height;
        // levels above 1 (0 dB) are clamped to a full bar.
        const float top = y + bh * (1.0f - juce::jlimit (0.0f, 1.0f, v / 60.0f));

        // The gradient spans the whole bar, red at the top and green at the bottom, so the fill's
        // top colour shows how high the level is.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE05A4E), 0.0f, y,
                                                 juce::Colour (0xFF6FBF73), 0.0f, y + bh, false));
        g.fillRoundedRectangle (x, top, bw, juce::jmax (y + bh - top, 0.0f), 3.0f);

        // Narrowed to fit rather than cut: "OUT" is a little wider than its box.
        juce::GlyphArrangement text;
        // The caption box is 4 px wider than the bar on each side and sits 2 px below it; text may
        // be narrowed to 70 %.
        text.addFittedText (VoiceLookAndFeel::uiFont (9.5f, true), label, x - 4.0f, y + bh + 2.0f, bw + 8.0f, 12.0f,
                            juce::Justification::centred, 1, 0.7f);
        g.setColour (Palette::textDim);
        text.draw (g);
    };

    // Two 9 px bars, 6 px apart, centred on the middle of the component.
    drawBar ({ cx - 12.0f, 0.0f, 9.0f, barHeight }, levelIn, "IN");
    drawBar ({ cx + 3.0f, 0.0f, 9.0f, barHeight }, levelOut, "OUT");
}

//==============================================================================
// ResponseView

namespace
{
// Accent of the catalogue model at index, clamped to the catalogue.
juce::Colour accentOfModel (int index)
{
    const auto& models = tvn::micModels();
    const int last = static_cast<int> (models.size()) - 1;
    // An index outside the catalogue takes the first or last model's accent.
    return kindAccent (models[static_cast<size_t> (juce::jlimit (0, last, index))].kind);
}

// Whether two snapshots give the same curves, blend and accents. Colours, gains, mix
// and self-noise do not reach the curves.
bool sameCurveInputs (const tvn::VoiceParams& a, const tvn::VoiceParams& b) noexcept
{
    return a.micA == b.micA && a.micB == b.micB && a.source == b.source
        && a.distA == b.distA && a.angleA == b.angleA && a.distB == b.distB && a.angleB == b.angleB
        && a.blend == b.blend && a.delayB == b.delayB && a.invertB == b.invertB && a.lowCut == b.lowCut;
}
} // namespace

// The view owns its own engine, prepared at a fixed 48 kHz with one channel, so plotting never
// uses the processor's audio engine.
ResponseView::ResponseView (TarvolinVoiceProcessor& p) : processorRef (p)
{
    engine.slotA.instant = true;
    engine.slotB.instant = true;
    engine.prepare (48000.0, 1);
    // Clicks pass through to the editor beneath.
    setInterceptsMouseClicks (false, false);
}

ResponseView::~ResponseView() = default;

void ResponseView::update()
{
    auto p = processorRef.currentParams();
    // The copy handed to the view's engine has noise switched off.
    p.noise = false;

    // The usual tick: nothing moved, so the picture would be the same.
    const int numPoints = juce::jmax (getWidth(), 2);
    // One point per pixel of width, at least 2. Curves are recomputed when none exist yet, when
    // the width changed, or when a curve input differs from the shown snapshot.
    if (hasCurves && numPoints == static_cast<int> (curveA.size()) && sameCurveInputs (p, shownParams))
        return;

    engine.setParams (p);
    // Blend and both accents are kept for paint, which chooses between the single and the
    // three-curve display.
    blend = p.blend;
    accentA = accentOfModel (p.micA);
    accentB = accentOfModel (p.micB);

    // Storage is reused; it grows only for a width wider than any before.
    const auto n = static_cast<size_t> (numPoints);
    curveA.resize (n);
    curveB.resize (n);
    curveSum.resize (n);
    evaluator.setPointCount (numPoints);
    // The evaluator writes numPoints values into each of the three arrays from the engine's
    // current settings.
    evaluator.evaluate (engine, curveA.data(), curveB.data(), curveSum.data());

    // The snapshot that sameCurveInputs compares against on later ticks.
    shownParams = p;
    hasCurves = true;
    repaint();
}

void ResponseView::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const juce::Rectangle<float> area (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    // The plot leaves 34 px at the left and right for the dB labels, 14 px at the top for the
    // title, and 20 px at the bottom for the frequency labels.
    const juce::Rectangle<float> plot (area.getX() + 34.0f, area.getY() + 14.0f,
                                       juce::jmax (area.getWidth() - 68.0f, 0.0f),
                                       juce::jmax (juce::jmax (area.getHeight() - 28.0f, 0.0f) - 6.0f, 0.0f));

    const auto xOf = [&plot] (double frequency)
    {
        // Log scale from 20 Hz to 20 kHz, three decades: 20 Hz is the left edge, 20 kHz the right,
        // and 1 kHz lies at log(50)/log(1000) ≈ 0.566 of the width.
        return plot.getX() + plot.getWidth() * static_cast<float> (std::log (frequency / 20.0) / std::log (1000.0));
    };
    const auto yOf = [&plot] (float db)
    {
        // ±18 dB fills the height with 0 dB in the middle; +9 dB lands a quarter of the height
        // above the centre, and values beyond ±18 are drawn on the edge.
        return plot.getY() + plot.getHeight() / 2.0f - (juce::jlimit (-18.0f, 18.0f, db) / 18.0f) * plot.getHeight() / 2.0f;
    };

    g.setColour (juce::Colour (0xFF0D0D10));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (Palette::panelEdge);
    g.drawRoundedRectangle (area, 8.0f, 1.0f);

    g.setFont (VoiceLookAndFeel::uiFont (10.0f, false));
    const auto labelColour = Palette::textDim.withAlpha ((juce::uint8) 0xB2);

    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = xOf (f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
        if (plot.getHeight() > 0.0f)
            g.drawVerticalLine (static_cast<int> (x), plot.getY(), plot.getBottom());

        g.setColour (labelColour);
        // Thousands get a "k": 2000 becomes "2k" and 10000 becomes "10k".
        const auto label = f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k";
        g.drawText (label, juce::Rectangle<float> (x - 20.0f, plot.getBottom() + 2.0f, 40.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    for (int db : { -12, -6, 0, 6, 12 })
    {
        const float y = yOf (static_cast<float> (db));
        // The 0 dB line is drawn brighter than the other grid lines.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (db == 0 ? 0x1F : 0x0D)));
        if (plot.getWidth() > 0.0f)
            g.drawHorizontalLine (static_cast<int> (y), plot.getX(), plot.getRight());

        g.setColour (labelColour);
        const auto label = db > 0 ? "+" + juce::String (db) : juce::String (db);
        g.drawText (label, juce::Rectangle<float> (3.0f, y - 6.0f, 28.0f, 12.0f),
                    juce::Justification::centredRight, true);
    }

    const auto plotPixels = plot.toNearestInt();

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Two pixels more above and below, so thick strokes along the edges stay visible.
        g.reduceClipRegion (plotPixels.withY (plotPixels.getY() - 2).withHeight (plotPixels.getHeight() + 4));

        const auto drawCurve = [&] (const std::vector<float>& values, juce::Colour colour, float lineWidth)
        {
            // Fewer than two points cannot form a line, so nothing is drawn before the first
            // update.
            if (values.size() < 2)
                return;

            const auto last = static_cast<float> (values.size() - 1);
            juce::Path path;
            path.startNewSubPath (plot.getX(), yOf (values[0]));
            for (size_t i = 1; i < values.size(); ++i)
                path.lineTo (plot.getX() + static_cast<float> (i) * plot.getWidth() / last, yOf (values[i]));

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        };

        // Between the ends both mics are heard, so both curves are drawn faint under the combined
        // one. At blend 0.5 there are three curves; at 0 or 1 only the sum is drawn, in the accent
        // of the mic that is heard.
        if (blend > 0.001f && blend < 0.999f)
        {
            drawCurve (curveA, accentA.withAlpha ((juce::uint8) 0x73), 1.2f);
            drawCurve (curveB, accentB.withAlpha ((juce::uint8) 0x73), 1.2f);
            drawCurve (curveSum, Palette::text, 2.2f);
        }
        else
        {
            drawCurve (curveSum, blend >= 0.999f ? accentB : accentA, 2.2f);
        }
    }

    g.setColour (Palette::textDim);
    g.setFont (VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.15f));
    // The title sits inside the plot's top-left corner, limited to 14 px and the plot's own
    // height.
    g.drawText (juce::String::fromUTF8 ("RESPOSTA DE FREQUÊNCIA"),
                juce::Rectangle<int> (plotPixels.getX() + 6, plotPixels.getY(),
                                      juce::jmax (plotPixels.getWidth() - 6, 0), juce::jmin (plotPixels.getHeight(), 14)),
                juce::Justification::centredLeft, true);
}

//==============================================================================
// TarvolinVoiceEditor

namespace
{
constexpr int editorWidth = 1000;
constexpr int editorHeight = 690;
// 33 ms is about 30 ticks a second, which makes the 30 focus ticks below about a second.
constexpr int tickMs = 33;
constexpr int overlayFocusTicks = 30; // about a second in which a new overlay takes the keyboard

// Smallest horizontal scale for a fixed text that is a little too wide for its box.
constexpr float fittedScale = 0.9f;

juce::String rightsLine()
{
    return juce::String::fromUTF8 ("© 2026 Tarvolin. Todos os direitos reservados.");
}

// The asterisk matches the one after each model reference in MicPanel's info line; the rights line
// follows after three spaces.
juce::String footerText()
{
    return juce::String::fromUTF8 ("* Emulações digitais. Nomes de terceiros são marcas de seus titulares, usados só "
                                   "para descrever o som de referência, sem afiliação.")
           + "   " + rightsLine();
}
} // namespace

TarvolinVoiceEditor::TarvolinVoiceEditor (TarvolinVoiceProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      termsButton ("TERMOS"),
      aboutButton ("SOBRE"),
      micPanelA (p.apvts, true),
      micPanelB (p.apvts, false),
      responseView (p),
      blendKnob (p.apvts, "blend", "BLEND A / B"),
      delayKnob (p.apvts, "delayB", "ATRASO B"),
      lowCutKnob (p.apvts, "lowCut", "LOW CUT"),
      inputKnob (p.apvts, "input", "ENTRADA"),
      outputKnob (p.apvts, "output", juce::String::fromUTF8 ("SAÍDA")),
      mixKnob (p.apvts, "mix", "MIX"),
      invertButton (juce::String::fromUTF8 ("Ø  POLARIDADE B")),
      noiseToggle (juce::String::fromUTF8 ("Ruído próprio"))
{
    // Installed before any child is added; the destructor must remove it before lnf is destroyed.
    setLookAndFeel (&lnf);

    for (int i = 0; i < processorRef.getNumPrograms(); ++i)
        presetBox.addItem (processorRef.getProgramName (i), i + 1);

    // The box reports only a change of selection; picking the preset it already shows
    // reaches the handler through the item's own action.
    for (juce::PopupMenu::MenuItemIterator it (*presetBox.getRootMenu()); it.next();)
    {
        const int index = it.getItem().itemID - 1;
        // The SafePointer covers the editor being deleted before the menu item's action runs.
        it.getItem().action = [safe = juce::Component::SafePointer<TarvolinVoiceEditor> (this), index]
        {
            // Runs presetChosen only when both the box and the processor already show this preset.
            if (safe != nullptr && safe->presetBox.getSelectedItemIndex() == index
                && safe->processorRef.getCurrentProgram() == index)
                safe->presetChosen();
        };
    }

    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.onChange = [this] { presetChosen(); };
    // No notification, so opening the editor does not apply a preset.
    presetBox.setSelectedItemIndex (processorRef.getCurrentProgram(), juce::dontSendNotification);
    // The timer compares against this to show program changes made elsewhere.
    lastProgram = processorRef.getCurrentProgram();

    termsButton.onClick = [this] { showTerms (true); };
    aboutButton.onClick = [this] { showAbout(); };

    sourceLabel.setText ("GRAVADO COM", juce::dontSendNotification);
    sourceLabel.setFont (VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.1f));
    sourceLabel.setColour (juce::Label::textColourId, Palette::text.withAlpha ((juce::uint8) 0xCC));
    sourceLabel.setJustificationType (juce::Justification::centred);
    sourceLabel.setMinimumHorizontalScale (fittedScale);

    if (auto* source = dynamic_cast<juce::AudioParameterChoice*> (processorRef.apvts.getParameter ("source")))
        sourceBox.addItemList (source->choices, 1);

    sourceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processorRef.apvts, "source", sourceBox);

    // The button toggles on each click, so the attachment can follow its state.
    invertButton.setClickingTogglesState (true);
    invertAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, "invertB", invertButton);
    noiseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, "noise", noiseToggle);

    for (auto* child : std::initializer_list<juce::Component*> {
             &presetBox, &termsButton, &aboutButton, &micPanelA, &micPanelB, &responseView,
             &blendKnob, &delayKnob, &lowCutKnob, &inputKnob, &outputKnob, &mixKnob,
             &invertButton, &noiseToggle, &sourceLabel, &sourceBox, &meter })
        addAndMakeVisible (child);

    // Children added after the look and feel was installed build their parts from it
    // (value boxes, box labels) only when told of it.
    sendLookAndFeelChange();

    // Every pixel is painted from the cached background, so nothing beneath needs drawing.
    setOpaque (true);
    setSize (editorWidth, editorHeight);
    // Runs after setSize, so the view already has its real width and the curves match it.
    responseView.update();

    // The processor's flag is checked first, then the stored acceptance; only when both are
    // missing does the overlay open in accept mode.
    if (! processorRef.termsAccepted.load())
    {
        if (Terms::isAccepted())
            processorRef.termsAccepted.store (true);
        else
            showTerms (false);
    }

    // The timer starts last, once every child exists and the first layout is done.
    startTimer (tickMs);
}

TarvolinVoiceEditor::~TarvolinVoiceEditor()
{
    // Stops the timer first, so no tick reaches members being destroyed; the attachments go before
    // the controls they are bound to.
    stopTimer();
    sourceAttachment.reset();
    invertAttachment.reset();
    noiseAttachment.reset();
    // Children must not keep pointing at lnf once it is destroyed with the editor.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TarvolinVoiceEditor::setBackgroundCached (bool shouldCache)
{
    cacheBackground = shouldCache;
    // Dropping the image forces a rebuild on the next paint, or frees it when caching is turned
    // off.
    background = {};
    repaint();
}

void TarvolinVoiceEditor::paint (juce::Graphics& g)
{
    if (! cacheBackground)
    {
        paintBackground (g);
        return;
    }

    // Drawn at the device's pixel density, so the cached copy is as sharp as direct drawing.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Rebuilt when missing, when the pixel scale changed, or when the size no longer matches: 1000
    // × 690 at scale 2 needs a 2000 × 1380 image.
    if (background.isNull() || scale != backgroundScale
        || background.getWidth() != juce::roundToInt ((float) getWidth() * scale)
        || background.getHeight() != juce::roundToInt ((float) getHeight() * scale))
    {
        backgroundScale = scale;
        // RGB without alpha, since the background is opaque; jmax keeps the image at least 1 × 1
        // for an empty editor.
        background = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                  juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false);
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (bg);
    }

    juce::Graphics::ScopedSaveState saved (g);
    // Drawing at 1/scale maps one image pixel onto one device pixel.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.drawImageAt (background, 0, 0);
}

void TarvolinVoiceEditor::paintBackground (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (Palette::bgTop, 0.0f, 0.0f, Palette::bgBottom, 0.0f, h, false));
    g.fillAll();

    // A radial sheen centred at the top middle, fading out 260 px away, limited to the top 260 px.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0D), w / 2.0f, 0.0f,
                                             juce::Colours::transparentWhite, w / 2.0f + 260.0f, 0.0f, true));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 260.0f));

    // Fixed texts that come out a little too wide in a substitute typeface are narrowed
    // just enough rather than cut.
    g.setColour (Palette::goldLight);
    g.setFont (VoiceLookAndFeel::titleFont (34.0f));
    g.drawFittedText ("Tarvolin", { 28, 12, 170, 44 }, juce::Justification::centredLeft, 1, fittedScale);

    g.setColour (Palette::gold);
    g.setFont (VoiceLookAndFeel::titleFont (34.0f).italicised());
    g.drawFittedText ("Voice", { 176, 12, 120, 44 }, juce::Justification::centredLeft, 1, fittedScale);

    g.setColour (Palette::textDim);
    g.setFont (VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.3f));
    g.drawFittedText ("MICROPHONE MODELING", { 30, 52, 300, 14 }, juce::Justification::centredLeft, 1, fittedScale);

    g.setColour (Palette::goldDark.withAlpha ((juce::uint8) 0x99));
    // A rule under the header at y = 72, just above where resized starts the body.
    g.fillRect (juce::Rectangle<float> (28.0f, 72.0f, w - 56.0f, 1.0f));

    g.setColour (Palette::textDim.withAlpha ((juce::uint8) 0xBF));
    g.setFont (VoiceLookAndFeel::uiFont (10.0f, false));
    // The footer takes the bottom 24 px that resized keeps free of controls, and may be narrowed
    // to 70 %.
    g.drawFittedText (footerText(), { 28, getHeight() - 24, getWidth() - 56, 24 },
                      juce::Justification::centred, 1, 0.7f);
}

void TarvolinVoiceEditor::resized()
{
    auto bounds = getLocalBounds();

    // The header row is filled from the right: the about button (74), an 8 px gap, terms (84), a
    // 12 px gap, then the preset box (260).
    auto header = juce::Rectangle<int> (28, 20, juce::jmax (0, getWidth() - 56), 30);
    aboutButton.setBounds (header.removeFromRight (74));
    header.removeFromRight (8);
    termsButton.setBounds (header.removeFromRight (84));
    header.removeFromRight (12);
    presetBox.setBounds (header.removeFromRight (260));

    // At 1000 × 690 the body is 952 × 576 at (24, 82); the panels take its top 318 px, each 469
    // wide with a 14 px gap.
    auto body = bounds.withTrimmedTop (74).withTrimmedBottom (24).reduced (24, 8);

    auto panels = body.removeFromTop (318);
    const int panelWidth = (panels.getWidth() - 14) / 2;
    micPanelA.setBounds (panels.removeFromLeft (panelWidth));
    panels.removeFromLeft (14);
    micPanelB.setBounds (panels);

    body.removeFromTop (12);
    // Below a 12 px gap: the response plot is 420 wide on the left, the 40 px meter on the right,
    // and 472 px remain for the two control rows.
    responseView.setBounds (body.removeFromLeft (420));
    body.removeFromLeft (14);
    meter.setBounds (body.removeFromRight (40).reduced (0, 6));
    body.removeFromRight (6);

    auto row1 = body.removeFromTop (body.getHeight() / 2);
    auto row2 = body;
    // Four columns of 118 px each at the default size: three knobs, with the buttons or the source
    // box in the fourth.
    const int column = row1.getWidth() / 4;

    blendKnob.setBounds (row1.removeFromLeft (column));
    delayKnob.setBounds (row1.removeFromLeft (column));
    lowCutKnob.setBounds (row1.removeFromLeft (column));
    row1.reduce (4, 4);
    invertButton.setBounds (row1.removeFromTop (30));
    row1.removeFromTop (8);
    noiseToggle.setBounds (row1.removeFromTop (26));

    inputKnob.setBounds (row2.removeFromLeft (column));
    outputKnob.setBounds (row2.removeFromLeft (column));
    mixKnob.setBounds (row2.removeFromLeft (column));
    row2.reduce (2, 6);
    sourceLabel.setBounds (row2.removeFromTop (16));
    row2.removeFromTop (4);
    sourceBox.setBounds (row2.removeFromTop (28));

    // The overlay is resized to cover the whole editor, so it stays on top of every control.
    if (termsOverlay != nullptr)
        termsOverlay->setBounds (getLocalBounds());
}

//==============================================================================
void TarvolinVoiceEditor::applyPanelAlpha (MicPanel& panel, float alpha)
{
    // Changes under 0.01 are ignored, so a steady blend does not repaint the panels on every tick.
    if (std::abs (alpha - panel.lastAlpha) > 0.01f)
    {
        panel.lastAlpha = alpha;
        panel.setAlpha (alpha);
    }
}

void TarvolinVoiceEditor::timerCallback()
{
    micPanelA.refresh();
    micPanelB.refresh();

    float blend = 0.0f;

    if (auto* raw = processorRef.apvts.getRawParameterValue ("blend"))
        blend = raw->load();

    // Blend 0 gives A 1.0 and B 0.35, blend 0.5 gives both 0.85, and blend 1 gives A 0.35 and B
    // 1.0.
    applyPanelAlpha (micPanelA, juce::jlimit (0.35f, 1.0f, 1.0f - blend + 0.35f));
    applyPanelAlpha (micPanelB, juce::jlimit (0.35f, 1.0f, blend + 0.35f));

    responseView.update();

    // The meter is repainted only when a level it shows has moved.
    const float in = processorRef.inputLevel.load();
    const float out = processorRef.outputLevel.load();

    if (in != meter.levelIn || out != meter.levelOut)
    {
        meter.levelIn = in;
        meter.levelOut = out;
        meter.repaint();
    }

    // A program changed by the host is shown without notification, so it is not applied again.
    if (const int program = processorRef.getCurrentProgram(); program != lastProgram)
    {
        lastProgram = program;
        presetBox.setSelectedItemIndex (program, juce::dontSendNotification);
    }

    // Runs on every tick, while the overlay may still be waiting for its window to appear.
    focusTerms();

    // With no overlay and no acceptance recorded, this checks the stored acceptance; an
    // accept-mode overlay closed without accepting is therefore opened again on the next tick.
    if (termsOverlay != nullptr || processorRef.termsAccepted.load())
        return;

    if (Terms::isAccepted())
        processorRef.termsAccepted.store (true);
    else
        showTerms (false);
}

//==============================================================================
void TarvolinVoiceEditor::showTerms (bool viewOnly)
{
    auto overlay = std::make_unique<TermsOverlay> ([this]
    {
        // The flag takes whatever Terms reports, so closing without accepting stores false.
        processorRef.termsAccepted.store (Terms::isAccepted());

        // The overlay is inside its own click handler here: it goes later.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TarvolinVoiceEditor> (this)]
        {
            if (safe != nullptr)
                safe->closeTerms();
        });
    }, viewOnly);

    // The focus to restore is saved only when no overlay is open; replacing an overlay keeps the
    // control saved the first time.
    if (termsOverlay == nullptr)
    {
        auto* focused = getCurrentlyFocusedComponent();
        // Only a control inside this editor is kept, since closeTerms gives the focus back to it.
        focusBeforeTerms = isParentOf (focused) ? focused : nullptr;
    }

    // After the swap the new overlay is in place and the old one, if any, is in the local, which
    // is destroyed below.
    std::swap (termsOverlay, overlay);

    // Left focused, a removed overlay would hand the focus on to a control beneath.
    if (overlay != nullptr)
        overlay->giveAwayKeyboardFocus();

    overlay.reset();

    addAndMakeVisible (*termsOverlay);
    termsOverlay->sendLookAndFeelChange();
    termsOverlay->setBounds (getLocalBounds());

    // Starts the period in which the overlay takes the keyboard outright.
    takeKeyboardTicks = overlayFocusTicks;
    focusTerms();
}

// Moves the keyboard focus into the open overlay once it is on screen. Just after it
// opens, it takes the keyboard for the window, as a dialog that opens does, and tries
// again on the next ticks: the window system may show the window a little later than the
// framework does. Afterwards it only picks the focus up where the window has the
// keyboard and no control holds it, so it takes nothing from another window or from the
// app's own controls.
void TarvolinVoiceEditor::focusTerms()
{
    if (termsOverlay == nullptr || ! termsOverlay->isShowing())
        return;

    if (termsOverlay->hasKeyboardFocus (true))
    {
        takeKeyboardTicks = 0;
        return;
    }

    auto* focused = getCurrentlyFocusedComponent();
    // A focused component that contains the editor, such as its window, means no control inside
    // holds the focus.
    const bool noControlFocused = focused == nullptr || focused->isParentOf (this);

    if (takeKeyboardTicks > 0 || (noControlFocused && getPeer()->isFocused()))
        termsOverlay->grabKeyboardFocus();

    // Counts down to zero, after which only the guarded case above takes the focus.
    takeKeyboardTicks = juce::jmax (0, takeKeyboardTicks - 1);
}

// Focus that comes into the window from outside while an overlay is shown (Tab from the
// host's or the app's own controls, the window getting the keyboard back) goes into the
// overlay, never to a control beneath it.
void TarvolinVoiceEditor::focusOfChildComponentChanged (FocusChangeType)
{
    // Acts only when the focus landed on something in the editor that is outside the overlay.
    if (termsOverlay != nullptr && termsOverlay->isShowing() && hasKeyboardFocus (true)
        && ! termsOverlay->hasKeyboardFocus (true))
        termsOverlay->grabKeyboardFocus();
}

void TarvolinVoiceEditor::closeTerms()
{
    if (termsOverlay == nullptr)
        return;

    // The focus goes back only if the overlay held it and the saved control is still showing and
    // enabled; otherwise it stays wherever it now is.
    const bool hadFocus = termsOverlay->hasKeyboardFocus (true);
    // Given away before the reset, so removing the overlay does not pass the focus to a control
    // beneath it.
    termsOverlay->giveAwayKeyboardFocus();
    termsOverlay.reset();
    repaint();

    if (hadFocus && focusBeforeTerms != nullptr && focusBeforeTerms->isShowing() && focusBeforeTerms->isEnabled())
        focusBeforeTerms->grabKeyboardFocus();

    focusBeforeTerms = nullptr;
}

void TarvolinVoiceEditor::presetChosen()
{
    const int index = presetBox.getSelectedItemIndex();

    // −1 means nothing is selected, so there is nothing to apply.
    if (index < 0)
        return;

    // A different preset goes through setCurrentProgram; the one already current is applied again
    // through applyPreset.
    if (index != processorRef.getCurrentProgram())
        processorRef.setCurrentProgram (index);
    else
        processorRef.applyPreset (index);
}

juce::String TarvolinVoiceEditor::aboutText()
{
    return juce::String ("Tarvolin Voice ") + "0.1.0" + "\n"
         + rightsLine() + "\n\n"
         + juce::String::fromUTF8 ("Os microfones do Tarvolin Voice são emulações digitais criadas a partir de "
                                   "características sonoras de referência e de dados técnicos publicados. ")
         + juce::String::fromUTF8 ("Não são reproduções nem medições oficiais de nenhum microfone físico.") + "\n\n"
         + juce::String::fromUTF8 ("* Sennheiser, Shure, Electro-Voice, Neumann, AKG, Sony e Royer, e os nomes de "
                                   "modelos citados, são marcas de seus respectivos titulares, ")
         + juce::String::fromUTF8 ("usadas só para descrever o som de referência. Sem afiliação, patrocínio ou "
                                   "endosso desses fabricantes.");
}

void TarvolinVoiceEditor::showAbout()
{
    // Asynchronous, with no callback; the editor is given as the associated component.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Tarvolin Voice", aboutText(), "OK",
                                            this, nullptr);
}
