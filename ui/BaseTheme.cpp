/*
 * Decides which typeface and which state colours a theme draws with. loadTypeface turns a file of
 * the shared folder into a typeface and hands back the caller's fallback at the first step that
 * fails. The constructor runs it once per weight and keeps the two fonts, which getThemeFont later
 * copies at the wanted height. resolveTypeface chooses per request between JUCE's rule, the same
 * files and the embedded Roboto data, depending on the font's name and the UI language. The colour
 * methods hold no state and look up the highlight colours at each call.
 */
#include "ui/BaseTheme.h"

#include "VexoUiBinaryData.h"
#include "engine/settings/ApplicationDataFolders.h"

#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vexo
{
namespace
{
/** JUCE's FreeType typeface dereferences a null face when FreeType rejects the data, so check first. */
bool isReadableFontData (const void* data, size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    // FreeType reads the caller's bytes in place for as long as the face is open. The face is
    // closed before this returns, so the check keeps no pointer into the buffer. Index 0 opens the
    // first face of the data.
    const auto opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &face) == 0;
    if (opened)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return opened;
}
} // namespace

juce::Typeface::Ptr loadTypeface (const juce::String& fileName, juce::Typeface::Ptr fallback)
{
    const auto file = ApplicationDataFolders::getCommonFolder()
                          .getChildFile (ApplicationDataFolders::makerName)
                          .getChildFile ("Typefaces")
                          .getChildFile (fileName);

    // createInputStream hands over ownership and gives null when the file cannot be opened, which
    // is the ordinary case where the typefaces are not installed.
    const std::unique_ptr<juce::FileInputStream> stream (file.createInputStream());
    if (stream == nullptr)
        return fallback;

    const auto length = stream->getTotalLength();
    // The read below takes its count as an int, so a longer file has to be refused before the
    // cast; an empty one holds no font.
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return fallback;

    juce::HeapBlock<char> buffer (static_cast<size_t> (length));
    if (stream->read (buffer.get(), static_cast<int> (length)) != length)
        return fallback;

    if (! isReadableFontData (buffer.get(), static_cast<size_t> (length)))
        return fallback;

    // FreeType keeps its own copy of the data, so the buffer can go.
    auto typeface = juce::Typeface::createSystemTypefaceFor (buffer.get(), static_cast<size_t> (length));
    return typeface != nullptr ? typeface : fallback;
}

BaseTheme::BaseTheme (localization::Language language)
    : uiLanguage (language),
      regularFont (loadThemeFont (regularTypefaceFileName, false)),
      boldFont (loadThemeFont (boldTypefaceFileName, true))
{
}

BaseTheme::~BaseTheme() = default;

juce::Font BaseTheme::loadThemeFont (const char* fileName, bool bold)
{
    // Called from the constructor, so this is JUCE's own rule: the platform's sans-serif face.
    const auto fallback = juce::LookAndFeel::getTypefaceForFont (juce::Font (14.0f, bold ? juce::Font::bold : juce::Font::plain));
    return juce::Font (loadTypeface (fileName, fallback));
}

juce::Font BaseTheme::getThemeFont (float height, int styleFlags) const
{
    // Of the style flags just the bold bit counts here, so an italic request gets an upright face.
    // withHeight returns a copy, which leaves the stored font as it is.
    auto font = (styleFlags & juce::Font::bold) != 0 ? boldFont : regularFont;
    return font.withHeight (height);
}

juce::Colour BaseTheme::getShadowColour() const
{
    return juce::Colour (0x00000000);
}

float BaseTheme::getFontScale() const
{
    return 1.0f;
}

juce::Colour BaseTheme::getButtonColour (juce::Colour base, bool isHighlighted, bool isEnabled, bool isDown) const
{
    if (! isEnabled)
        return base.withMultipliedAlpha (0.5f);

    if (isHighlighted && ! isDown)
    {
        const auto highlight = findColour (buttonHighlightColourId);
        // Adds two 8-bit channels as fractions and stops at full: 200 and 100 would make 300 /
        // 255, so the result is 1.0. The highlight's own alpha plays no part, and the button keeps
        // the alpha of its base colour.
        const auto add = [] (juce::uint8 a, juce::uint8 b) { return juce::jmin (1.0f, a / 255.0f + b / 255.0f); };
        return juce::Colour::fromFloatRGBA (add (base.getRed(), highlight.getRed()),
                                            add (base.getGreen(), highlight.getGreen()),
                                            add (base.getBlue(), highlight.getBlue()),
                                            base.getFloatAlpha());
    }

    return base;
}

juce::Colour BaseTheme::getIconColour (juce::Colour base, bool isHighlighted, bool isEnabled, bool isDown) const
{
    if (! isEnabled)
        return base.withMultipliedAlpha (0.5f);

    if (isHighlighted && ! isDown)
        return base.overlaidWith (findColour (iconHighlightColourId));

    return base;
}

float BaseTheme::fontScaleFor (localization::Language language) noexcept
{
    return usesUniversalTypeface (language) ? 1.2f : 1.0f;
}

bool BaseTheme::usesUniversalTypeface (localization::Language language) noexcept
{
    return language == localization::SimplifiedChinese || language == localization::TraditionalChinese
           || language == localization::Japanese;
}

BaseTheme::TypefaceData BaseTheme::getRobotoData (bool bold) noexcept
{
    if (bold)
        return { VexoUiBinaryData::RobotoBold_ttf, static_cast<size_t> (VexoUiBinaryData::RobotoBold_ttfSize) };
    return { VexoUiBinaryData::RobotoRegular_ttf, static_cast<size_t> (VexoUiBinaryData::RobotoRegular_ttfSize) };
}

juce::Typeface::Ptr BaseTheme::createRobotoTypeface (bool bold)
{
    const auto face = getRobotoData (bold);
    return juce::Typeface::createSystemTypefaceFor (face.data, face.size);
}

juce::Typeface::Ptr BaseTheme::resolveTypeface (const juce::Font& font)
{
    // A font made without a typeface name carries JUCE's default sans-serif name, so a different
    // name means that the caller chose a face and keeps it.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel::getTypefaceForFont (font);

    if (usesUniversalTypeface (uiLanguage))
        return loadTypeface (font.isBold() ? boldTypefaceFileName : regularTypefaceFileName,
                             juce::LookAndFeel::getTypefaceForFont (font));

    return createRobotoTypeface (font.isBold());
}
} // namespace vexo
