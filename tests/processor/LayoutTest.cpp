// The seventeen parameters: identifiers, names, ranges, defaults, lists and value texts.
#include "PlainProcessor.h"

#include <PluginProcessor.h>
#include <MicModels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>

namespace
{
// The parameters a processor publishes, by identifier.
class LayoutTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts from a freshly constructed
    // processor with default values.
    TarvolinVoiceProcessor processor;

    // Looks a parameter up by identifier in the processor's state tree. A failed lookup puts the
    // identifier into the failure message.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Turns a plain value into the parameter's normalised form and asks for its text, the same
    // path a host display uses. maxLength is passed on unchanged; TextsAreNeverShortened relies on
    // it having no effect.
    juce::String textFor (const char* id, float value, int maxLength = 0)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), maxLength);
    }
};

// The expected texts in this file are UTF-8 byte strings, such as "°" or "ç". Decoding them here
// makes the comparison character by character.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// One expected row of the layout table, kept in the same order as the processor's parameter list.
struct ParamRow
{
    const char* id;
    const char* name;
    // For a choice or switch, the range is 0 to the last index, with interval 1 and skew 1. For
    // example, micA spans 0 to 9 over ten models.
    float start, end, interval, skew, defaultValue;
};

// Floats: start, end, interval, skew, default. Choices and switches carry 0 in the range.
const ParamRow rows[] = {
    { "micA", "Mic A", 0, 9, 1, 1, 0 },
    { "distA", "Mic A Distance", 2, 30, 0.1f, 0.5f, 8 },
    { "angleA", "Mic A Angle", 0, 90, 1, 1, 0 },
    { "colourA", "Mic A Colour", 0, 1, 0.01f, 1, 0.5f },
    { "micB", "Mic B", 0, 9, 1, 1, 4 },
    { "distB", "Mic B Distance", 2, 30, 0.1f, 0.5f, 15 },
    { "angleB", "Mic B Angle", 0, 90, 1, 1, 0 },
    { "colourB", "Mic B Colour", 0, 1, 0.01f, 1, 0.5f },
    { "blend", "Blend A/B", 0, 1, 0.01f, 1, 0 },
    { "delayB", "Mic B Delay", 0, 5, 0.01f, 0.6f, 0 },
    { "invertB", "Mic B Polarity Invert", 0, 1, 1, 1, 0 },
    { "source", "Recorded With", 0, 11, 1, 1, 0 },
    { "lowCut", "Low Cut", 20, 300, 1, 0.5f, 20 },
    { "noise", "Self Noise", 0, 1, 1, 1, 0 },
    { "input", "Input", -24, 24, 0.1f, 1, 0 },
    { "output", "Output", -24, 24, 0.1f, 1, 0 },
    { "mix", "Mix", 0, 1, 0.01f, 1, 1 },
};
} // namespace

// Walks the parameters in host order against rows[]. Index i must match rows[i], so reordering the
// layout fails here.
TEST_F (LayoutTest, SeventeenParametersInOrderWithNamesRangesAndDefaults)
{
    const auto& params = processor.getParameters();
    // This is an ASSERT rather than an EXPECT, because the loop below indexes params up to 16.
    ASSERT_EQ (params.size(), 17);

    for (int i = 0; i < 17; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        // Choices, switches and floats all have to be ranged parameters, or none of the range
        // checks could run.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        // These are exact float comparisons, so the layout must use the same literals as rows[],
        // such as 0.1f, not a value that is merely close.
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is read back through the normalised form. For distA, the stored normalised
        // default must convert back to exactly 8 under skew 0.5.
        EXPECT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        // The atomic the audio code reads must already hold the plain default at construction,
        // before any host call.
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }

    // These spot-check parameter kinds by position. 0 is micA, 10 is invertB, 11 is source and 13
    // is noise.
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (params[0]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[10]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (params[11]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[13]), nullptr);
}

// Pins the formatting of each kind of value. Distances take one decimal and delays two.
// Percentages round 0.33 to "33 %". lowCut's bottom value 20 reads "Off", but 21 reads "21 Hz".
// Decibels get a "+" only above zero, so 0.1 gives "+0.1 dB" while 0 gives "0.0 dB".
TEST_F (LayoutTest, ValueTexts)
{
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "distA", 8.0f, "8.0 cm" }, { "distB", 15.0f, "15.0 cm" }, { "distA", 2.0f, "2.0 cm" },
        { "distB", 30.0f, "30.0 cm" }, { "distA", 12.3f, "12.3 cm" },
        { "angleA", 0.0f, "0°" }, { "angleA", 45.0f, "45°" }, { "angleB", 90.0f, "90°" },
        { "colourA", 0.5f, "50 %" }, { "colourB", 0.0f, "0 %" }, { "blend", 0.0f, "0 %" },
        { "blend", 0.33f, "33 %" }, { "mix", 1.0f, "100 %" }, { "mix", 0.07f, "7 %" },
        { "delayB", 0.0f, "0.00 ms" }, { "delayB", 5.0f, "5.00 ms" }, { "delayB", 1.25f, "1.25 ms" },
        { "lowCut", 20.0f, "Off" }, { "lowCut", 21.0f, "21 Hz" }, { "lowCut", 80.0f, "80 Hz" },
        { "lowCut", 300.0f, "300 Hz" },
        { "input", 0.0f, "0.0 dB" }, { "input", 0.1f, "+0.1 dB" }, { "input", -24.0f, "-24.0 dB" },
        { "output", 3.5f, "+3.5 dB" }, { "output", -12.0f, "-12.0 dB" }, { "output", 24.0f, "+24.0 dB" },
        { "input", -0.1f, "-0.1 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), utf8 (c.text)) << c.id << " " << c.value;
}

// On a fresh processor, each parameter's text must be the text of its default. For micA that is
// index 0 and for micB index 4 of the model list, and for switches it is "Off".
TEST_F (LayoutTest, DefaultsShowTheirTexts)
{
    struct Case { const char* id; const char* text; };
    const Case cases[] = {
        { "micA", "TL Live 835" }, { "distA", "8.0 cm" }, { "angleA", "0°" }, { "colourA", "50 %" },
        { "micB", "TL Studio 87" }, { "distB", "15.0 cm" }, { "angleB", "0°" }, { "colourB", "50 %" },
        { "blend", "0 %" }, { "delayB", "0.00 ms" }, { "invertB", "Off" }, { "source", "Neutro (sem correção)" },
        { "lowCut", "Off" }, { "noise", "Off" }, { "input", "0.0 dB" }, { "output", "0.0 dB" }, { "mix", "100 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (param (c.id).getCurrentValueAsText(), utf8 (c.text)) << c.id;
}

TEST_F (LayoutTest, AccentedTextsAreDecodedAsUtf8)
{
    // "45°" has three characters only if the degree sign was decoded as a single code point,
    // U+00B0. Taken as raw bytes, it would give four.
    const auto degrees = textFor ("angleA", 45.0f);
    ASSERT_EQ (degrees.length(), 3);
    EXPECT_EQ (degrees[2], (juce::juce_wchar) 0x00B0);

    const auto neutral = param ("source").getCurrentValueAsText();
    // "Neutro (sem correção)" is 21 characters once decoded. Read as bytes, ç and ã would each
    // count twice, giving 23.
    EXPECT_EQ (neutral.length(), 21);
    EXPECT_TRUE (neutral.containsChar ((juce::juce_wchar) 0x00E7)); // ç
    EXPECT_TRUE (neutral.containsChar ((juce::juce_wchar) 0x00E3)); // ã

    auto* source = dynamic_cast<juce::AudioParameterChoice*> (&param ("source"));
    ASSERT_NE (source, nullptr);
    // Entry 6 of the source list is the U 47 (válvula) model, as the expected list in
    // ChoiceListsFollowTheCatalogue shows.
    const auto valve = source->choices[6];
    EXPECT_TRUE (valve.containsChar ((juce::juce_wchar) 0x00E1)) << valve; // á of "válvula"
}

// Every maxLength here is shorter than the text, yet the full text must come back. For example,
// "150 Hz" is returned even with a limit of 2.
TEST_F (LayoutTest, TextsAreNeverShortened)
{
    EXPECT_EQ (textFor ("distA", 8.0f, 3), "8.0 cm");
    EXPECT_EQ (textFor ("input", -24.0f, 3), "-24.0 dB");
    EXPECT_EQ (textFor ("lowCut", 150.0f, 2), "150 Hz");
    EXPECT_EQ (textFor ("mix", 1.0f, 1), "100 %");
}

TEST_F (LayoutTest, SkewedMidpoints)
{
    // start + (end - start) * 0.5^(1 / skew), then snapped to the interval.
    auto midpoint = [] (double start, double end, double interval, double skew)
    {
        // Worked values: distance uses 0.5^(1/0.5) = 0.25, giving 2 + 28 × 0.25 = 9. lowCut gives
        // 20 + 280 × 0.25 = 90. The delay uses 0.5^(1/0.6) ≈ 0.315, giving 5 × 0.315 ≈ 1.575.
        const double raw = start + (end - start) * std::pow (0.5, 1.0 / skew);
        // Snapping to the interval turns 1.5749… into 1.57 for the delay. The 9 and 90 already sit
        // on their grids.
        return start + std::round ((raw - start) / interval) * interval;
    };

    EXPECT_NEAR (midpoint (2, 30, 0.1, 0.5), 9.0, 1e-9);
    EXPECT_NEAR (midpoint (20, 300, 1, 0.5), 90.0, 1e-9);
    EXPECT_NEAR (midpoint (0, 5, 0.01, 0.6), 1.57, 1e-9);

    // The layout's ranges must give the same midpoints the formula does. This ties skew 0.5 and
    // skew 0.6 to their audible centres.
    EXPECT_NEAR (param ("distA").convertFrom0to1 (0.5f), 9.0f, 1e-4f);
    EXPECT_NEAR (param ("distB").convertFrom0to1 (0.5f), 9.0f, 1e-4f);
    EXPECT_NEAR (param ("lowCut").convertFrom0to1 (0.5f), 90.0f, 1e-4f);
    EXPECT_NEAR (param ("delayB").convertFrom0to1 (0.5f), 1.57f, 1e-4f);

    EXPECT_EQ (param ("distA").getText (0.5f, 0), "9.0 cm");
    EXPECT_EQ (param ("lowCut").getText (0.5f, 0), "90 Hz");
    EXPECT_EQ (param ("delayB").getText (0.5f, 0), "1.57 ms");
    // Linear ranges stay linear.
    EXPECT_EQ (param ("angleA").getText (0.5f, 0), utf8 ("45°"));
    // With skew 1, the centre is the arithmetic mean: (-24 + 24) / 2 = 0, shown without a sign.
    EXPECT_EQ (param ("input").getText (0.5f, 0), "0.0 dB");
}

// Both mic lists must be the engine's catalogue in catalogue order, so a choice index means the
// same model in the processor and the engine.
TEST_F (LayoutTest, ChoiceListsFollowTheCatalogue)
{
    const auto& models = tvn::micModels();
    // The catalogue size is asserted first, so models[i] below stays in bounds for i up to 9.
    ASSERT_EQ (models.size(), 10u);

    for (const char* id : { "micA", "micB" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (choice->choices.size(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (choice->choices[i], utf8 (models[(size_t) i].name));
    }

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("micA")).getIndex(), 0);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("micB")).getIndex(), 4);

    auto& source = dynamic_cast<juce::AudioParameterChoice&> (param ("source"));
    // Twelve entries, matching source's range 0 to 11. Entry 0 is the neutral, uncorrected choice
    // and is also the default.
    const juce::StringArray expected {
        utf8 ("Neutro (sem correção)"),
        "Sennheiser e835 (real)", "Shure SM58 (real)", "Shure SM7B (real)", "Electro-Voice RE20 (real)",
        "Neumann U 87 Ai (real)", utf8 ("Neumann U 47 (válvula) (real)"), "AKG C414 (real)",
        "Sony C-800G (real)", "Royer R-121 (fita) (real)", "Neumann KMS 105 (real)",
        "Headset / notebook",
    };
    EXPECT_EQ (source.choices, expected);
    EXPECT_EQ (source.getIndex(), 0);
}

// createLayout is static and needs no processor. Each call must build its own parameter objects
// that describe the same parameters.
TEST (LayoutBuild, BuildsWithoutAProcessorAndEveryCallIsNewAndEqual)
{
    auto first = TarvolinVoiceProcessor::createLayout();
    auto second = TarvolinVoiceProcessor::createLayout();

    // Hand both to plain processors so their parameters can be compared.
    tvtest::PlainProcessor a (std::move (first)), b (std::move (second));
    ASSERT_EQ (a.getParameters().size(), 17);
    ASSERT_EQ (b.getParameters().size(), 17);

    for (int i = 0; i < 17; ++i)
    {
        auto* pa = a.getParameters()[i];
        auto* pb = b.getParameters()[i];
        // The two layouts must not share parameter objects. Equal names, defaults and value lists
        // then show that both calls built the same description.
        EXPECT_NE (pa, pb);
        EXPECT_EQ (pa->getName (100), pb->getName (100));
        EXPECT_EQ (pa->getDefaultValue(), pb->getDefaultValue());
        EXPECT_EQ (pa->getAllValueStrings(), pb->getAllValueStrings());
        EXPECT_EQ (pa->getCurrentValueAsText(), pb->getCurrentValueAsText());
    }
}

namespace
{
// A numeric punctuation that writes a comma as the decimal separator.
struct CommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};
} // namespace

TEST_F (LayoutTest, TextsKeepAPointWhateverTheGlobalLocale)
{
    // std::locale::global returns the locale it replaces, which is restored below. The new locale
    // owns the CommaPunct facet, so nothing is deleted here.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaPunct));

    const auto distance = textFor ("distA", 8.0f);
    const auto delay = textFor ("delayB", 1.25f);
    const auto gain = textFor ("input", -3.5f);

    // The global locale is put back before any expectation, so later tests always run under the
    // previous locale.
    std::locale::global (previous);

    // The decimal point survives a comma-writing global locale, so value texts do not depend on
    // the user's system settings.
    EXPECT_EQ (distance, "8.0 cm");
    EXPECT_EQ (delay, "1.25 ms");
    EXPECT_EQ (gain, "-3.5 dB");
}
