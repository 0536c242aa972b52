// Reads a screen dump written by xwd (ZPixmap, 24 or 32 bits per pixel, true colour) and
// writes it as PNG, whole or cropped; or answers the brightest channel value of an area,
// or how much redder than blue its reddest pixel is, for scripts that check what a
// capture shows.
//
//   tv_xwd2png IN.xwd OUT.png [X Y W H]
//   tv_xwd2png --peak IN.xwd X Y W H
//   tv_xwd2png --redness IN.xwd X Y W H
//   tv_xwd2png --pixel IN.xwd X Y

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
juce::uint32 word (const juce::MemoryBlock& data, size_t index, bool bigEndian)
{
    const auto* p = static_cast<const juce::uint8*> (data.getData()) + 4 * index;
    return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
}

int channelShift (juce::uint32 mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) { mask >>= 1; ++shift; }
    return shift;
}

// The dump as an RGB image; a null image when the file is not a dump this can read.
juce::Image readXwd (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() < 100)
        return {};

    // The header's words are in the writer's byte order; its version word is 7.
    const bool bigEndian = juce::ByteOrder::bigEndianInt (data.getData()) >= 100
                           && juce::ByteOrder::bigEndianInt (static_cast<const char*> (data.getData()) + 4) == 7;
    const auto headerSize = word (data, 0, bigEndian);
    const auto format = word (data, 2, bigEndian);
    const auto width = (int) word (data, 4, bigEndian);
    const auto height = (int) word (data, 5, bigEndian);
    const auto byteOrder = word (data, 7, bigEndian);
    const auto bitsPerPixel = word (data, 11, bigEndian);
    const auto bytesPerLine = word (data, 12, bigEndian);
    const auto redMask = word (data, 14, bigEndian);
    const auto greenMask = word (data, 15, bigEndian);
    const auto blueMask = word (data, 16, bigEndian);
    const auto numColours = word (data, 19, bigEndian);

    const size_t start = (size_t) headerSize + 12u * numColours;

    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0
        || width > 16384 || height > 16384 || start + (size_t) bytesPerLine * (size_t) height > data.getSize()
        || (size_t) bytesPerLine < (size_t) width * bitsPerPixel / 8)
        return {};

    const int bytes = (int) bitsPerPixel / 8;
    const int rs = channelShift (redMask), gs = channelShift (greenMask), bs = channelShift (blueMask);
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = static_cast<const juce::uint8*> (data.getData()) + start + (size_t) y * bytesPerLine;

        for (int x = 0; x < width; ++x)
        {
            const auto* p = row + x * bytes;
            juce::uint32 v = 0;

            for (int i = 0; i < bytes; ++i)
                v |= (juce::uint32) p[byteOrder == 1 ? bytes - 1 - i : i] << (8 * i);

            out.setPixelColour (x, y, juce::Colour ((juce::uint8) ((v & redMask) >> rs),
                                                    (juce::uint8) ((v & greenMask) >> gs),
                                                    (juce::uint8) ((v & blueMask) >> bs)));
        }
    }

    return image;
}

juce::Rectangle<int> area (char** argv)
{
    return { juce::String (argv[0]).getIntValue(), juce::String (argv[1]).getIntValue(),
             juce::String (argv[2]).getIntValue(), juce::String (argv[3]).getIntValue() };
}

int fail (const juce::String& message)
{
    std::cerr << "tv_xwd2png: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");

    if (((mode == "--peak" || mode == "--redness") && argc == 7) || (mode == "--pixel" && argc == 5))
    {
        const auto image = readXwd (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

        if (image.isNull())
            return fail ("cannot read " + juce::String (argv[2]));

        if (mode == "--pixel")
        {
            const auto c = image.getPixelAt (juce::String (argv[3]).getIntValue(), juce::String (argv[4]).getIntValue());
            std::cout << (int) c.getRed() << " " << (int) c.getGreen() << " " << (int) c.getBlue() << std::endl;
            return 0;
        }

        const auto region = area (argv + 3).getIntersection (image.getBounds());
        int peak = 0;

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                peak = mode == "--redness" ? juce::jmax (peak, (int) c.getRed() - (int) c.getBlue())
                                           : juce::jmax (peak, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            }

        std::cout << peak << std::endl;
        return 0;
    }

    if (argc != 3 && argc != 7)
        return fail ("usage: tv_xwd2png IN.xwd OUT.png [X Y W H] | --peak IN.xwd X Y W H"
                     " | --redness IN.xwd X Y W H | --pixel IN.xwd X Y");

    auto image = readXwd (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (image.isNull())
        return fail ("cannot read " + juce::String (argv[1]));

    if (argc == 7)
    {
        const auto region = area (argv + 3);

        if (! image.getBounds().contains (region) || region.isEmpty())
            return fail ("the area lies outside the capture");

        image = image.getClippedImage (region);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return fail ("cannot write " + file.getFullPathName());

    return 0;
}
