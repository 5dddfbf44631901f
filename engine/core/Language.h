#pragma once

namespace vexo::localization
{
/** The UI languages; the values are stored (settings, global property 4) and never renumbered. */
enum Language : int
{
    English = 0,
    German = 1,
    French = 2,
    Spanish = 3,
    Italian = 4,
    SimplifiedChinese = 5,
    TraditionalChinese = 6,
    Japanese = 7,
    Dutch = 8
};
} // namespace vexo::localization
