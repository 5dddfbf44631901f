#include "tests/support/ScopedEnvironment.h"
#include "ui/editor/DesktopOpener.h"

#include <gtest/gtest.h>

namespace vexo::test
{
namespace
{
/** A stand-in handler on the search path that writes what it received next to itself. */
struct FakeHandler
{
    FakeHandler()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"" + received.getFullPathName() + "\"\n", false, false, "\n");
        script.setExecutePermission (true);
    }
    ~FakeHandler() { root.getFile().deleteRecursively(); }

    /** What the handler was given, once it has run. */
    juce::String waitForArgument() const
    {
        for (int i = 0; i < 200 && ! received.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (20); // the write itself
        return received.loadFileAsString();
    }

    juce::TemporaryFile root;
    juce::File folder = root.getFile().getChildFile ("bin");
    juce::File received = root.getFile().getChildFile ("received.txt");
    ScopedEnvironment path { "PATH", folder.getFullPathName().toStdString() };
};

TEST (DesktopOpenerTest, PathReachesTheHandlerUnchangedAndADocumentIsNeverRun)
{
    FakeHandler handler;
    // Blanks, quotes and shell syntax in the path; the page is marked executable and would leave a trace if run.
    const auto page = handler.root.getFile().getChildFile ("Help $(touch ran) \"x\" `y`/Zentil's page.html");
    ASSERT_TRUE (page.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (page.replaceWithText ("#!/bin/sh\ntouch \"" + handler.root.getFile().getFullPathName() + "/executed\"\n", false, false, "\n"));
    page.setExecutePermission (true);

    ASSERT_TRUE (DesktopOpener::open (page));
    EXPECT_EQ (handler.waitForArgument(), page.getFullPathName());
    EXPECT_FALSE (handler.root.getFile().getChildFile ("executed").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("ran").exists());
}

TEST (DesktopOpenerTest, NoHandlerOrNoDocumentIsAFailure)
{
    juce::TemporaryFile page (".html");
    ASSERT_TRUE (page.getFile().replaceWithText ("<html></html>"));
    {
        ScopedEnvironment path ("PATH", std::string ("/nonexistent-folder"));
        EXPECT_FALSE (DesktopOpener::open (page.getFile()));
    }
    FakeHandler handler;
    EXPECT_FALSE (DesktopOpener::open (handler.root.getFile().getChildFile ("missing.html")));
}
} // namespace
} // namespace vexo::test
