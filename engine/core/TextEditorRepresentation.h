#pragma once

#include "engine/core/BasePropertyRepresentation.h"

#include <list>

namespace vexo
{
/** A free text field, with a drop-down list of suggestions when there are any. */
class TextEditorRepresentation : public BasePropertyRepresentation
{
public:
    TextEditorRepresentation (int propertyIdToUse, const std::string& captionToUse, const std::list<std::string>& suggestionsToOffer)
        : BasePropertyRepresentation (propertyIdToUse, captionToUse), suggestions (suggestionsToOffer)
    {
    }

    int getType() const override { return textEditorType; }

    /** Makes the plain text field read-only. */
    bool readOnly = false;
    std::list<std::string> suggestions;
};
} // namespace vexo
