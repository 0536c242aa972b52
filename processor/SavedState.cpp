#include "SavedState.h"

#include "XmlGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const juce::Identifier programKey ("program");

constexpr std::uint32_t stateMagic = 0x21324356; // "VC2!"
constexpr int stateHeaderSize = 8;

// Attributes on one element of a state that holds binary attributes (see binaryAttributesFit).
constexpr int maxAttributesToCheck = 256;

// The framework's decimal conversion of a text (leading blanks, optional minus, digits,
// wrapping at 32 bits), with the wrap done in unsigned arithmetic so that no text
// gives an overflow.
int decimalValue (juce::String::CharPointerType t)
{
    t = t.findEndOfWhitespace();
    const bool negative = *t == '-';

    if (negative)
        ++t;

    std::uint32_t magnitude = 0;

    for (;;)
    {
        const auto c = t.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        magnitude = magnitude * 10u + static_cast<std::uint32_t> (c - '0');
    }

    return static_cast<int> (negative ? 0u - magnitude : magnitude);
}

// "program" as the framework converts it; an absent property gives 0.
int programFrom (const juce::var& value)
{
    if (! value.isString())
        return static_cast<int> (value);

    return decimalValue (value.toString().getCharPointer());
}

// The framework turns an attribute named "base64:..." into binary data, allocating the
// size written before the first dot of its value before decoding the rest. A size that
// is negative or larger than the encoded characters can fill marks a state that is not
// the plug-in's own (which has no binary attributes).
bool binaryAttributesFit (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        // Attributes are reached by index, each lookup walking the list.
        const auto numAttributes = element->getNumAttributes();

        if (numAttributes > maxAttributesToCheck)
            return false;

        for (int i = 0; i < numAttributes; ++i)
        {
            if (! element->getAttributeName (i).startsWith ("base64:"))
                continue;

            const auto& value = element->getAttributeValue (i);
            const auto dot = value.indexOfChar ('.');

            if (dot < 0)
                continue; // kept as text

            const auto size = static_cast<std::int64_t> (decimalValue (value.getCharPointer()));
            const auto encodedChars = static_cast<std::int64_t> (value.length() - dot - 1);

            if (size < 0 || size > (encodedChars * 6 + 7) / 8)
                return false;
        }

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return true;
}

// The state's root element as a tree, or an invalid tree when the block is not the
// plug-in's own: too short, wrong magic, length 0 or negative, a text the parser must
// not see, malformed text, another root tag, or binary attributes whose size does not
// fit their data.
juce::ValueTree readStateTree (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto length = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    // The text ends at the data, at the length field or at a zero byte, whichever comes first.
    const auto available = static_cast<size_t> (juce::jmin (length, sizeInBytes - stateHeaderSize));
    const auto* textStart = bytes + stateHeaderSize;
    const auto textLength = static_cast<size_t> (std::find (textStart, textStart + available, '\0') - textStart);
    std::string text (textStart, textLength);

    if (text.empty() || ! XmlGuard::parserCanRead (text))
        return {};

    const bool mayHoldBinary = text.find ("base64:") != std::string::npos;

    // The trailing blank ends a numeric character reference left open at the end of the
    // text, which the parser would otherwise read past; after the root it changes nothing.
    text += ' ';
    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));

    if (xml == nullptr
        || ! xml->getTagName().equalsIgnoreCase (type.toString())
        || (mayHoldBinary && ! binaryAttributesFit (*xml)))
        return {};

    return juce::ValueTree::fromXml (*xml);
}

// The framework's number reader sums exponent digits in an int without a bound. An
// exponent of more than nine digits is cut to 999999999, which reads the same (zero or
// infinity) without the overflow.
juce::String withBoundedExponents (const juce::String& text)
{
    auto s = text.toStdString();
    bool changed = false;

    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != 'e' && s[i] != 'E')
            continue;

        auto start = i + 1;

        if (start < s.size() && (s[start] == '+' || s[start] == '-'))
            ++start;

        auto end = start;

        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;

        const auto firstSignificant = std::min (s.find_first_not_of ('0', start), end);

        if (end - firstSignificant > 9)
        {
            s.replace (start, end - start, "999999999");
            changed = true;
        }
    }

    return changed ? juce::String::fromUTF8 (s.data(), static_cast<int> (s.size())) : text;
}

// A restored value that is not a finite number becomes the parameter's default; one
// outside the range is clamped to it before the framework narrows it to float.
// The framework matches children to parameters by "id" whatever their type.
void sanitiseParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier idKey ("id"), valueKey ("value");

    for (auto child : tree)
    {
        auto* parameter = apvts.getParameter (child.getProperty (idKey).toString());

        if (parameter == nullptr || ! child.hasProperty (valueKey))
            continue;

        if (const auto& property = child.getProperty (valueKey); property.isString())
            if (const auto bounded = withBoundedExponents (property.toString()); bounded != property.toString())
                child.setProperty (valueKey, bounded, nullptr);

        const auto& range = parameter->getNormalisableRange();
        const auto value = static_cast<double> (child.getProperty (valueKey));

        if (! std::isfinite (value))
            child.setProperty (valueKey, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else if (value < range.start || value > range.end)
            child.setProperty (valueKey, juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value), nullptr);
    }
}
} // namespace

void SavedState::write (juce::ValueTree state, int program, juce::MemoryBlock& destData)
{
    state.setProperty (programKey, program, nullptr);

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::ValueTree SavedState::read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& apvts)
{
    auto tree = readStateTree (data, sizeInBytes, apvts.state.getType());

    if (tree.isValid())
        sanitiseParameterValues (tree, apvts);

    return tree;
}

int SavedState::programOf (const juce::ValueTree& state)
{
    return programFrom (state.getProperty (programKey));
}
