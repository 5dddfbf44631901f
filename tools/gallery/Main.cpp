// vexo-gallery: renders every themed control in the dark and the modern theme at 100 % and 200 % into PNG files.
// Usage: vexo-gallery [output folder [UI language number]]   (default: ./gallery, English). Runs without a display.
// A language other than English adds its number to the file names (dark-100-lang7.png).

#include "tools/gallery/GallerySheet.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <iostream>

namespace
{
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
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "gallery");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto languageNumber = argc > 2 ? juce::jlimit (0, 8, juce::String (argv[2]).getIntValue()) : 0;
    const auto language = static_cast<vexo::localization::Language> (languageNumber);
    const auto suffix = languageNumber == 0 ? juce::String() : "-lang" + juce::String (languageNumber);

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
