#pragma once

#include <Terms.h>

namespace tvtest
{
// Fixes the terms overlay's preferred language (UTF-8) for one scope.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (const char* language)
    {
        const auto name = juce::String::fromUTF8 (language);
        Terms::setPreferredLanguageSource ([name] { return name; });
    }

    ~ScopedLanguage() { Terms::setPreferredLanguageSource (nullptr); }

    ScopedLanguage (const ScopedLanguage&) = delete;
    ScopedLanguage& operator= (const ScopedLanguage&) = delete;
};
} // namespace tvtest
