/*
 * Checks the property page: where it puts its rows and buttons, which keys and buttons apply or
 * close it, and how it lets go of its container. A page shows values from a PropertyContainer, and
 * edits stay in the row's field until Return, OK or Apply writes them back. The close mode decides
 * whether the page then hides or, when embedded, stays. Most tests build a PageSetUp, add rows,
 * act on the page and read bounds, visibility or the container. Button clicks are posted as
 * messages, so pumpMessages() has to run before their effect can be checked.
 */
#include "tests/ui/PropertyTestSupport.h"

#include "engine/core/ButtonRepresentation.h"
#include "engine/core/HeaderRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
using juce::Rectangle;
using test::pumpMessages;

std::shared_ptr<BasePropertyRepresentation> textRow (int id, const std::string& caption)
{
    return std::make_shared<TextEditorRepresentation> (id, caption, std::list<std::string> {});
}

// Has no caption and does nothing when clicked; it serves the docking tests, where it measures 32
// x 24.
std::shared_ptr<BasePropertyRepresentation> captionlessButton()
{
    return std::make_shared<ButtonRepresentation> (0, "", [] {}, "...");
}

// A container with the int properties 1 and 2, each holding its own id as value, and a page that
// edits it.
struct PageSetUp
{
    explicit PageSetUp (int closeMode = PropertyEditor::hideWhenClosed) : page ("page", &container, closeMode)
    {
        container.setProperty (1, 1, false);
        container.setProperty (2, 2, false);
    }

    // The row counts all elements, headers included, and must be smaller than their number, as
    // std::next() does not check the end.
    Rectangle<int> controlBounds (size_t row) const
    {
        return std::next (page.getElements().begin(), (long) row)->get()->getEditorComponent()->getBounds();
    }

    Rectangle<int> labelBounds (size_t row) const
    {
        return std::next (page.getElements().begin(), (long) row)->get()->getLabelComponent()->getBounds();
    }

    // Declared before the page: the page is constructed with its address and stops listening to it
    // on destruction, so the container has to live longer.
    PropertyContainer container;
    PropertyEditor page;
};

TEST (PropertyEditorLayout, HeaderAndTwoRowsWithTheButtonsBelow)
{
    PageSetUp setUp;
    auto& page = setUp.page;
    EXPECT_EQ (page.getBounds(), Rectangle<int> (0, 0, 600, 64)) << "an empty page keeps room for the buttons";

    page.addRepresentations ({ std::make_shared<HeaderRepresentation> ("Settings"), textRow (1, "First"), textRow (2, "Second") });

    // Rows start at 16 and are followed by a gap of 8: the header is 32 high, so the first row is
    // at 16 + 32 + 8 = 56 and the second at 56 + 24 + 8 = 88. Controls begin at 240 and end 16
    // before the right edge, 600 - 240 - 16 = 344.
    EXPECT_EQ (setUp.labelBounds (0), Rectangle<int> (16, 16, 600, 32));
    EXPECT_EQ (setUp.labelBounds (1), Rectangle<int> (16, 56, 224, 24));
    EXPECT_EQ (setUp.controlBounds (1), Rectangle<int> (240, 56, 344, 24));
    EXPECT_EQ (setUp.labelBounds (2), Rectangle<int> (16, 88, 224, 24));
    EXPECT_EQ (setUp.controlBounds (2), Rectangle<int> (240, 88, 344, 24));
    // The rows end at 88 + 24 + 8 = 120, and the buttons need another 48. An empty page is
    // therefore 16 + 48 = 64 high.
    EXPECT_EQ (page.getBounds(), Rectangle<int> (0, 0, 600, 168));

    // The buttons are 28 high and end 16 above the bottom: 168 - 16 - 28 = 124.
    EXPECT_EQ (page.getOkButton().getBounds(), Rectangle<int> (16, 124, 96, 28));
    EXPECT_EQ (page.getCancelButton().getBounds(), Rectangle<int> (120, 124, 96, 28));
    EXPECT_EQ (page.getApplyButton().getBounds(), Rectangle<int> (224, 124, 96, 28));
    EXPECT_FALSE (page.getApplyButton().isVisible()) << "Apply shows only for a page with listeners";
    EXPECT_EQ (page.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (page.getCancelButton().getTooltip(), "Closes window without applying any changes");

    // A header without caption takes no room; a taller control keeps its height.
    page.addRepresentation (std::make_shared<HeaderRepresentation> (""));
    page.addRepresentation (textRow (1, "Tall"));
    auto* tall = page.getElements().back()->getEditorComponent();
    tall->setSize (344, 60);
    // Runs the layout again so that it takes the new height of the control into account.
    page.resized();
    EXPECT_EQ (tall->getBounds(), Rectangle<int> (240, 120, 344, 60));
    EXPECT_EQ (page.getHeight(), 120 + 60 + 8 + 48);

    page.removeAllElements();
    EXPECT_EQ (page.getHeight(), 64);
    // The three buttons stay; only the row components are removed.
    EXPECT_EQ (page.getNumChildComponents(), 3);
}

// Docked controls fill a row from the right, 8 apart. The first sits at 600 - 16 - 32 = 552, the
// next at 552 - 8 - 32 = 512, and the row's own control shrinks to 512 - 8 - 240 = 264. They add
// no height, so the header follows at 16 + 24 + 8 = 48.
TEST (PropertyEditorLayout, CaptionlessControlsDockAtTheEndOfTheLastLabelledRow)
{
    PageSetUp setUp;
    setUp.page.addRepresentations ({ captionlessButton(), textRow (1, "Value"), captionlessButton(), captionlessButton(),
                                     std::make_shared<HeaderRepresentation> ("Section"), captionlessButton() });

    EXPECT_EQ (setUp.controlBounds (0), Rectangle<int> (552, 16, 32, 24)) << "no labelled row yet: right end, no room taken";
    EXPECT_EQ (setUp.labelBounds (1), Rectangle<int> (16, 16, 224, 24));
    EXPECT_EQ (setUp.controlBounds (2), Rectangle<int> (552, 16, 32, 24));
    EXPECT_EQ (setUp.controlBounds (3), Rectangle<int> (512, 16, 32, 24)) << "docks beside the shrunk row";
    EXPECT_EQ (setUp.controlBounds (1), Rectangle<int> (240, 16, 264, 24));
    EXPECT_EQ (setUp.labelBounds (4), Rectangle<int> (16, 48, 600, 32));
    EXPECT_EQ (setUp.controlBounds (5), Rectangle<int> (552, 88, 32, 24)) << "a header ends the docking";
    EXPECT_EQ (setUp.page.getHeight(), 88 + 48);
}

TEST (PropertyEditorLayout, EmbeddedPagesKeepNoButtonRoomAndOwnersMaySize)
{
    PageSetUp embedded (PropertyEditor::embedded);
    embedded.page.addRepresentation (textRow (1, "Value"));
    // 16 + 24 + 8, without the 48 that other pages add for the buttons.
    EXPECT_EQ (embedded.page.getHeight(), 48);
    EXPECT_FALSE (embedded.page.isOpaque());

    PageSetUp owned;
    // From here on the owner decides the size, and adding a row only lays out the contents: the
    // control gets 400 - 240 - 16 = 144, and the buttons stay at the bottom, 300 - 44 = 256.
    owned.page.disableAutoSize();
    owned.page.setSize (400, 300);
    owned.page.addRepresentation (textRow (1, "Value"));
    EXPECT_EQ (owned.page.getBounds(), Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (owned.controlBounds (0), Rectangle<int> (240, 16, 144, 24));
    EXPECT_EQ (owned.page.getOkButton().getY(), 256);
}

// One key press and its outcome: what keyPressed() returns, whether the edited value reaches the
// container, and whether the page is still visible.
struct KeyCase
{
    int closeMode;
    juce::KeyPress key;
    bool consumed;
    bool applied;
    bool visibleAfter;
};

TEST (PropertyEditorKeys, ReturnAppliesAndEscapeClosesOnlyWithoutModifiers)
{
    const auto returnKey = juce::KeyPress::returnKey;
    const auto escapeKey = juce::KeyPress::escapeKey;
    const auto hide = PropertyEditor::hideWhenClosed;
    const auto embedded = PropertyEditor::embedded;
    // A modifier makes Return and Escape ordinary keys that are passed on. An embedded page still
    // consumes both, and Return still applies, but it stays visible.
    const KeyCase cases[] = {
        { hide, juce::KeyPress (returnKey), true, true, false },
        { hide, juce::KeyPress (returnKey, juce::ModifierKeys::shiftModifier, 0), false, false, true },
        { hide, juce::KeyPress (returnKey, juce::ModifierKeys::ctrlModifier, 0), false, false, true },
        { hide, juce::KeyPress (returnKey, juce::ModifierKeys::altModifier, 0), false, false, true },
        { hide, juce::KeyPress (escapeKey), true, false, false },
        { hide, juce::KeyPress (escapeKey, juce::ModifierKeys::shiftModifier, 0), false, false, true },
        { hide, juce::KeyPress ('a'), false, false, true },
        { embedded, juce::KeyPress (returnKey), true, true, true },
        { embedded, juce::KeyPress (escapeKey), true, false, true },
    };

    for (const auto& c : cases)
    {
        // Names the key and the close mode in any failure message, as all cases share the same
        // checks.
        SCOPED_TRACE (c.key.getTextDescription() + " in close mode " + juce::String (c.closeMode));
        PageSetUp setUp (c.closeMode);
        test::RecordingPageListener listener;
        setUp.page.addListener (&listener);
        setUp.page.addRepresentation (textRow (1, "Value"));
        auto& field = dynamic_cast<juce::TextEditor&> (*setUp.page.getElements().back()->getEditorComponent());
        // The edit is in the field only; the container keeps 1 until it is applied, which is how
        // the check below tells the two apart.
        field.setText ("42", false);
        setUp.page.setVisible (true);

        // Keys typed in a text row reach the page through the key listener the row registered.
        EXPECT_EQ (setUp.page.keyPressed (c.key, &field), c.consumed);
        EXPECT_EQ (listener.appliedCount, c.applied ? 1 : 0);
        EXPECT_EQ (setUp.container.getProperty<int> (1), c.applied ? 42 : 1);
        EXPECT_EQ (setUp.page.isVisible(), c.visibleAfter);
    }
}

TEST (PropertyEditorButtons, ApplyOkAndCancel)
{
    PageSetUp setUp;
    auto& page = setUp.page;
    test::RecordingPageListener listener;
    page.addRepresentation (textRow (1, "Value"));
    auto& field = dynamic_cast<juce::TextEditor&> (*page.getElements().back()->getEditorComponent());
    page.setVisible (true);

    page.addListener (&listener);
    // Adding the same listener again is not filtered out, so one Apply gives a count of 2. A
    // single removeListener() further down silences both.
    page.addListener (&listener); // told twice
    EXPECT_TRUE (page.getApplyButton().isVisible());

    field.setText ("5", false);
    page.getApplyButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (setUp.container.getProperty<int> (1), 5);
    EXPECT_EQ (listener.appliedCount, 2);
    EXPECT_TRUE (page.isVisible()) << "Apply does not close";

    field.setText ("6", false);
    // Cancel hides the page without writing, but the field keeps its "6".
    page.getCancelButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (setUp.container.getProperty<int> (1), 5);
    EXPECT_FALSE (page.isVisible());

    page.removeListener (&listener);
    EXPECT_TRUE (page.getApplyButton().isVisible()) << "removing listeners leaves Apply shown";

    page.setVisible (true);
    // Nothing was typed since Cancel, so the 6 written now is the text left in the field.
    page.getOkButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (setUp.container.getProperty<int> (1), 6);
    EXPECT_EQ (listener.appliedCount, 2) << "a removed listener hears nothing";
    EXPECT_FALSE (page.isVisible());
}

// The window's close button and the page's own buttons follow different rules: the former hides an
// embedded page too.
TEST (PropertyEditorButtons, WindowCloseButtonHidesPagesThatAreNotModal)
{
    for (const int closeMode : { PropertyEditor::hideWhenClosed, PropertyEditor::embedded })
    {
        PageSetUp setUp (closeMode);
        setUp.page.setVisible (true);
        setUp.page.userTriedToCloseWindow();
        EXPECT_FALSE (setUp.page.isVisible()) << closeMode;
    }

    PageSetUp embedded (PropertyEditor::embedded);
    embedded.page.setVisible (true);
    embedded.page.getOkButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE (embedded.page.isVisible()) << "the buttons never close an embedded page";
}

TEST (PropertyEditorLifetime, PageStopsListeningToItsContainerWhenDestroyed)
{
    PropertyContainer container;
    container.setProperty (1, 1, false);
    {
        PropertyEditor page ("page", &container, PropertyEditor::hideWhenClosed);
        page.addRepresentation (textRow (1, "Value"));
    }
    // The page is gone, and this notified change passes if it neither crashes nor loses the value.
    container.setProperty (1, 2, true); // would reach a destroyed page otherwise
    EXPECT_EQ (container.getProperty<int> (1), 2);

    // A page may have no container; applying and destroying it must then simply do nothing.
    PropertyEditor withoutContainer ("page", nullptr, PropertyEditor::hideWhenClosed);
    withoutContainer.applyChanges();
}
} // namespace
} // namespace vexo
