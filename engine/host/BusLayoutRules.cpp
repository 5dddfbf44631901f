/*
 * Decides whether a proposed bus layout is acceptable and translates JUCE speaker positions into
 * numeric codes. The layout check is a chain of refusals drawing on the struct's limits and the
 * host's quirks; a layout must pass them all. The code lookup is a separate static table search.
 */
#include "engine/host/BusLayoutRules.h"

namespace vexo
{
bool BusLayoutRules::isSupported (const juce::AudioProcessor::BusesLayout& layout, const HostQuirks& host) const
{
    if (layout.inputBuses.size() > maxNumInputBuses || layout.outputBuses.size() > maxNumOutputBuses)
        return false;

    // With the default of 64, a host held to two channels refuses a six-channel 5.1 main bus.
    const int channelMaximum = host.getMaxNumChannelsPerBus (maxNumChannelsPerBus);

    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    // A missing or disabled main bus has no channels, so a layout without a main input is refused
    // here.
    if (input.size() < 1 || output.size() < 1)
        return false;

    // Differing sets need consent from both the host and the rules; by default mono in with stereo
    // out is refused everywhere.
    if (input != output && (host.forbidsDifferentMainLayouts() || ! supportsDifferentInputOutputLayouts))
        return false;

    // JUCE reports order -1 for a set that is not ambisonic; order 0 is already ambisonic.
    if (! allowAmbisonicLayouts && (input.getAmbisonicOrder() >= 0 || output.getAmbisonicOrder() >= 0))
        return false;

    if (input.size() > channelMaximum || output.size() > channelMaximum)
        return false;

    // Channels without speaker positions cannot be given a role.
    return ! input.isDiscreteLayout() && ! output.isDiscreteLayout();
}

int BusLayoutRules::toChannelTypeCode (juce::AudioChannelSet::ChannelType type) noexcept
{
    using Set = juce::AudioChannelSet;
    struct Conversion
    {
        Set::ChannelType hostType;
        int code;
    };
    // Surround and rear surround of one side share a code, so a code does not always lead back to
    // one type. Codes start at 2, which leaves 0 free to mean no match.
    static constexpr Conversion conversions[] = {
        { Set::left, 2 },               { Set::right, 3 },
        { Set::centre, 4 },             { Set::LFE, 5 },
        { Set::leftSurround, 6 },       { Set::leftSurroundRear, 6 },
        { Set::rightSurround, 7 },      { Set::rightSurroundRear, 7 },
        { Set::leftCentre, 8 },         { Set::rightCentre, 9 },
        { Set::centreSurround, 10 },    { Set::wideLeft, 11 },
        { Set::wideRight, 12 },         { Set::leftSurroundSide, 13 },
        { Set::rightSurroundSide, 14 }, { Set::topFrontLeft, 15 },
        { Set::topFrontCentre, 16 },    { Set::topFrontRight, 17 },
        { Set::topMiddle, 19 },         { Set::topRearLeft, 21 },
        { Set::topRearCentre, 22 },     { Set::topRearRight, 23 },
        { Set::topSideLeft, 24 },       { Set::topSideRight, 25 },
    };
    for (const auto& conversion : conversions)
        if (conversion.hostType == type)
            return conversion.code;
    return 0;
}
} // namespace vexo
