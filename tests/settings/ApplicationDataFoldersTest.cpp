/*
 * Checks that the user, common and maker folders follow XDG_CONFIG_HOME and XDG_DATA_DIRS. A case
 * sets the variable for one scope and then asks for the folder, so a lookup that kept its first
 * answer would fail at the next row with another result. A value that is not an absolute,
 * well-formed path has to give the default: .config in the home folder, or /usr/local/share.
 */
#include "engine/settings/ApplicationDataFolders.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using vexo::ApplicationDataFolders;
using vexo::test::ScopedEnvironment;

namespace
{
juce::String homeConfig()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config").getFullPathName();
}
} // namespace

TEST (ApplicationDataFolders, UserFolderFollowsXdgConfigHomeAndIgnoresUnusableValues)
{
    struct Row { std::optional<std::string> value; juce::String expected; };
    // A row without a value unsets the variable, which has to act like an empty one. A trailing
    // slash is dropped, and ~ is not expanded.
    const Row rows[] = {
        { "/tmp/vexo-config", "/tmp/vexo-config" },
        { "/tmp/with space/cfg/", "/tmp/with space/cfg" },
        { std::nullopt, homeConfig() },
        { "", homeConfig() },
        { "relative/config", homeConfig() },
        { "~/elsewhere", homeConfig() },
        { "/tmp/vexo-\x80-not-UTF-8-and-long-enough-to-pass-the-allocation", homeConfig() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.value_or ("<unset>"));
        const ScopedEnvironment environment ("XDG_CONFIG_HOME", row.value);
        EXPECT_EQ (ApplicationDataFolders::getUserFolder().getFullPathName(), row.expected);
    }
}

TEST (ApplicationDataFolders, CommonFolderIsFirstEntryOfXdgDataDirs)
{
    struct Row { std::optional<std::string> value; juce::String expected; };
    // Only the first entry counts: in ":/usr/share" it is empty, so the default comes back and not
    // /usr/share.
    const Row rows[] = {
        { "/opt/share:/usr/share", "/opt/share" },
        { "/opt/share", "/opt/share" },
        { std::nullopt, "/usr/local/share" },
        { "", "/usr/local/share" },
        { ":/usr/share", "/usr/local/share" },
        { "share:/usr/share", "/usr/local/share" },
        { "/opt/\xff\xfe-not-UTF-8-and-long-enough-to-pass-the-allocation:/usr/share", "/usr/local/share" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.value.value_or ("<unset>"));
        const ScopedEnvironment environment ("XDG_DATA_DIRS", row.value);
        EXPECT_EQ (ApplicationDataFolders::getCommonFolder().getFullPathName(), row.expected);
    }
}

TEST (ApplicationDataFolders, MakerFolderSitsBelowEitherFolder)
{
    // The two variables hold different paths, so a mixed-up flag would show.
    const ScopedEnvironment config ("XDG_CONFIG_HOME", std::string ("/tmp/user-data"));
    const ScopedEnvironment data ("XDG_DATA_DIRS", std::string ("/tmp/common-data:/usr/share"));

    EXPECT_EQ (ApplicationDataFolders::getMakerFolder (false).getFullPathName(), "/tmp/user-data/Vexo Digital");
    EXPECT_EQ (ApplicationDataFolders::getMakerFolder (true).getFullPathName(), "/tmp/common-data/Vexo Digital");
}
