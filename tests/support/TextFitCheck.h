#pragma once

#include "ui/CommonTheme.h"
#include "ui/IconButton.h"
#include "ui/TextFitter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vexo::test
{
/** Checks that every visible text in the component tree shows whole as the theme draws it: labels (among them
    the value boxes of sliders and the text of combo boxes), text buttons and the texts of icon buttons. Returns
    the number of texts checked. */
inline int expectTextsFit (juce::Component& root, CommonTheme& theme)
{
    int checked = 0;
    const auto expectFits = [&checked] (const TextFitter::FittedText& drawing, const juce::String& text,
                                        const juce::Component& where)
    {
        ++checked;
        EXPECT_TRUE (TextFitter::fits (drawing, text))
            << where.getName() << " (" << typeid (where).name() << "): \"" << text << "\" at " << drawing.font.getHeight()
            << " px in " << drawing.area.toString();
    };

    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;

        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty()
                                                               && ! label->isBeingEdited())
            expectFits (theme.getLabelText (*label), label->getText(), *label);
        else if (auto* iconButton = dynamic_cast<IconButton*> (child))
        {
            if ((iconButton->getFlags() & IconButton::showTextFlag) != 0 && iconButton->getButtonText().isNotEmpty())
                expectFits (iconButton->getTextDrawing (iconButton->getContentLayout()), iconButton->getButtonText(),
                            *iconButton);
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText().isNotEmpty())
            expectFits (theme.getButtonText (*button), button->getButtonText(), *button);

        checked += expectTextsFit (*child, theme);
    }
    return checked;
}
} // namespace vexo::test
