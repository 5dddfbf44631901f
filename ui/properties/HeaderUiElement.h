#pragma once

#include "ui/properties/BasePropertyUiElement.h"

namespace vexo
{
/** A section title: a bold label in the colour that contrasts most with the window background; no control. */
class HeaderUiElement : public BasePropertyUiElement
{
public:
    HeaderUiElement (PropertyEditor* owner, PropertyContainer* container,
                     std::shared_ptr<BasePropertyRepresentation> representation);
};
} // namespace vexo
