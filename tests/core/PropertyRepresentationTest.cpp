/*
 * Checks the descriptions from which settings are shown: a header, a text editor and a choice
 * between fixed values. The choice tests work together with a PropertyContainer, whose stored
 * value is matched against the choices to find the selected one. Indices of choices count from 1,
 * and -1 means that none is selected.
 */
#include "engine/core/HeaderRepresentation.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Language = vexo::localization::Language;

// "No" comes first, so index 1 stands for false and index 2 for true.
std::shared_ptr<vexo::MultipleChoiceRepresentation<bool>> makeYesNo (int propertyId)
{
    return std::make_shared<vexo::MultipleChoiceRepresentation<bool>> (
        propertyId, "Enable tooltips", vexo::MultipleChoiceRepresentation<bool>::Choices { { "No", false }, { "Yes", true } });
}
} // namespace

TEST (PropertyRepresentationTest, KindsIdsAndCaptions)
{
    const vexo::HeaderRepresentation header ("User Interface Settings");
    EXPECT_EQ (4, header.getType());
    // A header belongs to no property and therefore has -1 as its id.
    EXPECT_EQ (-1, header.propertyId);
    EXPECT_EQ ("User Interface Settings", header.caption);

    const vexo::TextEditorRepresentation text (12, "Name", {});
    EXPECT_EQ (0, text.getType());
    EXPECT_FALSE (text.readOnly);
    EXPECT_TRUE (text.suggestions.empty());

    const auto choice = makeYesNo (4098);
    EXPECT_EQ (2, choice->getType());
    EXPECT_EQ (4098, choice->propertyId);
    ASSERT_EQ (2u, choice->choices.size());
    EXPECT_EQ ("Yes", choice->choices[1].text);
}

TEST (PropertyRepresentationTest, ChoiceValueByOneBasedIndex)
{
    const auto choice = makeYesNo (1);

    EXPECT_FALSE (choice->getChoiceValue (1).get<bool>());
    EXPECT_TRUE (choice->getChoiceValue (2).get<bool>());

    // Both neighbours of the valid range 1 to 2 and a negative index give an empty value and no
    // exception.
    for (const int outside : { 0, -1, 3 })
        EXPECT_TRUE (choice->getChoiceValue (outside).isEmpty()) << outside;

    // A value handed out and then parsed into, as settings loading does, leaves the choice alone.
    vexo::PropertyContainer container;
    // The container shares the holder of a Variant it stores. If getChoiceValue handed out its own
    // holder, parsing "0" below would turn the "Yes" choice into false.
    container.setProperty (1, choice->getChoiceValue (2), false);
    container.getProperty (1).fromString ("0");
    EXPECT_TRUE (choice->getChoiceValue (2).get<bool>());
}

TEST (PropertyRepresentationTest, SelectedIndexFindsTheFirstEqualChoice)
{
    vexo::PropertyContainer container;
    const auto yesNo = makeYesNo (1);

    // Nothing is stored under the id yet, so no choice is selected.
    EXPECT_EQ (-1, yesNo->getSelectedIndex (container));
    container.setProperty (1, true, false);
    EXPECT_EQ (2, yesNo->getSelectedIndex (container));

    // German is listed twice, at indices 2 and 3; the search must stop at the first match and
    // return 2.
    const vexo::MultipleChoiceRepresentation<Language> languages (
        4, "Language", { { "English", vexo::localization::English }, { "German", vexo::localization::German }, { "Deutsch", vexo::localization::German } });
    container.setProperty (4, vexo::localization::German);
    EXPECT_EQ (2, languages.getSelectedIndex (container));
    container.setProperty (4, vexo::localization::Dutch);
    EXPECT_EQ (-1, languages.getSelectedIndex (container));

    // An int in place of a Language is an error in the stored type and throws, whereas a Language
    // that is not on the list only gives -1.
    container.setProperty (4, 1, false);
    EXPECT_THROW (languages.getSelectedIndex (container), std::runtime_error);
}
