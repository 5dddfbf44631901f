#pragma once

#include "engine/core/BasePropertyRepresentation.h"

#include <functional>

namespace vexo
{
/** A button that runs an action; its text and icon are optional. */
class ButtonRepresentation : public BasePropertyRepresentation
{
public:
    ButtonRepresentation (int propertyIdToUse,
                          const std::string& captionToUse,
                          std::function<void()> actionToRun,
                          std::string textOnButton = {},
                          const void* iconImageData = nullptr,
                          int iconImageDataSize = 0)
        : BasePropertyRepresentation (propertyIdToUse, captionToUse),
          action (std::move (actionToRun)),
          buttonText (std::move (textOnButton)),
          iconData (iconImageData),
          iconDataSize (iconImageDataSize)
    {
    }

    int getType() const override { return buttonType; }

    std::function<void()> action;
    /** Empty: no text on the button. */
    std::string buttonText;
    /** Encoded image (any format juce::Drawable::createFromImageData reads, SVG included); not owned,
        null for no icon. */
    const void* iconData;
    int iconDataSize;
};
} // namespace vexo
