// The whole editor window on the real processor, headless: layout, the timer's tick,
// presets, the source box, consent at opening and after an overlay, the About text,
// what a quiet tick repaints, and a gallery of the window at each preset.
#include <gtest/gtest.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Render.h"
#include "Terms.h"

#include <cstdlib>
#include <memory>
#include <vector>

using tvtest::utf8;

namespace
{
// Collects the areas the editor and its children ask to repaint.
struct DirtyRecorder : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { all = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return true; }
    void releaseResources() override {}

    bool isClean() const { return ! all && dirty.isEmpty(); }
    void clear() { all = false; dirty.clear(); }

    bool all = false;
    juce::RectangleList<int> dirty;
};

class EditorWindow : public ::testing::Test
{
protected:
    // Settings go to a folder of this suite's own, never the user's; the variables are
    // put back afterwards for the other suites of the binary.
    static void SetUpTestSuite()
    {
        for (auto* variable : { "XDG_CONFIG_HOME", "HOME" })
            saved().push_back ({ variable, std::getenv (variable) != nullptr, juce::String (std::getenv (variable)) });

        root() = juce::File::createTempFile ("tv-editor-window");
        root().createDirectory();
        ::setenv ("XDG_CONFIG_HOME", root().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("HOME", root().getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        for (const auto& v : saved())
        {
            if (v.wasSet)
                ::setenv (v.name, v.value.toRawUTF8(), 1);
            else
                ::unsetenv (v.name);
        }

        saved().clear();
        root().deleteRecursively();
    }

    struct SavedVariable { const char* name; bool wasSet; juce::String value; };
    static std::vector<SavedVariable>& saved() { static std::vector<SavedVariable> v; return v; }
    static juce::File& root() { static juce::File f; return f; }

    static juce::File record()
    {
        return juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("Tarvolin")
                                                                          .getChildFile ("Tarvolin Voice.settings");
    }

    static void setRecord (bool accepted)
    {
        if (! accepted)
        {
            record().deleteFile();
            return;
        }

        record().getParentDirectory().createDirectory();
        record().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"termsVersion\" val=\"1.0\"/>\n</PROPERTIES>\n");
    }

    void SetUp() override { setRecord (true); }
    void TearDown() override { record().deleteFile(); }

    // A processor with consent recorded and its flag set, so no overlay opens.
    std::unique_ptr<TarvolinVoiceProcessor> acceptedProcessor()
    {
        setRecord (true);
        auto p = std::make_unique<TarvolinVoiceProcessor>();
        EXPECT_TRUE (p->termsAccepted.load());
        return p;
    }

    static void setParameter (TarvolinVoiceProcessor& p, const char* id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    static float value (TarvolinVoiceProcessor& p, const char* id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    static void dispatchFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or a second has passed.
    static bool dispatchUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        return done();
    }
};
} // namespace

TEST_F (EditorWindow, ChildrenTakeTheirBoundsAtTheFixedSize)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);

    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 690);
    EXPECT_FALSE (editor.isResizable());

    const std::pair<juce::Component*, juce::Rectangle<int>> table[] {
        { &editor.presetBox, { 534, 20, 260, 30 } },
        { &editor.termsButton, { 806, 20, 84, 30 } },
        { &editor.aboutButton, { 898, 20, 74, 30 } },
        { &editor.micPanelA, { 24, 82, 469, 318 } },
        { &editor.micPanelB, { 507, 82, 469, 318 } },
        { &editor.responseView, { 24, 412, 420, 246 } },
        { &editor.meter, { 936, 418, 40, 234 } },
        { &editor.blendKnob, { 458, 412, 118, 123 } },
        { &editor.delayKnob, { 576, 412, 118, 123 } },
        { &editor.lowCutKnob, { 694, 412, 118, 123 } },
        { &editor.invertButton, { 816, 416, 110, 30 } },
        { &editor.noiseToggle, { 816, 454, 110, 26 } },
        { &editor.inputKnob, { 458, 535, 118, 123 } },
        { &editor.outputKnob, { 576, 535, 118, 123 } },
        { &editor.mixKnob, { 694, 535, 118, 123 } },
        { &editor.sourceLabel, { 814, 541, 114, 16 } },
        { &editor.sourceBox, { 814, 561, 114, 28 } },
    };

    for (const auto& [component, bounds] : table)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " at " << bounds.toString();
        EXPECT_TRUE (component->isVisible());
        EXPECT_EQ (component->getParentComponent(), &editor);
    }

    // Children in the order they were added; the meter lies in front.
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.presetBox), 0);
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.meter), 16);

    EXPECT_EQ (editor.termsButton.getButtonText(), "TERMOS");
    EXPECT_EQ (editor.aboutButton.getButtonText(), "SOBRE");
    EXPECT_EQ (editor.invertButton.getButtonText(), utf8 ("Ø  POLARIDADE B"));
    EXPECT_EQ (editor.noiseToggle.getButtonText(), utf8 ("Ruído próprio"));
    EXPECT_EQ (editor.sourceLabel.getText(), "GRAVADO COM");
    EXPECT_EQ (editor.outputKnob.label.getText(), utf8 ("SAÍDA"));
    EXPECT_TRUE (editor.invertButton.getClickingTogglesState());
}

TEST_F (EditorWindow, PanelsFadeWithTheBlendOnlyWhenItMovesEnough)
{
    struct Case { float blend, alphaA, alphaB; };
    const Case cases[] { { 0.0f, 1.0f, 0.35f }, { 0.5f, 0.85f, 0.85f }, { 1.0f, 0.35f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blend);
        auto p = acceptedProcessor();
        setParameter (*p, "blend", c.blend);
        TarvolinVoiceEditor editor (*p);
        EXPECT_FLOAT_EQ (editor.micPanelA.getAlpha(), 1.0f); // before the first tick

        editor.timerCallback();
        EXPECT_NEAR (editor.micPanelA.getAlpha(), c.alphaA, 1.0 / 255); // kept as a byte
        EXPECT_NEAR (editor.micPanelB.getAlpha(), c.alphaB, 1.0 / 255);
        EXPECT_NEAR (editor.micPanelA.lastAlpha, c.alphaA, 1e-6);
        EXPECT_NEAR (editor.micPanelB.lastAlpha, c.alphaB, 1e-6);

        // A move of 0.005 is below the threshold: nothing changes.
        setParameter (*p, "blend", c.blend == 1.0f ? 0.995f : c.blend + 0.005f);
        editor.timerCallback();
        EXPECT_NEAR (editor.micPanelA.lastAlpha, c.alphaA, 1e-6);
        EXPECT_NEAR (editor.micPanelB.lastAlpha, c.alphaB, 1e-6);
    }
}

TEST_F (EditorWindow, PresetBoxAppliesPresetsAndFollowsTheHost)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);

    ASSERT_EQ (editor.presetBox.getNumItems(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (editor.presetBox.getItemId (i), i + 1);
        EXPECT_EQ (editor.presetBox.getItemText (i), p->getProgramName (i));
    }
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), 0);
    EXPECT_EQ (editor.presetBox.getTextWhenNothingSelected(), "Presets");
    EXPECT_EQ (editor.lastProgram, 0);

    // Another preset: the processor's program changes and its values arrive.
    editor.presetBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (p->getCurrentProgram(), 3);
    const float presetDistA = value (*p, "distA");
    EXPECT_FLOAT_EQ (presetDistA, tvn::factoryPresets()[3].params.distA);

    // The preset already chosen, picked again from the list: its values come back.
    setParameter (*p, "distA", 25.0f);
    bool picked = false;
    for (juce::PopupMenu::MenuItemIterator it (*editor.presetBox.getRootMenu()); it.next();)
        if (it.getItem().itemID == 4 && it.getItem().action != nullptr)
        {
            it.getItem().action();
            picked = true;
        }
    ASSERT_TRUE (picked);
    EXPECT_FLOAT_EQ (value (*p, "distA"), presetDistA);
    EXPECT_EQ (p->getCurrentProgram(), 3);

    // The handler itself, for the selected item: applies the preset again.
    setParameter (*p, "distA", 25.0f);
    editor.presetBox.onChange();
    EXPECT_FLOAT_EQ (value (*p, "distA"), presetDistA);

    // A program change made by the host moves the box at the next tick, without the
    // handler: a knob moved afterwards keeps its value.
    p->setCurrentProgram (6);
    setParameter (*p, "distA", 25.0f);
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), 3);
    editor.timerCallback();
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), 6);
    EXPECT_EQ (editor.lastProgram, 6);
    dispatchFor (50); // let any notification that was posted run
    EXPECT_FLOAT_EQ (value (*p, "distA"), 25.0f);
    EXPECT_EQ (p->getCurrentProgram(), 6);
}

TEST_F (EditorWindow, RestoredProgramOutsideTheListShowsPresets)
{
    auto p = acceptedProcessor();
    juce::MemoryBlock state;
    p->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("program", 25);
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    p->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (p->getCurrentProgram(), -1);

    TarvolinVoiceEditor editor (*p);
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (editor.presetBox.getSelectedId(), 0);
    editor.timerCallback();
    EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), -1);

    // Picking an item works as usual.
    editor.presetBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (p->getCurrentProgram(), 2);
}

TEST_F (EditorWindow, SourceBoxListsTheTwelveChoices)
{
    auto p = acceptedProcessor();
    setParameter (*p, "source", 5.0f);
    TarvolinVoiceEditor editor (*p);

    auto* source = dynamic_cast<juce::AudioParameterChoice*> (p->apvts.getParameter ("source"));
    ASSERT_NE (source, nullptr);
    ASSERT_EQ (editor.sourceBox.getNumItems(), 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (editor.sourceBox.getItemId (i), i + 1);
        EXPECT_EQ (editor.sourceBox.getItemText (i), source->choices[i]);
    }

    EXPECT_EQ (editor.sourceBox.getItemText (0), utf8 ("Neutro (sem correção)"));
    EXPECT_EQ (editor.sourceBox.getItemText (11), "Headset / notebook");
    EXPECT_EQ (editor.sourceBox.getSelectedItemIndex(), 5);

    // The attachment carries a choice back to the parameter.
    editor.sourceBox.setSelectedItemIndex (11, juce::sendNotificationSync);
    EXPECT_EQ ((int) value (*p, "source"), 11);
}

TEST_F (EditorWindow, ConsentAtOpening)
{
    // The flag already set: the record is not consulted, even when it is missing.
    {
        setRecord (true);
        TarvolinVoiceProcessor p;
        setRecord (false);
        TarvolinVoiceEditor editor (p);
        EXPECT_EQ (editor.termsOverlay, nullptr);
        EXPECT_TRUE (p.termsAccepted.load());
    }

    // The flag false, the record present: the flag is set and no overlay opens.
    {
        setRecord (false);
        TarvolinVoiceProcessor p;
        ASSERT_FALSE (p.termsAccepted.load());
        setRecord (true);
        TarvolinVoiceEditor editor (p);
        EXPECT_EQ (editor.termsOverlay, nullptr);
        EXPECT_TRUE (p.termsAccepted.load());
    }

    // No record: the consent overlay covers the whole window before the first tick.
    {
        setRecord (false);
        TarvolinVoiceProcessor p;
        TarvolinVoiceEditor editor (p);
        ASSERT_NE (editor.termsOverlay, nullptr);
        EXPECT_FALSE (editor.termsOverlay->viewOnly);
        EXPECT_EQ (editor.termsOverlay->getBounds(), editor.getLocalBounds());
        EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), editor.termsOverlay.get());
        EXPECT_TRUE (editor.termsOverlay->isVisible());
        EXPECT_FALSE (p.termsAccepted.load());

        // While it is open, ticks go on and open no other overlay.
        auto* open = editor.termsOverlay.get();
        p.setCurrentProgram (2);
        editor.timerCallback();
        EXPECT_EQ (editor.termsOverlay.get(), open);
        EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), 2);
    }
}

TEST_F (EditorWindow, ClosingAViewOnlyOverlayAfterTheRecordWentAsksForConsent)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);
    editor.setVisible (true);

    editor.termsButton.onClick();
    ASSERT_NE (editor.termsOverlay, nullptr);
    EXPECT_TRUE (editor.termsOverlay->viewOnly);
    EXPECT_EQ (editor.termsOverlay->getBounds(), editor.getLocalBounds());

    setRecord (false);
    editor.termsOverlay->onDone();
    EXPECT_FALSE (p->termsAccepted.load());
    ASSERT_NE (editor.termsOverlay, nullptr) << "removed inside its own handler";

    // The posted removal runs; the first tick after it opens the consent overlay (the
    // editor's own timer may already have run it).
    ASSERT_TRUE (dispatchUntil ([&] { return editor.termsOverlay == nullptr || ! editor.termsOverlay->viewOnly; }));

    if (editor.termsOverlay == nullptr)
        editor.timerCallback();

    ASSERT_NE (editor.termsOverlay, nullptr);
    EXPECT_FALSE (editor.termsOverlay->viewOnly);
    EXPECT_FALSE (p->termsAccepted.load());

    // Accepting now: the flag follows the record that was written.
    setRecord (true);
    editor.termsOverlay->onDone();
    EXPECT_TRUE (p->termsAccepted.load());
    ASSERT_TRUE (dispatchUntil ([&] { return editor.termsOverlay == nullptr; }));
    editor.timerCallback();
    EXPECT_EQ (editor.termsOverlay, nullptr);
}

TEST_F (EditorWindow, DestroyedBeforeThePostedRemovalRuns)
{
    setRecord (false);
    TarvolinVoiceProcessor p;

    for (const bool viewOnly : { false, true })
    {
        auto editor = std::make_unique<TarvolinVoiceEditor> (p);
        editor->showTerms (viewOnly);
        ASSERT_NE (editor->termsOverlay, nullptr);
        editor->termsOverlay->onDone();
        editor.reset();

        // The posted call finds no editor and does nothing.
        dispatchFor (50);
    }

    EXPECT_FALSE (p.termsAccepted.load());
}

namespace
{
// Where Tab (forwards) or Shift+Tab takes the keyboard focus from a control, as the
// framework moves it: the next control in the focus order of the control's container,
// and round to the other end after the last.
juce::Component* tabFrom (juce::Component& control, bool forwards)
{
    auto traverser = control.createKeyboardFocusTraverser();

    if (auto* next = forwards ? traverser->getNextComponent (&control) : traverser->getPreviousComponent (&control))
        return next;

    const auto all = traverser->getAllComponents (control.findKeyboardFocusContainer());
    return all.empty() ? nullptr : (forwards ? all.front() : all.back());
}
} // namespace

// Tab and Shift+Tab go round the overlay's own controls in reading order, from each of
// them, in both modes, and never on to the controls beneath.
TEST_F (EditorWindow, TabGoesRoundTheOverlaysOwnControls)
{
    setRecord (false);
    TarvolinVoiceProcessor p;
    TarvolinVoiceEditor editor (p);
    ASSERT_NE (editor.termsOverlay, nullptr);

    const auto walk = [&] (const std::vector<juce::Component*>& order)
    {
        const auto n = order.size();

        for (size_t start = 0; start < n; ++start)
            for (const bool forwards : { true, false })
            {
                SCOPED_TRACE (juce::String (forwards ? "Tab" : "Shift+Tab") + " from control " + juce::String ((int) start));
                auto* at = order[start];

                for (size_t step = 1; step <= 2 * n; ++step)
                {
                    at = tabFrom (*at, forwards);
                    ASSERT_NE (at, nullptr);
                    ASSERT_TRUE (editor.termsOverlay->isParentOf (at)) << "left the overlay at step " << step;
                    EXPECT_EQ (at, order[(forwards ? start + step : start + 2 * n - step) % n]) << "step " << step;
                }
            }
    };

    auto& consent = *editor.termsOverlay;
    EXPECT_FALSE (consent.viewOnly);
    {
        SCOPED_TRACE ("consent, unticked: the accept button is disabled and skipped");
        walk ({ &consent.languageBox, &consent.termsText, &consent.agreeToggle });
    }

    consent.agreeToggle.setToggleState (true, juce::sendNotificationSync);
    {
        SCOPED_TRACE ("consent, ticked");
        walk ({ &consent.languageBox, &consent.termsText, &consent.agreeToggle, &consent.acceptButton });
    }

    editor.showTerms (true);
    auto& viewOnly = *editor.termsOverlay;
    EXPECT_TRUE (viewOnly.viewOnly);
    {
        SCOPED_TRACE ("view-only");
        walk ({ &viewOnly.languageBox, &viewOnly.termsText, &viewOnly.closeButton });
    }

    // Beneath, the editor's own controls still take Tab among themselves.
    EXPECT_FALSE (editor.termsOverlay->isParentOf (tabFrom (editor.presetBox, true)));
}

// A save that fails keeps the consent overlay up, ticked, saying why; the editor's
// handler is not called, no tick replaces the overlay, and audio stays unprocessed until
// a later accept succeeds.
TEST_F (EditorWindow, FailedSaveKeepsTheConsentOverlayUntilAnAcceptSucceeds)
{
    setRecord (false);
    ASSERT_TRUE (record().createDirectory()); // a folder where the record belongs
    TarvolinVoiceProcessor p;
    TarvolinVoiceEditor editor (p);
    editor.setVisible (true);
    ASSERT_NE (editor.termsOverlay, nullptr);
    auto* overlay = editor.termsOverlay.get();

    overlay->agreeToggle.setToggleState (true, juce::sendNotificationSync);
    overlay->acceptButton.onClick();
    dispatchFor (100);
    editor.timerCallback();

    EXPECT_EQ (editor.termsOverlay.get(), overlay);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (overlay->agreeToggle.getToggleState());
    EXPECT_TRUE (overlay->saveFailedLabel.isVisible());
    EXPECT_TRUE (overlay->saveFailedLabel.getText().contains (record().getFullPathName()));
    EXPECT_FALSE (p.termsAccepted.load());
    EXPECT_TRUE (record().isDirectory());

    ASSERT_TRUE (record().deleteRecursively());
    overlay->acceptButton.onClick();
    EXPECT_TRUE (p.termsAccepted.load());
    ASSERT_TRUE (dispatchUntil ([&] { return editor.termsOverlay == nullptr; }));
    editor.timerCallback();
    EXPECT_EQ (editor.termsOverlay, nullptr);
}

TEST_F (EditorWindow, AboutTextStartsWithNameAndVersion)
{
    const auto text = TarvolinVoiceEditor::aboutText();
    EXPECT_EQ (text.upToFirstOccurrenceOf ("\n", false, false), "Tarvolin Voice 0.1.0");
    EXPECT_TRUE (text.contains (utf8 ("Não são reproduções nem medições oficiais de nenhum microfone físico.\n\n")));
    EXPECT_TRUE (text.endsWith ("Sem afiliação, patrocínio ou endosso desses fabricantes."));
    const auto rights = text.fromFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (rights.endsWith ("."));
    EXPECT_TRUE (text.fromFirstOccurrenceOf (rights, false, false).startsWith ("\n\nOs microfones"));
}

// Each fixed caption of the window fits its box in its own font, at worst narrowed to
// 90 %; the look and feel then narrows it instead of cutting it.
TEST_F (EditorWindow, FixedTextsFitTheirBoxes)
{
    const auto button = VoiceLookAndFeel::uiFont (11.0f, true).withExtraKerningFactor (0.08f);
    const auto caption = VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.1f);
    const auto toggle = VoiceLookAndFeel::uiFont (12.5f, false);

    struct Case { const char* text; juce::Font font; float width; };
    const Case cases[] {
        { "Ø  POLARIDADE B", button, 110.0f },
        { "TERMOS", button, 84.0f },
        { "SOBRE", button, 74.0f },
        { "Ruído próprio", toggle, 110.0f - 26.0f - 4.0f },
        { "GRAVADO COM", caption, 114.0f },
        { "BLEND A / B", caption, 118.0f },
        { "ATRASO B", caption, 118.0f },
        { "LOW CUT", caption, 118.0f },
        { "ENTRADA", caption, 118.0f },
        { "SAÍDA", caption, 118.0f },
        { "MIX", caption, 118.0f },
        { "DISTÂNCIA", caption, 132.0f },
        { "ÂNGULO", caption, 132.0f },
        { "COLORAÇÃO", caption, 132.0f },
        { "Tarvolin", VoiceLookAndFeel::titleFont (34.0f), 170.0f },
        { "Voice", VoiceLookAndFeel::titleFont (34.0f).italicised(), 120.0f },
        { "MICROPHONE MODELING", VoiceLookAndFeel::uiFont (10.5f, true).withExtraKerningFactor (0.3f), 300.0f },
    };

    for (const auto& c : cases)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (c.font, utf8 (c.text), 0.0f, 0.0f);
        const float width = glyphs.getBoundingBox (0, -1, true).getWidth();
        EXPECT_LE (0.9f * width, c.width) << c.text << " needs " << width << " px";
    }

    // The polarity button shows its whole text, narrowed, where it used to end in "...".
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (button, editor.invertButton.getButtonText(), 0, 0, 110, 30, juce::Justification::centred, 1, 0.9f);
    EXPECT_EQ (glyphs.getNumGlyphs(), editor.invertButton.getButtonText().length());
}

// Nothing that a quiet tick sees has changed, so nothing is repainted; a moving level
// repaints the meter alone.
TEST_F (EditorWindow, AQuietTickRepaintsNothingAndALevelOnlyTheMeter)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);
    editor.setVisible (true);
    auto* recorder = new DirtyRecorder();
    editor.setCachedComponentImage (recorder);

    editor.timerCallback(); // the first tick sets the panels' alphas
    recorder->clear();

    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    EXPECT_TRUE (recorder->isClean()) << recorder->dirty.getBounds().toString();

    p->inputLevel.store (0.5f);
    p->outputLevel.store (0.25f);
    editor.timerCallback();
    EXPECT_FALSE (recorder->all);
    EXPECT_FALSE (recorder->dirty.isEmpty());
    EXPECT_TRUE (editor.meter.getBounds().contains (recorder->dirty.getBounds()));
    EXPECT_FLOAT_EQ (editor.meter.levelIn, 0.5f);
    EXPECT_FLOAT_EQ (editor.meter.levelOut, 0.25f);

    recorder->clear();
    editor.timerCallback();
    EXPECT_TRUE (recorder->isClean());
}

// The cached background draws the same pixels as drawing it afresh.
TEST_F (EditorWindow, CachedBackgroundPaintsTheSamePixels)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);
    editor.timerCallback();

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        editor.setBackgroundCached (false);
        const auto direct = tvtest::render (editor, scale);
        editor.setBackgroundCached (true);
        const auto first = tvtest::render (editor, scale);
        const auto cached = tvtest::render (editor, scale);

        int differing = 0;
        for (int y = 0; y < direct.getHeight(); ++y)
            for (int x = 0; x < direct.getWidth(); ++x)
                if (direct.getPixelAt (x, y) != cached.getPixelAt (x, y) || first.getPixelAt (x, y) != cached.getPixelAt (x, y))
                    ++differing;

        EXPECT_EQ (differing, 0);
    }
}

// The whole window at each factory preset, for looking at, and the consent overlay.
TEST_F (EditorWindow, GalleryOfTheWindowAtEachPreset)
{
    auto p = acceptedProcessor();
    TarvolinVoiceEditor editor (*p);

    for (int i = 0; i < p->getNumPrograms(); ++i)
    {
        p->setCurrentProgram (i);
        p->inputLevel.store (0.1f + 0.08f * (float) i);
        p->outputLevel.store (0.05f + 0.09f * (float) i);
        editor.timerCallback();
        EXPECT_EQ (editor.presetBox.getSelectedItemIndex(), i);
        tvtest::saveToGallery (tvtest::render (editor), juce::String::formatted ("window-preset-%02d", i + 1));
    }

    editor.showTerms (false);
    tvtest::saveToGallery (tvtest::render (editor), "window-consent");
}
