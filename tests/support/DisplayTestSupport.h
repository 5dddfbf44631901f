#pragma once

#include "tests/support/SnapshotFile.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <utility>

namespace vexo::test
{
/** A mouse event on a component, as JUCE would deliver it: position and press position in its pixels. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<int> position, juce::Point<int> pressPosition,
                                      juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             pressPosition.toFloat(), now, clicks, position != pressPosition);
}

inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods = {},
                                      int clicks = 1)
{
    return mouseEventOn (component, position, position, mods, clicks);
}

/** The component as it draws itself into a transparent image, at this scale. */
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** Colours read back from an image lose a little to premultiplication and antialiasing. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    const auto near = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return near (a.getAlpha(), b.getAlpha()) && near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen())
           && near (a.getBlue(), b.getBlue());
}

/** Installs a theme as the default look-and-feel (fonts resolve through it) for one scope. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& theme)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&theme);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    ScopedDefaultLookAndFeel (const ScopedDefaultLookAndFeel&) = delete;
    ScopedDefaultLookAndFeel& operator= (const ScopedDefaultLookAndFeel&) = delete;
};

/** Writes the picture next to the test program, as snapshots/<name>-<percent>.png, for a look. */
inline void writeSnapshot (const juce::Image& image, const juce::String& name, float scale)
{
    writeSnapshot (image, name + "-" + juce::String (juce::roundToInt (scale * 100)) + ".png");
}

/** Runs the check once per theme, that theme being the default look-and-feel (fonts resolve through it); the
    themes take the language's font scale and typefaces. */
template <typename Check>
void inBothThemes (Check&& check, localization::Language language = localization::English)
{
    DarkTheme dark (language);
    ModernTheme modern (language);
    const std::pair<BaseTheme*, const char*> themes[] { { &dark, "dark" }, { &modern, "modern" } };
    for (const auto& [theme, name] : themes)
    {
        SCOPED_TRACE (name);
        const ScopedDefaultLookAndFeel scope (*theme);
        check (*theme, name);
    }
}
} // namespace vexo::test
