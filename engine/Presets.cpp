/*
 * Builds the fixed table of factory presets once and returns it by reference. Each entry pairs a
 * display name with parameters from make(), which sets the ten values that differ between presets
 * and fills the rest with the same neutral values every time.
 */
#include "Presets.h"

namespace tvn
{

namespace
{
// Fields a preset sets: models, distances, angles, colours, blend, lowCut.
// Source, delay, polarity, noise, gains and mix are those of a neutral setting.
VoiceParams make (std::int32_t micA, std::int32_t micB,
                  float distA, float angleA, float colourA,
                  float distB, float angleB, float colourB,
                  float blend, float lowCut)
{
    // All seventeen fields are assigned, so no preset depends on VoiceParams' own defaults.
    VoiceParams p;
    p.micA = micA;
    p.micB = micB;
    p.source = 0;
    p.distA = distA;
    p.angleA = angleA;
    p.colourA = colourA;
    p.distB = distB;
    p.angleB = angleB;
    p.colourB = colourB;
    p.blend = blend;
    p.delayB = 0.0f;
    p.invertB = false;
    p.lowCut = lowCut;
    p.noise = false;
    p.input = 0.0f;
    p.output = 0.0f;
    p.mix = 1.0f;
    return p;
}

// micA and micB index micModels() by position, so the first row uses entries 0 and 4. Every angle
// is 0, which in MicChannel::update gives t = 0, no off-axis shelf loss and no off-axis level
// drop.
std::vector<Preset> buildPresets()
{
    //                                          micA micB  distA angA colA   distB angB colB   blend  lowCut
    return {
        { "Voz ao vivo (Live 835)",            make (0, 4,  5.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.0f,  80.0f) },
        { "Live 835 + Studio 87 (corpo)",      make (0, 4,  5.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.35f, 70.0f) },
        { "Palco clássico (Stage 58)",         make (1, 4,  4.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.5f, 0.0f,  90.0f) },
        { "Podcast (Broadcast 7)",             make (2, 3,  6.0f, 0.0f, 0.5f,  8.0f, 0.0f, 0.5f, 0.0f,  60.0f) },
        { "Locução de rádio (Radio 20)",       make (3, 2,  4.0f, 0.0f, 0.5f,  6.0f, 0.0f, 0.5f, 0.25f, 50.0f) },
        { "Estúdio limpo (Studio 87)",         make (4, 6, 15.0f, 0.0f, 0.4f, 15.0f, 0.0f, 0.3f, 0.0f,  40.0f) },
        { "Vintage quente (Tube 47)",          make (5, 8, 12.0f, 0.0f, 0.7f, 20.0f, 0.0f, 0.5f, 0.0f,  40.0f) },
        { "Pop moderno (Pop 800)",             make (7, 4, 10.0f, 0.0f, 0.5f, 15.0f, 0.0f, 0.5f, 0.0f,  60.0f) },
        { "Fita + condensador (121 + 414)",    make (8, 6, 15.0f, 0.0f, 0.5f, 15.0f, 0.0f, 0.3f, 0.45f, 40.0f) },
        { "Mão de estúdio (Stage Cond 105)",   make (9, 0,  5.0f, 0.0f, 0.4f,  5.0f, 0.0f, 0.4f, 0.0f,  80.0f) },
    };
}
} // namespace

const std::vector<Preset>& factoryPresets()
{
    static const std::vector<Preset> presets = buildPresets();
    return presets;
}

} // namespace tvn
