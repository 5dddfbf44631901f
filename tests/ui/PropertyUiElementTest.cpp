/*
 * Takes values through whole property rows: a PropertyContainer holds the value, a PropertyEditor
 * page builds a row for it from a representation, and what is put in the row's control goes back
 * to the container on apply. The fixture joins one container, one page and one recording listener,
 * so a test can compare what was stored with what was reported. Starting values are stored without
 * notification before their row is added; later changes that a row should follow are stored with
 * notification. The text forms are checked from one table on fresh pages, a second time under a
 * German locale.
 */
#include "tests/ui/PropertyTestSupport.h"

#include "engine/core/ButtonRepresentation.h"
#include "engine/core/HeaderRepresentation.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"
#include "engine/core/TimeCodeRepresentation.h"
#include "ui/IconButton.h"
#include "ui/properties/TextEditorUiElement.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>

namespace vexo
{
namespace
{
using test::controlOf;
using test::labelTextOf;
using test::pumpMessages;

// Tests with several rows go on with valueId + 1 and valueId + 2; 99 serves as an id that no row
// has.
constexpr int valueId = 7;

/** A page in close mode 0 over one container, with a listener that records edits and applies. */
class PropertyRowTest : public ::testing::Test
{
protected:
    PropertyRowTest() { page.addListener (&listener); }

    // Returns the last element of the page, so the representation must be of a kind that adds a
    // row. With an unknown kind this would hand back the row before it, or read the end of an
    // empty list.
    std::shared_ptr<BasePropertyUiElement> addRow (std::shared_ptr<BasePropertyRepresentation> representation)
    {
        page.addRepresentation (std::move (representation));
        return page.getElements().back();
    }

    // Without suggestions the row's control is a juce::TextEditor, with suggestions a
    // juce::ComboBox; controlOf has to be asked for the matching type.
    std::shared_ptr<BasePropertyUiElement> addTextRow (std::list<std::string> suggestions = {})
    {
        return addRow (std::make_shared<TextEditorRepresentation> (valueId, "Value", suggestions));
    }

    void type (juce::TextEditor& editor, const juce::String& text)
    {
        // With true the editor announces the change, but through a posted message. Without the
        // pump, a second call could replace the text before the first one was reported.
        editor.setText (text, true);
        pumpMessages();
    }

    // Declared before the page, which takes its address, and so destroyed after it.
    PropertyContainer container;
    PropertyEditor page { "page", &container, PropertyEditor::hideWhenClosed };
    test::RecordingPageListener listener;
};

TEST_F (PropertyRowTest, CaptionsGetAColonExceptOnHeaders)
{
    const auto noAction = [] {};
    // The label text shows the rule: a header keeps its text as it is, other kinds get a colon,
    // and an empty caption gives no label at all for either. Only headers have no control.
    const struct
    {
        std::shared_ptr<BasePropertyRepresentation> representation;
        const char* labelText;
        bool hasControl;
    } cases[] = {
        { std::make_shared<TextEditorRepresentation> (1, "Peak hold time (s)", std::list<std::string> {}), "Peak hold time (s):", true },
        { std::make_shared<HeaderRepresentation> ("User Interface Settings"), "User Interface Settings", false },
        { std::make_shared<HeaderRepresentation> (""), "<no label>", false },
        { std::make_shared<MultipleChoiceRepresentation<bool>> (2, "Tooltips", MultipleChoiceRepresentation<bool>::Choices { { "No", false } }), "Tooltips:", true },
        { std::make_shared<TimeCodeRepresentation> (3, u8"Länge", 48000.0), u8"Länge:", true },
        { std::make_shared<ButtonRepresentation> (4, "Reset", noAction, "Go"), "Reset:", true },
        { std::make_shared<ButtonRepresentation> (5, "", noAction, "Go"), "<no label>", true },
        { std::make_shared<TextEditorRepresentation> (6, "", std::list<std::string> {}), "<no label>", true },
    };

    for (const auto& c : cases)
    {
        // The rows pile up on the one page, in table order.
        const auto row = addRow (c.representation);
        EXPECT_EQ (labelTextOf (row), juce::String::fromUTF8 (c.labelText));
        EXPECT_EQ (row->getEditorComponent() != nullptr, c.hasControl) << c.labelText;
        if (auto* label = row->getLabelComponent())
        {
            EXPECT_EQ (label->getParentComponent(), &page);
        }
    }

    // Despite its name this is the first row, the text editor; the next one is the header with
    // text. The lookup depends on the order of the first two cases.
    const auto header = page.getElements().begin();
    auto& headerLabel = *dynamic_cast<juce::Label*> ((*std::next (header))->getLabelComponent());
    EXPECT_TRUE (headerLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (headerLabel.getFont().getHeight(), 16.0f);
}

TEST_F (PropertyRowTest, UnknownKindsAddNoRow)
{
    class OddRepresentation : public BasePropertyRepresentation
    {
    public:
        OddRepresentation() : BasePropertyRepresentation (1, "Odd") {}
        // A type number for which the page builds no row, so the representation is dropped without
        // an error.
        int getType() const override { return 6; }
    };
    page.addRepresentation (std::make_shared<OddRepresentation>());
    EXPECT_TRUE (page.getElements().empty());
    EXPECT_EQ (page.getNumChildComponents(), 3); // the three buttons
}

/** Switches the process to a locale (C and C++) for a scope; does nothing when it is not installed. */
class ScopedGlobalLocale
{
public:
    explicit ScopedGlobalLocale (const char* name)
    {
        try
        {
            // For an unknown name the std::locale constructor throws before the global locale is
            // touched, so previous stays empty and the destructor leaves everything alone. A named
            // locale set this way also becomes the C locale, which printf and strtod style
            // functions follow.
            previous = std::locale::global (std::locale (name));
        }
        catch (const std::runtime_error&)
        {
        }
    }

    ~ScopedGlobalLocale()
    {
        if (previous)
        {
            std::locale::global (*previous);
            // The C side goes back to "C" explicitly, whatever it was before the switch, because
            // restoring a C++ locale without a name need not change it.
            std::setlocale (LC_ALL, "C");
        }
    }

    bool isActive() const noexcept { return previous.has_value(); }

private:
    std::optional<std::locale> previous;
};

// One row of the table: the stored value decides how the text is shown and how the typed text is
// read back.
struct TextFormCase
{
    // An empty Variant means that the property is not set at all.
    Variant stored;
    const char* shown;
    const char* typed;
    Variant expected; // empty: the text gives no value and nothing is written
};

// An expected value has the type of the stored one, so 0.125 typed over a float must come back as
// a float. Numbers are shown with six significant digits (1234567.0 as 1.23457e+06). For int the
// leading digits count, so "12abc" gives 12 and "abc" gives 0. For bool, "oN" shows that case is
// ignored, and "yes" reads as false.
std::vector<TextFormCase> textFormCases()
{
    return {
        { true, "On", "oN", true },
        { false, "Off", "yes", false },
        { 7.0, "7", "2.5", 2.5 },
        { 0.25, "0.25", "1e3", 1000.0 },
        { 1234567.0, "1.23457e+06", "-0.5", -0.5 },
        { 1.5f, "1.5", "0.125", 0.125f },
        { -42, "-42", "12abc", 12 },
        { 3, "3", "abc", 0 },
        { 3, "3", "99999999999", Variant() }, // beyond int: refused instead of wrapped
        { juce::String ("abc"), "abc", "xyz", juce::String ("xyz") },
        { std::string (u8"Grüße"), u8"Grüße", u8"Maß", std::string (u8"Maß") },
        { 5u, "", "6", Variant() },          // a type without a text form here
        { Variant(), "", "6", Variant() },   // no property at all
    };
}

/** Each stored type on a fresh page: the text shown, and what a typed text writes on apply. */
void checkTextForms()
{
    for (const auto& c : textFormCases())
    {
        SCOPED_TRACE (c.shown);
        PropertyContainer fresh;
        // Skipped for the empty case, so that its row is built for an id the container does not
        // know.
        if (! c.stored.isEmpty())
            fresh.setProperty (valueId, c.stored.deepCopy(), false);

        PropertyEditor freshPage ("page", &fresh, PropertyEditor::hideWhenClosed);
        freshPage.addRepresentation (std::make_shared<TextEditorRepresentation> (valueId, "Value", std::list<std::string> {}));
        const auto row = freshPage.getElements().back();
        auto& editor = controlOf<juce::TextEditor> (row);

        // The table holds UTF-8 with umlauts, which the plain juce::String constructor is not
        // meant for.
        EXPECT_EQ (editor.getText(), juce::String::fromUTF8 (c.shown));

        // No change message is sent here, so what applyValue() writes has to come from the
        // control's current text and not from an earlier edit report.
        editor.setText (juce::String::fromUTF8 (c.typed), false);
        row->applyValue();

        if (c.expected.isEmpty())
        {
            // Nothing may have been written: the property still equals the stored value, or is
            // still unset if there was none.
            EXPECT_TRUE (BasePropertyUiElement::haveSameValue (fresh.getProperty (valueId), c.stored));
        }
        else
        {
            EXPECT_TRUE (BasePropertyUiElement::haveSameValue (fresh.getProperty (valueId), c.expected))
                << fresh.getProperty (valueId).toString();
        }
    }
}

TEST (PropertyTextRow, TextFormFollowsTheStoredType)
{
    checkTextForms();
}

TEST (PropertyTextRow, TextFormKeepsTheDecimalPointUnderAGermanLocale)
{
    ScopedGlobalLocale german ("de_DE.UTF-8");
    // The skip returns from the test here, since without the locale the same checks would only
    // repeat the test above.
    if (! german.isActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/setup.sh makes it)";

    // A conversion bound to the locale would show 0.25 as "0,25" and stop reading "2.5" at the
    // point, so the unchanged table catches both directions.
    checkTextForms();
    EXPECT_EQ (TextEditorUiElement::formatNumber (1234.5), "1234.5");
}

TEST_F (PropertyRowTest, SuggestionsSelectTheItemWithTheStoredValue)
{
    // A double is matched with the suggestion "5" by its value as shown, without decimals.
    container.setProperty (valueId, 5.0, false);
    const auto row = addTextRow ({ "3", "5", "10" });
    auto& comboBox = controlOf<juce::ComboBox> (row);
    EXPECT_TRUE (comboBox.isTextEditable());
    // The box selects its item asynchronously, so before this the selected id could not be relied
    // on.
    pumpMessages();
    // Item ids count from 1, so the second suggestion has id 2; 0 means that nothing is selected.
    EXPECT_EQ (comboBox.getSelectedId(), 2);
    EXPECT_TRUE (listener.edits.empty()) << "selecting the stored value is no edit";

    // 7 is not among the suggestions: the selection is dropped, but the box is editable and shows
    // the value as text. The row follows within the setProperty call, so no pump is needed.
    container.setProperty (valueId, 7.0, true);
    EXPECT_EQ (comboBox.getSelectedId(), 0);
    EXPECT_EQ (comboBox.getText(), "7");

    // The synchronous notification reports the edit before the call returns. Id 3 is "10", read as
    // a double because the property holds one.
    comboBox.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits[0].value.get<double>(), 10.0);
    row->applyValue();
    EXPECT_EQ (container.getProperty<double> (valueId), 10.0);
}

TEST_F (PropertyRowTest, EmptySuggestionsAndChoicesLeaveTheirIdsWithoutItem)
{
    container.setProperty (valueId, 1, false);
    // An id is the position in the list plus one, and an empty entry uses up its id without
    // getting an item: "3" has id 1, id 2 is missing, "10" has id 3.
    const auto suggestions = addTextRow ({ "3", "", "10" });
    auto& suggestionBox = controlOf<juce::ComboBox> (suggestions);
    EXPECT_EQ (suggestionBox.getNumItems(), 2);
    EXPECT_EQ (suggestionBox.getItemId (1), 3);

    container.setProperty (valueId + 1, 20, false);
    const auto choices = addRow (std::make_shared<MultipleChoiceRepresentation<int>> (
        valueId + 1, "Choice", MultipleChoiceRepresentation<int>::Choices { { "Ten", 10 }, { "", 20 }, { "Thirty", 30 } }));
    auto& choiceBox = controlOf<juce::ComboBox> (choices);
    EXPECT_EQ (choiceBox.getNumItems(), 2);
    EXPECT_EQ (choiceBox.getItemId (0), 1);
    EXPECT_EQ (choiceBox.getItemId (1), 3);
    EXPECT_EQ (choiceBox.getSelectedId(), 0) << "the stored value's choice has no item";

    choices->applyValue();
    EXPECT_EQ (container.getProperty<int> (valueId + 1), 20) << "nothing selected: nothing written";

    // Index and id differ here: index 1 is the second visible item, "Thirty", whose id is 3.
    choiceBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    choices->applyValue();
    EXPECT_EQ (container.getProperty<int> (valueId + 1), 30);
    EXPECT_EQ (choiceBox.getSelectedId(), 3) << "the row follows the written value";
}

TEST_F (PropertyRowTest, EditsAreReportedOnlyWhenTheValueReallyChanges)
{
    container.setProperty (valueId, 5, false);
    // The returned row pointer ends with this statement; the control lives on because the page's
    // list holds the row too.
    auto& numberField = controlOf<juce::TextEditor> (addTextRow());

    // Each text is compared with the stored 5, not with the text before it. So "6" is reported,
    // while "05" and the way back from 6 to 5 are not: one edit out of three changes.
    type (numberField, "6");
    type (numberField, "05"); // reads as the stored 5
    type (numberField, "5");
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits[0].propertyId, valueId);
    EXPECT_EQ (listener.edits[0].value.get<int>(), 6);
    EXPECT_EQ (container.getProperty<int> (valueId), 5) << "edits are not written before apply";

    // juce::String has no byte form: its text decides.
    listener.edits.clear();
    container.setProperty (valueId + 1, juce::String ("abc"), false);
    auto& textField = controlOf<juce::TextEditor> (addRow (
        std::make_shared<TextEditorRepresentation> (valueId + 1, "Text", std::list<std::string> {})));
    // The same pattern as with the numbers: "abd" differs from the stored text, "abc" is equal to
    // it again.
    type (textField, "abd");
    type (textField, "abc");
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits[0].value.get<juce::String>(), "abd");

    listener.edits.clear();
    container.setProperty (valueId + 2, true, false);
    auto& choiceBox = controlOf<juce::ComboBox> (addRow (std::make_shared<MultipleChoiceRepresentation<bool>> (
        valueId + 2, "Flag", MultipleChoiceRepresentation<bool>::Choices { { "No", false }, { "Yes", true } })));
    EXPECT_EQ (choiceBox.getSelectedId(), 2);
    // Id 1 is "No" and differs from the stored true; id 2 goes back to it and is not reported.
    choiceBox.setSelectedId (1, juce::sendNotificationSync);
    choiceBox.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_FALSE (listener.edits[0].value.get<bool>());
}

TEST_F (PropertyRowTest, TimeCodeRowsKeepTheStoredPositionType)
{
    // At a rate of 48000 per second, 48000 is one second and 96000 two; the last group of the time
    // code is milliseconds.
    container.setProperty (valueId, int64_t { 48000 }, false);
    container.setProperty (valueId + 1, uint64_t { 96000 }, false);
    const auto signedRow = addRow (std::make_shared<TimeCodeRepresentation> (valueId, "Start", 48000.0));
    const auto unsignedRow = addRow (std::make_shared<TimeCodeRepresentation> (valueId + 1, "End", 48000.0));
    auto& signedField = controlOf<juce::TextEditor> (signedRow);
    auto& unsignedField = controlOf<juce::TextEditor> (unsignedRow);
    EXPECT_EQ (signedField.getText(), "00:00:01:000");
    EXPECT_EQ (unsignedField.getText(), "00:00:02:000");

    // Equal to the stored position, so only the next text counts as an edit: one minute, 60 *
    // 48000 = 2880000.
    type (signedField, "00:00:01:000");
    type (signedField, "00:01:00:000");
    ASSERT_EQ (listener.edits.size(), 1u);
    EXPECT_EQ (listener.edits[0].value.get<int64_t>(), 48000 * 60);

    type (unsignedField, "00:00:03:500");
    // Writes both rows, each in the integer type its property had: int64_t for the first, uint64_t
    // for the second, where 3.5 s * 48000 = 168000.
    page.applyChanges();
    EXPECT_EQ (container.getProperty<int64_t> (valueId), 48000 * 60);
    EXPECT_EQ (container.getProperty<uint64_t> (valueId + 1), 168000u);

    type (unsignedField, "99999999999999999999:00:00:000"); // refused: nothing written
    unsignedRow->applyValue();
    EXPECT_EQ (container.getProperty<uint64_t> (valueId + 1), 168000u);

    container.setProperty (valueId, 1.0, true); // not a position: the row shows nothing and writes nothing
    EXPECT_EQ (signedField.getText(), "");
    signedRow->applyValue();
    // Still readable as a double, so the apply did not replace it with a position.
    EXPECT_EQ (container.getProperty<double> (valueId), 1.0);
}

TEST_F (PropertyRowTest, ApplyWritesWithNotificationAndRowsFollowTheirProperty)
{
    class CountingListener : public PropertyContainer::Listener
    {
    public:
        void propertyChanged (int id, const Variant&) override { ids.push_back (id); }
        std::vector<int> ids;
    } containerListener;

    container.setProperty (valueId, 5, false);
    container.setProperty (valueId + 1, 8, false);
    auto& first = controlOf<juce::TextEditor> (addTextRow());
    auto& second = controlOf<juce::TextEditor> (addRow (
        std::make_shared<TextEditorRepresentation> (valueId + 1, "Other", std::list<std::string> {})));
    container.addListener (&containerListener);

    page.applyChanges(); // unchanged values are written too
    // One notification for each row, in the order in which the rows were added.
    EXPECT_EQ (containerListener.ids, (std::vector<int> { valueId, valueId + 1 }));
    EXPECT_EQ (listener.appliedCount, 1);

    // Set without a change message, so both fields hold unapplied text. The notification for
    // valueId replaces the first one even so, and the second must survive it.
    first.setText ("half", false);
    second.setText ("typed", false);
    container.setProperty (valueId, 9, true);
    EXPECT_EQ (first.getText(), "9");
    EXPECT_EQ (second.getText(), "typed") << "a change of another id leaves the row alone";

    container.setProperty (99, 1, true);
    EXPECT_EQ (second.getText(), "typed");
    // The listener is a local of this test, while the container belongs to the fixture and
    // outlives it, so it must be taken off before the scope ends.
    container.removeListener (&containerListener);
}

TEST_F (PropertyRowTest, ButtonRowsRunTheirActionAndShowTextAndIcon)
{
    int clicks = 0;
    const juce::String svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><path d=\"M0 0 L16 16\"/></svg>";
    // The expected flags add up from two independent parts: showTextFlag when there is a text, 1
    // when there is an icon, 0 when there is neither.
    const struct
    {
        const char* text;
        bool withIcon;
        int flags;
    } cases[] = { { "", false, 0 }, { "Go", false, IconButton::showTextFlag }, { "", true, 1 }, { "Go", true, IconButton::showTextFlag | 1 } };

    for (const auto& c : cases)
    {
        const auto row = addRow (std::make_shared<ButtonRepresentation> (
            1, "Button", [&clicks] { ++clicks; }, c.text, c.withIcon ? svg.toRawUTF8() : nullptr,
            c.withIcon ? static_cast<int> (svg.getNumBytesAsUTF8()) : 0));
        auto& button = controlOf<IconButton> (row);
        EXPECT_EQ (button.getFlags(), c.flags);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getIcon() != nullptr, c.withIcon);
    }

    // The last row is the case with both text and icon. triggerClick() only posts the click, so
    // the action runs during the pump.
    controlOf<IconButton> (page.getElements().back()).triggerClick();
    pumpMessages();
    EXPECT_EQ (clicks, 1);

    const auto silent = addRow (std::make_shared<ButtonRepresentation> (1, "Nothing", nullptr));
    controlOf<IconButton> (silent).triggerClick();
    pumpMessages(); // a button without action does nothing
    EXPECT_EQ (clicks, 1);
}
} // namespace
} // namespace vexo
