/*
 * Connects the host's parameters, programs and saved state to the two-microphone voice engine.
 * createLayout declares the seventeen parameters with their display texts, and the constructor
 * caches each one's raw atomic value so currentParams can turn them into a VoiceParams snapshot
 * without lookups. processBlock cuts each host block into slices of controlBlockSize samples and
 * hands every slice a fresh snapshot, but only while the terms are accepted; input and output
 * peaks feed the meters either way. Programs are the factory presets, and the state is written and
 * read through SavedState together with the current program index.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "SavedState.h"
#include "Terms.h"

#include <MicModels.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
juce::String utf8 (const char* text)
{
    // A null pointer gives an empty string instead of being passed to the UTF-8 conversion.
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

// Fixed notation with a point as decimal separator, whatever the global locale.
juce::String fixedText (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << value;
    return juce::String (out.str());
}

// Nearest integer, halves to even, independent of the floating-point rounding mode.
double roundHalfEven (double x)
{
    // Worked cases: 2.5 gives lower 2 with diff 0.5, and fmod(2,2) is 0, so the result is 2; 3.5
    // gives 4; -2.5 gives lower -3 with fmod -1, so the result is -2.
    const auto lower = std::floor (x);
    const auto diff = x - lower;

    if (diff > 0.5 || (diff == 0.5 && std::fmod (lower, 2.0) != 0.0))
        return lower + 1.0;

    return lower;
}

juce::String integerText (double value)
{
    const auto rounded = roundHalfEven (value);

    // Values that fit an int use the integer constructor; larger or non-finite values go through
    // fixedText with no decimals, so the int cast never overflows.
    if (std::isfinite (rounded) && std::abs (rounded) < 2147483647.0)
        return juce::String (static_cast<int> (rounded));

    return fixedText (rounded, 0);
}

juce::String centimetresText (float value, int)
{
    return fixedText (static_cast<double> (value), 1) + " cm";
}

juce::String degreesText (float value, int)
{
    // The degree sign is built from UTF-8 so it survives whatever encoding the source file is read
    // with.
    return integerText (static_cast<double> (value)) + juce::String::fromUTF8 ("°");
}

juce::String percentText (float value, int)
{
    // The 0..1 value is scaled to a percentage before rounding, so 0.5 shows as "50 %".
    const float scaled = value * 100.0f;
    return integerText (static_cast<double> (scaled)) + " %";
}

juce::String millisecondsText (float value, int)
{
    return fixedText (static_cast<double> (value), 2) + " ms";
}

juce::String lowCutText (float value, int)
{
    // Matches the engine's rule that 20.5 Hz or less is off; with the range's 1 Hz step, 20 reads
    // "Off" and 21 reads "21 Hz".
    if (value <= 20.5f)
        return "Off";

    return integerText (static_cast<double> (value)) + " Hz";
}

juce::String decibelsText (float value, int)
{
    // Only positive values get an explicit plus; negative values already carry the minus from
    // fixedText.
    return juce::String (value > 0.0f ? "+" : "") + fixedText (static_cast<double> (value), 1) + " dB";
}

// Display names of the catalogue, in catalogue order; a new list on every call.
juce::StringArray micNames()
{
    juce::StringArray names;

    // One entry per catalogue model in catalogue order, so a choice index is directly a catalogue
    // index.
    for (const auto& model : tvn::micModels())
        names.add (utf8 (model.name));

    return names;
}

juce::StringArray sourceNames()
{
    juce::StringArray names;
    // Index 0 is "no correction", catalogue model i lands at index i + 1 and the headset comes
    // last, which is the encoding VoiceParams::source expects.
    names.add (juce::String::fromUTF8 ("Neutro (sem correção)"));

    for (const auto& model : tvn::micModels())
        names.add (utf8 (model.reference) + " (real)");

    names.add ("Headset / notebook");
    return names;
}

using FloatText = juce::String (*) (float, int);

std::unique_ptr<juce::RangedAudioParameter> floatParameter (const char* id, const char* name,
                                                            juce::NormalisableRange<float> range,
                                                            float defaultValue, FloatText text)
{
    // Every parameter uses ID version 1; the given function replaces the default value-to-text
    // display.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text));
}

std::unique_ptr<juce::RangedAudioParameter> choiceParameter (const char* id, const char* name,
                                                             const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::RangedAudioParameter> switchParameter (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}

// A choice index: truncation toward zero, saturated to the 32-bit range.
std::int32_t choiceIndex (float raw, std::int32_t fallback) noexcept
{
    // Comparing against 2^31 works because that value is exact in float, while INT32_MAX is not;
    // in range, 2.9 gives 2 and -0.5 gives 0.
    if (! std::isfinite (raw))
        return fallback;

    if (raw >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();

    if (raw < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();

    return static_cast<std::int32_t> (raw);
}

bool switchValue (float raw, bool fallback) noexcept
{
    return std::isfinite (raw) ? raw > 0.5f : fallback;
}

float floatValue (float raw, float fallback) noexcept
{
    return std::isfinite (raw) ? raw : fallback;
}

// Largest magnitude over the first numChannels channels; 0 for no channel or a clear buffer.
float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    float peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Each channel is scanned over the whole buffer; a non-finite magnitude is returned at
        // once so the caller can reset the meter.
        const float magnitude = buffer.getMagnitude (ch, 0, buffer.getNumSamples());

        if (! std::isfinite (magnitude))
            return magnitude;

        peak = juce::jmax (peak, magnitude);
    }

    return peak;
}

// Falls by 0.9 per block, follows a larger peak at once; a non-finite peak resets it to 0.
void updateLevel (std::atomic<float>& level, float peak) noexcept
{
    if (! std::isfinite (peak))
    {
        level.store (0.0f);
        return;
    }

    // For example, a level of 1.0 followed by a quiet block with peak 0.2 becomes max(0.9, 0.2) =
    // 0.9.
    level.store (juce::jmax (level.load() * 0.9f, peak));
}

} // namespace

// Both buses are stereo and enabled by default; the value tree has no undo manager and its type is
// "TarvolinVoice", which SavedState checks as the root tag on restore.
TarvolinVoiceProcessor::TarvolinVoiceProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "TarvolinVoice", createLayout())
{
    // These IDs must match those in createLayout, because currentParams dereferences the cached
    // pointers without a check.
    micAParam = apvts.getRawParameterValue ("micA");
    distAParam = apvts.getRawParameterValue ("distA");
    angleAParam = apvts.getRawParameterValue ("angleA");
    colourAParam = apvts.getRawParameterValue ("colourA");
    micBParam = apvts.getRawParameterValue ("micB");
    distBParam = apvts.getRawParameterValue ("distB");
    angleBParam = apvts.getRawParameterValue ("angleB");
    colourBParam = apvts.getRawParameterValue ("colourB");
    blendParam = apvts.getRawParameterValue ("blend");
    delayBParam = apvts.getRawParameterValue ("delayB");
    invertBParam = apvts.getRawParameterValue ("invertB");
    sourceParam = apvts.getRawParameterValue ("source");
    lowCutParam = apvts.getRawParameterValue ("lowCut");
    noiseParam = apvts.getRawParameterValue ("noise");
    inputParam = apvts.getRawParameterValue ("input");
    outputParam = apvts.getRawParameterValue ("output");
    mixParam = apvts.getRawParameterValue ("mix");

    // Until this is true, processBlock leaves the audio as it came and only updates the meters.
    termsAccepted.store (Terms::isAccepted());
}

TarvolinVoiceProcessor::~TarvolinVoiceProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TarvolinVoiceProcessor::createLayout()
{
    // The arguments are start, end, step and skew; a skew below 1, as here, gives the low end more
    // of the control's travel.
    const juce::NormalisableRange<float> distance { 2.0f, 30.0f, 0.1f, 0.5f };
    const juce::NormalisableRange<float> angle { 0.0f, 90.0f, 1.0f, 1.0f };
    const juce::NormalisableRange<float> unit { 0.0f, 1.0f, 0.01f, 1.0f };
    const juce::NormalisableRange<float> delay { 0.0f, 5.0f, 0.01f, 0.6f };
    const juce::NormalisableRange<float> lowCut { 20.0f, 300.0f, 1.0f, 0.5f };
    const juce::NormalisableRange<float> gain { -24.0f, 24.0f, 0.1f, 1.0f };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    // Push order is the host's parameter order; micB defaults to choice 4, the same as
    // VoiceParams::micB.
    params.push_back (choiceParameter ("micA", "Mic A", micNames(), 0));
    params.push_back (floatParameter ("distA", "Mic A Distance", distance, 8.0f, centimetresText));
    params.push_back (floatParameter ("angleA", "Mic A Angle", angle, 0.0f, degreesText));
    params.push_back (floatParameter ("colourA", "Mic A Colour", unit, 0.5f, percentText));
    params.push_back (choiceParameter ("micB", "Mic B", micNames(), 4));
    params.push_back (floatParameter ("distB", "Mic B Distance", distance, 15.0f, centimetresText));
    params.push_back (floatParameter ("angleB", "Mic B Angle", angle, 0.0f, degreesText));
    params.push_back (floatParameter ("colourB", "Mic B Colour", unit, 0.5f, percentText));
    params.push_back (floatParameter ("blend", "Blend A/B", unit, 0.0f, percentText));
    params.push_back (floatParameter ("delayB", "Mic B Delay", delay, 0.0f, millisecondsText));
    params.push_back (switchParameter ("invertB", "Mic B Polarity Invert"));
    params.push_back (choiceParameter ("source", "Recorded With", sourceNames(), 0));
    params.push_back (floatParameter ("lowCut", "Low Cut", lowCut, 20.0f, lowCutText));
    params.push_back (switchParameter ("noise", "Self Noise"));
    params.push_back (floatParameter ("input", "Input", gain, 0.0f, decibelsText));
    params.push_back (floatParameter ("output", "Output", gain, 0.0f, decibelsText));
    params.push_back (floatParameter ("mix", "Mix", unit, 1.0f, percentText));

    return { params.begin(), params.end() };
}

tvn::VoiceParams TarvolinVoiceProcessor::currentParams() const noexcept
{
    // Fallbacks come from VoiceParams' defaults, which match the layout's defaults for every
    // parameter.
    const tvn::VoiceParams defaults;
    tvn::VoiceParams p;
    p.micA = choiceIndex (micAParam->load(), defaults.micA);
    p.distA = floatValue (distAParam->load(), defaults.distA);
    p.angleA = floatValue (angleAParam->load(), defaults.angleA);
    p.colourA = floatValue (colourAParam->load(), defaults.colourA);
    p.micB = choiceIndex (micBParam->load(), defaults.micB);
    p.distB = floatValue (distBParam->load(), defaults.distB);
    p.angleB = floatValue (angleBParam->load(), defaults.angleB);
    p.colourB = floatValue (colourBParam->load(), defaults.colourB);
    p.blend = floatValue (blendParam->load(), defaults.blend);
    p.delayB = floatValue (delayBParam->load(), defaults.delayB);
    p.invertB = switchValue (invertBParam->load(), defaults.invertB);
    p.source = choiceIndex (sourceParam->load(), defaults.source);
    p.lowCut = floatValue (lowCutParam->load(), defaults.lowCut);
    p.noise = switchValue (noiseParam->load(), defaults.noise);
    p.input = floatValue (inputParam->load(), defaults.input);
    p.output = floatValue (outputParam->load(), defaults.output);
    p.mix = floatValue (mixParam->load(), defaults.mix);
    return p;
}

const juce::String TarvolinVoiceProcessor::getName() const
{
    return "Tarvolin Voice";
}

void TarvolinVoiceProcessor::prepareToPlay (double sampleRate, int)
{
    // The engine always gets at least one channel, even if the host reports no outputs.
    engine.prepare (sampleRate, juce::jmax (1, getTotalNumOutputChannels()));
    // Gives the engine its filter designs before the first block, so it never starts from stale
    // parameters.
    engine.setParams (currentParams());
    setLatencySamples (0);
}

void TarvolinVoiceProcessor::releaseResources()
{
}

void TarvolinVoiceProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormal flushing lasts only for this call, through the scope of the guard object.
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int surplusEnd = juce::jmin (getTotalNumOutputChannels(), bufferChannels);

    // Output channels with no matching input hold no valid audio, so they are cleared; the buffer
    // length caps the loop.
    for (int ch = getTotalNumInputChannels(); ch < surplusEnd; ++ch)
        buffer.clear (ch, 0, numSamples);

    // The engine processes at most two channels, so any further buffer channels are neither
    // processed nor metered.
    const int n = juce::jmin (bufferChannels, 2);
    // Measured before processing because the engine writes the buffer in place.
    const float inputPeak = peakOf (buffer, n);

    if (termsAccepted.load() && numSamples > 0 && n > 0)
    {
        // A 100-sample block runs as slices of 32, 32, 32 and 4, each with its own parameter
        // snapshot, so automation takes effect within 32 samples.
        for (int start = 0; start < numSamples; start += controlBlockSize)
        {
            const int len = juce::jmin (controlBlockSize, numSamples - start);
            engine.setParams (currentParams());

            // Pointers are offset to the slice start; mono passes a null second pointer together
            // with n = 1.
            float* channels[2] = { buffer.getWritePointer (0, start),
                                   n > 1 ? buffer.getWritePointer (1, start) : nullptr };
            engine.process (channels, n, len);
        }
    }

    const float outputPeak = peakOf (buffer, n);
    updateLevel (inputLevel, inputPeak);
    updateLevel (outputLevel, outputPeak);
}

double TarvolinVoiceProcessor::getTailLengthSeconds() const { return 0.0; }
bool TarvolinVoiceProcessor::acceptsMidi() const { return false; }
bool TarvolinVoiceProcessor::producesMidi() const { return false; }
bool TarvolinVoiceProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TarvolinVoiceProcessor::createEditor()
{
    return new TarvolinVoiceEditor (*this);
}

bool TarvolinVoiceProcessor::hasEditor() const { return true; }

// Programs: the factory presets, in program order.
int TarvolinVoiceProcessor::getNumPrograms()
{
    return static_cast<int> (tvn::factoryPresets().size());
}

// A restored program that names no preset is answered as -1, no program: the VST3
// client maps a larger index onto its last program and selects that one after a
// restore, which would apply its preset over the restored values. The stored index
// itself is kept, and saved again as it came.
int TarvolinVoiceProcessor::getCurrentProgram()
{
    return juce::isPositiveAndBelow (currentProgram, getNumPrograms()) ? currentProgram : -1;
}

void TarvolinVoiceProcessor::setCurrentProgram (int index)
{
    // The unsigned cast also rejects negative indices, since -1 wraps to a very large value; an
    // out-of-range request is ignored.
    if (static_cast<unsigned int> (index) >= static_cast<unsigned int> (getNumPrograms()))
        return;

    currentProgram = index;
    applyPreset (index);
}

const juce::String TarvolinVoiceProcessor::getProgramName (int index)
{
    const auto& presets = tvn::factoryPresets();

    // The same unsigned check rejects both negative and too-large indices, which get an empty
    // name.
    if (static_cast<unsigned int> (index) >= presets.size())
        return {};

    return utf8 (presets[static_cast<size_t> (index)].name);
}

void TarvolinVoiceProcessor::changeProgramName (int, const juce::String&) {}

void TarvolinVoiceProcessor::applyPreset (int index)
{
    const auto& presets = tvn::factoryPresets();

    if (static_cast<unsigned int> (index) >= presets.size())
        return;

    const auto& p = presets[static_cast<size_t> (index)].params;
    // source, noise, input, output and mix are not in the list, so a preset leaves them as they
    // are.
    const std::pair<const char*, float> values[] = {
        { "micA", static_cast<float> (p.micA) },
        { "distA", p.distA },
        { "angleA", p.angleA },
        { "colourA", p.colourA },
        { "micB", static_cast<float> (p.micB) },
        { "distB", p.distB },
        { "angleB", p.angleB },
        { "colourB", p.colourB },
        { "blend", p.blend },
        { "delayB", p.delayB },
        { "invertB", p.invertB ? 1.0f : 0.0f },
        { "lowCut", p.lowCut },
    };

    // Each plain value is normalised through the parameter's own range, so a choice index such as
    // micB 4 becomes its normalised position; an unknown ID is skipped.
    for (const auto& [id, value] : values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    // Recorded after the values are applied, and only for an index that passed the range check.
    currentProgram = index;
}

void TarvolinVoiceProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The program index is stored as a property of the copied tree, next to the parameter values.
    SavedState::write (apvts.copyState(), currentProgram, destData);
}

void TarvolinVoiceProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An invalid tree means foreign or malformed data, and the current state is then kept as a
    // whole.
    auto tree = SavedState::read (data, sizeInBytes, apvts);

    if (! tree.isValid())
        return;

    // An out-of-range program is stored as it is; getCurrentProgram reports it as -1.
    currentProgram = SavedState::programOf (tree);
    apvts.replaceState (tree);

    // The tree only sets a parameter whose value it changes, so one the host had set to a
    // value that reads the same (a switch at 0.3 is off) would keep it. Each parameter
    // takes its restored value exactly, and the host hears of it.
    for (auto* parameter : getParameters())
    {
        // Parameters that are not ranged, or whose ID has no value in the tree, are skipped.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto* value = ranged != nullptr ? apvts.getRawParameterValue (ranged->paramID) : nullptr;

        if (value == nullptr)
            continue;

        const auto restored = ranged->convertTo0to1 (value->load());

        // Only values that differ are pushed, so parameters that are already correct cause no host
        // notification.
        if (ranged->getValue() != restored)
            ranged->setValueNotifyingHost (restored);
    }
}

bool TarvolinVoiceProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only mono or stereo are accepted, with the input set identical to the output, so
    // processBlock's surplus-clearing loop normally has nothing to do.
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host calls this to create an instance and owns the returned object.
    return new TarvolinVoiceProcessor();
}
