/*
 * Declares the plug-in processor that owns the voice engine, the parameter value tree and cached
 * pointers to each parameter's raw atomic value. The public atomics hold the terms flag and the
 * two meter levels, which processBlock reads or updates on the audio thread without locks.
 */
#pragma once

#include <VoiceEngine.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class TarvolinVoiceProcessor : public juce::AudioProcessor
{
public:
    TarvolinVoiceProcessor();
    ~TarvolinVoiceProcessor() override;

    // The seventeen parameters, in host order.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Snapshot of the seventeen raw parameter values: choices truncated toward zero,
    // switches true above 0.5, a non-finite value replaced by the parameter's default.
    tvn::VoiceParams currentParams() const noexcept;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // Sets the twelve parameters a factory preset holds, then records it as the current program.
    void applyPreset (int index);

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // processBlock takes a new parameter snapshot every this many samples.
    static constexpr int controlBlockSize = 32;

    // When false, audio passes through unprocessed; the constructor sets it from the stored
    // acceptance.
    std::atomic<bool> termsAccepted { false };
    // Peak followers updated at the end of every processBlock, including blocks that are passed
    // through.
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    juce::AudioProcessorValueTreeState apvts;

private:
    tvn::VoiceEngine engine;
    // May hold any int restored from a saved state; out-of-range values are saved again unchanged.
    int currentProgram = 0;

    // These point into apvts, are set once in the constructor and stay valid as long as apvts.
    std::atomic<float>* micAParam = nullptr;
    std::atomic<float>* distAParam = nullptr;
    std::atomic<float>* angleAParam = nullptr;
    std::atomic<float>* colourAParam = nullptr;
    std::atomic<float>* micBParam = nullptr;
    std::atomic<float>* distBParam = nullptr;
    std::atomic<float>* angleBParam = nullptr;
    std::atomic<float>* colourBParam = nullptr;
    std::atomic<float>* blendParam = nullptr;
    std::atomic<float>* delayBParam = nullptr;
    std::atomic<float>* invertBParam = nullptr;
    std::atomic<float>* sourceParam = nullptr;
    std::atomic<float>* lowCutParam = nullptr;
    std::atomic<float>* noiseParam = nullptr;
    std::atomic<float>* inputParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* mixParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvolinVoiceProcessor)
};
