// The terms overlay: its language, both modes, the layout, the four terms texts and how
// it looks.
#include <LookAndFeel.h>
#include <Terms.h>
#include <VoiceBinaryData.h>

#include "Render.h"
#include "ScopedEnv.h"
#include "ScopedLanguage.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

using tvtest::ScopedLanguage;
using tvtest::utf8;

namespace
{
// One language's expected interface texts; rows follow the language box order, so row 0 is
// Portuguese, 1 English, 2 Spanish and 3 Italian, the same indices languageIndex returns.
struct Row
{
    const char* title;
    const char* subtitle;
    const char* agree;
    const char* accept;
    const char* close;
};

// Must stay in the same order as resources below, since expectTexts indexes both with one language
// index.
const Row rows[] = {
    { "Termos de Uso", "Leia e aceite para usar o Tarvolin Voice. Enquanto isso, o áudio passa sem processamento.",
      "Li e aceito os Termos de Uso", "Aceitar e continuar", "Fechar" },
    { "Terms of Use", "Read and accept to use Tarvolin Voice. Until then, audio passes through unprocessed.",
      "I have read and accept the Terms of Use", "Accept and continue", "Close" },
    { "Términos de Uso", "Lea y acepte para usar Tarvolin Voice. Mientras tanto, el audio pasa sin procesar.",
      "He leído y acepto los Términos de Uso", "Aceptar y continuar", "Cerrar" },
    { "Termini di Utilizzo", "Leggi e accetta per usare Tarvolin Voice. Nel frattempo, l'audio passa senza elaborazione.",
      "Ho letto e accetto i Termini di Utilizzo", "Accetta e continua", "Chiudi" },
};

// One embedded terms text: its bytes and their count, which termsOf and the format test both read
// by length.
struct Resource
{
    const char* data;
    int size;
};

// Same order as rows: index 0 is the Portuguese text, 1 English, 2 Spanish, 3 Italian.
const Resource resources[] = {
    { VoiceBinaryData::termosptBR_txt, VoiceBinaryData::termosptBR_txtSize },
    { VoiceBinaryData::termosen_txt, VoiceBinaryData::termosen_txtSize },
    { VoiceBinaryData::termoses_txt, VoiceBinaryData::termoses_txtSize },
    { VoiceBinaryData::termosit_txt, VoiceBinaryData::termosit_txtSize },
};

// Decodes exactly size bytes as UTF-8, giving the text the overlay's terms box should hold for
// that index; index must be 0 to 3.
juce::String termsOf (int index)
{
    return juce::String::fromUTF8 (resources[index].data, resources[index].size);
}

// Checks every shown text against one language at once, including the selected box item, so a
// language switch that misses any one label fails here; in view-only mode the subtitle must be
// empty, not translated.
void expectTexts (const TermsOverlay& overlay, int index)
{
    const auto& row = rows[index];
    EXPECT_EQ (overlay.languageBox.getSelectedItemIndex(), index);
    EXPECT_EQ (overlay.titleLabel.getText(), utf8 (row.title));
    EXPECT_EQ (overlay.subtitleLabel.getText(), overlay.viewOnly ? juce::String() : utf8 (row.subtitle));
    EXPECT_EQ (overlay.agreeToggle.getButtonText(), utf8 (row.agree));
    EXPECT_EQ (overlay.acceptButton.getButtonText(), utf8 (row.accept));
    EXPECT_EQ (overlay.closeButton.getButtonText(), utf8 (row.close));
    EXPECT_EQ (overlay.termsText.getText(), termsOf (index));
}

// The editor scrolls through a Viewport among its children; this returns the first one found, or
// nullptr when there is none, which callers assert against before use.
juce::Viewport* viewportOf (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport;

    return nullptr;
}

// Callback for overlays whose close or accept action the test does not observe.
void noAction() {}
} // namespace

// The cases show the rule: a language starting with "en", "es" or "it" in either case picks
// English, Spanish or Italian, anything else Portuguese; "EN-us" and "en_GB.UTF-8" give 1 and
// "español" gives 2, while "e" is too short to match and "", "C", "POSIX" and "fr-FR" all give 0.
TEST (TermsLanguage, FollowsHowThePreferredLanguageBegins)
{
    const struct
    {
        const char* language;
        int index;
    } cases[] = {
        { "en-GB", 1 }, { "es-419", 2 }, { "it-CH", 3 }, { "pt-PT", 0 }, { "pt-BR", 0 }, { "EN-us", 1 },
        { "fr-FR", 0 }, { "de", 0 }, { "", 0 }, { "C", 0 }, { "POSIX", 0 }, { "en_GB.UTF-8", 1 },
        { "IT", 3 }, { "e", 0 }, { "español", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        EXPECT_EQ (Terms::languageIndex (utf8 (c.language)), c.index);

        // Setting the preferred language before each construction checks that a new overlay starts
        // on the index languageIndex returned.
        ScopedLanguage language (c.language);
        TermsOverlay overlay (noAction, false);
        expectTexts (overlay, c.index);
    }
}

// The table fixes the lookup order: a non-empty LANGUAGE wins with its first colon-separated entry
// ("it:en" gives "it" over LC_ALL), then LC_ALL, LC_MESSAGES and LANG; an empty LANGUAGE or an
// empty first entry (":en") is passed over and "C" or "POSIX" are skipped, so ":en", C, POSIX,
// en_US ends at "en_US" while a lone "C" ends at "".
TEST (TermsLanguage, ComesFromTheLocaleVariables)
{
    const struct
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
        int index;
    } cases[] = {
        { nullptr, nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8", 1 },
        { "it:en", "es_ES.UTF-8", nullptr, "en_GB.UTF-8", "it", 3 },
        { "", nullptr, "es_MX", "en_GB.UTF-8", "es_MX", 2 },
        { ":en", "C", "POSIX", "en_US", "en_US", 1 },
        { nullptr, "C", nullptr, nullptr, "", 0 },
        { nullptr, nullptr, nullptr, "POSIX", "", 0 },
        { nullptr, nullptr, nullptr, nullptr, "", 0 },
        { nullptr, "fr_FR.UTF-8", nullptr, "en_GB.UTF-8", "fr_FR.UTF-8", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // nullptr marks a variable the case leaves out; all four are declared in one statement
        // inside the loop body, so they go out of scope together at the end of each case.
        tvtest::ScopedEnv language ("LANGUAGE", c.language), all ("LC_ALL", c.all),
                          messages ("LC_MESSAGES", c.messages), lang ("LANG", c.lang);

        EXPECT_EQ (Terms::preferredLanguage(), juce::String (c.expected));
        // View-only mode here shows the initial selection follows the environment in that mode
        // too.
        TermsOverlay overlay (noAction, true);
        EXPECT_EQ (overlay.languageBox.getSelectedItemIndex(), c.index);
    }
}

// In consent mode the close button is never added as a child, and accept starts disabled because
// the tick starts clear.
TEST (TermsOverlay, ConsentModeAcceptFollowsTheTickBox)
{
    ScopedLanguage language ("pt-BR");
    TermsOverlay overlay (noAction, false);

    EXPECT_EQ (overlay.agreeToggle.getParentComponent(), &overlay);
    EXPECT_EQ (overlay.acceptButton.getParentComponent(), &overlay);
    EXPECT_EQ (overlay.closeButton.getParentComponent(), nullptr);
    EXPECT_TRUE (overlay.agreeToggle.isVisible());
    EXPECT_TRUE (overlay.acceptButton.isVisible());

    EXPECT_FALSE (overlay.agreeToggle.getToggleState());
    EXPECT_FALSE (overlay.acceptButton.isEnabled());

    // sendNotificationSync runs the toggle's listeners before setToggleState returns, so the
    // enabled state can be checked on the next line; ticking, unticking and ticking again shows
    // accept follows every change, not only the first.
    overlay.agreeToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (overlay.acceptButton.isEnabled());
    overlay.agreeToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.acceptButton.isEnabled());
    overlay.agreeToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (overlay.acceptButton.isEnabled());
}

TEST (TermsOverlay, ViewOnlyModeHasOnlyACloseButtonAndNoSubtitle)
{
    // Counts calls so the test can show onClick reaches the function given to the constructor
    // exactly once.
    int closes = 0;
    ScopedLanguage language ("en-US");
    TermsOverlay overlay ([&] { ++closes; }, true);

    EXPECT_EQ (overlay.closeButton.getParentComponent(), &overlay);
    EXPECT_TRUE (overlay.closeButton.isVisible());
    EXPECT_EQ (overlay.agreeToggle.getParentComponent(), nullptr);
    EXPECT_EQ (overlay.acceptButton.getParentComponent(), nullptr);
    // The count covers every child added, so any extra component in view-only mode fails here.
    EXPECT_EQ (overlay.getNumChildComponents(), 5);

    // Starts on English and ends on it, passing every other language, so each switch must rewrite
    // the texts from whatever was shown before.
    for (int index : { 1, 0, 2, 3, 1 })
    {
        overlay.languageBox.setSelectedItemIndex (index, juce::sendNotificationSync);
        SCOPED_TRACE (index);
        expectTexts (overlay, index);
        EXPECT_TRUE (overlay.subtitleLabel.getText().isEmpty());
    }

    // onClick is called directly; no mouse event or layout is needed to reach the callback.
    overlay.closeButton.onClick();
    EXPECT_EQ (closes, 1);
}

TEST (TermsOverlay, LanguageChangeKeepsTheTickResetsTheTextsAndScrollsToTheTop)
{
    // A look-and-feel and the full editor size let the terms text be laid out taller than its box,
    // which the scroll check needs.
    VoiceLookAndFeel lnf;
    ScopedLanguage language ("pt-BR");
    TermsOverlay overlay (noAction, false);
    overlay.setLookAndFeel (&lnf);
    overlay.setBounds (0, 0, 1000, 690);
    overlay.agreeToggle.setToggleState (true, juce::sendNotificationSync);

    auto* viewport = viewportOf (overlay.termsText);
    ASSERT_NE (viewport, nullptr);

    for (int index : { 2, 3, 1, 0 })
    {
        SCOPED_TRACE (index);

        // Scrolled down as a reader leaves it, with the caret where it was.
        viewport->setViewPosition (0, 100000);
        ASSERT_GT (viewport->getViewPositionY(), 0) << "the text must be taller than its box";

        // Overwritten by hand, so expectTexts can only pass if the language change sets these
        // texts again.
        overlay.titleLabel.setText ("stale", juce::dontSendNotification);
        overlay.acceptButton.setButtonText ("stale");

        overlay.languageBox.setSelectedItemIndex (index, juce::sendNotificationSync);

        expectTexts (overlay, index);
        EXPECT_EQ (viewport->getViewPositionY(), 0);
        EXPECT_TRUE (overlay.agreeToggle.getToggleState());
        EXPECT_TRUE (overlay.acceptButton.isEnabled());
    }

    // Unticking and then switching shows the tick is carried over in both states, with accept
    // still following it.
    overlay.agreeToggle.setToggleState (false, juce::sendNotificationSync);
    overlay.languageBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.agreeToggle.getToggleState());
    EXPECT_FALSE (overlay.acceptButton.isEnabled());

    // Clears the pointer while lnf is still alive.
    overlay.setLookAndFeel (nullptr);
}

// At 1000 x 690 the layout keeps a 64-pixel margin each side, so content spans x 64 to 936 (width
// 872); the title takes 682 and the language box the last 190, centred on the title (49 + 28/2 =
// 46 + 34/2 = 63). The subtitle starts where the title ends (46 + 34 = 80), the text box runs from
// 110 to 594, and the bottom row ends at 640. Components a mode leaves out keep empty bounds.
TEST (TermsOverlay, BoundsAtTheEditorsSize)
{
    using R = juce::Rectangle<int>;

    for (const bool viewOnly : { false, true })
    {
        SCOPED_TRACE (viewOnly ? "view-only" : "consent");
        TermsOverlay overlay (noAction, viewOnly);
        overlay.setBounds (0, 0, 1000, 690);

        EXPECT_EQ (overlay.titleLabel.getBounds(), R (64, 46, 682, 34));
        EXPECT_EQ (overlay.languageBox.getBounds(), R (746, 49, 190, 28));
        EXPECT_EQ (overlay.subtitleLabel.getBounds(), R (64, 80, 872, 22));
        EXPECT_EQ (overlay.termsText.getBounds(), R (64, 110, 872, 484));
        // The toggle's 672 = 736 - 64 ends where the 200-wide accept button starts; the view-only
        // close button is 140 wide and ends at 936 like accept.
        EXPECT_EQ (overlay.agreeToggle.getBounds(), viewOnly ? R() : R (64, 610, 672, 28));
        EXPECT_EQ (overlay.acceptButton.getBounds(), viewOnly ? R() : R (736, 608, 200, 32));
        EXPECT_EQ (overlay.closeButton.getBounds(), viewOnly ? R (796, 608, 140, 32) : R());
    }
}

// Sweeps 36 widths (0 to 1015 in steps of 29) by 32 heights (0 to 713 in steps of 23), 1152 sizes
// per mode, each laid out by setSize; a child that cannot fit must collapse to empty rather than
// go negative or spill outside.
TEST (TermsOverlay, NoChildGetsANegativeSizeWhenSpaceRunsOut)
{
    for (const bool viewOnly : { false, true })
    {
        TermsOverlay overlay (noAction, viewOnly);

        for (int w = 0; w <= 1040; w += 29)
            for (int h = 0; h <= 720; h += 23)
            {
                overlay.setSize (w, h);

                for (auto* child : overlay.getChildren())
                {
                    ASSERT_GE (child->getWidth(), 0) << w << " x " << h;
                    ASSERT_GE (child->getHeight(), 0) << w << " x " << h;
                    ASSERT_TRUE (overlay.getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty())
                        << w << " x " << h;
                }
            }

        // Painting at no size at all draws nothing and does not fail.
        overlay.setSize (0, 0);
        // The 1-pixel image only gives paint a Graphics target; nothing is read back from it.
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (image);
        overlay.paint (g);
    }
}

TEST (TermsOverlay, PaintDimsTheEditorAndDrawsThePanel)
{
    TermsOverlay overlay (noAction, true);
    overlay.setSize (1000, 690);
    juce::Image image (juce::Image::ARGB, 1000, 690, true);
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }

    // (10, 10) lies outside the panel, so only the dimming layer is painted there; an alpha below
    // full means the layer is translucent over what is beneath.
    const auto dim = image.getPixelAt (10, 10);
    EXPECT_EQ (dim.getAlpha(), 0xF0);
    EXPECT_LE (tvtest::rgbDistance (dim, juce::Colour (0xFF0B0B0D)), 1);

    // Inside the panel, near its top and bottom edges: the gradient's two ends.
    EXPECT_LE (tvtest::rgbDistance (image.getPixelAt (500, 31), Palette::panelTop), 2);
    EXPECT_LE (tvtest::rgbDistance (image.getPixelAt (500, 658), Palette::panelBot), 2);

    // The outline on the panel's left edge is gold.
    const auto edge = tvtest::strongest (image, { 39, 300, 3, 1 }).colour;
    // Gold is checked only as red clearly above blue: the strongest pixel in the 3 x 1 strip at x
    // 39 to 41 must have red more than 20 above blue.
    EXPECT_GT ((int) edge.getRed(), (int) edge.getBlue() + 20);
}

TEST (TermsTexts, EachIsWellFormedVersionOneText)
{
    const char* titles[] = { "Termos de Uso do Tarvolin Voice", "Tarvolin Voice Terms of Use",
                             "Términos de Uso de Tarvolin Voice", "Termini di Utilizzo di Tarvolin Voice" };
    const char* versions[] = { "Versão 1.0", "Version 1.0", "Versión 1.0", "Versione 1.0" };
    const char* names[] = { "Sennheiser", "Shure", "Electro-Voice", "Neumann", "AKG", "Sony", "Royer",
                            "Audio Unit", "VST3", "standalone" };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& r = resources[i];
        ASSERT_NE (r.data, nullptr);
        ASSERT_GT (r.size, 0);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (r.data, r.size));

        // Built with an explicit length so the search for '\0' sees every byte instead of stopping
        // at the first NUL.
        const std::string bytes (r.data, (size_t) r.size);
        EXPECT_EQ (bytes.find ('\r'), std::string::npos);
        EXPECT_EQ (bytes.find ('\0'), std::string::npos);
        EXPECT_NE (bytes.rfind ("\xef\xbb\xbf", 0), 0u);

        // Blank lines are dropped first, so lines[0] is the title however many empty lines
        // separate paragraphs.
        auto lines = juce::StringArray::fromLines (termsOf (i));
        lines.removeEmptyStrings();
        // Three header lines, eleven headings and the closing line make 15, the fewest a
        // conforming text can have; this also keeps lines[2] and the last index valid.
        ASSERT_GE (lines.size(), 15);

        EXPECT_EQ (lines[0], utf8 (titles[i]));
        EXPECT_TRUE (lines[1].startsWith (utf8 (versions[i]))) << lines[1];
        EXPECT_TRUE (lines[2].startsWith (utf8 ("© 2026 Tarvolin."))) << lines[2];
        EXPECT_TRUE (lines[lines.size() - 1].startsWith (utf8 ("Tarvolin Voice · © 2026 Tarvolin · ")));

        // Eleven numbered clauses, in order, each with a heading and a paragraph.
        std::vector<int> numbers;
        // Matches a whole line of digits, a dot, one space and a heading, so "3. Title" captures
        // "3" while "3.Title" or "3 Title" are not headings.
        const std::regex heading (R"((\d+)\. .+)");

        // Stops before the closing line, so lines[l + 1] is always in range for the paragraph
        // check.
        for (int l = 3; l < lines.size() - 1; ++l)
        {
            std::smatch m;
            const auto line = lines[l].toStdString();

            if (std::regex_match (line, m, heading))
            {
                numbers.push_back (std::stoi (m[1]));
                EXPECT_FALSE (std::regex_match (lines[l + 1].toStdString(), heading)) << line;
            }
        }

        // The whole sequence is compared, so a missing, repeated or out-of-order clause number
        // fails.
        EXPECT_EQ (numbers, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

        // A plain substring match: each name only has to appear somewhere in the text.
        for (auto* name : names)
            EXPECT_TRUE (bytes.find (name) != std::string::npos) << name;
    }
}

// Only the Portuguese text is checked, and for exact wording, so any rewording of these two
// sentences fails.
TEST (TermsTexts, MicrophoneClauseSaysWhatTheAboutBoxSays)
{
    const auto portuguese = termsOf (0);
    EXPECT_TRUE (portuguese.contains (utf8 ("Os microfones do Tarvolin Voice são emulações digitais criadas a partir de "
                                            "características sonoras de referência e de dados técnicos publicados. "
                                            "Não são reproduções nem medições oficiais de nenhum microfone físico.")));
    EXPECT_TRUE (portuguese.contains (utf8 ("Sennheiser, Shure, Electro-Voice, Neumann, AKG, Sony e Royer, e os nomes de "
                                            "modelos citados, são marcas de seus respectivos titulares, usadas só para "
                                            "descrever o som de referência. Sem afiliação, patrocínio ou endosso desses "
                                            "fabricantes.")));
}

// The overlay as it covers the editor, for the gallery.
namespace
{
// Renders the overlay on an editor-sized parent with a large label underneath to show the dimming;
// ticked sets the agree box and accept clicks the accept button before rendering. The image is
// returned by value, so it stays usable after every local here is destroyed.
juce::Image renderOverlay (const char* language, bool viewOnly, bool ticked, bool accept = false)
{
    ScopedLanguage preferred (language);
    VoiceLookAndFeel lnf;
    juce::Component editor;
    editor.setLookAndFeel (&lnf);
    editor.setSize (1000, 690);

    // Something beneath, to show the dimming.
    juce::Label beneath ({}, "TARVOLIN VOICE");
    beneath.setFont (VoiceLookAndFeel::titleFont (60.0f));
    beneath.setBounds (0, 0, 1000, 120);
    editor.addAndMakeVisible (beneath);

    TermsOverlay overlay (noAction, viewOnly);
    editor.addAndMakeVisible (overlay);
    overlay.setBounds (editor.getLocalBounds());
    overlay.agreeToggle.setToggleState (ticked, juce::sendNotificationSync);

    if (accept)
        overlay.acceptButton.onClick();

    auto image = tvtest::render (editor, 1.0f, Palette::bgTop);
    // Detaches the children and clears the look-and-feel while all locals are still alive.
    editor.removeAllChildren();
    editor.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (TermsGallery, ConsentAndViewOnly)
{
    // Each render sets its own preferred language, covering three consent states and view-only.
    const auto portuguese = renderOverlay ("pt-BR", false, false);
    const auto english = renderOverlay ("en-GB", false, true);
    const auto italian = renderOverlay ("it-IT", false, false);
    const auto viewOnly = renderOverlay ("es-ES", true, false);

    tvtest::saveToGallery (portuguese, "terms-consent-pt");
    tvtest::saveToGallery (english, "terms-consent-en-ticked");
    tvtest::saveToGallery (italian, "terms-consent-it");
    tvtest::saveToGallery (viewOnly, "terms-view-only-es");

    // The terms text is drawn in its box: light text pixels in its first lines.
    for (const auto* image : { &portuguese, &english, &italian, &viewOnly })
    {
        int light = 0;

        // The scanned area starts just inside the text box at (64, 110) from the bounds test and
        // covers its first lines; more than 100 pixels brighter than 0.5 means text was drawn
        // there.
        for (int y = 112; y < 160; ++y)
            for (int x = 66; x < 600; ++x)
                if (image->getPixelAt (x, y).getBrightness() > 0.5f)
                    ++light;

        EXPECT_GT (light, 100);
    }
}

// The line a failed save shows, for looking at: a folder stands where the record belongs.
TEST (TermsGallery, FailedSave)
{
    // createTempFile only yields a fresh path; creating a folder under it where the settings file
    // would go makes any save there fail.
    const auto config = juce::File::createTempFile ("tv-terms-gallery");
    ASSERT_TRUE (config.getChildFile ("Tarvolin").getChildFile ("Tarvolin Voice.settings").createDirectory());
    {
        // XDG_CONFIG_HOME points at the temporary path only while env is in scope, so both accept
        // clicks run against it.
        tvtest::ScopedEnv env ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
        tvtest::saveToGallery (renderOverlay ("pt-BR", false, true, true), "terms-consent-save-failed-pt");
        tvtest::saveToGallery (renderOverlay ("it-IT", false, true, true), "terms-consent-save-failed-it");
    }
    // Runs after the scope closes, so the variable is restored before the folder is removed.
    config.deleteRecursively();
}
