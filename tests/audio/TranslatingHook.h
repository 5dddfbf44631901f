#pragma once

#include "engine/core/TranslateHook.h"

#include <string>

namespace vexo::audio::test
{
/** Installs a hook that marks every text it translates, and removes it again. */
class TranslatingHook
{
public:
    TranslatingHook()
    {
        localization::setTranslateFunction ([] (const std::string& text) { return "<" + text + ">"; });
    }

    ~TranslatingHook() { localization::setTranslateFunction ({}); }

    TranslatingHook (const TranslatingHook&) = delete;
    TranslatingHook& operator= (const TranslatingHook&) = delete;
};
} // namespace vexo::audio::test
