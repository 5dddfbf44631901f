/*
 * Keeps a layout's channel types and speaker descriptions in step. Changing the channel count
 * resizes the type list, overlays a usual arrangement where the table has one, then rebuilds every
 * description. Changing a single type replaces just that channel's description, after a full
 * rebuild if the two lists differ in length. Comparison looks at rate and types alone, since
 * descriptions are derived from the types.
 */
#include "engine/audio/ChannelLayout.h"

#include "engine/audio/ChannelType.h"

#include <iterator>
#include <stdexcept>

namespace vexo::audio
{
namespace
{
// Usual arrangements: stereo, LCR, quad, 5.0/5.1, 7.0/7.1, then height layers (x.y.2, x.y.4, x.y.6).
const std::vector<int>& getDefaultChannelTypes (int numChannels)
{
    // The row number is the channel count: row 6 lists six types, so a new row must keep that
    // match. The table is built once, on first use, and callers get references into it.
    static const std::vector<int> arrangements[] = {
        {},
        { mono },
        { left, right },
        { left, right, centre },
        { left, right, leftSurround, rightSurround },
        { left, right, centre, leftSurround, rightSurround },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround },
        { left, right, centre, leftSurround, rightSurround, sideLeft, sideRight },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround, sideLeft, sideRight },
        { left, right, centre, leftSurround, rightSurround, sideLeft, sideRight, topSideLeft, topSideRight },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround, sideLeft, sideRight,
          topSideLeft, topSideRight },
        { left, right, centre, leftSurround, rightSurround, sideLeft, sideRight, topFrontLeft, topFrontRight,
          topRearLeft, topRearRight },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround, sideLeft, sideRight,
          topFrontLeft, topFrontRight, topRearLeft, topRearRight },
        { left, right, centre, leftSurround, rightSurround, sideLeft, sideRight, topFrontLeft, topFrontRight,
          topSideLeft, topSideRight, topRearLeft, topRearRight },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround, sideLeft, sideRight,
          topFrontLeft, topFrontRight, topSideLeft, topSideRight, topRearLeft, topRearRight },
        { left, right, centre, leftSurround, rightSurround, sideLeft, sideRight, wideLeft, wideRight,
          topFrontLeft, topFrontRight, topSideLeft, topSideRight, topRearLeft, topRearRight },
        { left, right, centre, lowFrequencyEffects, leftSurround, rightSurround, sideLeft, sideRight, wideLeft,
          wideRight, topFrontLeft, topFrontRight, topSideLeft, topSideRight, topRearLeft, topRearRight },
    };

    // With 17 rows, counts 0 to 16 find their own row, while 17 and above get the empty row 0. A
    // negative count would index before the table, so the caller clamps it first.
    constexpr int numArrangements = static_cast<int> (std::size (arrangements));
    return numChannels < numArrangements ? arrangements[numChannels] : arrangements[0];
}
} // namespace

void ChannelLayout::setNumChannels (int numChannels)
{
    if (numChannels < 0)
        numChannels = 0;

    // Going from 2 to 18 channels keeps left and right and adds 16 undefined ones, and no
    // arrangement replaces them.
    channelTypes.resize (static_cast<size_t> (numChannels), undefinedChannel);

    // Counts without a usual arrangement keep the types they have.
    const auto& defaults = getDefaultChannelTypes (numChannels);
    if (! defaults.empty())
        channelTypes = defaults;

    updateSpeakers();
}

void ChannelLayout::setChannelType (int index, int type)
{
    if (index < 0 || index >= getNumChannels())
        throw std::out_of_range ("Channel index");

    // channelTypes is public and can be resized directly, leaving speakers shorter; the write to
    // speakers below would then run out of bounds.
    if (speakers.size() != channelTypes.size())
        updateSpeakers();

    const auto position = static_cast<size_t> (index);
    channelTypes[position] = type;
    // A new description is made rather than the old one altered, because copies of this layout may
    // share it.
    speakers[position] = std::make_shared<const SpeakerDescription> (type);
}

void ChannelLayout::updateSpeakers()
{
    speakers.resize (channelTypes.size());

    for (size_t channel = 0; channel < channelTypes.size(); ++channel)
        speakers[channel] = std::make_shared<const SpeakerDescription> (channelTypes[channel]);
}

bool ChannelLayout::operator!= (const ChannelLayout& other) const noexcept
{
    // Written as "not equal" so that a NaN rate on either side counts as a difference.
    return ! (sampleRate == other.sampleRate) || channelTypes != other.channelTypes;
}
} // namespace vexo::audio
