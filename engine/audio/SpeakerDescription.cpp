/*
 * Looks a channel type up in a constant table and copies the matching row into the description's
 * fields. The display name passes through translation during construction, so the object keeps the
 * wording of that moment. A type without a row ends up with placeholder texts and the field
 * defaults.
 */
#include "engine/audio/SpeakerDescription.h"

#include "engine/audio/ChannelType.h"
#include "engine/core/TranslateHook.h"

namespace vexo::audio
{
namespace
{
struct SpeakerEntry
{
    int type;
    // The short label is copied as it stands; displayName is the source text handed to
    // translateText, so rewording it changes what is looked up.
    const char* label;
    const char* displayName;
    float x, y, z;
    float cutoffFrequency;
};

// Upper speakers reuse the floor positions with z at 1: "TFL" is "L" raised. Positions are not
// unique ("M" and "C" share one), so a row is identified by its type alone. Only "LFE" has a
// cutoff other than -1.
constexpr SpeakerEntry speakerTable[] = {
    { mono, "M", "Mono", 0.0f, 1.0f, 0.0f, -1.0f },
    { left, "L", "Left", -1.0f, 1.0f, 0.0f, -1.0f },
    { right, "R", "Right", 1.0f, 1.0f, 0.0f, -1.0f },
    { centre, "C", "Center", 0.0f, 1.0f, 0.0f, -1.0f },
    { lowFrequencyEffects, "LFE", "Low frequency effects", 0.0f, -1.0f, 0.0f, 120.0f },
    { leftSurround, "LS", "Left surround", -1.0f, -1.0f, 0.0f, -1.0f },
    { rightSurround, "RS", "Right surround", 1.0f, -1.0f, 0.0f, -1.0f },
    { leftOfCentre, "LC", "Left of center", -0.5f, 1.0f, 0.0f, -1.0f },
    { rightOfCentre, "RC", "Right of center", 0.5f, 1.0f, 0.0f, -1.0f },
    { surround, "S", "Surround", 0.0f, -1.0f, 0.0f, -1.0f },
    { wideLeft, "WL", "Wide left", -1.0f, 0.5f, 0.0f, -1.0f },
    { wideRight, "WR", "Wide right", 1.0f, 0.5f, 0.0f, -1.0f },
    { sideLeft, "SL", "Side left", -1.0f, 0.0f, 0.0f, -1.0f },
    { sideRight, "SR", "Side right", 1.0f, 0.0f, 0.0f, -1.0f },
    { topFrontLeft, "TFL", "Top front left", -1.0f, 1.0f, 1.0f, -1.0f },
    { topFrontCentre, "TFC", "Top front center", 0.0f, 1.0f, 1.0f, -1.0f },
    { topFrontRight, "TFR", "Top front right", 1.0f, 1.0f, 1.0f, -1.0f },
    { topMiddle, "TM", "Top middle", 0.0f, 0.0f, 1.0f, -1.0f },
    { topRearLeft, "TRL", "Top rear left", -1.0f, -1.0f, 1.0f, -1.0f },
    { topRearCentre, "TRC", "Top rear center", 0.0f, -1.0f, 1.0f, -1.0f },
    { topRearRight, "TRR", "Top rear right", 1.0f, -1.0f, 1.0f, -1.0f },
    { topSideLeft, "TSL", "Top side left", -1.0f, 0.0f, 1.0f, -1.0f },
    { topSideRight, "TSR", "Top side right", 1.0f, 0.0f, 1.0f, -1.0f },
};
} // namespace

SpeakerDescription::SpeakerDescription (int type)
    : channelType (type)
{
    // A linear search that stops at the first match, so a second row with the same type would
    // never be reached.
    for (const auto& entry : speakerTable)
    {
        if (entry.type == type)
        {
            x = entry.x;
            y = entry.y;
            z = entry.z;
            cutoffFrequency = entry.cutoffFrequency;
            label = entry.label;
            displayName = localization::translateText (entry.displayName);
            return;
        }
    }

    // An unknown type keeps the centred, full-range position; its name is not translated.
    label = "N/A";
    displayName = "Undefined";
}
} // namespace vexo::audio
