// Test entry point: points $XDG_CONFIG_HOME and $HOME at fresh temporary folders before
// anything can build a processor, and keeps JUCE's message system alive for the run.
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string scratchBase;
int scratchCounter = 0;

std::string makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tv-processor-tests-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}
} // namespace

juce::File testenv::configRoot() { return juce::File (scratchBase + "/config"); }
juce::File testenv::homeRoot() { return juce::File (scratchBase + "/home"); }

juce::File testenv::newScratchFolder()
{
    return juce::File (scratchBase + "/scratch-" + std::to_string (++scratchCounter));
}

int main (int argc, char** argv)
{
    scratchBase = makeTempFolder();
    std::filesystem::create_directories (scratchBase + "/config");
    std::filesystem::create_directories (scratchBase + "/home");
    ::setenv ("XDG_CONFIG_HOME", (scratchBase + "/config").c_str(), 1);
    ::setenv ("HOME", (scratchBase + "/home").c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (scratchBase, ignored);
    return result;
}
