/*
 * Opens PropertyEditor dialogs through showModal and checks the returned result, the values left
 * in the container and the calls made to the listener. Each test creates a Runner with a callback
 * first and calls showModal afterwards, since the call hands back its result only once the dialog
 * has ended. The callback works on the open page and has to end it, while the checks after the
 * call look at what the dialog left behind. Container and listener are built anew for each dialog,
 * so no case sees the writes of another.
 */
#include "tests/display/ModalRunner.h"

#include "engine/core/TextEditorRepresentation.h"
#include "ui/properties/PropertyEditor.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
using Representations = std::list<std::shared_ptr<BasePropertyRepresentation>>;
using Runner = test::ModalRunner<PropertyEditor>;

// Counts the calls instead of setting a flag, so a test can tell one apply from two.
class CountingListener : public PropertyPageComponent::Listener
{
public:
    void propertiesApplied (PropertyPageComponent*, PropertyContainer&) override { ++applied; }
    int applied = 0;
};

juce::TextEditor& firstField (PropertyEditor& page)
{
    // Casting to a reference throws std::bad_cast if the first element has another kind of editor,
    // so a wrong page can't go on with a null pointer. The page must have at least one element, as
    // front() is undefined on an empty list.
    return dynamic_cast<juce::TextEditor&> (*page.getElements().front()->getEditorComponent());
}

/** Types into the page's first field, then sends a key to the window as if typed in that field. */
void typeThenPress (PropertyEditor& page, const juce::String& text, const juce::KeyPress& key)
{
    auto& field = firstField (page);
    // The false suppresses the change message, so the text is set without telling the field's
    // listeners.
    field.setText (text, false);
    page.toFront (true);
    field.grabKeyboardFocus();
    // The window system grants the focus asynchronously, so messages have to be dispatched for a
    // while before the focus can be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // A failed ASSERT returns from this helper alone: the key is then not sent, and the calling
    // callback carries on.
    ASSERT_TRUE (field.hasKeyboardFocus (false)) << "the window did not get the keyboard focus";
    // Going through the peer lets the key take JUCE's normal route, from the focused component up
    // through its parents, rather than calling a handler directly.
    page.getPeer()->handleKeyPress (key);
}

struct ModalCase
{
    const char* name;
    std::function<void (PropertyEditor&)> action;
    // 1 stands for OK and 2 for Cancel; Escape and the window's close button must also give 2.
    int expectedResult;
    // Property 1 after the dialog has ended. It starts at 1, so 1 here means that nothing was
    // written.
    int expectedValue;
    int expectedApplies;
};

TEST (PropertyEditorModal, EndsWithOkOrCancelAndWritesOnlyOnOk)
{
    const ModalCase cases[] = {
        { "OK button", [] (PropertyEditor& page) { firstField (page).setText ("5", false); page.getOkButton().triggerClick(); }, 1, 5, 1 },
        { "Cancel button", [] (PropertyEditor& page) { firstField (page).setText ("5", false); page.getCancelButton().triggerClick(); }, 2, 1, 0 },
        { "Return in the field", [] (PropertyEditor& page) { typeThenPress (page, "6", juce::KeyPress (juce::KeyPress::returnKey)); }, 1, 6, 1 },
        { "Escape in the field", [] (PropertyEditor& page) { typeThenPress (page, "6", juce::KeyPress (juce::KeyPress::escapeKey)); }, 2, 1, 0 },
        { "window close button", [] (PropertyEditor& page) { firstField (page).setText ("7", false); page.userTriedToCloseWindow(); }, 2, 1, 0 },
        { "Apply, then Cancel", [] (PropertyEditor& page) {
              // Apply writes the 8 at once and Cancel doesn't take it back, hence result 2
              // together with value 8 and one apply.
              firstField (page).setText ("8", false);
              // Called directly because triggerClick only posts a message: the modal check on the
              // next line must run after Apply has been handled.
              page.buttonClicked (&page.getApplyButton());
              EXPECT_TRUE (page.isCurrentlyModal()) << "Apply does not close";
              page.getCancelButton().triggerClick();
          }, 2, 8, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PropertyContainer container;
        // The starting value 1 differs from every text the cases type (5 to 8), so a write can't
        // go unnoticed.
        container.setProperty (1, 1, false);
        CountingListener listener;
        Runner runner (c.action);

        const int result = PropertyEditor::showModal ("Settings", &container, nullptr,
                                                      Representations { std::make_shared<TextEditorRepresentation> (1, "Value", std::list<std::string> {}) },
                                                      &listener);
        // Without this check, a dialog that ended before the callback ran could still match the
        // expected result of a Cancel case.
        EXPECT_TRUE (runner.hasRun());
        EXPECT_EQ (result, c.expectedResult);
        EXPECT_EQ (container.getProperty<int> (1), c.expectedValue);
        EXPECT_EQ (listener.applied, c.expectedApplies);
    }
}

TEST (PropertyEditorModal, OpensAsACentredTopLevelWindowAndGivesTheFocusBack)
{
    PropertyContainer container;
    juce::Component parent;
    // The parent has to accept the keyboard focus and have its own desktop window, or it could not
    // get the focus back at the end.
    parent.setWantsKeyboardFocus (true);
    parent.setBounds (0, 0, 200, 100);
    parent.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    parent.setVisible (true);

    Runner runner ([&parent] (PropertyEditor& page) {
        EXPECT_TRUE (page.isOnDesktop());
        EXPECT_EQ (page.getParentComponent(), nullptr);
        EXPECT_NE (page.getPeer(), parent.getPeer());
        EXPECT_EQ (page.getName(), "Analyzer Settings");
        // The parent's bounds are centred on (100, 50), far from the middle of a usual screen, so
        // centring on the parent would fail the comparison below.
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_EQ (page.getScreenBounds().getCentre(), display.getCentre()) << "centred on the screen, not inside the parent";
        page.getOkButton().triggerClick();
    });

    EXPECT_EQ (PropertyEditor::showModal ("Analyzer Settings", &container, &parent, {}, nullptr), 1);
    EXPECT_TRUE (runner.hasRun());
    // Like the grant of focus, its return needs dispatched messages before it can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (parent.hasKeyboardFocus (false)) << "the parent gets the keyboard back";
}

TEST (PropertyEditorModal, EmptyPageShowsANoticeAndStillAppliesOnOk)
{
    for (const bool withListener : { false, true })
    {
        SCOPED_TRACE (withListener ? "with listener" : "without listener");
        PropertyContainer container;
        container.setProperty (1, 1, false);
        CountingListener listener;

        Runner runner ([withListener] (PropertyEditor& page) {
            // The empty representation list passed to showModal still yields one element, which
            // carries the notice as its label and has no editor.
            ASSERT_EQ (page.getElements().size(), 1u);
            auto* notice = dynamic_cast<juce::Label*> (page.getElements().front()->getLabelComponent());
            ASSERT_NE (notice, nullptr);
            EXPECT_EQ (notice->getText(), "No properties to edit... :(");
            EXPECT_TRUE (notice->isShowing());
            EXPECT_EQ (page.getElements().front()->getEditorComponent(), nullptr);
            // Apply is shown only when there is a listener to tell; OK has to work either way.
            EXPECT_EQ (page.getApplyButton().isVisible(), withListener);
            page.getOkButton().triggerClick();
        });

        EXPECT_EQ (PropertyEditor::showModal ("Settings", &container, nullptr, {}, withListener ? &listener : nullptr), 1);
        EXPECT_TRUE (runner.hasRun());
        EXPECT_EQ (listener.applied, withListener ? 1 : 0);
        // The one property is the one the test put in, so OK on the empty page added none.
        EXPECT_EQ (container.getProperties().size(), 1u) << "nothing written";
    }
}
} // namespace
} // namespace vexo
