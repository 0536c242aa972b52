#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace tvtest
{
// Source literals are UTF-8; juce::String's const char* constructor expects ASCII.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Paints a component with its children into a new ARGB image, scaled by `scale`,
// over `background` (transparent by default).
inline juce::Image render (juce::Component& component, float scale = 1.0f,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB,
                       juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// An image of the given size painted by `paint`, for look-and-feel calls made directly.
inline juce::Image draw (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

// Writes the image to the gallery folder of the build tree as NAME.png.
inline void saveToGallery (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TV_GALLERY_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// Images laid side by side on one background, for the gallery.
inline juce::Image strip (const juce::Array<juce::Image>& images, juce::Colour background, int gap = 8)
{
    int width = gap, height = 0;

    for (auto& im : images)
    {
        width += im.getWidth() + gap;
        height = juce::jmax (height, im.getHeight());
    }

    juce::Image out (juce::Image::ARGB, width, height + 2 * gap, true);
    juce::Graphics g (out);
    g.fillAll (background);
    int x = gap;

    for (auto& im : images)
    {
        g.drawImageAt (im, x, gap);
        x += im.getWidth() + gap;
    }

    return out;
}

// Colour arithmetic as the theme defines it, computed here on its own.
inline juce::Colour darker (juce::Colour c, float k)
{
    const float f = 1.0f / (1.0f + k);
    return juce::Colour ((juce::uint8) (f * (float) c.getRed()), (juce::uint8) (f * (float) c.getGreen()),
                         (juce::uint8) (f * (float) c.getBlue()), c.getAlpha());
}

inline juce::Colour brighter (juce::Colour c, float k)
{
    const float f = 1.0f / (1.0f + k);
    const auto ch = [f] (juce::uint8 v) { return (juce::uint8) (255.0f - f * (float) (255 - v)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

inline juce::Colour lerp (juce::Colour a, juce::Colour b, float t)
{
    const auto mix = [t] (int x, int y) { return (juce::uint8) juce::roundToInt ((float) x + t * (float) (y - x)); };
    return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()),
                         mix (a.getBlue(), b.getBlue()), mix (a.getAlpha(), b.getAlpha()));
}

// Largest difference of the red, green and blue bytes.
inline int rgbDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

// Largest alpha byte in an area, and the pixel that has it.
struct Strongest
{
    int alpha = 0;
    juce::Colour colour;
};

inline Strongest strongest (const juce::Image& image, juce::Rectangle<int> area)
{
    Strongest best;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if ((int) c.getAlpha() > best.alpha)
                best = { (int) c.getAlpha(), c };
        }

    return best;
}

// Bounding box of the pixels whose alpha reaches `threshold`.
inline juce::Rectangle<int> opaqueBounds (const juce::Image& image, int threshold)
{
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((int) image.getPixelAt (x, y).getAlpha() >= threshold)
            {
                x0 = juce::jmin (x0, x);
                y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x);
                y1 = juce::jmax (y1, y);
            }

    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}
} // namespace tvtest
