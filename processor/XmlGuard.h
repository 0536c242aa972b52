#pragma once

#include <string>

// Checks on XML text before the framework's parser sees it. The parser hangs, recurses
// without bound or reads past the end of its input on some texts the plug-in never writes.
namespace XmlGuard
{
// False for malformed UTF-8, a document type, a processing instruction after the start,
// "&<", or more opening tags than the parser may nest.
bool parserCanRead (const std::string& text);

// True when the text ends inside a hexadecimal character reference ("&#x4"): the parser
// steps over the character after it, which at the end of its input is the terminator.
bool endsInHexReference (const std::string& text);
} // namespace XmlGuard
