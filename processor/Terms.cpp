#include "Terms.h"

#include "XmlGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>

namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvolin Voice";
    options.folderName = "Tarvolin";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

#if JUCE_LINUX || JUCE_BSD
// Where Linux programs keep per-user settings: $XDG_CONFIG_HOME, or ~/.config when the
// variable is unset, empty or not an absolute path.
juce::File userConfigFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home == juce::File())
        return {};

    return home.getChildFile (".config");
}
#endif

juce::File settingsFile (const juce::PropertiesFile::Options& options)
{
#if JUCE_LINUX || JUCE_BSD
    const auto folder = userConfigFolder();

    if (folder == juce::File())
        return {}; // no home folder: nothing to read, and saving fails

    return folder.getChildFile (options.folderName)
                 .getChildFile (options.applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

// The record is a few lines; the framework reads a file whole.
constexpr juce::int64 maxSettingsBytes = 1 << 20;

// The text the framework's XML parser sees in the given bytes: up to the first zero
// byte, after a UTF-8 byte order mark.
std::string parsedText (const std::string& bytes)
{
    const auto start = bytes.rfind ("\xef\xbb\xbf", 0) == 0 ? size_t { 3 } : size_t { 0 };
    const auto end = bytes.find ('\0', start);
    return bytes.substr (start, end == std::string::npos ? std::string::npos : end - start);
}

bool parserCanRead (const std::string& bytes)
{
    const auto text = parsedText (bytes);
    return XmlGuard::parserCanRead (text) && ! XmlGuard::endsInHexReference (text);
}

// Whether the framework may load the file. It reads a file that starts with "PROP" as
// binary (bounded by the file's size) and one that starts with "CPRP" as compressed
// binary (not bounded: refused). Any other file goes to the XML parser twice: its
// first 8192 bytes to check the root tag, then the whole.
bool frameworkCanLoad (const juce::File& file)
{
    if (! file.existsAsFile())
        return true; // nothing is loaded

    if (file.getSize() > maxSettingsBytes)
        return false;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return true; // unreadable: nothing is loaded

    const std::string bytes (static_cast<const char*> (data.getData()), data.getSize());

    if (bytes.rfind ("PROP", 0) == 0)
        return true;

    if (bytes.rfind ("CPRP", 0) == 0)
        return false;

    return parserCanRead (bytes.substr (0, 8192)) && parserCanRead (bytes);
}

// Opens the settings file afresh; the caller owns the object. Never null. A file the
// framework must not load gives an empty set of keys that cannot be saved.
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto options = settingsOptions();
    const auto file = settingsFile (options);
    return std::make_unique<juce::PropertiesFile> (frameworkCanLoad (file) ? file : juce::File(), options);
}
} // namespace

bool Terms::isAccepted()
{
    const auto settings = openSettings();
    return settings->getValue ("termsVersion", {}) == "1.0";
}

//==============================================================================
// TermsOverlay

TermsOverlay::TermsOverlay (std::function<void()> done, bool isViewOnly)
    : onDone (std::move (done)), viewOnly (isViewOnly)
{
}

TermsOverlay::~TermsOverlay() = default;
void TermsOverlay::paint (juce::Graphics&) {}
void TermsOverlay::resized() {}
