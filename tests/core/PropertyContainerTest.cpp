/*
 * Checks how a container stores values under integer ids, whom it tells about a change and how
 * typed reads behave. The container's own hook and the listeners write into one shared journal, so
 * a single comparison covers who was told, in which order and with which value. The later tests
 * look at reads with and without a default, and at the value holder that a stored Variant shares
 * with the one it came from.
 */
#include "engine/core/PropertyContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every notification of the container's own hook and of its listeners into one journal, so
// that the order across both is visible.
using Journal = std::vector<std::string>;

class RecordingContainer : public vexo::PropertyContainer
{
public:
    explicit RecordingContainer (Journal& journalToUse) : journal (journalToUse) {}

    void propertyChanged (int id, const Variant& value) override
    {
        // Values are recorded as text, so a bool appears as 1 or 0.
        journal.push_back ("own " + std::to_string (id) + "=" + value.toString());
    }

    Journal& journal;
};

class RecordingListener : public vexo::PropertyContainer::Listener
{
public:
    RecordingListener (std::string nameToUse, Journal& journalToUse) : name (std::move (nameToUse)), journal (journalToUse) {}

    void propertyChanged (int id, const Variant& value) override
    {
        journal.push_back (name + " " + std::to_string (id) + "=" + value.toString());
    }

    std::string name;
    Journal& journal;
};

// The journal is declared first because the other members keep references to it: it is built
// before them and destroyed after them.
class PropertyContainerTest : public ::testing::Test
{
protected:
    Journal journal;
    RecordingContainer container { journal };
    RecordingListener first { "first", journal };
    RecordingListener second { "second", journal };
};
} // namespace

TEST_F (PropertyContainerTest, OwnHookThenListenersInRegistrationOrderEveryTime)
{
    // Registered in reverse of their names, so that the expected order can only come from the
    // registration.
    container.addListener (&second);
    container.addListener (&first);

    // The same value is set twice on purpose; the second call must notify again although nothing
    // changed.
    container.setProperty (7, 3, true);
    container.setProperty (7, 3, true);
    // With false as the last argument the value is stored without telling the hook or the
    // listeners.
    container.setProperty (8, 1.5f, false);

    EXPECT_EQ ((Journal { "own 7=3", "second 7=3", "first 7=3", "own 7=3", "second 7=3", "first 7=3" }), journal);
    EXPECT_EQ (1.5f, container.getProperty<float> (8));
}

TEST_F (PropertyContainerTest, DuplicateRegistrationsAreToldTwiceAndRemovedTogether)
{
    container.addListener (&first);
    container.addListener (&second);
    container.addListener (&first);

    container.setProperty (1, true, true);
    EXPECT_EQ ((Journal { "own 1=1", "first 1=1", "second 1=1", "first 1=1" }), journal);

    journal.clear();
    // One call removes both registrations. The second call finds nothing left to remove and must
    // do no harm.
    container.removeListener (&first);
    container.removeListener (&first);
    container.setProperty (1, false, true);
    EXPECT_EQ ((Journal { "own 1=0", "second 1=0" }), journal);
}

TEST_F (PropertyContainerTest, ListenerRemovingItselfWhileToldDoesNotBreakTheWalk)
{
    struct SelfRemovingListener : vexo::PropertyContainer::Listener
    {
        vexo::PropertyContainer* owner = nullptr;
        int calls = 0;

        void propertyChanged (int, const Variant&) override
        {
            ++calls;
            // Changes the listener list while the container is walking through it.
            owner->removeListener (this);
        }
    } selfRemoving;

    selfRemoving.owner = &container;
    // Registered ahead of the second listener, so a walk by plain index would skip that one once
    // this entry is gone.
    container.addListener (&selfRemoving);
    container.addListener (&second);

    container.setProperty (2, 5, true);
    container.setProperty (2, 6, true);

    EXPECT_EQ (1, selfRemoving.calls);
    EXPECT_EQ ((Journal { "own 2=5", "second 2=5", "own 2=6", "second 2=6" }), journal);
}

TEST_F (PropertyContainerTest, TypedReadsAndDefaults)
{
    container.setProperty (3, 10, false);

    // The stored value is an int. A read as float does not convert it: with a default it returns
    // the default, just as for a missing id, and without one it throws.
    EXPECT_EQ (2.0f, container.getProperty<float> (3, 2.0f));
    EXPECT_EQ (2.0f, container.getProperty<float> (99, 2.0f));
    EXPECT_EQ (10, container.getProperty<int> (3, 0));

    try
    {
        container.getProperty<float> (3);
        // Reached only if the read above did not throw.
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ ("Variant::get: Invalid type exception.", error.what());
    }

    EXPECT_THROW (container.getProperty<int> (99), std::runtime_error);

    // A const container has its own read path, which must be just as strict about types.
    const auto& readOnly = container;
    EXPECT_EQ (10, readOnly.getProperty<int> (3));
    EXPECT_THROW (readOnly.getProperty<float> (3), std::runtime_error);
    // Without a type, a missing id gives an empty Variant and no exception.
    EXPECT_TRUE (container.getProperty (99).isEmpty());

    EXPECT_TRUE (container.hasProperty (3));
    EXPECT_FALSE (container.hasProperty (4));
    EXPECT_TRUE (container.isPropertyOfType<int> (3));
    // Types have to match exactly; an int does not pass for a wider integer.
    EXPECT_FALSE (container.isPropertyOfType<std::int64_t> (3));
    EXPECT_FALSE (container.isPropertyOfType<int> (4));
}

TEST_F (PropertyContainerTest, StoredValueSharesTheHolderUntilReplaced)
{
    Variant shared (1);
    container.setProperty (5, shared, false);

    // The container took over the same holder, so a change through the outside Variant shows in
    // the stored property.
    shared.get<int>() = 2;
    EXPECT_EQ (2, container.getProperty<int> (5));

    // The typed read returns a reference into the shared holder. Writing through it bypasses
    // setProperty, which is why the journal stays empty.
    container.getProperty<int> (5) = 3;
    EXPECT_EQ (3, shared.get<int>());
    EXPECT_TRUE (journal.empty());

    // Setting a new value replaces the holder and does not write into it, so the outside Variant
    // keeps its 3.
    container.setProperty (5, 4, false);
    EXPECT_EQ (3, shared.get<int>());
    EXPECT_EQ (4, container.getProperty (5).get<int>());
}

TEST_F (PropertyContainerTest, LanguageAlwaysNotifiesAndTextIsAString)
{
    // No notify argument is passed here, and the hook is called all the same.
    container.setProperty (4, vexo::localization::Japanese);
    // A string literal has to be stored as std::string; as a pointer or a bool, the typed read at
    // the end would return its default.
    container.setProperty (6, "Orbelle", false);

    EXPECT_EQ ((Journal { "own 4=7" }), journal);
    EXPECT_EQ (vexo::localization::Japanese, container.getProperty (4, vexo::localization::English));
    EXPECT_EQ ("Orbelle", container.getProperty<std::string> (6, ""));
}
