/*
 * Checks how a channel type number becomes a speaker description, and how a layout keeps its list
 * of types and its list of speakers in step. The layout tests change the channel count or a single
 * type and then look at both lists, since each speaker has to match the type at the same index.
 * Others cover comparison and copying, where speaker objects may be shared between layouts. Where
 * TranslatingHook is alive, angle brackets around a text show that it went through translation.
 */
#include "engine/audio/ChannelLayout.h"
#include "engine/audio/ChannelType.h"
#include "tests/audio/TranslatingHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

namespace vexo::audio
{
namespace
{
TEST (SpeakerDescription, KnownTypesCarryTheirPositionAndTranslatedName)
{
    // displayName is a field filled when the description is built, so the hook has to be installed
    // first. Its destructor removes it again, so later tests see plain texts.
    test::TranslatingHook hook;

    const SpeakerDescription lfe (lowFrequencyEffects);
    EXPECT_EQ (lfe.channelType, 5);
    EXPECT_EQ (lfe.label, "LFE");
    EXPECT_EQ (lfe.displayName, "<Low frequency effects>");
    EXPECT_EQ (lfe.y, -1.0f);
    // Of the speakers checked here only this one has a cutoff frequency; the others report -1.
    EXPECT_EQ (lfe.cutoffFrequency, 120.0f);

    const SpeakerDescription leftOfCentreSpeaker (8);
    EXPECT_EQ (leftOfCentreSpeaker.label, "LC");
    EXPECT_EQ (leftOfCentreSpeaker.x, -0.5f);
    EXPECT_EQ (leftOfCentreSpeaker.cutoffFrequency, -1.0f);

    const SpeakerDescription topSideRightSpeaker (25);
    EXPECT_EQ (topSideRightSpeaker.label, "TSR");
    EXPECT_EQ (topSideRightSpeaker.displayName, "<Top side right>");
    EXPECT_EQ (topSideRightSpeaker.x, 1.0f);
    EXPECT_EQ (topSideRightSpeaker.y, 0.0f);
    EXPECT_EQ (topSideRightSpeaker.z, 1.0f);
}

// An unknown number is kept in channelType, while the other fields fall back to fixed values. The
// hook is active to show that "Undefined" is not translated; otherwise it would read
// "<Undefined>".
TEST (SpeakerDescription, UnknownTypesAreUndefinedAndUntranslated)
{
    test::TranslatingHook hook;

    // Besides zero, a negative and a large number, the list has 18 and 20, which lie between known
    // types, and 26, the number right after the known type 25.
    for (int type : { 0, 18, 20, 26, -3, 1000 })
    {
        const SpeakerDescription speaker (type);
        EXPECT_EQ (speaker.channelType, type);
        EXPECT_EQ (speaker.label, "N/A") << type;
        EXPECT_EQ (speaker.displayName, "Undefined") << type;
        EXPECT_EQ (speaker.x, 0.0f);
        EXPECT_EQ (speaker.y, 0.0f);
        EXPECT_EQ (speaker.z, 0.0f);
        EXPECT_EQ (speaker.cutoffFrequency, -1.0f);
    }
}

TEST (ChannelLayout, DefaultTypesFollowTheUsualArrangements)
{
    // Row i holds the types for i + 1 channels. A longer row does not always extend the shorter
    // one: type 5 is there for 6 channels, missing for 7 and back for 8. The types therefore have
    // to be chosen per count and cannot be appended to a common list.
    const std::vector<std::vector<int>> expected = {
        { 1 },
        { 2, 3 },
        { 2, 3, 4 },
        { 2, 3, 6, 7 },
        { 2, 3, 4, 6, 7 },
        { 2, 3, 4, 5, 6, 7 },
        { 2, 3, 4, 6, 7, 13, 14 },
        { 2, 3, 4, 5, 6, 7, 13, 14 },
        { 2, 3, 4, 6, 7, 13, 14, 24, 25 },
        { 2, 3, 4, 5, 6, 7, 13, 14, 24, 25 },
    };

    for (size_t index = 0; index < expected.size(); ++index)
    {
        ChannelLayout layout;
        layout.setNumChannels (static_cast<int> (index + 1));
        EXPECT_EQ (layout.channelTypes, expected[index]);
        // Asserted because the loop below indexes the speakers with positions taken from the
        // expected row.
        ASSERT_EQ (layout.speakers.size(), expected[index].size());
        for (size_t channel = 0; channel < expected[index].size(); ++channel)
            EXPECT_EQ (layout.speakers[channel]->channelType, expected[index][channel]);
    }
}

// The exact arrangement is left open for these counts. Fixed are only the left and right channels
// at the front, the absence of the undefined type 0 and that no type occurs twice.
TEST (ChannelLayout, ElevenToSixteenChannelsGetDistinctDefinedTypes)
{
    for (int numChannels = 11; numChannels <= 16; ++numChannels)
    {
        ChannelLayout layout;
        layout.setNumChannels (numChannels);
        ASSERT_EQ (layout.getNumChannels(), numChannels);

        const std::set<int> distinct (layout.channelTypes.begin(), layout.channelTypes.end());
        // A set drops duplicates, so its size equals the channel count only if all types differ.
        EXPECT_EQ (static_cast<int> (distinct.size()), numChannels);
        EXPECT_EQ (distinct.count (0), 0u);
        EXPECT_EQ (layout.channelTypes[0], left);
        EXPECT_EQ (layout.channelTypes[1], right);
    }
}

TEST (ChannelLayout, StereoHasLeftAndRightSpeakers)
{
    test::TranslatingHook hook;

    ChannelLayout layout;
    layout.setNumChannels (2);
    ASSERT_EQ (layout.speakers.size(), 2u);
    EXPECT_EQ (layout.speakers[0]->label, "L");
    EXPECT_EQ (layout.speakers[1]->label, "R");
    EXPECT_EQ (layout.speakers[0]->displayName, "<Left>");
    EXPECT_EQ (layout.speakers[1]->displayName, "<Right>");
}

TEST (ChannelLayout, CountsWithoutArrangementKeepExistingTypes)
{
    ChannelLayout layout;
    // No arrangement exists for 20 channels, so the new entries get type 0, and each still gets a
    // speaker object.
    layout.setNumChannels (20);
    EXPECT_EQ (layout.channelTypes, std::vector<int> (20, 0));
    ASSERT_EQ (layout.speakers.size(), 20u);
    for (const auto& speaker : layout.speakers)
        EXPECT_EQ (speaker->label, "N/A");

    // Index 19 is the last of 20 channels. Growing to 22 must keep the type set here and add zeros
    // only behind it, at 20 and 21.
    layout.setChannelType (19, topMiddle);
    layout.setNumChannels (22);
    EXPECT_EQ (layout.channelTypes[19], topMiddle);
    EXPECT_EQ (layout.speakers[19]->label, "TM");
    EXPECT_EQ (layout.channelTypes[21], 0);

    layout.setNumChannels (0);
    EXPECT_EQ (layout.getNumChannels(), 0);
    EXPECT_TRUE (layout.speakers.empty());

    // A negative count ends as an empty layout and does not throw.
    layout.setNumChannels (-4);
    EXPECT_EQ (layout.getNumChannels(), 0);
}

TEST (ChannelLayout, SetChannelTypeReplacesOneSpeakerAndRejectsBadIndices)
{
    ChannelLayout layout;
    layout.setNumChannels (2);
    // Held so that the pointer can be compared later: changing channel 0 must leave the speaker
    // object of channel 1 in place and not build an equal new one.
    const auto rightSpeaker = layout.speakers[1];

    layout.setChannelType (0, centre);
    EXPECT_EQ (layout.channelTypes, (std::vector<int> { 4, 3 }));
    EXPECT_EQ (layout.speakers[0]->label, "C");
    EXPECT_EQ (layout.speakers[1], rightSpeaker);

    // With two channels, 2 is the first index past the end.
    EXPECT_THROW (layout.setChannelType (2, left), std::out_of_range);
    EXPECT_THROW (layout.setChannelType (-1, left), std::out_of_range);

    // Types filled in by hand before any speaker was built still get a consistent speaker list.
    ChannelLayout handMade;
    handMade.channelTypes = { 2, 3, 5 };
    // The type passed is the one already stored at index 2. Returning early for an unchanged type
    // would leave the speaker list empty.
    handMade.setChannelType (2, lowFrequencyEffects);
    ASSERT_EQ (handMade.speakers.size(), 3u);
    EXPECT_EQ (handMade.speakers[0]->label, "L");
    EXPECT_EQ (handMade.speakers[2]->label, "LFE");
}

TEST (ChannelLayout, ComparesRatesAndTypesButNotSpeakerObjects)
{
    ChannelLayout a;
    a.setNumChannels (2);
    a.sampleRate = 44100.0;

    ChannelLayout b;
    b.setNumChannels (2);
    b.sampleRate = 44100.0;
    // Each layout has built its own speaker objects. Comparing the pointers would make these two
    // equal layouts differ.
    ASSERT_NE (a.speakers[0], b.speakers[0]);
    EXPECT_FALSE (a != b);

    b.sampleRate = 48000.0;
    EXPECT_TRUE (a != b);

    // The rate is set back first, so that the changed type is the only difference left.
    b.sampleRate = 44100.0;
    b.setChannelType (1, left);
    EXPECT_TRUE (a != b);

    ChannelLayout three;
    three.setNumChannels (3);
    three.sampleRate = 44100.0;
    EXPECT_TRUE (a != three);

    // NaN is unequal even to itself, so a layout with such a rate counts as different from its own
    // copy. Code that compares layouts to detect a change would see one each time.
    ChannelLayout nanRate = a;
    nanRate.sampleRate = std::nan ("");
    EXPECT_TRUE (nanRate != nanRate);
    EXPECT_TRUE (nanRate != a);
    EXPECT_TRUE (a != nanRate);

    EXPECT_FALSE (ChannelLayout() != ChannelLayout());
}

TEST (ChannelLayout, CopiesShareSpeakersAndStayIndependent)
{
    ChannelLayout original;
    original.setNumChannels (6);
    original.sampleRate = 96000.0;

    ChannelLayout copy = original;
    // Copying a layout copies the pointers, so both layouts refer to the same speaker object at
    // first.
    EXPECT_EQ (copy.speakers[3], original.speakers[3]);
    EXPECT_EQ (copy.sampleRate, 96000.0);

    // The copy has to put a new speaker in its slot. Changing the shared one in place would turn
    // the label in the original from "LFE" to "C".
    copy.setChannelType (3, centre);
    EXPECT_EQ (original.channelTypes[3], lowFrequencyEffects);
    EXPECT_EQ (original.speakers[3]->label, "LFE");
}
} // namespace
} // namespace vexo::audio
