// The consent record as the terms overlay writes it: the keys, the time text, a first
// use, unreadable files, and saves that fail and what the overlay then shows.
#include <PluginProcessor.h>
#include <Terms.h>

#include "CraftedSettings.h"
#include "ScopedEnv.h"
#include "ScopedLanguage.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
 #include <linux/capability.h>
 #include <sys/syscall.h>
#endif

namespace
{
using tvtest::ScopedEnv;

juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::StringPairArray keysIn (const juce::File& file)
{
    juce::PropertiesFile properties (file, xmlOptions());
    return properties.getAllProperties();
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.deleteFile());
    juce::FileOutputStream out (file); // replaceWithData deletes the file for no bytes
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
}

// Ticks the box and clicks accept, as a user does.
void tickAndAccept (TermsOverlay& overlay)
{
    overlay.agreeToggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (overlay.acceptButton.isEnabled());
    overlay.acceptButton.onClick();
}

// Each test gets its own, not yet existing, settings folder; overlays open in Portuguese.
class ConsentWrite : public ::testing::Test
{
protected:
    tvtest::ScopedLanguage language { "pt-BR" };
    juce::File config = testenv::newScratchFolder();
    ScopedEnv env { "XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8() };
    juce::File folder = config.getChildFile ("Tarvolin");
    juce::File record = folder.getChildFile ("Tarvolin Voice.settings");
    juce::File setAside = folder.getChildFile ("Tarvolin Voice.settings.unreadable");
    int doneCalls = 0;
    TermsOverlay overlay { [this] { ++doneCalls; }, false };
};

const std::regex isoForm (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
} // namespace

TEST_F (ConsentWrite, RecordHoldsBothKeysBeforeOnDoneOnAFirstUse)
{
    ASSERT_FALSE (config.exists());
    bool acceptedInside = false;
    juce::StringPairArray keysInside;

    TermsOverlay consent ([&]
    {
        ++doneCalls;
        acceptedInside = Terms::isAccepted();
        keysInside = keysIn (record);
    }, false);

    tickAndAccept (consent);

    EXPECT_EQ (doneCalls, 1);
    EXPECT_TRUE (acceptedInside);
    EXPECT_EQ (keysInside.size(), 2);
    EXPECT_EQ (keysInside["termsVersion"], "1.0");
    EXPECT_TRUE (std::regex_match (keysInside["termsAcceptedAt"].toStdString(), isoForm))
        << keysInside["termsAcceptedAt"];
    EXPECT_FALSE (setAside.exists());

    // Another instance built afterwards starts with its consent flag set.
    TarvolinVoiceProcessor later;
    EXPECT_TRUE (later.termsAccepted.load());
}

TEST_F (ConsentWrite, AcceptWhileUntickedWritesNothing)
{
    EXPECT_FALSE (overlay.acceptButton.isEnabled());
    overlay.acceptButton.onClick();

    overlay.agreeToggle.setToggleState (true, juce::sendNotificationSync);
    overlay.agreeToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.acceptButton.isEnabled());
    overlay.acceptButton.onClick();

    EXPECT_EQ (doneCalls, 0);
    EXPECT_FALSE (config.exists());
    EXPECT_FALSE (Terms::isAccepted());
}

TEST_F (ConsentWrite, ForeignKeysAndAnOldVersionAreKeptOrReplaced)
{
    writeBytes (record, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                        "<VALUE name=\"somethingElse\" val=\"x\"/><VALUE name=\"termsVersion\" val=\"2.0\"/>"
                        "</PROPERTIES>\n");
    tickAndAccept (overlay);

    const auto keys = keysIn (record);
    EXPECT_EQ (keys["somethingElse"], "x");
    EXPECT_EQ (keys["termsVersion"], "1.0");
    EXPECT_TRUE (keys.containsKey ("termsAcceptedAt"));
    EXPECT_FALSE (setAside.exists()); // a readable file is not set aside
    EXPECT_EQ (doneCalls, 1);
}

// A file that cannot be read as settings would otherwise keep the user out for good:
// accepting moves it aside with its bytes and writes a fresh record.
TEST_F (ConsentWrite, UnreadableFileIsSetAsideAndAFreshRecordWritten)
{
    auto files = crafted::refusedFiles();

    // Files the guards let through but the framework cannot read as settings.
    std::string randomBytes (4096, '\0');
    juce::Random random (99);
    random.fillBitsRandomly (randomBytes.data(), randomBytes.size());
    files.push_back ({ "plain text", "termsVersion=1.0" });
    files.push_back ({ "another root element", "<SETTINGS><VALUE name=\"termsVersion\" val=\"1.0\"/></SETTINGS>" });
    files.push_back ({ "random bytes", randomBytes });
    files.push_back ({ "empty file", "" });

    // An older copy set aside before is replaced.
    writeBytes (setAside, "an older unreadable file");

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.what);
        writeBytes (record, f.bytes);
        ASSERT_FALSE (Terms::isAccepted());
        doneCalls = 0;

        TermsOverlay consent ([this] { ++doneCalls; }, false);
        tickAndAccept (consent);

        EXPECT_EQ (doneCalls, 1);
        EXPECT_TRUE (Terms::isAccepted());
        EXPECT_EQ (keysIn (record).size(), 2);
        EXPECT_TRUE (bytesOf (setAside) == f.bytes); // some are megabytes long
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

namespace
{
// The line a failed save shows, by language: Portuguese, English, Spanish, Italian.
const char* const notSavedTexts[] = { "Não foi possível salvar o aceite", "Your acceptance could not be saved",
                                      "No se pudo guardar la aceptación", "Impossibile salvare l'accettazione" };

juce::String notSavedLine (int language, const juce::File& record, const juce::String& reason)
{
    const auto line = juce::String::fromUTF8 (notSavedTexts[language]) + ": " + record.getFullPathName();
    return reason.isEmpty() ? line : line + " (" + reason + ")";
}

// What the consent overlay shows after a failed save: still ticked, the accept button
// still there, and the line with the path and the reason in each of the four languages,
// above the tick box, where the terms text gives up a line.
void expectNotSavedShown (TermsOverlay& overlay, const juce::File& record, const juce::String& reason)
{
    using R = juce::Rectangle<int>;
    EXPECT_TRUE (overlay.agreeToggle.getToggleState());
    EXPECT_TRUE (overlay.acceptButton.isEnabled());
    ASSERT_TRUE (overlay.saveFailedLabel.isVisible());
    EXPECT_EQ (overlay.saveFailedLabel.getBounds(), R (64, 572, 872, 22));
    EXPECT_EQ (overlay.termsText.getBounds(), R (64, 110, 872, 456));

    for (const int language : { 0, 1, 2, 3, 0 })
    {
        overlay.languageBox.setSelectedItemIndex (language, juce::sendNotificationSync);
        EXPECT_EQ (overlay.saveFailedLabel.getText(), notSavedLine (language, record, reason)) << language;
    }
}

// Takes from this thread, for one scope, the power to write where permissions say no
// (CAP_DAC_OVERRIDE), so that a read-only folder refuses root too. Elsewhere than on
// Linux it can only be had by not being root.
class ScopedPermissionsApply
{
public:
    ScopedPermissionsApply()
    {
       #if defined(__linux__)
        header.version = _LINUX_CAPABILITY_VERSION_3;
        ok = ::syscall (SYS_capget, &header, saved) == 0;

        if (ok)
        {
            __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
            lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            ok = ::syscall (SYS_capset, &header, lowered) == 0;
        }
       #else
        ok = ::geteuid() != 0;
       #endif
    }

    ~ScopedPermissionsApply()
    {
       #if defined(__linux__)
        ::syscall (SYS_capset, &header, saved);
       #endif
    }

    bool ok = false;

private:
   #if defined(__linux__)
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
   #endif
};
} // namespace

// A folder or file in the way, or a read-only folder: accepting writes nothing, calls no
// handler, and keeps the overlay as it was, ticked, with a line that says the acceptance
// could not be saved, where, and why. Accepting again tries again, and once the obstacle
// has gone it succeeds, and the line goes.
TEST_F (ConsentWrite, FailedSaveKeepsTheOverlayTickedAndSaysWhy)
{
    const struct
    {
        const char* what;
        std::function<bool()> arrange;
        std::function<bool()> unchanged;
        std::function<bool()> clear;
        int error;
        bool readOnly;
    } cases[] = {
        { "a file where the settings folder belongs",
          [&] { return config.createDirectory().wasOk() && folder.replaceWithText ("not a folder"); },
          [&] { return folder.loadFileAsString() == "not a folder"; },
          [&] { return folder.deleteFile(); },
          EEXIST, false },
        { "a folder where the record belongs",
          [&] { return record.createDirectory().wasOk(); },
          [&] { return record.isDirectory() && record.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0; },
          [&] { return record.deleteFile(); },
          EISDIR, false },
        { "a read-only settings folder",
          [&] { return folder.createDirectory().wasOk() && folder.setReadOnly (true); },
          [&] { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0; },
          [&] { return folder.setReadOnly (false); },
          EACCES, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (! config.exists() || config.deleteRecursively());
        ASSERT_TRUE (c.arrange());

        doneCalls = 0;
        TermsOverlay consent ([this] { ++doneCalls; }, false);
        consent.setBounds (0, 0, 1000, 690);
        consent.agreeToggle.setToggleState (true, juce::sendNotificationSync);

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            {
                ScopedPermissionsApply permissions;

                if (c.readOnly && ! permissions.ok)
                    GTEST_SKIP() << "cannot make a read-only folder refuse this process";

                consent.acceptButton.onClick();
            }

            EXPECT_EQ (doneCalls, 0);
            EXPECT_FALSE (Terms::isAccepted());
            EXPECT_TRUE (c.unchanged());
            expectNotSavedShown (consent, record, std::strerror (c.error));
        }

        ASSERT_TRUE (c.clear());
        consent.acceptButton.onClick();

        EXPECT_EQ (doneCalls, 1);
        EXPECT_TRUE (Terms::isAccepted());
        EXPECT_FALSE (consent.saveFailedLabel.isVisible());
        EXPECT_EQ (consent.termsText.getBounds(), juce::Rectangle<int> (64, 110, 872, 484));
    }
}

namespace
{
// Limits the size of the files this process writes, for one scope; writes past the limit
// fail instead of raising SIGXFSZ. Works for root too, unlike a read-only folder.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ok = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, oldHandler);
    }

    bool ok = false;

private:
    rlimit previous {};
    void (*oldHandler) (int) = nullptr;
};
} // namespace

// A save that fails outright, or writes only part of the record (a full disk), leaves the
// old file as it was and no temporary file behind, and says so without a reason, which
// the system does not give for a short write; a later accept with room succeeds.
TEST_F (ConsentWrite, FailedSaveKeepsTheOldFile)
{
    const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                            "<VALUE name=\"somethingElse\" val=\"x\"/><VALUE name=\"termsVersion\" val=\"2.0\"/>"
                            "</PROPERTIES>\n";

    for (const rlim_t limit : { rlim_t (0), rlim_t (1), rlim_t (64), rlim_t (old.size() + 40) })
    {
        SCOPED_TRACE (std::to_string (limit) + " bytes");
        writeBytes (record, old);
        doneCalls = 0;

        TermsOverlay consent ([this] { ++doneCalls; }, false);
        consent.setBounds (0, 0, 1000, 690);
        consent.agreeToggle.setToggleState (true, juce::sendNotificationSync);
        {
            ScopedFileSizeLimit small (limit);
            ASSERT_TRUE (small.ok);
            consent.acceptButton.onClick();
        }

        EXPECT_EQ (doneCalls, 0);
        EXPECT_FALSE (Terms::isAccepted());
        EXPECT_EQ (bytesOf (record), old);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        expectNotSavedShown (consent, record, {});

        consent.acceptButton.onClick();
        EXPECT_EQ (doneCalls, 1);
        EXPECT_TRUE (Terms::isAccepted());
        EXPECT_EQ (keysIn (record)["somethingElse"], "x");
        EXPECT_FALSE (consent.saveFailedLabel.isVisible());
    }
}

namespace
{
// Points the local time zone at a named zone for one scope.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone) : env (std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() { env.reset(); ::tzset(); }

private:
    std::optional<ScopedEnv> env;
};

// Milliseconds since the epoch of an ISO 8601 text in the form the record uses.
juce::int64 instantOf (const std::string& text)
{
    std::tm fields {};
    int year = 0, month = 0, millis = 0, seconds = 0;
    std::sscanf (text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &year, &month, &fields.tm_mday, &fields.tm_hour,
                 &fields.tm_min, &seconds, &millis);
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_sec = seconds;
    auto utcSeconds = (juce::int64) ::timegm (&fields);

    const auto zone = text.substr (23);

    if (zone != "Z")
    {
        const int sign = zone[0] == '-' ? -1 : 1;
        const int offsetMinutes = std::stoi (zone.substr (1, 2)) * 60 + std::stoi (zone.substr (4, 2));
        utcSeconds -= sign * offsetMinutes * 60;
    }

    return utcSeconds * 1000 + millis;
}
} // namespace

TEST_F (ConsentWrite, AcceptedAtIsLocalTimeWithMillisecondsAndOffset)
{
    const struct
    {
        const char* zone;
        const char* suffix;
    } zones[] = {
        { "America/Sao_Paulo", "-03:00" },
        { "UTC", "Z" },
        { "Asia/Kolkata", "+05:30" },
        { "Asia/Kathmandu", "+05:45" },
    };

    for (const auto& z : zones)
    {
        SCOPED_TRACE (z.zone);
        ScopedTimeZone zone (z.zone);

        TermsOverlay consent ([] {}, false);
        const auto before = juce::Time::currentTimeMillis();
        tickAndAccept (consent);
        const auto after = juce::Time::currentTimeMillis();

        const auto text = keysIn (record)["termsAcceptedAt"].toStdString();
        ASSERT_TRUE (std::regex_match (text, isoForm)) << text;
        EXPECT_EQ (text.substr (23), z.suffix) << text;

        // The local fields and the offset name the moment of the click.
        const auto instant = instantOf (text);
        EXPECT_GE (instant, before) << text;
        EXPECT_LE (instant, after) << text;
    }
}

// Moments whose local text is known, among them hours next to daylight-saving changes
// where JUCE 7's own offset is an hour off.
TEST (AcceptedAtText, LocalFieldsAndOffsetNameTheMoment)
{
    const struct
    {
        const char* zone;
        juce::int64 millis;
        const char* text;
    } cases[] = {
        { "America/Sao_Paulo", 1899115503040, "2030-03-07T09:05:03.040-03:00" },
        { "UTC", 1899115503040, "2030-03-07T12:05:03.040Z" },
        { "Asia/Kolkata", 1899115503040, "2030-03-07T17:35:03.040+05:30" },
        { "Asia/Kathmandu", 1899115503040, "2030-03-07T17:50:03.040+05:45" },
        { "America/St_Johns", 1894694400000, "2030-01-15T04:30:00.000-03:30" },
        { "UTC", 1899115503999, "2030-03-07T12:05:03.999Z" },
        { "UTC", 1899115499000, "2030-03-07T12:04:59.000Z" },
        { "Europe/London", 1743298200000, "2025-03-30T02:30:00.000+01:00" },
        { "Australia/Sydney", 1743870600500, "2025-04-06T02:30:00.500+10:00" },
        { "America/New_York", 1741491000000, "2025-03-08T22:30:00.000-05:00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        ScopedTimeZone zone (c.zone);
        const auto text = Terms::acceptedAtText (juce::Time (c.millis));
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (instantOf (text.toStdString()), c.millis);
    }
}
