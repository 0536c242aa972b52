// Saved state: the block's form, the round trip, blocks that are ignored, hostile input.
#include "Parameters.h"

#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using testparams::raw;
using testparams::setPlain;
using Bytes = std::vector<char>;

struct Snapshot
{
    std::array<float, 17> values {};
    int program = 0;

    bool operator== (const Snapshot& other) const
    {
        return program == other.program && std::memcmp (values.data(), other.values.data(), sizeof (values)) == 0;
    }
};

Snapshot snapshot (TarvolinVoiceProcessor& processor)
{
    Snapshot s;
    for (size_t i = 0; i < s.values.size(); ++i)
        s.values[i] = processor.apvts.getRawParameterValue (testparams::ids[i])->load();
    s.program = processor.getCurrentProgram();
    return s;
}

// All seventeen away from their defaults and from every preset.
void moveAllSeventeen (TarvolinVoiceProcessor& processor)
{
    const std::pair<const char*, float> values[] = {
        { "micA", 6.0f }, { "distA", 23.4f }, { "angleA", 37.0f }, { "colourA", 0.83f }, { "micB", 9.0f },
        { "distB", 2.7f }, { "angleB", 81.0f }, { "colourB", 0.12f }, { "blend", 0.66f }, { "delayB", 3.21f },
        { "invertB", 1.0f }, { "source", 7.0f }, { "lowCut", 143.0f }, { "noise", 1.0f }, { "input", -7.3f },
        { "output", 4.9f }, { "mix", 0.27f },
    };
    for (const auto& [id, value] : values)
        setPlain (processor, id, value);
}

Bytes save (TarvolinVoiceProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void restore (TarvolinVoiceProcessor& processor, const Bytes& bytes)
{
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

void putLength (Bytes& bytes, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t> (4 + i)] = static_cast<char> ((length >> (8 * i)) & 0xff);
}

// A block as the framework writes it around the given text.
Bytes block (const std::string& text)
{
    const auto all = std::string ("VC2!\0\0\0\0", 8) + text + std::string (1, '\0');
    Bytes bytes (all.begin(), all.end());
    putLength (bytes, static_cast<std::uint32_t> (text.size()));
    return bytes;
}

std::string textOf (const Bytes& bytes)
{
    return std::string (bytes.begin() + 8, bytes.end() - 1);
}

// A state text with the given root tag and attributes, restoring distA and mix.
std::string stateText (const std::string& tag, const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + rootAttributes
           + "><PARAM id=\"distA\" value=\"12.5\"/><PARAM id=\"mix\" value=\"0.25\"/></" + tag + ">";
}

// A processor away from its defaults, so that any accepted change shows.
struct StateFixture : ::testing::Test
{
    TarvolinVoiceProcessor processor;

    void SetUp() override
    {
        moveAllSeventeen (processor);
        processor.applyPreset (5);
        setPlain (processor, "distA", 27.0f);
    }
};

// The normalised values the processor announces to the host, in order.
struct Announcements : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> values;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

bool finiteAndInRange (TarvolinVoiceProcessor& processor)
{
    for (const char* id : testparams::ids)
    {
        const auto value = raw (processor, id);
        const auto& range = processor.apvts.getParameter (id)->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return false;
    }
    return true;
}
} // namespace

TEST (State, RoundTripIntoNewInstanceRestoresValuesAndProgramWithoutAPreset)
{
    TarvolinVoiceProcessor original;
    original.setCurrentProgram (8);
    moveAllSeventeen (original);
    const auto saved = snapshot (original);
    ASSERT_EQ (saved.program, 8);

    const auto bytes = save (original);
    TarvolinVoiceProcessor copy;
    restore (copy, bytes);

    EXPECT_EQ (snapshot (copy), saved);
    EXPECT_NEAR (raw (copy, "distA"), 23.4f, 1.0e-4f); // preset 8 would give 15
    EXPECT_EQ (raw (copy, "invertB"), 1.0f);

    // Saving the copy again gives the same bytes.
    EXPECT_EQ (save (copy), bytes);
}

// A host can leave a switch at a value that reads the same as the restored one (0.3 is
// off, 0.7 on). After the restore it holds the restored value itself, and the host is
// told; a block that is ignored leaves it alone.
TEST (State, RestoreGivesSwitchesTheirSavedValueAndTellsTheHost)
{
    TarvolinVoiceProcessor processor;
    setPlain (processor, "noise", 1.0f);
    const auto bytes = save (processor); // invertB off, noise on

    auto& invertB = *processor.apvts.getParameter ("invertB");
    auto& noise = *processor.apvts.getParameter ("noise");
    invertB.setValueNotifyingHost (0.3f);
    noise.setValueNotifyingHost (0.7f);
    ASSERT_EQ (raw (processor, "invertB"), 0.0f);
    ASSERT_EQ (raw (processor, "noise"), 1.0f);
    ASSERT_EQ (invertB.getValue(), 0.3f);

    Announcements host;
    processor.addListener (&host);

    restore (processor, block ("hello"));
    EXPECT_EQ (invertB.getValue(), 0.3f);
    EXPECT_EQ (noise.getValue(), 0.7f);
    EXPECT_TRUE (host.values.empty());

    restore (processor, bytes);
    EXPECT_EQ (invertB.getValue(), 0.0f);
    EXPECT_EQ (noise.getValue(), 1.0f);
    const std::vector<std::pair<int, float>> expected { { invertB.getParameterIndex(), 0.0f },
                                                        { noise.getParameterIndex(), 1.0f } };
    EXPECT_EQ (host.values, expected);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Every parameter now reads what a new instance reads from the same block, and
    // restoring it again announces nothing.
    TarvolinVoiceProcessor fresh;
    restore (fresh, bytes);
    for (const char* id : testparams::ids)
        EXPECT_EQ (processor.apvts.getParameter (id)->getValue(), fresh.apvts.getParameter (id)->getValue()) << id;

    host.values.clear();
    restore (processor, bytes);
    EXPECT_TRUE (host.values.empty());
    processor.removeListener (&host);
}

TEST (State, BlockHasTheFrameworkWrapperAroundOneLineOfXml)
{
    TarvolinVoiceProcessor processor;
    processor.setCurrentProgram (6);

    juce::MemoryBlock block;
    block.setSize (100000);
    block.fillWith (0xAA); // whatever it held before is dropped
    processor.getStateInformation (block);

    const auto* b = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (b), 4), "VC2!");
    const std::uint32_t length = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t> (b[7]) << 24);
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (b[size - 1], 0);

    const std::string text (reinterpret_cast<const char*> (b) + 8, length);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TarvolinVoice ", 0), 0u) << text;
    EXPECT_NE (text.find (" program=\"6\""), std::string::npos) << text;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TarvolinVoice");
    EXPECT_EQ (xml->getNumChildElements(), 17);
    for (const char* id : testparams::ids)
    {
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ (static_cast<float> (param->getDoubleAttribute ("value")), raw (processor, id)) << id;
    }

    // The live tree never receives "program" from a save.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("program"));
}

TEST_F (StateFixture, BlocksThatAreNotThePluginsOwnAreIgnored)
{
    const auto valid = save (processor);
    const auto before = snapshot (processor);

    auto withByte = [&] (size_t index, char value) { auto b = valid; b[index] = value; return b; };
    auto withLength = [&] (std::uint32_t length) { auto b = valid; putLength (b, length); return b; };

    std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE TarvolinVoice [<!ENTITY v \"12.5\">]>"
                          "<TarvolinVoice program=\"3\"><PARAM id=\"distA\" value=\"&v;\"/></TarvolinVoice>";
    // Each entity expands to ten of the one before: 10^9 characters in the end.
    std::string laughs = "<!DOCTYPE TarvolinVoice [<!ENTITY a \"aaaaaaaaaa\">";
    for (char e = 'b'; e <= 'i'; ++e)
    {
        laughs += std::string ("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += std::string ("&") + static_cast<char> (e - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><TarvolinVoice program=\"3\"><PARAM id=\"distA\" value=\"12.5\" x=\"&i;\"/></TarvolinVoice>";

    std::string deep = "<TarvolinVoice program=\"3\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    std::string manyAttributes = " base64:b=\"3.AAAA\"";
    for (int i = 0; i < 300; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";

    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "empty", {} },
        { "header only", Bytes (valid.begin(), valid.begin() + 8) },
        { "header and one byte of text", Bytes (valid.begin(), valid.begin() + 9) },
        { "wrong magic", withByte (0, 'X') },
        { "magic in the other byte order", [&] { auto b = valid; std::memcpy (b.data(), "!2CV", 4); return b; }() },
        { "length 0", withLength (0) },
        { "length -1", withLength (0xffffffffu) },
        { "length INT_MIN", withLength (0x80000000u) },
        { "empty text", withByte (8, 0) },
        { "malformed xml", block ("<TarvolinVoice program=\"3\"><PARAM id=\"distA\" value=\"12.5\"/>") },
        { "unmatched quote", block ("<TarvolinVoice program=\"3><PARAM id=\"distA\" value=\"12.5\"/></TarvolinVoice>") },
        { "not xml", block ("hello") },
        { "another root tag", block (stateText ("OtherPlugin", " program=\"3\"")) },
        { "root tag with a prefix", block (stateText ("TarvolinVoiceX", " program=\"3\"")) },
        { "document type", block (doctype) },
        { "document type with nested entities", block (laughs) },
        { "deep nesting", block (deep) },
        { "processing instruction inside the root",
          block ("<TarvolinVoice program=\"3\"><?x?>text<PARAM id=\"distA\" value=\"12.5\"/></TarvolinVoice>") },
        { "markup as an entity name",
          block ("<TarvolinVoice program=\"3\">&<PARAM id=\"distA\" value=\"12.5\"/>;</TarvolinVoice>") },
        { "malformed UTF-8", block (stateText ("TarvolinVoice", " note=\"\xed\"")) },
        { "overlong UTF-8", block (stateText ("TarvolinVoice", " note=\"\xc0\x80\"")) },
        { "UTF-8 surrogate", block (stateText ("TarvolinVoice", " note=\"\xed\xa0\x80\"")) },
        { "binary attribute larger than its data", block (stateText ("TarvolinVoice", " base64:b=\"2000000000.AAAA\"")) },
        { "binary attribute of negative size", block (stateText ("TarvolinVoice", " base64:b=\"-1.AAAA\"")) },
        { "binary attribute among too many attributes", block (stateText ("TarvolinVoice", manyAttributes)) },
    };

    for (const auto& c : cases)
    {
        restore (processor, valid);
        ASSERT_EQ (snapshot (processor), before);
        processor.setStateInformation (c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<int> (c.bytes.size()));
        EXPECT_EQ (snapshot (processor), before) << c.what;
    }

    // A negative size is ignored as well.
    processor.setStateInformation (valid.data(), -1);
    EXPECT_EQ (snapshot (processor), before);
}

TEST_F (StateFixture, RootTagDifferingOnlyInCaseIsAccepted)
{
    for (const char* tag : { "TARVOLINVOICE", "tarvolinvoice", "TarvolinVoice" })
    {
        SCOPED_TRACE (tag);
        setPlain (processor, "distA", 27.0f);
        restore (processor, block (stateText (tag, " program=\"2\"")));
        EXPECT_NEAR (raw (processor, "distA"), 12.5f, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "mix"), 0.25f, 1.0e-6f);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
    }
}

// "program" is read as the framework reads an integer and kept as it is; one that
// names no preset is answered as -1, no program. The parameters come from the state
// either way.
TEST_F (StateFixture, ProgramIsRestoredWithoutApplyingAPreset)
{
    const struct
    {
        const char* attributes;
        int stored;
        int answered;
    } cases[] = {
        { "", 0, 0 },
        { " program=\"9\"", 9, 9 },
        { " program=\" 7\"", 7, 7 },
        { " program=\"abc\"", 0, 0 },
        { " program=\"4294967299\"", 3, 3 }, // wraps at 32 bits
        { " program=\"10\"", 10, -1 },
        { " program=\"25\"", 25, -1 },
        { " program=\"-3\"", -3, -1 },
        { " program=\"2147483647\"", 2147483647, -1 },
        { " program=\"-2147483648\"", -2147483647 - 1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        processor.setCurrentProgram (5);
        setPlain (processor, "distA", 27.0f);
        restore (processor, block (stateText ("TarvolinVoice", c.attributes)));
        EXPECT_EQ (processor.getCurrentProgram(), c.answered);
        EXPECT_NE (textOf (save (processor)).find (" program=\"" + std::to_string (c.stored) + "\""), std::string::npos);
        EXPECT_NEAR (raw (processor, "distA"), 12.5f, 1.0e-4f);
        EXPECT_NEAR (raw (processor, "mix"), 0.25f, 1.0e-6f);
    }

    restore (processor, block (stateText ("TarvolinVoice", " program=\"99999999999999999999\"")));
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_TRUE (processor.getProgramName (processor.getCurrentProgram()).isEmpty());
}

TEST_F (StateFixture, TextEndsAtTheDataOrAtAZeroByte)
{
    const auto text = stateText ("TarvolinVoice", " program=\"4\"");

    // Length field far larger than the data, no trailing zero: the text ends with the data.
    // The vector holds exactly the block, so a read past it shows under a sanitizer.
    Bytes noZero = block (text);
    noZero.pop_back();
    putLength (noZero, 0x7fffffffu);
    restore (processor, noZero);
    EXPECT_NEAR (raw (processor, "distA"), 12.5f, 1.0e-4f);
    EXPECT_EQ (processor.getCurrentProgram(), 4);

    // A zero byte inside the text ends it; what follows is never read.
    setPlain (processor, "distA", 27.0f);
    Bytes trailing = block (text + std::string (1, '\0') + "<garbage");
    restore (processor, trailing);
    EXPECT_NEAR (raw (processor, "distA"), 12.5f, 1.0e-4f);

    // A text cut short by its length field inside an element is malformed and ignored.
    setPlain (processor, "distA", 27.0f);
    const auto before = snapshot (processor);
    Bytes cut = block (text);
    putLength (cut, static_cast<std::uint32_t> (text.find ("value") + 3));
    restore (processor, cut);
    EXPECT_EQ (snapshot (processor), before);

    // Character references left open at the end of the text, in content and in an attribute.
    for (const char* open : { "<TarvolinVoice><PARAM id=\"distA\" value=\"12.5\"/>&#x",
                              "<TarvolinVoice><PARAM id=\"distA\" value=\"12.5\"/>&#x4",
                              "<TarvolinVoice><PARAM id=\"distA\" value=\"&#x", "<TarvolinVoice a=\"&#" })
    {
        Bytes exact = block (open);
        exact.pop_back();
        restore (processor, exact);
        EXPECT_TRUE (finiteAndInRange (processor));
    }

    // Data ending inside a multi-byte UTF-8 sequence, with a huge length field: the text
    // is not well-formed UTF-8 and is ignored.
    for (const char* tail : { "\xc3", "\xe2\x82", "\xf0", "\xf0\x9f\x98", "\xff" })
    {
        setPlain (processor, "distA", 27.0f);
        const auto beforeTail = snapshot (processor);
        Bytes truncated = block (text + tail);
        truncated.pop_back();
        putLength (truncated, 0x7fffffffu);
        restore (processor, truncated);
        EXPECT_EQ (snapshot (processor), beforeTail);
    }
}

// Values that are not finite numbers take the default; out-of-range values are clamped.
TEST_F (StateFixture, RestoredValuesAreFiniteAndInRange)
{
    TarvolinVoiceProcessor fresh;
    const struct
    {
        const char* id;
        const char* value;
        float expected;
    } cases[] = {
        { "distA", "nan", raw (fresh, "distA") },
        { "distA", "NaN", raw (fresh, "distA") },
        { "distA", "inf", raw (fresh, "distA") },
        { "distA", "-inf", raw (fresh, "distA") },
        { "mix", "nan", 1.0f },
        { "micB", "nan", 4.0f },
        { "invertB", "nan", 0.0f },
        { "lowCut", "-inf", 20.0f },
        { "distA", "1000", 30.0f },
        { "distA", "-5", 2.0f },
        { "distA", "1e300", 30.0f },
        { "distA", "-1e300", 2.0f },
        { "input", "1e39", 24.0f },
        { "distA", "1e99999999999", raw (fresh, "distA") }, // infinite
        { "distA", "-1e+0000000000099999999999", raw (fresh, "distA") },
        { "distA", "5e-99999999999", 2.0f },                 // zero, clamped to the start
        { "distA", "1.5e0000000000001", 15.0f },
        { "micA", "99", 9.0f },
        { "micA", "-4", 0.0f },
        { "invertB", "7", 1.0f },
        { "delayB", "12", 5.0f },
        { "angleB", "3.6", 4.0f },  // snapped to the step
        { "distA", "abc", 2.0f },   // the framework reads 0, clamped to the start
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " = " + c.value);
        restore (processor, block ("<TarvolinVoice program=\"1\"><PARAM id=\"" + std::string (c.id) + "\" value=\"" + c.value
                                   + "\"/></TarvolinVoice>"));
        EXPECT_NEAR (raw (processor, c.id), c.expected, 1.0e-4f);
        EXPECT_TRUE (finiteAndInRange (processor));
        EXPECT_TRUE (std::isfinite (processor.apvts.getParameter (c.id)->getValue()));
    }

    // The framework matches children to parameters by "id" whatever their tag.
    restore (processor, block ("<TarvolinVoice><OTHER id=\"blend\" value=\"nan\"/></TarvolinVoice>"));
    EXPECT_EQ (raw (processor, "blend"), 0.0f);
    EXPECT_TRUE (finiteAndInRange (processor));
}

// Attributes and children a restored tree brought along are written again, on one line.
TEST_F (StateFixture, ForeignContentIsKeptAndWrittenAgainOnOneLine)
{
    const auto binary = "base64:blob=\"" + juce::MemoryBlock ("binary data", 11).toBase64Encoding().toStdString() + "\"";
    restore (processor, block ("<TarvolinVoice program=\"2\" note=\"line one&#10;line two\" place=\"Est\xc3\xba" "dio\">"
                               "<PARAM id=\"distA\" value=\"12.5\"/><Extra a=\"1\" " + binary
                               + "><Inner/></Extra></TarvolinVoice>"));
    ASSERT_NEAR (raw (processor, "distA"), 12.5f, 1.0e-4f);

    const auto text = textOf (save (processor));
    EXPECT_EQ (text.find ('\n'), std::string::npos) << text;
    EXPECT_NE (text.find ("note=\"line one&#10;line two\""), std::string::npos) << text;
    EXPECT_NE (text.find ("place=\"Est&#250;dio\""), std::string::npos) << text;
    EXPECT_NE (text.find ("<Extra a=\"1\" " + binary + "><Inner/></Extra>"), std::string::npos) << text;
    EXPECT_NE (text.find (" program=\"2\""), std::string::npos) << text;
}

// Thousands of damaged copies of a valid state and random blocks: no crash, and every
// parameter stays finite and in range.
TEST (StateRobustness, MutatedTruncatedAndRandomBlocks)
{
    const auto started = std::chrono::steady_clock::now();

    TarvolinVoiceProcessor source;
    moveAllSeventeen (source);
    source.setCurrentProgram (7);
    const auto valid = save (source);

    TarvolinVoiceProcessor processor;
    std::mt19937 rng (20240611u);
    auto uniform = [&rng] (size_t n) { return static_cast<size_t> (std::uniform_int_distribution<size_t> (0, n - 1) (rng)); };
    const char interesting[] = { '<', '>', '/', '"', '\'', '=', '&', ';', '#', '!', '?', '-', '\0', '\n', ' ', 'x', '9', '.',
                                 static_cast<char> (0xc3), static_cast<char> (0xf0), static_cast<char> (0x80),
                                 static_cast<char> (0xff) };

    constexpr int iterations = 20000;
    const std::string tokens[] = { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "99999999999", "\" value=\"nan",
                                   "<!DOCTYPE x>", "&#0;", "&#xFFFFFFFF;", "&lt;", "<a>", "</a>", "<![CDATA[", "]]>",
                                   "<!--", "-->", "base64:" };
    int accepted = 0;
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        Bytes bytes = valid;
        switch (iteration % 4)
        {
            case 0: // overwrite a few bytes, mostly in the text
            case 1:
            {
                const auto edits = 1 + uniform (6);
                for (size_t e = 0; e < edits; ++e)
                {
                    const auto at = (iteration % 16 == 0) ? uniform (12) : uniform (bytes.size());
                    bytes[at] = (uniform (2) == 0) ? interesting[uniform (sizeof (interesting))]
                                                   : static_cast<char> (uniform (256));
                }
                break;
            }
            case 2: // insert a token, truncate, sometimes claiming the full length, and splice
            {
                if (uniform (2) == 0)
                {
                    const auto& token = tokens[uniform (std::size (tokens))];
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (8 + uniform (bytes.size() - 9)),
                                  token.begin(), token.end());
                    break;
                }
                bytes.resize (uniform (bytes.size() + 1));
                if (bytes.size() > 20 && uniform (2) == 0)
                {
                    const auto from = uniform (bytes.size());
                    const auto to = uniform (bytes.size());
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (to), valid.begin() + 8,
                                  valid.begin() + 8 + static_cast<std::ptrdiff_t> (from % (valid.size() - 9)));
                }
                break;
            }
            default: // random bytes, often behind a valid header
            {
                bytes.resize (uniform (400));
                for (auto& b : bytes)
                    b = (uniform (3) == 0) ? interesting[uniform (sizeof (interesting))] : static_cast<char> (uniform (256));
                if (bytes.size() >= 8 && uniform (2) == 0)
                {
                    std::memcpy (bytes.data(), valid.data(), 4);
                    putLength (bytes, static_cast<std::uint32_t> (uniform (2) == 0 ? bytes.size() - 8 : rng()));
                }
                break;
            }
        }

        const auto before = snapshot (processor);
        processor.setStateInformation (bytes.empty() ? nullptr : bytes.data(), static_cast<int> (bytes.size()));
        if (! (snapshot (processor) == before))
            ++accepted;

        ASSERT_TRUE (finiteAndInRange (processor)) << "iteration " << iteration;

        // A state the processor took is saved again as a well-formed block.
        if (iteration % 50 == 0)
        {
            const auto again = save (processor);
            ASSERT_GE (again.size(), 9u);
            ASSERT_EQ (again.back(), 0);
        }
    }

    // The mutations reach the parser and the parameters, not only the header checks.
    EXPECT_GT (accepted, iterations / 100);

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ mutation ] " << iterations << " blocks in " << seconds << " s, " << accepted << " changed the state\n";
}
