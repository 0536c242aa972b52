// Opens the plug-in's own window through JUCE's VST3 host in an X display, as a DAW
// does: its size, that it cannot be resized, opening and closing while audio runs, and
// closing it while the removal of an accepted consent overlay is still posted.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// One round of the message loop: every event source that is ready now, nothing that
// becomes ready meanwhile.
#if JUCE_MAJOR_VERSION >= 8
namespace detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace
{
const juce::File bundle { juce::String::fromUTF8 (TV_VST3_BUNDLE) };

juce::File consentRecord()
{
    return juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("Tarvolin")
                                                                      .getChildFile ("Tarvolin Voice.settings");
}

void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool dispatchOneRound()
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
   #else
    return juce::dispatchNextMessageOnSystemQueue (true);
   #endif
}

// A host application keeps X errors from ending the process (the framework does so for
// its own apps, not for a test program); without a window manager a few window
// properties are refused.
void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    static void* const x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (x11 != nullptr)
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // They click with real pointer events, so they need a display of their own: other
        // windows on a shared one could take the clicks.
        if (juce::String (std::getenv ("TV_PRIVATE_DISPLAY")).isEmpty()
            || juce::String (std::getenv ("DISPLAY")).isEmpty()
            || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs an X display of its own: CTest runs these under xvfb-run with TV_PRIVATE_DISPLAY=1";

        tolerateXErrors();

        juce::OwnedArray<juce::PluginDescription> types;
        juce::VST3PluginFormat().findAllTypesForFile (types, bundle.getFullPathName());
        ASSERT_EQ (types.size(), 1);
        description = *types[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = juce::VST3PluginFormat().createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void setConsent (bool accepted)
    {
        if (! accepted)
        {
            consentRecord().deleteFile();
            return;
        }

        consentRecord().getParentDirectory().createDirectory();
        consentRecord().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                         "  <VALUE name=\"termsVersion\" val=\"1.0\"/>\n</PROPERTIES>\n");
    }

    // The host's editor in a top-level window of its own at the screen's top-left corner,
    // where the plug-in's view is embedded.
    static std::unique_ptr<juce::AudioProcessorEditor> open (juce::AudioPluginInstance& p)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            dispatchFor (100);
        }

        return editor;
    }

    juce::PluginDescription description;
};

// Runs audio through the instance on a thread of its own, as a host's audio thread does.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            int n = 0;

            while (! stop.load())
            {
                for (int i = 0; i < 256; ++i, ++n)
                    block.setSample (0, i, 0.3f * std::sin (0.05f * (float) n)), block.setSample (1, i, 0.2f);

                processor.processBlock (block, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
        processor.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

TEST_F (HostedEditor, IsTheFixedWindowAndCannotBeResized)
{
    setConsent (true);
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());

    auto editor = open (*p);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 690);
    ASSERT_GT (editor->getNumChildComponents(), 0) << "the plug-in's view was not embedded";
    auto* view = editor->getChildComponent (0);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 1000, 690));

    // The host tries another size; the plug-in's view keeps its own.
    editor->setSize (800, 500);
    dispatchFor (50);
    EXPECT_EQ (view->getWidth(), 1000);
    EXPECT_EQ (view->getHeight(), 690);

    editor.reset();
    dispatchFor (50);
}

TEST_F (HostedEditor, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    for (const bool consent : { true, false })
    {
        SCOPED_TRACE (consent ? "consent recorded" : "no consent record");
        setConsent (consent);
        auto p = load();
        ASSERT_NE (p, nullptr);
        AudioThread audio (*p);

        for (int i = 0; i < 20; ++i)
        {
            auto editor = open (*p);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), 1000);
            EXPECT_EQ (editor->getHeight(), 690);
            editor.reset();
            dispatchFor (10);
        }

        EXPECT_GT (audio.blocks.load(), 20);
    }
}

// Accepting through the consent overlay with pointer events; the host closes the window
// in the very round of its message loop in which the click was handled, before the
// overlay's posted removal can run.
TEST_F (HostedEditor, ClosesWhileTheOverlayRemovalIsPending)
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile() == false && std::system ("command -v xdotool > /dev/null") != 0)
        GTEST_SKIP() << "needs xdotool";

    setConsent (false);
    auto p = load();
    ASSERT_NE (p, nullptr);
    AudioThread audio (*p);
    auto editor = open (*p);
    ASSERT_NE (editor, nullptr);
    dispatchFor (300);

    const auto origin = editor->getScreenPosition();
    const auto click = [&] (int x, int y)
    {
        const auto command = "xdotool mousemove --sync " + juce::String (origin.x + x) + " "
                             + juce::String (origin.y + y) + " click 1";
        return std::system (command.toRawUTF8()) == 0;
    };

    // The consent overlay's tick box, then its accept button.
    ASSERT_TRUE (click (78, 624));
    dispatchFor (300);
    ASSERT_FALSE (consentRecord().exists());
    ASSERT_TRUE (click (836, 624));

    bool accepted = false;
    for (int i = 0; i < 5000 && ! accepted; ++i)
    {
        if (! dispatchOneRound())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        accepted = consentRecord().exists();
    }

    ASSERT_TRUE (accepted) << "the accept click wrote no consent record";
    editor.reset();

    // The posted removal now finds no window.
    dispatchFor (300);
    EXPECT_TRUE (consentRecord().existsAsFile());
}

// The consent overlay holds the keyboard in a host's window too. It takes the focus when
// it opens; keys pressed under it move only among its own controls and change no
// parameter and no program; its tick box and accept button work from the keyboard; and
// once it has gone, no control beneath is left with the focus.
TEST_F (HostedEditor, KeysStayInsideTheConsentOverlay)
{
    if (std::system ("command -v xdotool > /dev/null") != 0)
        GTEST_SKIP() << "needs xdotool";

    setConsent (false);
    auto p = load();
    ASSERT_NE (p, nullptr);
    auto editor = open (*p);
    ASSERT_NE (editor, nullptr);
    dispatchFor (300);

    const auto values = [&]
    {
        std::vector<float> v;
        for (auto* parameter : p->getParameters())
            v.push_back (parameter->getValue());
        return v;
    };

    const auto before = values();
    const int program = p->getCurrentProgram();

    const auto press = [] (std::initializer_list<const char*> keys)
    {
        for (auto* key : keys)
        {
            ASSERT_EQ (std::system ((juce::String ("xdotool key ") + key).toRawUTF8()), 0);
            dispatchFor (150);
        }
    };

    // From the language box: round the unticked overlay (language box, text, tick box),
    // then Shift+Tab back onto the tick box, Return ticks it, and round again to the
    // accept button, where Return accepts.
    press ({ "Tab", "Down", "Tab", "Down", "Tab", "Down", "shift+Tab", "Return",
             "Tab", "Down", "Tab", "shift+Tab", "Return" });

    for (int i = 0; i < 100 && ! consentRecord().existsAsFile(); ++i)
        dispatchFor (10);

    ASSERT_TRUE (consentRecord().existsAsFile()) << "the keys did not reach the overlay's own controls";
    EXPECT_EQ (values(), before);
    EXPECT_EQ (p->getCurrentProgram(), program);

    // The overlay has gone; these keys find no control beneath with the focus.
    dispatchFor (300);
    press ({ "Down", "Return", "Tab", "Down", "Up", "Return", "space" });
    EXPECT_EQ (values(), before);
    EXPECT_EQ (p->getCurrentProgram(), program);

    editor.reset();
    dispatchFor (50);
}
