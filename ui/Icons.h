#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexo
{
/**
    The icons built into the module: black shapes on transparency with their view box at (0, 0), so that
    IconButton can fit them and recolour their black parts. Header, scaling and title-bar icons have a
    16 x 16 view box; close, maximise, settings and the drop-down arrow 96 x 96; the logo 32 x 32.
*/
class Icons
{
public:
    enum class Id
    {
        undo,
        redo,
        arrowLeft,
        arrowRight,
        chevronLeft,
        chevronRight,
        menu,
        search,
        minus,
        plus,
        close,
        minimize,
        maximize,
        settings,
        dropDownArrow,
        logo
    };

    /** Every id, for galleries and tests. */
    static const std::initializer_list<Id> all;

    Icons() = delete;

    /** A new drawable of the icon (a juce::DrawableComposite). */
    static std::unique_ptr<juce::Drawable> create (Id id);

    /** The icon's SVG text. */
    static juce::String getSvgText (Id id);

    /** A short name of the icon ("undo", "drop_down_arrow"), the file name it is built from. */
    static const char* getName (Id id);
};
} // namespace vexo
