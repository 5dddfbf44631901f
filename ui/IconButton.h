#pragma once

#include "ui/TextFitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexo
{
/**
    A text button that shows a vector icon in its text colour, optionally followed by its text and by a
    drop-down arrow part. Icons are black on transparency with their view box at (0, 0); black is replaced
    by the state's colour, so one icon serves every theme and state. Message thread only.
*/
class IconButton : public juce::TextButton
{
public:
    /** Told when a press lands on the drop-down arrow part (instead of clicking the button). */
    class ArrowListener
    {
    public:
        virtual ~ArrowListener() = default;
        virtual void arrowClicked (IconButton& button) = 0;
    };

    enum Flags
    {
        showTextFlag = 2,      ///< draw the button text to the right of the icon
        noBackgroundFlag = 4,  ///< skip the look-and-feel's button background
        dropDownArrowFlag = 8  ///< a drop-down arrow part at the right end; presses on it go to the arrow listener
    };

    IconButton (const juce::String& name, const juce::String& tooltip);
    ~IconButton() override;

    void setIcon (std::unique_ptr<juce::Drawable> newIcon);
    const juce::Drawable* getIcon() const noexcept { return icon.get(); }

    /** Margin around the content as a fraction of the button height. */
    void setMarginFactor (float factor);
    float getMarginFactor() const noexcept { return marginFactor; }

    /** A combination of Flags; takes effect with the next repaint. */
    void setFlags (int newFlags) noexcept { flags = newFlags; }
    int getFlags() const noexcept { return flags; }

    /** The listener is not owned; it must outlive the button or be reset. */
    void setArrowListener (ArrowListener* listener) noexcept { arrowListener = listener; }

    const juce::Font& getFont() const noexcept { return font; }

    /** Where the content goes: the button bounds less the margin on every side. */
    juce::Rectangle<float> getContentArea() const;

    /** The content area split into icon, text and arrow parts, as paintButton lays them out. */
    struct ContentLayout
    {
        juce::Rectangle<float> iconPart, textPart, arrowPart;
    };
    ContentLayout getContentLayout() const;

    /** How the text (showTextFlag) is drawn in the layout's text part: one line, squeezed to 95 % at most, in a
        smaller font where it would not show whole (a long text, a larger font scale). */
    TextFitter::FittedText getTextDrawing (const ContentLayout& layout) const;

    /** The transform that fits an icon whose content area is w x h into the part, centred, keeping its proportions. */
    static juce::AffineTransform getIconTransform (juce::Rectangle<float> iconPart, float contentWidth, float contentHeight);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool isOnArrowPart (int x) const noexcept;
    juce::Colour getForegroundColour (bool isHighlighted, bool isDown) const;

    juce::Font font;
    float marginFactor = 0.25f;
    std::unique_ptr<juce::Drawable> icon;
    int flags = 1;
    std::unique_ptr<juce::Drawable> arrowIcon;
    ArrowListener* arrowListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace vexo
