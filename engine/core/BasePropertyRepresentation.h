#pragma once

#include <string>

namespace vexo
{
/**
    How one property of a PropertyContainer is edited on a settings page: its id, the caption beside
    it and the kind of control. Holds no value; the value stays in the container. Always owned through
    std::shared_ptr; immutable once the page builder has filled it. Captions arrive already translated.
*/
class BasePropertyRepresentation
{
public:
    /** The kinds getType returns; the property editor builds one row per kind. */
    enum Type : int
    {
        textEditorType = 0,
        plainTextType = 1, // never returned; edited like textEditorType
        multipleChoiceType = 2,
        buttonType = 3,
        headerType = 4,
        timeCodeType = 5
    };

    BasePropertyRepresentation (int propertyIdToUse, std::string captionToUse)
        : propertyId (propertyIdToUse), caption (std::move (captionToUse))
    {
    }

    virtual ~BasePropertyRepresentation() = default;

    virtual int getType() const = 0;

    /** The edited property's id; -1 for a header. */
    int propertyId;
    /** UTF-8, may be empty. */
    std::string caption;
};
} // namespace vexo
