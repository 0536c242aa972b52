#include "Terms.h"

#include "LookAndFeel.h"
#include "VoiceBinaryData.h"
#include "XmlGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#if JUCE_MAC
 #include <CoreFoundation/CoreFoundation.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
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
// The preferred language

namespace
{
juce::String systemPreferredLanguage()
{
   #if JUCE_MAC
    juce::String first;

    if (auto languages = CFLocaleCopyPreferredLanguages())
    {
        if (CFArrayGetCount (languages) > 0)
            first = juce::String::fromCFString (static_cast<CFStringRef> (CFArrayGetValueAtIndex (languages, 0)));

        CFRelease (languages);
    }

    return first;
   #else
    const auto variable = [] (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); };
    const auto language = variable ("LANGUAGE").upToFirstOccurrenceOf (":", false, false);

    for (const auto& value : { language, variable ("LC_ALL"), variable ("LC_MESSAGES"), variable ("LANG") })
        if (value.isNotEmpty() && value != "C" && value != "POSIX")
            return value;

    return {};
   #endif
}

std::function<juce::String()>& languageSource()
{
    static std::function<juce::String()> source;
    return source;
}
} // namespace

juce::String Terms::preferredLanguage()
{
    if (const auto& source = languageSource())
        return source();

    return systemPreferredLanguage();
}

void Terms::setPreferredLanguageSource (std::function<juce::String()> source)
{
    languageSource() = std::move (source);
}

int Terms::languageIndex (const juce::String& language)
{
    const auto name = language.toLowerCase();

    if (name.startsWith ("pt")) return 0;
    if (name.startsWith ("es")) return 2;
    if (name.startsWith ("it")) return 3;
    if (name.startsWith ("en")) return 1;
    return 0;
}

//==============================================================================
// The time of acceptance

// The framework's Time::toISO8601 prints this form, but JUCE 7 finds the offset by reading
// the UTC fields back as local time, which is an hour off near daylight-saving changes
// (New York, London, Sydney). Here the offset is the difference between the local fields
// read as UTC and the moment itself, which always agrees with the fields printed.
juce::String Terms::acceptedAtText (juce::Time moment)
{
    const auto year = moment.getYear();
    const auto month = moment.getMonth();
    const auto day = moment.getDayOfMonth();
    const auto hours = moment.getHours();
    const auto minutes = moment.getMinutes();
    const auto seconds = moment.getSeconds();
    const auto millis = moment.getMilliseconds();

    const juce::Time fieldsAsUtc (year, month, day, hours, minutes, seconds, millis, false);
    const auto offsetSeconds = (int) ((fieldsAsUtc.toMilliseconds() - moment.toMilliseconds()) / 1000);

    auto text = juce::String::formatted ("%04d-%02d-%02dT%02d:%02d:%06.03f", year, month + 1, day, hours, minutes,
                                         seconds + millis / 1000.0);

    if (offsetSeconds == 0)
        return text + "Z";

    const auto offsetMinutes = offsetSeconds / 60;
    return text + juce::String::formatted ("%+03d:%02d", offsetMinutes / 60, std::abs (offsetMinutes) % 60);
}

//==============================================================================
// TermsOverlay

namespace
{
struct OverlayTexts
{
    const char* title;
    const char* subtitle;
    const char* agree;
    const char* accept;
    const char* close;
    const char* saveFailed; // followed by the settings file's path and the reason
};

// One row per language: Portuguese, English, Spanish, Italian.
constexpr OverlayTexts uiStrings[] = {
    { "Termos de Uso",
      "Leia e aceite para usar o Tarvolin Voice. Enquanto isso, o áudio passa sem processamento.",
      "Li e aceito os Termos de Uso", "Aceitar e continuar", "Fechar",
      "Não foi possível salvar o aceite" },
    { "Terms of Use",
      "Read and accept to use Tarvolin Voice. Until then, audio passes through unprocessed.",
      "I have read and accept the Terms of Use", "Accept and continue", "Close",
      "Your acceptance could not be saved" },
    { "Términos de Uso",
      "Lea y acepte para usar Tarvolin Voice. Mientras tanto, el audio pasa sin procesar.",
      "He leído y acepto los Términos de Uso", "Aceptar y continuar", "Cerrar",
      "No se pudo guardar la aceptación" },
    { "Termini di Utilizzo",
      "Leggi e accetta per usare Tarvolin Voice. Nel frattempo, l'audio passa senza elaborazione.",
      "Ho letto e accetto i Termini di Utilizzo", "Accetta e continua", "Chiudi",
      "Impossibile salvare l'accettazione" },
};

struct TermsText
{
    const char* data;
    int size;
};

// The terms of use in the same order, as UTF-8 bytes.
const TermsText termsTable[] = {
    { VoiceBinaryData::termosptBR_txt, VoiceBinaryData::termosptBR_txtSize },
    { VoiceBinaryData::termosen_txt, VoiceBinaryData::termosen_txtSize },
    { VoiceBinaryData::termoses_txt, VoiceBinaryData::termoses_txtSize },
    { VoiceBinaryData::termosit_txt, VoiceBinaryData::termosit_txtSize },
};

constexpr int numLanguages = (int) std::size (uiStrings);
static_assert (std::size (termsTable) == std::size (uiStrings));

juce::String utf8 (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

int languageOf (const TermsOverlay& overlay)
{
    return juce::jlimit (0, numLanguages - 1, overlay.languageBox.getSelectedItemIndex());
}

// "Could not be saved: <path> (<reason>)", in the overlay's language.
void showSaveFailure (TermsOverlay& overlay)
{
    auto text = utf8 (uiStrings[languageOf (overlay)].saveFailed);

    if (overlay.saveFailedPath.isNotEmpty())
        text << ": " << overlay.saveFailedPath;

    if (overlay.saveFailedReason.isNotEmpty())
        text << " (" << overlay.saveFailedReason << ")";

    overlay.saveFailedLabel.setText (text, juce::dontSendNotification);
}

void showLanguage (TermsOverlay& overlay)
{
    const auto index = languageOf (overlay);
    const auto& texts = uiStrings[index];

    overlay.titleLabel.setText (utf8 (texts.title), juce::dontSendNotification);
    overlay.subtitleLabel.setText (overlay.viewOnly ? juce::String() : utf8 (texts.subtitle), juce::dontSendNotification);
    overlay.agreeToggle.setButtonText (utf8 (texts.agree));
    overlay.acceptButton.setButtonText (utf8 (texts.accept));
    overlay.closeButton.setButtonText (utf8 (texts.close));

    const auto& terms = termsTable[index];
    overlay.termsText.setText (terms.data != nullptr && terms.size > 0 ? juce::String::fromUTF8 (terms.data, terms.size)
                                                                       : juce::String(),
                               false);
    overlay.termsText.setCaretPosition (0);
    showSaveFailure (overlay);
}

// The settings file holds something that could not be read as our settings.
bool holdsUnreadableFile (const juce::PropertiesFile& settings)
{
    const auto file = settingsFile (settingsOptions());
    return file.existsAsFile() && (settings.getFile() != file || ! settings.isValidFile());
}

// Moves the settings file aside, keeping its bytes, so a fresh record can take its place.
void setAsideUnreadableFile()
{
    const auto file = settingsFile (settingsOptions());
    file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));
}

// Writes the existing keys and the two of the record to a file beside the settings file,
// reads it back, and only then renames it over the settings file. The framework's own
// save also goes through a temporary file, but it renames that file into place after a
// short write (a full disk), which would leave a cut-off record behind.
// Returns nothing when the record was saved, else the system's reason for the failure,
// empty where it gives none.
std::optional<juce::String> writeRecord (juce::PropertiesFile& existing, const juce::String& acceptedAt)
{
    const auto file = existing.getFile();

    if (file == juce::File())
        return juce::String();

    if (file.isDirectory())
        return juce::String (std::strerror (EISDIR));

    if (const auto folder = file.getParentDirectory().createDirectory(); folder.failed())
        return folder.getErrorMessage();

    auto options = settingsOptions();
    options.millisecondsBeforeSaving = -1;
    juce::TemporaryFile temporary (file);

    // The framework's save tells only whether it worked; opening the file here first
    // tells why a folder refuses it.
    if (const juce::FileOutputStream probe (temporary.getFile()); probe.failedToOpen())
        return probe.getStatus().getErrorMessage();

    {
        juce::PropertiesFile record (temporary.getFile(), options);
        record.addAllPropertiesFrom (existing);
        record.setValue ("termsVersion", "1.0");
        record.setValue ("termsAcceptedAt", acceptedAt);

        if (! record.save())
            return juce::String();

        juce::PropertiesFile written (temporary.getFile(), options);

        if (! written.isValidFile()
            || written.getAllProperties().size() != record.getAllProperties().size()
            || written.getValue ("termsVersion") != "1.0"
            || written.getValue ("termsAcceptedAt") != acceptedAt)
            return juce::String();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::String();

    return std::nullopt;
}

void acceptTerms (TermsOverlay& overlay)
{
    if (! overlay.agreeToggle.getToggleState())
        return;

    std::optional<juce::String> failure;
    {
        auto settings = openSettings();

        if (holdsUnreadableFile (*settings))
        {
            setAsideUnreadableFile();
            settings = openSettings();
        }

        failure = writeRecord (*settings, Terms::acceptedAtText (juce::Time::getCurrentTime()));
    }

    // A failed save keeps the overlay as it is, box ticked, and says so; accept tries again.
    const bool failed = failure.has_value();
    overlay.saveFailedPath = failed ? settingsFile (settingsOptions()).getFullPathName() : juce::String();
    overlay.saveFailedReason = failure.value_or (juce::String());
    showSaveFailure (overlay);

    if (overlay.saveFailedLabel.isVisible() != failed)
    {
        overlay.saveFailedLabel.setVisible (failed);
        overlay.resized();
    }

    if (! failed && overlay.onDone != nullptr)
        overlay.onDone();
}
} // namespace

TermsOverlay::TermsOverlay (std::function<void()> done, bool isViewOnly)
    : onDone (std::move (done)), viewOnly (isViewOnly)
{
    titleLabel.setFont (VoiceLookAndFeel::titleFont (26.0f));
    titleLabel.setColour (juce::Label::textColourId, Palette::goldLight);
    subtitleLabel.setFont (VoiceLookAndFeel::uiFont (13.0f, false));
    subtitleLabel.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (subtitleLabel);

    languageBox.addItem (utf8 ("Português (Brasil)"), 1);
    languageBox.addItem ("English", 2);
    languageBox.addItem (utf8 ("Español"), 3);
    languageBox.addItem ("Italiano", 4);
    languageBox.onChange = [this] { showLanguage (*this); };
    addAndMakeVisible (languageBox);

    termsText.setMultiLine (true, true);
    termsText.setReadOnly (true);
    termsText.setScrollbarsShown (true);
    termsText.setCaretVisible (false);
    termsText.setFont (VoiceLookAndFeel::uiFont (13.5f, false));
    addAndMakeVisible (termsText);

    agreeToggle.onClick = [this] { acceptButton.setEnabled (agreeToggle.getToggleState()); };
    acceptButton.onClick = [this] { acceptTerms (*this); };
    closeButton.onClick = [this]
    {
        if (onDone != nullptr)
            onDone();
    };

    saveFailedLabel.setFont (VoiceLookAndFeel::uiFont (12.5f, false));
    saveFailedLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFE8806E));

    if (viewOnly)
    {
        addAndMakeVisible (closeButton);
    }
    else
    {
        addAndMakeVisible (agreeToggle);
        addAndMakeVisible (acceptButton);
        addChildComponent (saveFailedLabel);
    }

    // Tab and Shift+Tab go round the overlay's own controls in reading order, the tick box
    // before the accept button, and never on to the controls beneath.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    languageBox.setExplicitFocusOrder (1);
    termsText.setExplicitFocusOrder (2);
    agreeToggle.setExplicitFocusOrder (3);
    acceptButton.setExplicitFocusOrder (4);
    closeButton.setExplicitFocusOrder (3);

    languageBox.setSelectedItemIndex (Terms::languageIndex (Terms::preferredLanguage()), juce::sendNotificationSync);
    acceptButton.setEnabled (agreeToggle.getToggleState());
}

TermsOverlay::~TermsOverlay() = default;

void TermsOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xF00B0B0D));

    const auto panel = getLocalBounds().reduced (40, 28).toFloat();
    g.setGradientFill (juce::ColourGradient (Palette::panelTop, 0.0f, panel.getY(),
                                             Palette::panelBot, 0.0f, panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 10.0f);

    g.setColour (Palette::goldDark.withAlpha ((juce::uint8) 0xB2));
    g.drawRoundedRectangle (panel, 10.0f, 1.0f);
}

void TermsOverlay::resized()
{
    auto content = getLocalBounds().reduced (40, 28).reduced (24, 18);

    auto header = content.removeFromTop (34);
    languageBox.setBounds (header.removeFromRight (190).reduced (0, 3));
    titleLabel.setBounds (header);

    subtitleLabel.setBounds (content.removeFromTop (22));
    content.removeFromTop (8);

    auto bottom = content.removeFromBottom (40);
    content.removeFromBottom (10);

    if (saveFailedLabel.isVisible())
    {
        saveFailedLabel.setBounds (content.removeFromBottom (22));
        content.removeFromBottom (6);
    }

    termsText.setBounds (content);

    if (viewOnly)
    {
        closeButton.setBounds (bottom.removeFromRight (140).reduced (0, 4));
    }
    else
    {
        acceptButton.setBounds (bottom.removeFromRight (200).reduced (0, 4));
        agreeToggle.setBounds (bottom.reduced (0, 6));
    }
}
