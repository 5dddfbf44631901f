/*
 * Looks up each icon id in the SVG data embedded in the binary and hands it out as a drawable, as
 * text or as a name. getIconData holds the one mapping from id to data; create, getSvgText and
 * getName call it afresh and keep no state, so create parses the SVG again on each call and the
 * caller owns the result.
 */
#include "ui/Icons.h"

#include "VexoUiBinaryData.h"

namespace vexo
{
// Kept by hand: a new id must be added here as well as to the enum and the switch below, and the
// compiler does not notice if it is left out here.
const std::initializer_list<Icons::Id> Icons::all {
    Id::undo,  Id::redo,     Id::arrowLeft, Id::arrowRight, Id::chevronLeft, Id::chevronRight,  Id::menu, Id::search,
    Id::minus, Id::plus,     Id::close,     Id::minimize,   Id::maximize,    Id::settings, Id::dropDownArrow, Id::logo
};

namespace
{
struct IconData
{
    const char* name;
    const char* data;
    int size;
};

// The switch has no default case, so compilers that warn about unhandled enumerators can point out
// a missing icon.
IconData getIconData (Icons::Id id)
{
    using namespace VexoUiBinaryData;
    switch (id)
    {
        case Icons::Id::undo: return { "undo", undo_svg, undo_svgSize };
        case Icons::Id::redo: return { "redo", redo_svg, redo_svgSize };
        case Icons::Id::arrowLeft: return { "arrow_left", arrow_left_svg, arrow_left_svgSize };
        case Icons::Id::arrowRight: return { "arrow_right", arrow_right_svg, arrow_right_svgSize };
        case Icons::Id::chevronLeft: return { "chevron_left", chevron_left_svg, chevron_left_svgSize };
        case Icons::Id::chevronRight: return { "chevron_right", chevron_right_svg, chevron_right_svgSize };
        case Icons::Id::menu: return { "menu", menu_svg, menu_svgSize };
        case Icons::Id::search: return { "search", search_svg, search_svgSize };
        case Icons::Id::minus: return { "minus", minus_svg, minus_svgSize };
        case Icons::Id::plus: return { "plus", plus_svg, plus_svgSize };
        case Icons::Id::close: return { "close", close_svg, close_svgSize };
        case Icons::Id::minimize: return { "minimize", minimize_svg, minimize_svgSize };
        case Icons::Id::maximize: return { "maximize", maximize_svg, maximize_svgSize };
        case Icons::Id::settings: return { "settings", settings_svg, settings_svgSize };
        case Icons::Id::dropDownArrow: return { "drop_down_arrow", drop_down_arrow_svg, drop_down_arrow_svgSize };
        case Icons::Id::logo: return { "logo", logo_svg, logo_svgSize };
    }
    // Reached only by a value that is not one of the enumerators, such as a cast integer.
    jassertfalse;
    return { "", "", 0 };
}
} // namespace

std::unique_ptr<juce::Drawable> Icons::create (Id id)
{
    const auto icon = getIconData (id);
    return juce::Drawable::createFromImageData (icon.data, static_cast<size_t> (icon.size));
}

juce::String Icons::getSvgText (Id id)
{
    const auto icon = getIconData (id);
    // The byte count is passed, so the conversion does not depend on a terminating zero.
    return juce::String::fromUTF8 (icon.data, icon.size);
}

const char* Icons::getName (Id id)
{
    return getIconData (id).name;
}
} // namespace vexo
