#pragma once

#include "TestEnvironment.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Settings files that the framework's XML parser hangs on, crashes on or reads past, and
// files it would read without bound. The reading guards refuse each of them.
namespace crafted
{
struct File
{
    const char* what;
    std::string bytes;
};

// The bytes of an accepted record saved by the framework in the given storage format.
inline std::string acceptedRecord (juce::PropertiesFile::StorageFormat format)
{
    const auto file = testenv::newScratchFolder().getChildFile ("record.settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    {
        juce::PropertiesFile properties (file, options);
        properties.setValue ("termsVersion", "1.0");
        EXPECT_TRUE (properties.save());
    }
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// An accepted record in the framework's compressed binary form.
inline std::string compressedRecord()
{
    return acceptedRecord (juce::PropertiesFile::storeAsCompressedBinary);
}

inline std::vector<File> refusedFiles()
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string accepted = "<VALUE name=\"termsVersion\" val=\"1.0\"/>";

    std::string deep = header + "<PROPERTIES>" + accepted;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // The first 8192 bytes, which the framework parses alone, end inside a character.
    std::string longRoot = header + "<PROPERTIES note=\"";
    longRoot += std::string (8191 - longRoot.size(), 'a') + "\xc3\xa9\">" + accepted + "</PROPERTIES>\n";

    return {
        { "processing instruction followed by text", header + "<PROPERTIES>" + accepted + "<?x?>text</PROPERTIES>\n" },
        { "deep nesting", deep },
        { "document type with an entity",
          header + "<!DOCTYPE PROPERTIES [<!ENTITY v \"1.0\">]><PROPERTIES><VALUE name=\"termsVersion\" val=\"&v;\"/></PROPERTIES>" },
        { "file ending inside a character", header + "<PROPERTIES>" + accepted + "<VALUE name=\"a\" val=\"\xe2\x82" },
        { "file ending inside a character reference", header + "<PROPERTIES>" + accepted + "<VALUE name=\"a\" val=\"&#x4" },
        { "text ending inside a character reference before a zero byte",
          header + "<PROPERTIES>" + accepted + "<VALUE name=\"a\" val=\"&#x" + std::string (1, '\0') + "\"/></PROPERTIES>" },
        { "root tag cut inside a character at 8192 bytes", longRoot },
        { "compressed binary, whose expansion has no bound", compressedRecord() },
        { "larger than the record can be", header + "<PROPERTIES>" + accepted + "</PROPERTIES>" + std::string (2 << 20, ' ') },
    };
}
} // namespace crafted
