// The consent record: where it lives, what counts as accepted, and that reading writes nothing.
#include <PluginProcessor.h>
#include <Terms.h>

#include "CraftedSettings.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using tvtest::ScopedEnv;

juce::File recordIn (const juce::File& configFolder)
{
    return configFolder.getChildFile ("Tarvolin").getChildFile ("Tarvolin Voice.settings");
}

// Creates the parent folder first so that the write has a folder to go into. The ASSERTs sit
// inside a void helper, so a failure ends only this helper and the calling test goes on.
void writeRecord (const juce::File& file, const juce::String& content)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (content));
}

// Wraps the given VALUE elements in a PROPERTIES root, the XML form of a properties file. The text
// goes in unescaped, so callers may pass several elements joined together.
juce::String propertiesDocument (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n";
}

// The value is inserted raw, so a character reference such as "1&#x2e;0" reaches the file as
// written and the parser has to resolve it.
juce::String versionEntry (const juce::String& value)
{
    return "<VALUE name=\"termsVersion\" val=\"" + value + "\"/>";
}

// Each test gets its own settings folder through $XDG_CONFIG_HOME.
class ConsentRecord : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so config exists before env takes its path and
    // record is built from it. The tests below rely on this folder not existing until something
    // creates it.
    juce::File config = testenv::newScratchFolder();
    ScopedEnv env { "XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8() };
    // Only a path: each test writes the file itself when it needs one.
    juce::File record = recordIn (config);
};
} // namespace

// Reading must leave the disk untouched, whether through Terms directly or through a processor's
// constructor.
TEST_F (ConsentRecord, MissingRecordIsNotAcceptedAndReadingCreatesNothing)
{
    EXPECT_FALSE (Terms::isAccepted());
    EXPECT_FALSE (config.exists());

    TarvolinVoiceProcessor processor;
    EXPECT_FALSE (processor.termsAccepted.load());
    EXPECT_FALSE (config.exists());

    // Even with the config folder present, a read adds no "Tarvolin" folder and no other entry, so
    // the count stays 0.
    ASSERT_TRUE (config.createDirectory());
    EXPECT_FALSE (Terms::isAccepted());
    EXPECT_FALSE (config.getChildFile ("Tarvolin").exists());
    EXPECT_EQ (config.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ConsentRecord, OnlyTheExactVersionCounts)
{
    // Only the exact text "1.0" counts. A trailing zero, surrounding spaces, a comma, a prefix or
    // an empty value all fail.
    struct Case { const char* value; bool accepted; };
    const Case cases[] = {
        { "1.0", true }, { "1.00", false }, { "1.0 ", false }, { " 1.0", false }, { "2.0", false },
        { "", false }, { "1", false }, { "1,0", false }, { "v1.0", false },
    };

    for (const auto& c : cases)
    {
        // Each case overwrites the same file, so each read sees only that case's value.
        writeRecord (record, propertiesDocument (versionEntry (c.value)));
        EXPECT_EQ (Terms::isAccepted(), c.accepted) << "'" << c.value << "'";
    }
}

// A record holding termsVersion alone is enough; no timestamp is needed.
TEST_F (ConsentRecord, AcceptedRecordWithoutTimestampAndWithForeignKeys)
{
    writeRecord (record, propertiesDocument (versionEntry ("1.0")));
    EXPECT_TRUE (Terms::isAccepted());

    const auto content = propertiesDocument ("<VALUE name=\"somethingElse\" val=\"x\"/>"
                                             + versionEntry ("1.0")
                                             + "<VALUE name=\"termsAcceptedAt\" val=\"2030-01-15T09:30:05.250-03:00\"/>");
    writeRecord (record, content);
    // The raw bytes before and after the read are compared, so any rewrite by the reader shows,
    // even one that keeps the same values.
    juce::MemoryBlock before;
    ASSERT_TRUE (record.loadFileAsData (before));
    EXPECT_TRUE (Terms::isAccepted());
    juce::MemoryBlock after;
    ASSERT_TRUE (record.loadFileAsData (after));
    EXPECT_EQ (after, before); // reading rewrites nothing
}

// A key that differs from "termsVersion" only in case does not count.
TEST_F (ConsentRecord, KeysMatchCaseSensitively)
{
    writeRecord (record, propertiesDocument ("<VALUE name=\"TermsVersion\" val=\"1.0\"/>"));
    EXPECT_FALSE (Terms::isAccepted());
    writeRecord (record, propertiesDocument ("<VALUE name=\"termsversion\" val=\"1.0\"/>"));
    EXPECT_FALSE (Terms::isAccepted());
}

TEST_F (ConsentRecord, GarbageReadsAsNotAccepted)
{
    // The fixed seed gives the same 4096 bytes on every run.
    juce::MemoryBlock randomBytes (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // Cases: a key=value line, an unclosed element, a different root tag, a trailing "<", and an
    // empty file.
    const juce::String garbage[] = {
        "termsVersion=1.0",
        "<PROPERTIES><VALUE name=\"termsVersion\" val=\"1.0\"",
        "<SETTINGS><VALUE name=\"termsVersion\" val=\"1.0\"/></SETTINGS>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"termsVersion\" val=\"1.0\"/><",
        "",
    };

    for (const auto& text : garbage)
    {
        writeRecord (record, text);
        EXPECT_FALSE (Terms::isAccepted()) << text;
    }

    ASSERT_TRUE (record.replaceWithData (randomBytes.getData(), randomBytes.getSize()));
    EXPECT_FALSE (Terms::isAccepted());
    // The unchanged size shows that the read did not replace the garbage file.
    EXPECT_EQ (record.getSize(), (juce::int64) randomBytes.getSize());

    // A folder where the file should be.
    ASSERT_TRUE (record.deleteFile());
    // A directory at the record's path must read as not accepted.
    ASSERT_TRUE (record.createDirectory());
    EXPECT_FALSE (Terms::isAccepted());
}

// Files the framework's XML parser hangs on, crashes on or reads past, and files it would
// read without bound: each reads as not accepted, at once, and is left as it was.
TEST_F (ConsentRecord, FilesTheParserMustNotSeeReadAsNotAccepted)
{
    // Each case carries a description and the exact bytes to put on disk.
    const auto cases = crafted::refusedFiles();
    ASSERT_TRUE (record.getParentDirectory().createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (record.replaceWithData (c.bytes.data(), c.bytes.size()));

        EXPECT_FALSE (Terms::isAccepted());
        // The processor is built here too, so the check also covers the path by which the
        // constructor sets its flag.
        TarvolinVoiceProcessor processor;
        EXPECT_FALSE (processor.termsAccepted.load());

        juce::MemoryBlock after;
        ASSERT_TRUE (record.loadFileAsData (after));
        EXPECT_EQ (after, juce::MemoryBlock (c.bytes.data(), c.bytes.size()));
    }
}

// What the guard lets through: a byte order mark, a closed character reference, the binary form.
TEST_F (ConsentRecord, RecordsTheParserCanReadAreStillRead)
{
    // A UTF-8 byte order mark placed ahead of an otherwise accepted document.
    const std::string bom = "\xef\xbb\xbf";
    ASSERT_TRUE (record.getParentDirectory().createDirectory());
    for (const auto& bytes : { bom + propertiesDocument (versionEntry ("1.0")).toStdString(),
                               propertiesDocument (versionEntry ("1&#x2e;0")).toStdString() })
    {
        ASSERT_TRUE (record.replaceWithData (bytes.data(), bytes.size()));
        EXPECT_TRUE (Terms::isAccepted()) << bytes;
    }

    // The check on the first four bytes makes sure this case really is the binary format and not
    // XML.
    const auto binary = crafted::acceptedRecord (juce::PropertiesFile::storeAsBinary);
    ASSERT_EQ (binary.substr (0, 4), "PROP");
    ASSERT_TRUE (record.replaceWithData (binary.data(), binary.size()));
    EXPECT_TRUE (Terms::isAccepted());
}

TEST_F (ConsentRecord, ProcessorTakesItsFlagFromTheRecord)
{
    // Each processor takes the record as it stands when it is built, so the second one, built
    // after the rewrite to "2.0", reads false.
    writeRecord (record, propertiesDocument (versionEntry ("1.0")));
    TarvolinVoiceProcessor accepted;
    EXPECT_TRUE (accepted.termsAccepted.load());

    writeRecord (record, propertiesDocument (versionEntry ("2.0")));
    TarvolinVoiceProcessor refused;
    EXPECT_FALSE (refused.termsAccepted.load());
}

TEST_F (ConsentRecord, RecordWrittenInTheFrameworksFormatIsRead)
{
    // What a writer going through juce::PropertiesFile leaves on disk.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        // No folder is created beforehand; the assertion on save() requires the write to succeed
        // on its own.
        juce::PropertiesFile file (record, options);
        file.setValue ("termsVersion", "1.0");
        file.setValue ("termsAcceptedAt", "2030-01-15T09:30:05.250Z");
        ASSERT_TRUE (file.save());
    }
    EXPECT_TRUE (record.existsAsFile());
    EXPECT_TRUE (Terms::isAccepted());
}

TEST (ConsentRecordLocation, FallsBackToDotConfigUnderHome)
{
    // The record goes under .config in the home root given by testenv, the place used when
    // XDG_CONFIG_HOME gives no usable folder.
    const auto home = testenv::homeRoot();
    const auto fallback = recordIn (home.getChildFile (".config"));
    writeRecord (fallback, propertiesDocument (versionEntry ("1.0")));

    {
        ScopedEnv unset ("XDG_CONFIG_HOME", nullptr);
        EXPECT_TRUE (Terms::isAccepted());
    }
    {
        ScopedEnv empty ("XDG_CONFIG_HOME", "");
        EXPECT_TRUE (Terms::isAccepted());
    }
    {
        // A relative value is treated as unset, not resolved against the working directory; the
        // next line checks that nothing was created there.
        ScopedEnv relative ("XDG_CONFIG_HOME", "relative/config");
        EXPECT_TRUE (Terms::isAccepted());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
    }
    {
        const auto elsewhere = testenv::newScratchFolder();
        // An absolute value is used even though it holds no record, so the record in the fallback
        // place is not read, and the folder is not created.
        ScopedEnv absolute ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8());
        EXPECT_FALSE (Terms::isAccepted());
        EXPECT_FALSE (elsewhere.exists());
    }

    // With the fallback file gone, an unset variable reads false, which shows that the earlier
    // passes came from that file.
    ASSERT_TRUE (fallback.deleteFile());
    {
        ScopedEnv unset ("XDG_CONFIG_HOME", nullptr);
        EXPECT_FALSE (Terms::isAccepted());
    }
}

TEST (ConsentRecordLocation, ExistingRecordIsNotChangedByAFolderOfTheSameNameElsewhere)
{
    // The folder name and the file name are both part of the path.
    const auto config = testenv::newScratchFolder();
    ScopedEnv env ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());

    // Decoys: the file directly in the config folder, the right folder with a .xml name, and a
    // lowercase folder. None of them counts.
    writeRecord (config.getChildFile ("Tarvolin Voice.settings"), propertiesDocument (versionEntry ("1.0")));
    writeRecord (config.getChildFile ("Tarvolin").getChildFile ("Tarvolin Voice.xml"), propertiesDocument (versionEntry ("1.0")));
    writeRecord (config.getChildFile ("tarvolin").getChildFile ("Tarvolin Voice.settings"), propertiesDocument (versionEntry ("1.0")));
    EXPECT_FALSE (Terms::isAccepted());

    writeRecord (recordIn (config), propertiesDocument (versionEntry ("1.0")));
    EXPECT_TRUE (Terms::isAccepted());
}
