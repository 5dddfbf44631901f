#pragma once

#include <string>

namespace vexo
{
/** One persisted setting: the element name it is stored under and the id of the property that holds it. */
struct SettingsKey
{
    std::string name;
    int propertyId = 0;
};
} // namespace vexo
