/*
 * Wraps typed text and value pairs into the Variant choices of the base class, then finds a
 * container's current value among them by reading both sides back as T.
 */
#pragma once

#include "engine/core/MultipleChoiceBase.h"
#include "engine/core/PropertyContainer.h"

#include <utility>

namespace vexo
{
/** A choice among values of one type T. */
template <typename T>
class MultipleChoiceRepresentation : public MultipleChoiceBase
{
public:
    using Choices = std::vector<std::pair<std::string, T>>;

    MultipleChoiceRepresentation (int propertyIdToUse, const std::string& captionToUse, const Choices& textsAndValues)
        : MultipleChoiceBase (propertyIdToUse, captionToUse)
    {
        choices.reserve (textsAndValues.size());

        for (const auto& [text, value] : textsAndValues)
            choices.push_back ({ text, Variant (value) });
    }

    int getSelectedIndex (const PropertyContainer& container) const override
    {
        // Tested first because the typed read below throws for a missing id.
        if (! container.hasProperty (propertyId))
            return -1;

        const T stored = container.getProperty (propertyId).template get<T>();

        // Vector index 2 is choice 3, hence the + 1; among equal values the first wins.
        for (size_t index = 0; index < choices.size(); ++index)
            if (static_cast<const Variant&> (choices[index].value).template get<T>() == stored)
                return static_cast<int> (index) + 1;

        return -1;
    }
};
} // namespace vexo
