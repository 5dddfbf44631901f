/*
 * Checks which bus layouts a plug-in accepts and how the host it runs in narrows that choice.
 * HostQuirks derives the host from the path of its executable; BusLayoutRules::isSupported then
 * combines its own settings with the limits of that host. Layouts are built by makeLayout or, with
 * the same set on both sides, by equalSides. The last test covers the separate mapping from JUCE
 * channel types to integer codes.
 */
#include "engine/host/BusLayoutRules.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (juce::Array<Set> inputs, juce::Array<Set> outputs)
{
    Layout layout;
    layout.inputBuses = std::move (inputs);
    layout.outputBuses = std::move (outputs);
    return layout;
}

// Equal sides satisfy the rule on matching input and output, so a refusal must come from the set
// itself or from the host.
Layout equalSides (const Set& set) { return makeLayout ({ set }, { set }); }

// One host path and the limits expected for it; maxChannels is the answer when 64 channels are
// asked for.
struct HostCase
{
    const char* hostPath;
    int maxChannels;
    bool forbidsDifferentLayouts;
};

TEST (HostQuirks, RecognisesHostsByExecutableNameIgnoringCase)
{
    // The two Premiere paths end in the same file name but have different limits, so there the
    // folder is needed as well as the name.
    const HostCase cases[] = {
        { "/usr/bin/ardour7", 64, false },
        { "C:\\Program Files\\Grass Valley\\EDIUS 9\\EdiusX.exe", 2, false },
        { "C:\\Program Files\\Adobe\\Adobe Premiere Pro CS6\\Adobe Premiere Pro.exe", 2, false },
        { "C:\\Program Files\\Adobe\\Adobe Premiere Pro 2023\\Adobe Premiere Pro.exe", 64, false },
        // The folder alone does not make a host: the executable's name must match.
        { "C:\\Program Files\\Edius Tools\\host.exe", 64, false },
        { "C:\\ProgramData\\Ableton\\Live 11 Suite\\Program\\Ableton Live 11 Suite.exe", 64, true },
        { "/opt/LIVE/bin/ableton-LIVE", 64, true },
    };
    for (const auto& c : cases)
    {
        const vexo::HostQuirks host (c.hostPath);
        // The argument is the plug-in's own limit, which an ordinary host returns unchanged and a
        // restricted one lowers to 2.
        EXPECT_EQ (host.getMaxNumChannelsPerBus (64), c.maxChannels) << c.hostPath;
        EXPECT_EQ (host.forbidsDifferentMainLayouts(), c.forbidsDifferentLayouts) << c.hostPath;
    }
}

TEST (HostQuirks, HostNameIsTheFileNameWithoutExtension)
{
    // Windows and Unix separators both have to work, whichever platform runs the test.
    EXPECT_EQ (vexo::HostQuirks ("C:\\Apps\\Adobe Premiere Pro.exe").getHostName(), "Adobe Premiere Pro");
    EXPECT_EQ (vexo::HostQuirks ("/usr/bin/reaper").getHostName(), "reaper");
}

TEST (BusLayoutRules, AcceptsAndRefusesLayoutsOutsideQuirkyHosts)
{
    const vexo::BusLayoutRules rules;
    const vexo::HostQuirks plainHost ("/usr/bin/ardour7");

    EXPECT_TRUE (rules.isSupported (equalSides (Set::stereo()), plainHost));
    EXPECT_TRUE (rules.isSupported (equalSides (Set::mono()), plainHost));
    EXPECT_TRUE (rules.isSupported (equalSides (Set::create5point1()), plainHost));
    EXPECT_TRUE (rules.isSupported (equalSides (Set::create7point1point4()), plainHost));
    EXPECT_TRUE (rules.isSupported (equalSides (Set::ambisonic (1)), plainHost));

    // With default settings input and output must match, and exactly one enabled bus is needed on
    // each side.
    EXPECT_FALSE (rules.isSupported (makeLayout ({ Set::stereo() }, { Set::mono() }), plainHost));
    EXPECT_FALSE (rules.isSupported (makeLayout ({ Set::stereo(), Set::stereo() }, { Set::stereo() }), plainHost));
    EXPECT_FALSE (rules.isSupported (makeLayout ({ Set::stereo() }, { Set::stereo(), Set::stereo() }), plainHost));
    EXPECT_FALSE (rules.isSupported (makeLayout ({ Set::disabled() }, { Set::stereo() }), plainHost));
    EXPECT_FALSE (rules.isSupported (makeLayout ({}, { Set::stereo() }), plainHost));
    EXPECT_FALSE (rules.isSupported (equalSides (Set::discreteChannels (65)), plainHost));
    // Two discrete channels are refused although stereo has as many, so the kind of set matters
    // and not just the count.
    EXPECT_FALSE (rules.isSupported (equalSides (Set::discreteChannels (2)), plainHost));
}

TEST (BusLayoutRules, QuirkyHostsLimitChannelsAndLayouts)
{
    const vexo::BusLayoutRules rules;
    const vexo::HostQuirks edius ("C:\\EDIUS\\eDiUs.exe");
    EXPECT_TRUE (rules.isSupported (equalSides (Set::stereo()), edius));
    // Six channels exceed this host's limit of two, although the same layout passes in an ordinary
    // host.
    EXPECT_FALSE (rules.isSupported (equalSides (Set::create5point1()), edius));

    vexo::BusLayoutRules differentLayoutsAllowed;
    differentLayoutsAllowed.supportsDifferentInputOutputLayouts = true;
    const auto monoToStereo = makeLayout ({ Set::mono() }, { Set::stereo() });
    EXPECT_TRUE (differentLayoutsAllowed.isSupported (monoToStereo, vexo::HostQuirks ("/usr/bin/bitwig")));
    // The rules allow mono to stereo here, but the host forbids different layouts, and the host's
    // restriction wins.
    EXPECT_FALSE (differentLayoutsAllowed.isSupported (monoToStereo, vexo::HostQuirks ("C:\\Live\\Live.exe")));

    vexo::BusLayoutRules noAmbisonics;
    // First-order ambisonics pass with the default settings, so this flag alone causes the refusal
    // below.
    noAmbisonics.allowAmbisonicLayouts = false;
    EXPECT_FALSE (noAmbisonics.isSupported (equalSides (Set::ambisonic (1)), vexo::HostQuirks ("/usr/bin/x")));
}

TEST (BusLayoutRules, ConvertsHostChannelTypesToCodes)
{
    std::vector<int> codes;
    for (auto type : Set::create5point1().getChannelTypes())
        codes.push_back (vexo::BusLayoutRules::toChannelTypeCode (type));
    // Left, right, centre, LFE and the two surrounds, in JUCE's order.
    EXPECT_EQ (codes, (std::vector<int> { 2, 3, 4, 5, 6, 7 }));

    // The same code as the left surround in 5.1, so codes cannot be mapped back to a unique
    // channel type.
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::leftSurroundRear), 6);
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::topMiddle), 19);
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::topSideRight), 25);
    // Types that have no code of their own, such as ambisonic and discrete channels or a second
    // LFE, give 0.
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::ambisonicACN0), 0);
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::LFE2), 0);
    EXPECT_EQ (vexo::BusLayoutRules::toChannelTypeCode (Set::discreteChannel0), 0);
}
} // namespace
