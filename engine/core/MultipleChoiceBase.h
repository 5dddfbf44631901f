#pragma once

#include "engine/core/BasePropertyRepresentation.h"
#include "engine/core/Variant.h"

#include <vector>

namespace vexo
{
class PropertyContainer;

/** A choice among texts, each standing for a value. Choices are addressed by a 1-based index (the
    combo box item id of choice i is i). */
class MultipleChoiceBase : public BasePropertyRepresentation
{
public:
    struct Choice
    {
        std::string text;
        Variant value;
    };

    MultipleChoiceBase (int propertyIdToUse, const std::string& captionToUse)
        : BasePropertyRepresentation (propertyIdToUse, captionToUse)
    {
    }

    int getType() const override { return multipleChoiceType; }

    /** A copy of choice number index's value; an empty Variant when index is out of 1..size. */
    virtual Variant getChoiceValue (int index) const;

    /** The 1-based index of the first choice equal to the container's value, or -1 when the
        container lacks the property or no choice matches. Throws the Variant type error when the
        stored value or a choice holds another type than the representation's. */
    virtual int getSelectedIndex (const PropertyContainer& container) const = 0;

    std::vector<Choice> choices;
};
} // namespace vexo
