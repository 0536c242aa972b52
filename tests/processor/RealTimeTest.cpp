// The audio road allocates nothing and takes no lock once prepared.
#include <PluginProcessor.h>

#include "AllocationCounter.h"
#include "LockCounter.h"

#include <gtest/gtest.h>

#include <mutex>

// Checks that the counters work: the string concatenation must allocate, and the JUCE section plus
// the std::mutex must give at least two locks. A zero below is then meaningful.
TEST (RealTimeCounters, SeeAllocationsAndLocks)
{
    tvtest::AllocationScope allocations;
    tvtest::LockScope locks;
    {
        const auto text = juce::String ("counted ") + juce::String (1234567);
        EXPECT_FALSE (text.isEmpty());
        juce::CriticalSection section;
        const juce::ScopedLock sl (section);
        std::mutex m;
        const std::lock_guard<std::mutex> guard (m);
    }
    EXPECT_GE (allocations.count(), 1);
    EXPECT_GE (locks.count(), 2);
}

TEST (RealTime, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    TarvolinVoiceProcessor processor;
    // termsAccepted starts true and is flipped during the run, so processBlock is measured both
    // with and without it.
    processor.termsAccepted = true;
    // Prepared for 4096 samples, the largest block in sizes[], so no block exceeds the prepared
    // size.
    processor.prepareToPlay (48000.0, 4096);

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    juce::Random random (42);

    auto& params = processor.getParameters();
    long allocations = 0;
    long locks = 0;
    // Includes 0, 1 and sizes around 32, as well as the full 4096. block % 8 cycles through all of
    // them.
    const int sizes[] = { 1, 31, 32, 33, 100, 256, 4096, 0 };

    for (int block = 0; block < 600; ++block)
    {
        // Parameter changes on this thread, between blocks, as a host would make them.
        for (int k = 0; k < 3; ++k)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
        if (block % 7 == 0)
            processor.apvts.getRawParameterValue ("source")->store ((float) (block % 13));
        if (block % 11 == 0)
            processor.apvts.getRawParameterValue ("micB")->store ((float) (block % 10));
        // Flips at blocks 25, 75, 125 and so on, giving runs of 50 blocks in each state.
        if (block % 50 == 25)
            processor.termsAccepted = ! processor.termsAccepted.load();

        const int size = sizes[block % 8];
        buffer.setSize (2, size, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // The scopes open after the parameter changes and the buffer refill, so only processBlock
        // itself is counted.
        tvtest::AllocationScope allocationScope;
        tvtest::LockScope lockScope;
        processor.processBlock (buffer, midi);
        allocations += allocationScope.count();
        locks += lockScope.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

// currentParams is called on the audio path, so it must neither allocate nor lock.
TEST (RealTime, SnapshotAllocatesNothingAndTakesNoLock)
{
    TarvolinVoiceProcessor processor;
    tvtest::AllocationScope allocations;
    tvtest::LockScope locks;
    float sum = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sum += processor.currentParams().distA;
    // The sum uses every result. With distA's default of 8, it must be positive.
    EXPECT_GT (sum, 0.0f);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (locks.count(), 0);
}
