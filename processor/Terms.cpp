#include "Terms.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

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

// Opens the settings file afresh; the caller owns the object. Never null.
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    const auto options = settingsOptions();
    return std::make_unique<juce::PropertiesFile> (settingsFile (options), options);
}
} // namespace

bool Terms::isAccepted()
{
    const auto settings = openSettings();
    return settings->getValue ("termsVersion", {}) == "1.0";
}
