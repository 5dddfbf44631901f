#include "engine/core/MultipleChoiceBase.h"

namespace vexo
{
Variant MultipleChoiceBase::getChoiceValue (int index) const
{
    if (index < 1 || index > static_cast<int> (choices.size()))
        return {};

    // Its own holder: the value is stored into containers, whose in-place parses (settings loading)
    // must not change the choice itself.
    return choices[static_cast<size_t> (index - 1)].value.deepCopy();
}
} // namespace vexo
