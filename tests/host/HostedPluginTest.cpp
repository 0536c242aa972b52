// Loads the built "Tarvolin Voice.vst3" bundle through JUCE's VST3 host, as a DAW
// would, and checks what the host sees: identity, parameters, bus layouts, audio,
// programs and saved state. Nothing of the plug-in's own code is linked here.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Each test process gets its own config and home folders, so the consent record the
// plug-in reads is the one written here and the user's own is never touched.
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char folder[] = "/tmp/tv-host-XXXXXX";
        ASSERT_NE (mkdtemp (folder), nullptr);
        root = juce::File (folder);
        configHome = root.getChildFile ("config");
        ASSERT_TRUE (configHome.createDirectory());
        ASSERT_TRUE (root.getChildFile ("home").createDirectory());
        setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);

        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juceInit.reset();
        root.deleteRecursively();
    }

    static inline juce::File configHome;

private:
    juce::File root;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new HostEnvironment);

// The bundle this build made, or another copy (an installed one) named by the
// environment variable TV_VST3_BUNDLE.
const juce::File bundle = []
{
    const char* other = std::getenv ("TV_VST3_BUNDLE");
    if (other != nullptr && *other != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (other));
    return juce::File (juce::String::fromUTF8 (TV_VST3_BUNDLE));
}();
constexpr int numOwnParameters = 17;

class HostedPlugin : public ::testing::Test
{
protected:
    // Writes or removes the consent record that a new instance reads when it is built.
    static void setConsent (bool accepted)
    {
        const auto record = HostEnvironment::configHome.getChildFile ("Tarvolin")
                                                       .getChildFile ("Tarvolin Voice.settings");
        if (! accepted)
        {
            record.deleteFile();
            ASSERT_FALSE (record.exists());
            return;
        }

        ASSERT_TRUE (record.getParentDirectory().createDirectory());
        ASSERT_TRUE (record.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<PROPERTIES>\n"
                                             "  <VALUE name=\"termsVersion\" val=\"1.0\"/>\n"
                                             "</PROPERTIES>\n"));
    }

    // The bundle's one plug-in, as a host's scan finds it.
    static const juce::PluginDescription& description()
    {
        static const auto found = []
        {
            juce::OwnedArray<juce::PluginDescription> types;
            juce::VST3PluginFormat().findAllTypesForFile (types, bundle.getFullPathName());
            return types.size() == 1 ? *types[0] : juce::PluginDescription();
        }();
        return found;
    }

    // A new instance, built the way a host builds one.
    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = juce::VST3PluginFormat().createInstanceFromDescription (description(), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& p, int index)
    {
        return *p.getParameters()[index];
    }

    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        ASSERT_EQ (description().name, "Tarvolin Voice") << "the bundle's plug-in was not found";
    }
};

// A voice-like signal: a 140 Hz harmonic series falling off like a glottal source,
// with a slow level swell; each channel a little different.
juce::AudioBuffer<float> voice (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const double f0 = 140.0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            double s = 0.0;
            for (int k = 1; k * f0 < std::min (8000.0, 0.45 * sampleRate); ++k)
                s += std::sin (2.0 * juce::MathConstants<double>::pi * k * f0 * t + 0.3 * k * (ch + 1)) / k;
            buffer.setSample (ch, i, (float) (0.2 * s * (0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t))));
        }
    return buffer;
}

// Runs the whole buffer through the instance in host blocks of blockSize samples.
juce::AudioBuffer<float> run (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int len = std::min (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, len);
        p.processBlock (block, midi);
    }
    return output;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

bool allFinite (const juce::AudioBuffer<float>& a)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! std::isfinite (a.getSample (ch, i)))
                return false;
    return true;
}

// Energy of the difference relative to the energy of the input.
double relativeChange (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    double diff = 0.0, ref = 0.0;
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const double d = (double) out.getSample (ch, i) - in.getSample (ch, i);
            diff += d * d;
            ref += (double) in.getSample (ch, i) * in.getSample (ch, i);
        }
    return std::sqrt (diff / ref);
}

//==============================================================================
TEST_F (HostedPlugin, IdentityIsAnEffectWithoutMidiLatencyOrTail)
{
    EXPECT_FALSE (description().isInstrument);

    // The channels come from the instance's buses: a scan may describe the bundle from its
    // moduleinfo.json, which names no channels (JUCE 8 writes one).
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getBusCount (true), 1);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getName(), "Tarvolin Voice");
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->hasEditor());
}

struct ParameterCase
{
    const char* id;
    const char* name;
    const char* current; // a new instance's value, as text
    std::vector<std::pair<float, const char*>> texts; // normalised value -> text
};

const std::vector<ParameterCase> parameterCases {
    { "micA", "Mic A", "TL Live 835", { { 0.0f, "TL Live 835" }, { 4.0f / 9, "TL Studio 87" }, { 1.0f, "TL Stage Condenser 105" } } },
    { "distA", "Mic A Distance", "8.0 cm", { { 0.0f, "2.0 cm" }, { 0.5f, "9.0 cm" }, { 1.0f, "30.0 cm" } } },
    { "angleA", "Mic A Angle", "0°", { { 0.0f, "0°" }, { 0.5f, "45°" }, { 1.0f, "90°" } } },
    { "colourA", "Mic A Colour", "50 %", { { 0.0f, "0 %" }, { 0.5f, "50 %" }, { 1.0f, "100 %" } } },
    { "micB", "Mic B", "TL Studio 87", { { 0.0f, "TL Live 835" }, { 8.0f / 9, "TL Ribbon 121" }, { 1.0f, "TL Stage Condenser 105" } } },
    { "distB", "Mic B Distance", "15.0 cm", { { 0.0f, "2.0 cm" }, { 0.5f, "9.0 cm" }, { 1.0f, "30.0 cm" } } },
    { "angleB", "Mic B Angle", "0°", { { 0.0f, "0°" }, { 0.5f, "45°" }, { 1.0f, "90°" } } },
    { "colourB", "Mic B Colour", "50 %", { { 0.0f, "0 %" }, { 0.3f, "30 %" }, { 1.0f, "100 %" } } },
    { "blend", "Blend A/B", "0 %", { { 0.0f, "0 %" }, { 0.35f, "35 %" }, { 1.0f, "100 %" } } },
    { "delayB", "Mic B Delay", "0.00 ms", { { 0.0f, "0.00 ms" }, { 0.5f, "1.57 ms" }, { 1.0f, "5.00 ms" } } },
    { "invertB", "Mic B Polarity Invert", "Off", { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "source", "Recorded With", "Neutro (sem correção)",
      { { 0.0f, "Neutro (sem correção)" }, { 1.0f / 11, "Sennheiser e835 (real)" },
        { 6.0f / 11, "Neumann U 47 (válvula) (real)" }, { 1.0f, "Headset / notebook" } } },
    // Skew 0.5: a position p gives 20 + 280 p², so p = sqrt (1 / 280) is 21 Hz.
    { "lowCut", "Low Cut", "Off", { { 0.0f, "Off" }, { (float) std::sqrt (1.0 / 280.0), "21 Hz" }, { 0.5f, "90 Hz" }, { 1.0f, "300 Hz" } } },
    { "noise", "Self Noise", "Off", { { 0.0f, "Off" }, { 1.0f, "On" } } },
    { "input", "Input", "0.0 dB", { { 0.0f, "-24.0 dB" }, { 0.5f, "0.0 dB" }, { 24.1f / 48, "+0.1 dB" }, { 1.0f, "+24.0 dB" } } },
    { "output", "Output", "0.0 dB", { { 0.0f, "-24.0 dB" }, { 0.5f, "0.0 dB" }, { 24.1f / 48, "+0.1 dB" }, { 1.0f, "+24.0 dB" } } },
    { "mix", "Mix", "100 %", { { 0.0f, "0 %" }, { 0.5f, "50 %" }, { 1.0f, "100 %" } } },
};

TEST_F (HostedPlugin, SeesTheSeventeenParametersInOrderWithTheirTexts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const auto& params = p->getParameters();

    // After the plug-in's own seventeen, the VST3 wrapper adds its bypass switch and,
    // when there are programs, its program selector.
    const bool hasPrograms = p->getNumPrograms() > 0;
    ASSERT_EQ (params.size(), numOwnParameters + 1 + (hasPrograms ? 1 : 0));
    EXPECT_EQ (params[numOwnParameters], p->getBypassParameter());
    if (hasPrograms)
    {
        EXPECT_EQ (params[numOwnParameters + 1]->getName (100), "Program");
    }

    ASSERT_EQ ((int) parameterCases.size(), numOwnParameters);
    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& c = parameterCases[(size_t) i];
        auto& param = *params[i];
        SCOPED_TRACE (c.id);

        EXPECT_EQ (param.getName (100), juce::String::fromUTF8 (c.name));
        EXPECT_TRUE (param.isAutomatable());
        EXPECT_EQ (param.getCurrentValueAsText(), juce::String::fromUTF8 (c.current));
        for (const auto& [value, text] : c.texts)
            EXPECT_EQ (param.getText (value, 1024), juce::String::fromUTF8 (text)) << "at " << value;

        // The wrapper's parameter ids are hashes of the identifiers (top bit cleared),
        // so a misspelt identifier shows here.
        const auto expectedId = (juce::uint32) juce::String (c.id).hashCode() & 0x7fffffffu;
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&param);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (expectedId));
    }
}

TEST_F (HostedPlugin, AcceptsMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const LayoutCase cases[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
    };
    // A disabled bus is no question for the plug-in here: a VST3 host may switch buses
    // off at will, and the wrapper then feeds silence to the layout the plug-in accepts.

    auto p = load();
    ASSERT_NE (p, nullptr);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

//==============================================================================
// Audio through the host at every (sample rate, block size) of the table, mono and
// stereo, with and without a consent record.
class HostedAudio : public HostedPlugin,
                    public ::testing::WithParamInterface<std::tuple<double, int>>
{
};

TEST_P (HostedAudio, ProcessesOnlyWithConsentAndStaysFinite)
{
    const auto [sampleRate, blockSize] = GetParam();
    const int numSamples = (int) (0.05 * sampleRate);

    for (const int numChannels : { 1, 2 })
        for (const bool consent : { false, true })
        {
            SCOPED_TRACE (juce::String (numChannels) + " channel(s), consent " + (consent ? "given" : "missing"));
            setConsent (consent);
            auto p = load();
            ASSERT_NE (p, nullptr);

            const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (p->setBusesLayout (layout));

            p->prepareToPlay (sampleRate, blockSize);
            const auto input = voice (numChannels, numSamples, sampleRate);
            const auto output = run (*p, input, blockSize);
            p->releaseResources();

            EXPECT_TRUE (allFinite (output));
            if (consent)
                EXPECT_GT (relativeChange (input, output), 0.05);
            else
                EXPECT_TRUE (identical (input, output)) << "audio changed without consent";
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HostedAudio,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (1, 31, 32, 100, 4096)),
                          [] (const auto& info)
                          {
                              return std::to_string ((int) std::get<0> (info.param)) + "Hz_"
                                     + std::to_string (std::get<1> (info.param)) + "samples";
                          });

//==============================================================================
const char* const programNames[] {
    "Voz ao vivo (Live 835)",
    "Live 835 + Studio 87 (corpo)",
    "Palco clássico (Stage 58)",
    "Podcast (Broadcast 7)",
    "Locução de rádio (Radio 20)",
    "Estúdio limpo (Studio 87)",
    "Vintage quente (Tube 47)",
    "Pop moderno (Pop 800)",
    "Fita + condensador (121 + 414)",
    "Mão de estúdio (Stage Cond 105)",
};

// A host's saved state holds the plug-in's own block, base64 under "IComponent" and
// followed there by the wrapper's data; this reads and replaces that block.
class HostState
{
public:
    explicit HostState (const juce::MemoryBlock& state)
        : head (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        if (auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr)
        {
            bytes.fromBase64Encoding (component->getAllSubText());
            if (bytes.getSize() >= 9)
                pluginSize = std::min (bytes.getSize(), 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes.begin() + 4));
        }
    }

    // The plug-in's own state, "TarvolinVoice" with its "PARAM" children.
    std::unique_ptr<juce::XmlElement> plugin() const
    {
        return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) pluginSize);
    }

    // The whole host state again, with the plug-in's block replaced.
    juce::MemoryBlock with (const juce::XmlElement& plugin) const
    {
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (plugin, edited);
        edited.append (bytes.begin() + pluginSize, bytes.getSize() - pluginSize);

        juce::XmlElement copy (*head);
        auto* component = copy.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (edited.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (copy, result);
        return result;
    }

private:
    std::unique_ptr<juce::XmlElement> head;
    juce::MemoryBlock bytes;
    size_t pluginSize = 0;
};

juce::MemoryBlock saveState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// The plug-in's own parameter values (id -> plain value) from its saved state.
std::map<juce::String, double> savedValues (juce::AudioPluginInstance& p)
{
    std::map<juce::String, double> values;
    if (const auto xml = HostState (saveState (p)).plugin())
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

// What a host does between user actions: runs audio (blocks of the prepared size) and
// its message loop, so that changes made on either side reach the other.
void settle (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> block (2, p.getBlockSize());
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        block.clear();
        p.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

TEST_F (HostedPlugin, SeesTheTenProgramsAndSelectsThem)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getNumPrograms(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p->getProgramName (i), juce::String::fromUTF8 (programNames[i])) << i;
    EXPECT_EQ (p->getCurrentProgram(), 0);

    p->prepareToPlay (48000.0, 1024);
    parameter (*p, 16).setValueNotifyingHost (0.5f); // mix, which presets leave alone
    settle (*p);
    p->setCurrentProgram (3);
    settle (*p);

    EXPECT_EQ (p->getCurrentProgram(), 3);
    auto values = savedValues (*p);
    EXPECT_EQ (values["micA"], 2.0);
    EXPECT_EQ (values["distA"], 6.0);
    EXPECT_EQ (values["micB"], 3.0);
    EXPECT_EQ (values["distB"], 8.0);
    EXPECT_EQ (values["lowCut"], 60.0);
    EXPECT_EQ (values["mix"], 0.5);
}

TEST_F (HostedPlugin, RestoredStateKeepsItsValuesAndAppliesNoPreset)
{
    setConsent (true);
    auto original = load();
    ASSERT_NE (original, nullptr);
    // A preset, then knobs moved away from it, some of them among the preset's twelve.
    original->prepareToPlay (48000.0, 1024);
    original->setCurrentProgram (3);
    settle (*original);
    parameter (*original, 1).setValueNotifyingHost (0.8f);       // distA: 19.9 cm
    parameter (*original, 6).setValueNotifyingHost (0.3f);       // angleB: 27°
    parameter (*original, 11).setValueNotifyingHost (4.0f / 11); // source: the fourth model
    parameter (*original, 12).setValueNotifyingHost (0.7f);      // lowCut: 157 Hz
    parameter (*original, 16).setValueNotifyingHost (0.6f);      // mix: 60 %
    settle (*original);

    const auto state = saveState (*original);
    const auto saved = savedValues (*original);
    ASSERT_EQ (saved.size(), (size_t) numOwnParameters);

    original->releaseResources();
    original->prepareToPlay (48000.0, 256);
    const auto input = voice (2, 4800, 48000.0);
    const auto expectedAudio = run (*original, input, 256);

    const HostState hostState (state);
    const auto pluginState = hostState.plugin();
    ASSERT_NE (pluginState, nullptr);
    EXPECT_EQ (pluginState->getIntAttribute ("program", -1), 3);
    const auto withProgram = [&] (int program)
    {
        auto edited = *pluginState;
        edited.setAttribute ("program", program);
        return hostState.with (edited);
    };

    struct RestoreCase
    {
        const char* name;
        juce::MemoryBlock state;
        bool namesItsProgram; // the host then shows the saved program as current
    };
    const RestoreCase cases[] {
        { "saved state", state, true },
        { "program past the last preset", withProgram (25), false },
        { "program before the first preset", withProgram (-3), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto restored = load();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (c.state.getData(), (int) c.state.getSize());
        restored->prepareToPlay (48000.0, 256);
        settle (*restored);

        if (c.namesItsProgram)
        {
            EXPECT_EQ (restored->getCurrentProgram(), 3);
        }

        // The plug-in holds the saved values, and the host shows them.
        EXPECT_EQ (savedValues (*restored), saved);
        const std::pair<int, const char*> shown[] {
            { 0, "TL Broadcast 7" }, { 1, "19.9 cm" }, { 4, "TL Radio 20" }, { 5, "8.0 cm" }, { 6, "27°" },
            { 11, "Electro-Voice RE20 (real)" }, { 12, "157 Hz" }, { 16, "60 %" },
        };
        for (const auto& [index, text] : shown)
            EXPECT_EQ (parameter (*restored, index).getCurrentValueAsText(), juce::String::fromUTF8 (text)) << index;

        // And it sounds as the original did.
        restored->releaseResources();
        restored->prepareToPlay (48000.0, 256);
        EXPECT_TRUE (identical (run (*restored, input, 256), expectedAudio));
    }
}

// The plug-in's choices and switches: parameter index and number of values.
const std::pair<int, int> discreteParameters[] { { 0, 10 }, { 4, 10 }, { 10, 2 }, { 11, 12 }, { 13, 2 } };

// A normalised value that a choice or switch reads as the same value as k / (n - 1)
// (a switch at 0.43 is off), a fraction u in [0, 1) of the way across that reading.
float sameReading (float normalised, int numValues, float u)
{
    const auto halfWidth = 0.4f / (float) (numValues - 1);
    const auto value = juce::jlimit (0.0f, 1.0f, normalised + (2.0f * u - 1.0f) * halfWidth);
    return value != normalised ? value : (normalised < 0.5f ? normalised + halfWidth / 2 : normalised - halfWidth / 2);
}

// The plug-in's own state with every parameter at a random plain value: a choice or
// switch at one of its values, any other parameter anywhere in its range.
juce::MemoryBlock randomState (const juce::MemoryBlock& state, std::mt19937& rng)
{
    const struct
    {
        const char* id;
        double low, high;
        bool discrete;
    } ranges[] {
        { "micA", 0, 9, true },    { "distA", 2, 30, false }, { "angleA", 0, 90, false }, { "colourA", 0, 1, false },
        { "micB", 0, 9, true },    { "distB", 2, 30, false }, { "angleB", 0, 90, false }, { "colourB", 0, 1, false },
        { "blend", 0, 1, false },  { "delayB", 0, 5, false }, { "invertB", 0, 1, true },  { "source", 0, 11, true },
        { "lowCut", 20, 300, false }, { "noise", 0, 1, true }, { "input", -24, 24, false }, { "output", -24, 24, false },
        { "mix", 0, 1, false },
    };

    const HostState host (state);
    auto plugin = host.plugin();
    EXPECT_NE (plugin, nullptr);

    if (plugin == nullptr)
        return state;

    for (const auto& r : ranges)
    {
        auto* param = plugin->getChildByAttribute ("id", r.id);
        EXPECT_NE (param, nullptr) << r.id;

        if (param != nullptr)
            param->setAttribute ("value", r.discrete ? (double) std::uniform_int_distribution<int> ((int) r.low, (int) r.high) (rng)
                                                     : std::uniform_real_distribution<double> (r.low, r.high) (rng));
    }

    return host.with (*plugin);
}

// As a host restores a project: the state saved, every parameter moved through the host
// to a random value, the state restored. Each parameter then reads its saved value back
// through the host, also a choice or switch left at a value that reads the same.
TEST_F (HostedPlugin, RestoreGivesTheHostEverySavedValueBack)
{
    const struct
    {
        unsigned int seed;
        bool movedBeforeSaving; // otherwise a new instance's state is saved
        bool discreteReadTheSame; // choices and switches moved within their saved reading
    } cases[] {
        { 1, false, true },  { 2, false, true },  { 3, true, true },   { 4, true, true },
        { 5, false, false }, { 6, false, false }, { 7, true, false },  { 8, true, false },
        { 9, false, true },  { 10, true, true },  { 11, true, false }, { 12, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("seed " + std::to_string (c.seed));
        std::mt19937 rng (c.seed);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

        auto p = load();
        ASSERT_NE (p, nullptr);
        p->prepareToPlay (48000.0, 512);

        if (c.movedBeforeSaving)
        {
            const auto moved = randomState (saveState (*p), rng);
            p->setStateInformation (moved.getData(), (int) moved.getSize());
            settle (*p);
        }

        std::vector<float> saved;
        for (int i = 0; i < numOwnParameters; ++i)
            saved.push_back (parameter (*p, i).getValue());
        const auto state = saveState (*p);
        const auto savedPlain = savedValues (*p);

        for (int i = 0; i < numOwnParameters; ++i)
            parameter (*p, i).setValueNotifyingHost (uniform (rng));

        if (c.discreteReadTheSame)
            for (const auto& [index, numValues] : discreteParameters)
                parameter (*p, index).setValueNotifyingHost (sameReading (saved[(size_t) index], numValues, uniform (rng)));

        settle (*p);
        p->setStateInformation (state.getData(), (int) state.getSize());
        settle (*p);

        for (int i = 0; i < numOwnParameters; ++i)
            EXPECT_EQ (parameter (*p, i).getValue(), saved[(size_t) i]) << parameterCases[(size_t) i].name;

        EXPECT_EQ (savedValues (*p), savedPlain);
    }
}
} // namespace
