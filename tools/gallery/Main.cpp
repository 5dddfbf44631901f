// vexo-gallery: renders every themed control in the dark and the modern theme at 100 % and 200 % into PNG files.
// Usage: vexo-gallery [output folder [UI language number]]   (default: ./gallery, English; --help). Runs without a
// display. A language other than English adds its number to the file names (dark-100-lang7.png).

#include "tools/gallery/GallerySheet.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <charconv>
#include <iostream>
#include <optional>

namespace
{
const char* usage = "usage: vexo-gallery [output folder [UI language number]]\n"
                    "  renders every themed control in the dark and the modern theme at 100 % and 200 % into\n"
                    "  <folder>/dark-100.png, dark-200.png, modern-100.png and modern-200.png (default folder: gallery);\n"
                    "  a language number from 1 to 8 (7: Japanese) renders with that language's font scale and adds\n"
                    "  -lang<number> to the names. Needs no display.\n";

/** The language number 0 to 8, nothing for any other text. */
std::optional<int> parseLanguageNumber (const std::string& text)
{
    int number = -1;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0 || number > 8)
        return std::nullopt;
    return number;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Renders one theme at both scales; the theme is the default look-and-feel meanwhile, so text resolves to its
    typefaces (JUCE looks them up through the default look-and-feel and caches them process-wide). */
bool renderTheme (vexo::BaseTheme& theme, const juce::String& name, const juce::String& suffix, const juce::File& folder)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    juce::Typeface::clearTypefaceCache();

    auto ok = true;
    {
        vexo::gallery::GallerySheet sheet (theme);
        for (const auto scale : { 1, 2 })
        {
            const auto file = folder.getChildFile (name + "-" + juce::String (scale * 100) + suffix + ".png");
            const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, static_cast<float> (scale));
            if (writePng (image, file))
                std::cout << file.getFullPathName() << "\n";
            else
                ok = false;
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        if (argument == "--help" || argument == "-h")
        {
            std::cout << usage;
            return 0;
        }
        if (argument.rfind ("-", 0) == 0)
        {
            std::cerr << "vexo-gallery: unknown option " << argument << "\n" << usage;
            return 2;
        }
    }
    const auto languageNumber = argc > 2 ? parseLanguageNumber (argv[2]) : std::optional<int> (0);
    if (argc > 3 || ! languageNumber)
    {
        std::cerr << "vexo-gallery: " << (argc > 3 ? "unexpected argument " + std::string (argv[3])
                                                    : "the language number is 0 to 8, not " + std::string (argv[2]))
                  << "\n" << usage;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "gallery");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto language = static_cast<vexo::localization::Language> (*languageNumber);
    const auto suffix = *languageNumber == 0 ? juce::String() : "-lang" + juce::String (*languageNumber);

    auto ok = true;
    {
        vexo::DarkTheme dark (language);
        ok = renderTheme (dark, "dark", suffix, folder) && ok;
    }
    {
        vexo::ModernTheme modern (language);
        ok = renderTheme (modern, "modern", suffix, folder) && ok;
    }

    if (! ok)
        std::cerr << "could not write every picture to " << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
