#include "XmlGuard.h"

#include <cstdint>

namespace
{
// The XML parser recurses once per nesting level, so a crafted text could exhaust the
// stack. Nesting cannot exceed the number of opening tags; the plug-in's own state has
// 18 and its settings file 3.
constexpr size_t maxElements = 512;

size_t countOpeningTags (const std::string& text)
{
    size_t count = 0;

    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '<' && (i + 1 == text.size() || text[i + 1] != '/'))
            ++count;

    return count;
}

// Strict UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF. The parser steps over multi-byte characters by their lead
// byte alone, so a malformed sequence at the end would take it past the text.
bool isWellFormedUtf8 (const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* end = p + text.size();

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        std::uint32_t c = 0, min = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; c = lead & 0x1fu; min = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; c = lead & 0x0fu; min = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; c = lead & 0x07u; min = 0x10000; }
        else                            return false;

        if (end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xc0) != 0x80)
                return false;

            c = (c << 6) | (*p & 0x3fu);
        }

        if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
    }

    return true;
}
} // namespace

// - a document type: the parser expands its entities, also from other files;
// - a processing instruction after the start: followed by text inside an element, the
//   parser loops for ever;
// - "&<": the parser reads an unknown entity's name as markup.
bool XmlGuard::parserCanRead (const std::string& text)
{
    return isWellFormedUtf8 (text)
        && text.find ("<!DOCTYPE") == std::string::npos
        && text.find ("<?", 1) == std::string::npos
        && text.find ("&<") == std::string::npos
        && countOpeningTags (text) <= maxElements;
}

bool XmlGuard::endsInHexReference (const std::string& text)
{
    const auto amp = text.rfind ('&');

    if (amp == std::string::npos || (text.compare (amp + 1, 2, "#x") != 0 && text.compare (amp + 1, 2, "#X") != 0))
        return false;

    return text.find_first_not_of ("0123456789abcdefABCDEF", amp + 3) == std::string::npos;
}
