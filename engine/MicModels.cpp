/*
 * Holds the fixed microphone catalogue. Each entry gives display strings, a kind, an ordered list
 * of equaliser bands, and the numbers that MicChannel::update turns into the proximity shelf,
 * off-axis shelf, level, saturation and self-noise. The catalogue is built on the first
 * micModels() call and then shared read-only. MicChannel::model and the presets pick entries by
 * position, so reordering entries changes which model every stored index selects.
 */
#include "MicModels.h"

namespace tvn
{

namespace
{
// Short names that keep each band tuple on one line. A tuple is { type, freqHz, gainDb, q }, with
// gainDb 0 on the passes, which ignore it.
constexpr BandType HP = BandType::HighPass;
constexpr BandType LP = BandType::LowPass;
constexpr BandType PK = BandType::Peak;
constexpr BandType LS = BandType::LowShelf;
constexpr BandType HS = BandType::HighShelf;

std::vector<MicModel> buildCatalogue()
{
    std::vector<MicModel> models;
    // Matches the ten entries below, so the vector does not reallocate while filling.
    models.reserve (10);

    // After the bands, in order: proximity, offAxisHfDb, offAxisLevelDb, saturationKind,
    // saturationAmount, selfNoiseDb, trimDb. Here that means the full proximity shelf, 8 dB of
    // high-frequency loss at 90 degrees, tanh kind 1 with drive 0.2 at colour 1, no self-noise and
    // no trim. Its six bands stay within the eight that MicChannel keeps.
    models.push_back ({ "live835", "TL Live 835", "Sennheiser e835", MicKind::Dynamic, "Cardioide",
                        "Vocal de palco, presença brilhante e grave controlado",
                        { { HP, 75.0f, 0.0f, 0.75f }, { PK, 220.0f, -1.0f, 0.8f }, { PK, 2200.0f, 1.0f, 1.0f },
                          { PK, 4800.0f, 4.0f, 1.0f }, { PK, 9000.0f, 2.0f, 1.6f }, { LP, 14500.0f, 0.0f, 0.8f } },
                        1.0f, 8.0f, 1.0f, 1, 0.2f, 0.0f, 0.0f });

    models.push_back ({ "stage58", "TL Stage 58", "Shure SM58", MicKind::Dynamic, "Cardioide",
                        "O clássico de palco: médios firmes e presença em 5 kHz",
                        { { HP, 65.0f, 0.0f, 0.7f }, { PK, 2000.0f, 1.5f, 0.8f }, { PK, 5200.0f, 5.0f, 0.9f },
                          { PK, 9500.0f, -2.0f, 2.0f }, { LP, 13000.0f, 0.0f, 0.75f } },
                        1.0f, 9.0f, 1.0f, 1, 0.2f, 0.0f, 0.0f });

    models.push_back ({ "broadcast7", "TL Broadcast 7", "Shure SM7B", MicKind::Dynamic, "Cardioide",
                        "Voz encorpada e macia, de podcast ao rock",
                        { { HP, 45.0f, 0.0f, 0.7f }, { PK, 200.0f, 1.0f, 0.8f }, { PK, 4500.0f, 2.0f, 0.8f },
                          { HS, 10000.0f, -3.0f, 0.7f }, { LP, 16000.0f, 0.0f, 0.7f } },
                        0.8f, 7.0f, 1.0f, 1, 0.3f, 0.0f, 0.0f });

    // A proximity of 0.25 scales the shelf to a quarter, so at 8 cm it boosts about 1 dB instead
    // of 4.
    models.push_back ({ "radio20", "TL Radio 20", "Electro-Voice RE20", MicKind::Dynamic, "Cardioide (Variable-D)",
                        "Locução de rádio, quase sem efeito de proximidade",
                        { { HP, 40.0f, 0.0f, 0.7f }, { PK, 3000.0f, 1.0f, 0.9f }, { HS, 9000.0f, -2.0f, 0.7f },
                          { LP, 17000.0f, 0.0f, 0.7f } },
                        0.25f, 6.0f, 1.0f, 1, 0.25f, 0.0f, 0.0f });

    models.push_back ({ "studio87", "TL Studio 87", "Neumann U 87 Ai", MicKind::Condenser, "Cardioide",
                        "O padrão de estúdio: equilibrado, com ar em 10 kHz",
                        { { HP, 35.0f, 0.0f, 0.7f }, { LS, 100.0f, 0.5f, 0.7f }, { PK, 6000.0f, 1.0f, 1.0f },
                          { PK, 10000.0f, 2.5f, 1.2f }, { LP, 19000.0f, 0.0f, 0.7f } },
                        1.0f, 6.0f, 1.0f, 1, 0.25f, 12.0f, 0.0f });

    // Kind 2 with drive 0.6 at colour 1 gives bias 0.45 × 0.6 = 0.27 in SaturationCurve::set. A
    // selfNoiseDb of 15 gives a noise amplitude of 10^(-97/20), about 1.4e-5.
    models.push_back ({ "tube47", "TL Tube 47", "Neumann U 47 (válvula)", MicKind::Condenser, "Cardioide",
                        "Quente e vintage, médios cheios e brilho suave",
                        { { HP, 35.0f, 0.0f, 0.7f }, { LS, 200.0f, 1.5f, 0.7f }, { PK, 6500.0f, 3.0f, 1.0f },
                          { HS, 13000.0f, -3.0f, 0.7f }, { LP, 17000.0f, 0.0f, 0.7f } },
                        1.0f, 6.0f, 1.0f, 2, 0.6f, 15.0f, 0.0f });

    // With saturationKind 0, the curve stays off whatever the colour.
    models.push_back ({ "multi414", "TL Multi 414", "AKG C414", MicKind::Condenser, "Cardioide",
                        "Detalhado e aberto, ótimo para voz e violão",
                        { { HP, 30.0f, 0.0f, 0.7f }, { PK, 3000.0f, 0.5f, 0.8f }, { PK, 12000.0f, 2.0f, 1.0f },
                          { LP, 20000.0f, 0.0f, 0.7f } },
                        1.0f, 5.0f, 1.0f, 0, 0.1f, 6.0f, 0.0f });

    models.push_back ({ "pop800", "TL Pop 800", "Sony C-800G", MicKind::Condenser, "Cardioide",
                        "Pop moderno: agudo aberto e voz na frente",
                        { { HP, 35.0f, 0.0f, 0.7f }, { LS, 100.0f, -1.0f, 0.7f }, { PK, 3000.0f, 1.0f, 0.9f },
                          { PK, 11000.0f, 4.0f, 0.8f }, { LP, 20000.0f, 0.0f, 0.7f } },
                        1.0f, 6.0f, 1.0f, 2, 0.4f, 18.0f, 0.0f });

    // A trimDb of 1.5 gives a level of 1.19 on axis; an offAxisLevelDb of 12 drops it to
    // 10^(-10.5/20), about 0.30, at 90 degrees.
    models.push_back ({ "ribbon121", "TL Ribbon 121", "Royer R-121 (fita)", MicKind::Hybrid, "Figura-8",
                        "Fita: macio, escuro e com muito corpo de perto",
                        { { HP, 30.0f, 0.0f, 0.7f }, { LS, 100.0f, 1.0f, 0.7f }, { PK, 1000.0f, 0.5f, 0.8f },
                          { HS, 6000.0f, -4.0f, 0.6f }, { LP, 13000.0f, 0.0f, 0.6f } },
                        1.4f, 3.0f, 12.0f, 1, 0.5f, 0.0f, 1.5f });

    models.push_back ({ "stagecond105", "TL Stage Condenser 105", "Neumann KMS 105", MicKind::Hybrid, "Supercardioide",
                        "Condensador de mão: palco com som de estúdio",
                        { { HP, 70.0f, 0.0f, 0.7f }, { PK, 140.0f, -1.5f, 0.9f }, { PK, 5500.0f, 2.0f, 1.0f },
                          { PK, 10000.0f, 2.0f, 1.2f }, { LP, 18000.0f, 0.0f, 0.7f } },
                        1.1f, 7.0f, 2.0f, 1, 0.15f, 22.0f, 0.0f });

    return models;
}
} // namespace

const std::vector<MicModel>& micModels()
{
    static const std::vector<MicModel> models = buildCatalogue();
    return models;
}

} // namespace tvn
