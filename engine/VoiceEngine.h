#pragma once

#include "Biquad.h"
#include "MicChannel.h"
#include "MicModels.h"
#include "MicSlot.h"

#include <cstdint>
#include <vector>

namespace tvn
{

// Snapshot of the seventeen parameters, handed to the engine once per control block.
struct VoiceParams
{
    std::int32_t micA = 0;
    std::int32_t micB = 4;
    std::int32_t source = 0;   // 0 none, 1..10 a catalogue model (index + 1), 11 headset
    float distA = 8.0f;        // cm
    float angleA = 0.0f;       // degrees
    float colourA = 0.5f;      // 0..1
    float distB = 15.0f;
    float angleB = 0.0f;
    float colourB = 0.5f;
    float blend = 0.0f;        // 0 mic A only, 1 mic B only
    float delayB = 0.0f;       // ms
    bool invertB = false;
    float lowCut = 20.0f;      // Hz; 20.5 or less is off
    bool noise = false;
    float input = 0.0f;        // dB
    float output = 0.0f;       // dB
    float mix = 1.0f;          // 0 dry only, 1 wet only
};

// The two-microphone chain: input gain, source correction, mic A, mic B through a
// delay line with polarity, blend, low cut, dry/wet mix, output gain.
class VoiceEngine
{
public:
    static constexpr int delayLineSize = 1024;
    static constexpr float maxDelaySamples = 1020.0f;
    static constexpr int maxSourceFilters = 8;

    VoiceEngine() = default;

    // Sets the rate and channel count (at most two) and clears all signal state.
    // A rate that is not positive and finite counts as 48000 Hz; rates above 10 MHz are held there.
    void prepare (double newSampleRate, int numChannels);

    // Takes a parameter snapshot; filters are redesigned only for what changed.
    void setParams (const VoiceParams& p) noexcept;

    // Processes one control block in place. Needs prepare() first; does nothing before it.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // Off runs every block frame by frame, as blocks with a crossfade or one audio channel
    // always are; for comparisons and benchmarks. On by default.
    void setChunkedProcessing (bool on) noexcept { chunked = on; }

    // Magnitude in dB of mic A (0), mic B with delay and polarity (1) or the blend (other).
    double responseDb (int which, double frequencyHz) const noexcept;

    MicSlot slotA;
    MicSlot slotB;

    // Read-only views of the engine's state.
    double getSampleRate() const noexcept { return sampleRate; }
    int getChannelCount() const noexcept { return channelCount; }
    int getSourceFilterCount() const noexcept { return sourceFilterCount; }
    const Biquad& getSourceFilter (int index) const noexcept { return sourceFilters[index]; }
    bool isLowCutOn() const noexcept { return lowCutOn; }
    const Biquad& getLowCutFilter (int index) const noexcept { return lowCutFilters[index]; }
    float getLowCutHz() const noexcept { return lowCutHz; }
    float getBlendTarget() const noexcept { return blendTarget; }
    float getBlendCurrent() const noexcept { return blendCurrent; }
    float getDelayTarget() const noexcept { return delayTarget; }
    float getDelayCurrent() const noexcept { return delayCurrent; }
    float getInGain() const noexcept { return inGain; }
    float getOutGain() const noexcept { return outGain; }
    float getMix() const noexcept { return mix; }
    bool isInvertB() const noexcept { return invertB; }
    const std::vector<float>& getDelayLine (int channel) const noexcept { return delayLines[channel]; }

private:
    void updateSource() noexcept;
    void clearBrokenState (bool checkA, bool checkB, bool fadingA, bool fadingB, int nCh, int firstWrite, int numSamples) noexcept;

    double sampleRate = 48000.0;
    std::int32_t channelCount = 2;
    Biquad sourceFilters[maxSourceFilters];
    std::int32_t sourceFilterCount = 0;
    std::int32_t source = 0;
    bool sourceDirty = true;
    bool lowCutDirty = true;
    bool lowCutOn = false;
    bool invertB = false;
    Biquad lowCutFilters[2];
    float lowCutHz = 20.0f;
    std::vector<float> delayLines[2];
    std::int32_t writeIndex = 0;
    float blendTarget = 0.0f;
    float blendCurrent = 0.0f;
    float delayTarget = 0.0f;
    float delayCurrent = 0.0f;
    float inGain = 1.0f;
    float outGain = 1.0f;
    float mix = 1.0f;
    bool chunked = true;
};

} // namespace tvn

#include "Presets.h" // tvn::Preset, tvn::factoryPresets() (needs VoiceParams above)
