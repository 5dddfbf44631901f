/*
 * Defines the single container that getGlobalProperties hands out by reference.
 */
#include "engine/core/GlobalProperties.h"

namespace vexo
{
PropertyContainer globalProperties;

PropertyContainer& getGlobalProperties() noexcept
{
    return globalProperties;
}
} // namespace vexo
