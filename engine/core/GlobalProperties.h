#pragma once

#include "engine/core/PropertyContainer.h"

namespace vexo
{
/** Id of the current UI language (a localization::Language) in the module-wide properties. */
constexpr int uiLanguagePropertyId = 4;

/** Settings shared by every instance of the loaded module (message thread only). */
extern PropertyContainer globalProperties;

PropertyContainer& getGlobalProperties() noexcept;
} // namespace vexo
