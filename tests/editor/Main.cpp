#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The GUI tests paint components into images; they need the framework's message
// system and graphics, but no display.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
