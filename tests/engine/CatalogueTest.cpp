/*
 * Checks the microphone catalogue returned by micModels(). Repeated calls must hand back one
 * object whose storage neither moves nor allocates, and each of its ten entries must carry exactly
 * the expected identity, texts, numbers and EQ bands. The tests start with shape (count, order by
 * kind, band counts, a high-pass first and a low-pass last), then spot-check single fields, then
 * compare every value against full tables. Floats are compared with exact equality, so any change
 * to a stored constant, however small, fails.
 */
#include "MicModels.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using tvn::BandType;
using tvn::MicKind;
using tvn::micModels;

TEST (Catalogue, OneUnchangingObject)
{
    // Addresses are taken before the allocation scope opens, so any allocation made by the first
    // call falls outside the count checked below.
    const auto* first = &micModels();
    const auto* firstData = micModels().data();

    // Counts heap allocations while it lives. Calling micModels() again and reading data() must
    // add none and must return the same addresses.
    tvtest::AllocationScope scope;
    EXPECT_EQ (&micModels(), first);
    EXPECT_EQ (micModels().data(), firstData);
    EXPECT_EQ (scope.count(), 0);

    // This is an ASSERT and not an EXPECT because the [0] access below would be out of range on an
    // empty catalogue.
    ASSERT_EQ (micModels().size(), 10u);
    EXPECT_STREQ (micModels()[0].id, "live835");
}

// One row of expected identity, compared field by field for each model in catalogue order.
struct Identity
{
    const char* id;
    const char* name;
    MicKind kind;
    float selfNoiseDb;
};

TEST (Catalogue, OrderKindsAndSelfNoise)
{
    // Rows are in catalogue order. Entries with selfNoiseDb 0 are the ones that MicChannelTest
    // expects to get no noise amplitude (models 0 to 3 and 8).
    const Identity expected[] = {
        { "live835", "TL Live 835", MicKind::Dynamic, 0 },
        { "stage58", "TL Stage 58", MicKind::Dynamic, 0 },
        { "broadcast7", "TL Broadcast 7", MicKind::Dynamic, 0 },
        { "radio20", "TL Radio 20", MicKind::Dynamic, 0 },
        { "studio87", "TL Studio 87", MicKind::Condenser, 12 },
        { "tube47", "TL Tube 47", MicKind::Condenser, 15 },
        { "multi414", "TL Multi 414", MicKind::Condenser, 6 },
        { "pop800", "TL Pop 800", MicKind::Condenser, 18 },
        { "ribbon121", "TL Ribbon 121", MicKind::Hybrid, 0 },
        { "stagecond105", "TL Stage Condenser 105", MicKind::Hybrid, 22 },
    };

    const auto& models = micModels();
    // This is asserted so the loop never reads past the end of expected if the catalogue changes
    // size.
    ASSERT_EQ (models.size(), std::size (expected));
    for (size_t i = 0; i < models.size(); ++i)
    {
        // Tags every failure inside the loop with the index i.
        SCOPED_TRACE (i);
        EXPECT_STREQ (models[i].id, expected[i].id);
        EXPECT_STREQ (models[i].name, expected[i].name);
        EXPECT_EQ (models[i].kind, expected[i].kind);
        EXPECT_EQ (models[i].selfNoiseDb, expected[i].selfNoiseDb);

        // Grouped by kind: the kind never goes back.
        if (i > 0)
        {
            // Compares the enum's underlying integers. The check therefore holds only while
            // MicKind's values rise in the order the table lists the kinds: Dynamic, then
            // Condenser, then Hybrid.
            EXPECT_GE (static_cast<int> (models[i].kind), static_cast<int> (models[i - 1].kind));
        }

        // The full table below has lists of four bands (models 3 and 6) up to six bands (model 0),
        // which sets these bounds.
        EXPECT_GE (models[i].bands.size(), 4u);
        EXPECT_LE (models[i].bands.size(), 6u);
    }
}

TEST (Catalogue, Multi414NeverSaturates)
{
    // Index 6 is multi414 in the order fixed above.
    const auto& m = micModels()[6];
    // Kind 0 means no saturation even though an amount is stored. MicChannelTest's drive-threshold
    // cases for model 6 rely on this.
    EXPECT_EQ (m.saturationKind, 0);
    EXPECT_EQ (m.saturationAmount, 0.1f);
}

TEST (Catalogue, TextsAreExactUtf8)
{
    const auto& m = micModels();
    // Escaped bytes, so the check does not depend on how this file is read.
    EXPECT_EQ (std::string (m[5].reference), "Neumann U 47 (v\xC3\xA1lvula)");
    // This reference is plain ASCII, so no escapes are needed.
    EXPECT_EQ (std::string (m[8].reference), "Royer R-121 (fita)");
    // The literal is split right after an escape so that the next letter, being a hex digit, is
    // not read as part of the \x escape. Adjacent literals join at compile time.
    EXPECT_EQ (std::string (m[0].description), "Vocal de palco, presen\xC3\xA7" "a brilhante e grave controlado");
    EXPECT_EQ (std::string (m[1].description), "O cl\xC3\xA1ssico de palco: m\xC3\xA9" "dios firmes e presen\xC3\xA7" "a em 5 kHz");
    EXPECT_EQ (std::string (m[3].description), "Locu\xC3\xA7\xC3\xA3o de r\xC3\xA1" "dio, quase sem efeito de proximidade");
    EXPECT_EQ (std::string (m[4].description), "O padr\xC3\xA3o de est\xC3\xBA" "dio: equilibrado, com ar em 10 kHz");
    EXPECT_EQ (std::string (m[6].description), "Detalhado e aberto, \xC3\xB3timo para voz e viol\xC3\xA3o");
    EXPECT_EQ (std::string (m[9].description), "Condensador de m\xC3\xA3o: palco com som de est\xC3\xBA" "dio");

    // EXPECT_STREQ compares the C strings by content, not by pointer.
    EXPECT_STREQ (m[3].reference, "Electro-Voice RE20");
    EXPECT_STREQ (m[3].pattern, "Cardioide (Variable-D)");
    EXPECT_STREQ (m[8].pattern, "Figura-8");
    EXPECT_STREQ (m[9].pattern, "Supercardioide");
    EXPECT_STREQ (m[7].reference, "Sony C-800G");
    EXPECT_STREQ (m[2].description, "Voz encorpada e macia, de podcast ao rock");
}

TEST (Catalogue, NumbersAndBandsSpotChecks)
{
    const auto& m = micModels();

    // Index 8 is ribbon121. In the full table it is the only model with offAxisLevelDb 12 and the
    // only one with a non-zero trim.
    const auto& ribbon = m[8];
    EXPECT_EQ (ribbon.proximity, 1.4f);
    EXPECT_EQ (ribbon.offAxisHfDb, 3.0f);
    EXPECT_EQ (ribbon.offAxisLevelDb, 12.0f);
    EXPECT_EQ (ribbon.saturationKind, 1);
    EXPECT_EQ (ribbon.saturationAmount, 0.5f);
    EXPECT_EQ (ribbon.trimDb, 1.5f);

    // Index 3 (radio20) has the smallest proximity, 0.25. MicChannelTest checks that its proximity
    // shelf gain is scaled by this value.
    EXPECT_EQ (m[3].proximity, 0.25f);
    // Saturation kind 2 appears only at indices 5 and 7 (tube47 and pop800). Every other model
    // uses kind 1, except model 6, which uses kind 0.
    EXPECT_EQ (m[5].saturationKind, 2);
    EXPECT_EQ (m[5].saturationAmount, 0.6f);
    EXPECT_EQ (m[7].saturationKind, 2);

    struct B
    {
        BandType type;
        float f, g, q;
    };
    // Expected bands for index 2 (broadcast7), with the high-pass first and the low-pass last. The
    // pass filters carry gain 0.
    const B broadcast[] = { { BandType::HighPass, 45, 0, 0.7f },
                            { BandType::Peak, 200, 1, 0.8f },
                            { BandType::Peak, 4500, 2, 0.8f },
                            { BandType::HighShelf, 10000, -3, 0.7f },
                            { BandType::LowPass, 16000, 0, 0.7f } };
    // This is asserted so the loop below never indexes past either list.
    ASSERT_EQ (m[2].bands.size(), std::size (broadcast));
    for (size_t i = 0; i < std::size (broadcast); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (m[2].bands[i].type, broadcast[i].type);
        EXPECT_EQ (m[2].bands[i].freqHz, broadcast[i].f);
        EXPECT_EQ (m[2].bands[i].gainDb, broadcast[i].g);
        EXPECT_EQ (m[2].bands[i].q, broadcast[i].q);
    }

    const auto& live = m[0].bands;
    // Live 835 has six bands, the upper bound checked in the order test.
    ASSERT_EQ (live.size(), 6u);
    EXPECT_EQ (live[0].q, 0.75f);
    EXPECT_EQ (live[4].freqHz, 9000.0f);
    EXPECT_EQ (live[4].q, 1.6f);
    EXPECT_EQ (live[5].freqHz, 14500.0f);

    // Every list starts with a high-pass and ends with a low-pass.
    for (const auto& model : m)
    {
        // The id is streamed so a failure names the model. front() and back() rely on every list
        // being non-empty.
        EXPECT_EQ (model.bands.front().type, BandType::HighPass) << model.id;
        EXPECT_EQ (model.bands.back().type, BandType::LowPass) << model.id;
    }
}

// Compares every catalogue field against complete tables, one row per model in catalogue order. A
// changed constant fails with the model's id and, for bands, the band index in the trace.
TEST (Catalogue, EveryTextNumberAndBand)
{
    struct Texts
    {
        const char* reference;
        const char* pattern;
        const char* description;
    };
    // UTF-8 written as escaped bytes, as above.
    const Texts texts[] = {
        { "Sennheiser e835", "Cardioide", "Vocal de palco, presen\xC3\xA7" "a brilhante e grave controlado" },
        { "Shure SM58", "Cardioide", "O cl\xC3\xA1ssico de palco: m\xC3\xA9" "dios firmes e presen\xC3\xA7" "a em 5 kHz" },
        { "Shure SM7B", "Cardioide", "Voz encorpada e macia, de podcast ao rock" },
        { "Electro-Voice RE20", "Cardioide (Variable-D)", "Locu\xC3\xA7\xC3\xA3o de r\xC3\xA1" "dio, quase sem efeito de proximidade" },
        { "Neumann U 87 Ai", "Cardioide", "O padr\xC3\xA3o de est\xC3\xBA" "dio: equilibrado, com ar em 10 kHz" },
        { "Neumann U 47 (v\xC3\xA1lvula)", "Cardioide", "Quente e vintage, m\xC3\xA9" "dios cheios e brilho suave" },
        { "AKG C414", "Cardioide", "Detalhado e aberto, \xC3\xB3timo para voz e viol\xC3\xA3o" },
        { "Sony C-800G", "Cardioide", "Pop moderno: agudo aberto e voz na frente" },
        { "Royer R-121 (fita)", "Figura-8", "Fita: macio, escuro e com muito corpo de perto" },
        { "Neumann KMS 105", "Supercardioide", "Condensador de m\xC3\xA3o: palco com som de est\xC3\xBA" "dio" },
    };

    // Numeric fields per model, in the same order as the values in each initializer below.
    struct Numbers
    {
        float proximity, offAxisHfDb, offAxisLevelDb;
        int saturationKind;
        float saturationAmount, selfNoiseDb, trimDb;
    };
    // Two models per line. selfNoiseDb repeats the values from the order test, and saturationKind
    // 0 appears only at index 6.
    const Numbers numbers[] = {
        { 1.0f, 8.0f, 1.0f, 1, 0.2f, 0.0f, 0.0f },    { 1.0f, 9.0f, 1.0f, 1, 0.2f, 0.0f, 0.0f },
        { 0.8f, 7.0f, 1.0f, 1, 0.3f, 0.0f, 0.0f },    { 0.25f, 6.0f, 1.0f, 1, 0.25f, 0.0f, 0.0f },
        { 1.0f, 6.0f, 1.0f, 1, 0.25f, 12.0f, 0.0f },  { 1.0f, 6.0f, 1.0f, 2, 0.6f, 15.0f, 0.0f },
        { 1.0f, 5.0f, 1.0f, 0, 0.1f, 6.0f, 0.0f },    { 1.0f, 6.0f, 1.0f, 2, 0.4f, 18.0f, 0.0f },
        { 1.4f, 3.0f, 12.0f, 1, 0.5f, 0.0f, 1.5f },   { 1.1f, 7.0f, 2.0f, 1, 0.15f, 22.0f, 0.0f },
    };

    using T = BandType;
    struct B
    {
        BandType type;
        float freqHz, gainDb, q;
    };
    // One band list per model. The lists hold four to six bands, so they are vectors rather than a
    // fixed-size array.
    const std::vector<B> bands[] = {
        { { T::HighPass, 75, 0, 0.75f }, { T::Peak, 220, -1, 0.8f }, { T::Peak, 2200, 1, 1 }, { T::Peak, 4800, 4, 1 }, { T::Peak, 9000, 2, 1.6f }, { T::LowPass, 14500, 0, 0.8f } },
        { { T::HighPass, 65, 0, 0.7f }, { T::Peak, 2000, 1.5f, 0.8f }, { T::Peak, 5200, 5, 0.9f }, { T::Peak, 9500, -2, 2 }, { T::LowPass, 13000, 0, 0.75f } },
        { { T::HighPass, 45, 0, 0.7f }, { T::Peak, 200, 1, 0.8f }, { T::Peak, 4500, 2, 0.8f }, { T::HighShelf, 10000, -3, 0.7f }, { T::LowPass, 16000, 0, 0.7f } },
        { { T::HighPass, 40, 0, 0.7f }, { T::Peak, 3000, 1, 0.9f }, { T::HighShelf, 9000, -2, 0.7f }, { T::LowPass, 17000, 0, 0.7f } },
        { { T::HighPass, 35, 0, 0.7f }, { T::LowShelf, 100, 0.5f, 0.7f }, { T::Peak, 6000, 1, 1 }, { T::Peak, 10000, 2.5f, 1.2f }, { T::LowPass, 19000, 0, 0.7f } },
        { { T::HighPass, 35, 0, 0.7f }, { T::LowShelf, 200, 1.5f, 0.7f }, { T::Peak, 6500, 3, 1 }, { T::HighShelf, 13000, -3, 0.7f }, { T::LowPass, 17000, 0, 0.7f } },
        { { T::HighPass, 30, 0, 0.7f }, { T::Peak, 3000, 0.5f, 0.8f }, { T::Peak, 12000, 2, 1 }, { T::LowPass, 20000, 0, 0.7f } },
        { { T::HighPass, 35, 0, 0.7f }, { T::LowShelf, 100, -1, 0.7f }, { T::Peak, 3000, 1, 0.9f }, { T::Peak, 11000, 4, 0.8f }, { T::LowPass, 20000, 0, 0.7f } },
        { { T::HighPass, 30, 0, 0.7f }, { T::LowShelf, 100, 1, 0.7f }, { T::Peak, 1000, 0.5f, 0.8f }, { T::HighShelf, 6000, -4, 0.6f }, { T::LowPass, 13000, 0, 0.6f } },
        { { T::HighPass, 70, 0, 0.7f }, { T::Peak, 140, -1.5f, 0.9f }, { T::Peak, 5500, 2, 1 }, { T::Peak, 10000, 2, 1.2f }, { T::LowPass, 18000, 0, 0.7f } },
    };

    const auto& m = micModels();
    // Sized against numbers. texts and bands have the same ten rows, in the same order.
    ASSERT_EQ (m.size(), std::size (numbers));
    for (size_t i = 0; i < m.size(); ++i)
    {
        // The trace uses the id rather than the index, so a failure names the model directly.
        SCOPED_TRACE (m[i].id);
        EXPECT_EQ (std::string (m[i].reference), texts[i].reference);
        EXPECT_EQ (std::string (m[i].pattern), texts[i].pattern);
        EXPECT_EQ (std::string (m[i].description), texts[i].description);

        const Numbers& n = numbers[i];
        EXPECT_EQ (m[i].proximity, n.proximity);
        EXPECT_EQ (m[i].offAxisHfDb, n.offAxisHfDb);
        EXPECT_EQ (m[i].offAxisLevelDb, n.offAxisLevelDb);
        EXPECT_EQ (m[i].saturationKind, n.saturationKind);
        EXPECT_EQ (m[i].saturationAmount, n.saturationAmount);
        EXPECT_EQ (m[i].selfNoiseDb, n.selfNoiseDb);
        EXPECT_EQ (m[i].trimDb, n.trimDb);

        // Asserted per model so the inner loop cannot run past m[i].bands.
        ASSERT_EQ (m[i].bands.size(), bands[i].size());
        for (size_t k = 0; k < bands[i].size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_EQ (m[i].bands[k].type, bands[i][k].type);
            EXPECT_EQ (m[i].bands[k].freqHz, bands[i][k].freqHz);
            EXPECT_EQ (m[i].bands[k].gainDb, bands[i][k].gainDb);
            EXPECT_EQ (m[i].bands[k].q, bands[i][k].q);
        }
    }
}
