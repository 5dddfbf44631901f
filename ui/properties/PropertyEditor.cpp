/*
 * Runs a page of property rows over one container. Representations become rows, which
 * layoutElements stacks from the top, resizing the page to fit unless that is turned off. Edits
 * that rows report go to the listeners at once, but the page has its rows write to the container
 * only in applyChanges, run by OK, Apply or the Return key. The container's change callback then
 * refreshes the rows with the same property id. What closing does depends on closeMode.
 */
#include "ui/properties/PropertyEditor.h"

#include "engine/core/HeaderRepresentation.h"
#include "ui/BaseTheme.h"
#include "ui/properties/ButtonUiElement.h"
#include "ui/properties/HeaderUiElement.h"
#include "ui/properties/MultipleChoiceUiElement.h"
#include "ui/properties/TextEditorUiElement.h"
#include "ui/properties/TimeCodeUiElement.h"

namespace vexo
{
namespace
{
constexpr int buttonWidth = 96;
constexpr int buttonHeight = 28;
// Step from one button's left edge to the next: 96 wide plus a gap of 8.
constexpr int buttonSpacing = 104;
constexpr int buttonTopFromBottom = 44;
constexpr int dockedControlWidth = 32;
constexpr int dockedGap = 8;

// A type without a case yields null, which addRepresentation skips, so a new row type needs a case
// here. The representation itself must not be null.
std::shared_ptr<BasePropertyUiElement> createElement (PropertyEditor* owner, PropertyContainer* container,
                                                      std::shared_ptr<BasePropertyRepresentation> representation)
{
    switch (representation->getType())
    {
        case BasePropertyRepresentation::textEditorType:
        case BasePropertyRepresentation::plainTextType:
            return std::make_shared<TextEditorUiElement> (owner, container, std::move (representation));
        case BasePropertyRepresentation::multipleChoiceType:
            return std::make_shared<MultipleChoiceUiElement> (owner, container, std::move (representation));
        case BasePropertyRepresentation::buttonType:
            return std::make_shared<ButtonUiElement> (owner, container, std::move (representation));
        case BasePropertyRepresentation::headerType:
            return std::make_shared<HeaderUiElement> (owner, container, std::move (representation));
        case BasePropertyRepresentation::timeCodeType:
            return std::make_shared<TimeCodeUiElement> (owner, container, std::move (representation));
        default:
            return {};
    }
}

void setUpButton (juce::Component& page, juce::TextButton& button, const char* text, const char* tooltip)
{
    button.setButtonText (juce::translate (text));
    button.setTooltip (juce::translate (tooltip));
    page.addChildComponent (button);
}
} // namespace

PropertyEditor::PropertyEditor (const juce::String& name, PropertyContainer* containerToEdit, int closeModeToUse)
    : container (containerToEdit), closeMode (closeModeToUse)
{
    setName (name);

    if (container != nullptr)
        container->addListener (this);

    setSize (pageWidth, 100);

    setUpButton (*this, okButton, "OK", "Applies changes and closes window");
    setUpButton (*this, cancelButton, "Cancel", "Closes window without applying any changes");
    setUpButton (*this, applyButton, "Apply", "Applies changes");
    okButton.setVisible (true);
    cancelButton.setVisible (true);

    for (auto* button : { &okButton, &cancelButton, &applyButton })
        button->addListener (this);

    // An embedded page paints no background, so whatever lies behind it must show.
    setOpaque (closeMode != embedded);
    // JUCE offers keys that the focused child leaves unused to the key listeners of its parents,
    // so Return and Escape can also work while a control has the focus.
    addKeyListener (this);
}

PropertyEditor::~PropertyEditor()
{
    removeKeyListener (this);

    // The container is held as a raw pointer and must outlive the page.
    if (container != nullptr)
        container->removeListener (this);

    for (auto* button : { &okButton, &cancelButton, &applyButton })
        button->removeListener (this);

    elements.clear();
}

void PropertyEditor::addRepresentation (std::shared_ptr<BasePropertyRepresentation> representation)
{
    if (representation == nullptr)
        return;

    auto element = createElement (this, container, std::move (representation));
    if (element == nullptr)
        return;

    if (auto* control = element->getEditorComponent())
        addAndMakeVisible (control);
    if (auto* label = element->getLabelComponent())
        addAndMakeVisible (label);

    // The order of adding matters: an unlabelled control docks to the labelled row before it.
    elements.push_back (std::move (element));
    layoutElements();
}

void PropertyEditor::addRepresentations (const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations)
{
    for (const auto& representation : representations)
        addRepresentation (representation);

    layoutElements();
}

void PropertyEditor::removeAllElements()
{
    // Destroying a row's controls also takes them off the page, because a JUCE component removes
    // itself from its parent.
    elements.clear();
    layoutElements();
}

void PropertyEditor::disableAutoSize()
{
    autoSize = false;
    layoutElements();
}

// Result 1 stands for OK or Return, 2 for Cancel or Escape. Only a modal page passes it on; an
// embedded page ignores the call.
void PropertyEditor::close (int result)
{
    if (closeMode == hideWhenClosed)
        setVisible (false);
    else if (closeMode == modalDialog)
        exitModalState (result);
}

void PropertyEditor::applyChanges()
{
    // A write reaches propertyChanged at once, which may refresh rows: walk a copy of the list.
    const auto rows = elements;
    // The copy shares ownership, so a row removed from the page by a callback lives until the walk
    // ends.
    for (const auto& element : rows)
        element->applyValue();

    if (container == nullptr)
        return;

    const auto toTell = listeners;
    for (auto* listener : toTell)
        listener->propertiesApplied (this, *container);
}

void PropertyEditor::addListener (PropertyPageComponent::Listener* listener)
{
    // Apply stays hidden until a listener registers, so a page without listeners offers just OK
    // and Cancel.
    applyButton.setVisible (true);
    PropertyPageComponent::addListener (listener);
}

void PropertyEditor::elementValueEdited (int propertyId, const Variant& value)
{
    const auto toTell = listeners;
    for (auto* listener : toTell)
        listener->propertyValueEdited (this, propertyId, value);
}

void PropertyEditor::propertyChanged (int propertyId, const Variant&)
{
    // There is no early exit, since several rows may show the same property. Rows read the
    // container again instead of taking the passed value.
    for (const auto& element : elements)
        if (element->getPropertyId() == propertyId)
            element->updateFromContainer();
}

// A label alone is a header, a label with a control is a normal row, and a control alone shares
// the last labelled row. Each pass sets labelled controls back to full width before docking, so
// repeating it does not shrink them further.
void PropertyEditor::layoutElements()
{
    const int width = getWidth();
    int y = margin;
    juce::Component* lastLabelledControl = nullptr;

    for (const auto& element : elements)
    {
        auto* label = element->getLabelComponent();
        auto* control = element->getEditorComponent();

        if (control == nullptr)
        {
            if (label != nullptr)
            {
                label->setBounds (margin, y, width, headerHeight);
                y += headerHeight + rowGap;
                // A header ends the section, so a later unlabelled control cannot dock to a row
                // above it.
                lastLabelledControl = nullptr;
            }
            continue;
        }

        const int height = juce::jmax (minimumRowHeight, control->getHeight());

        if (label != nullptr)
        {
            control->setBounds (margin + captionWidth, y, width - captionWidth - 2 * margin, height);
            label->setBounds (margin, y, captionWidth, height);
            y += height + rowGap;
            lastLabelledControl = control;
        }
        else if (lastLabelledControl != nullptr)
        {
            // Docked at the right end of the last labelled row, which gives up the room.
            const auto row = lastLabelledControl->getBounds();
            // In a row 200 wide the docked control takes the right 32, and the gap of 8 leaves 160
            // for the labelled one. A second docked control takes the right end of those 160,
            // leaving 120. The jmin calls prevent negative widths: a row of 36 leaves 4, all of it
            // used as gap.
            const int dockedWidth = juce::jmin (dockedControlWidth, row.getWidth());
            control->setBounds (row.getRight() - dockedWidth, row.getY(), dockedWidth, row.getHeight());
            const int remaining = row.getWidth() - dockedWidth;
            lastLabelledControl->setBounds (row.withWidth (remaining - juce::jmin (dockedGap, remaining)));
        }
        else
        {
            control->setBounds (width - margin - dockedControlWidth, y, dockedControlWidth, height);
        }
    }

    // A changed size calls resized, which lays out again. The second pass finds the same height,
    // and setSize with an unchanged size does not call resized, so the recursion ends. Embedded
    // pages reserve no room for buttons.
    if (autoSize)
        setSize (pageWidth, closeMode == embedded ? y : y + buttonRoom);
}

void PropertyEditor::resized()
{
    // Comes first because it may change the height that the button positions are measured from.
    layoutElements();

    int x = margin;
    for (auto* button : { &okButton, &cancelButton, &applyButton })
    {
        button->setBounds (x, getHeight() - buttonTopFromBottom, buttonWidth, buttonHeight);
        x += buttonSpacing;
    }
}

void PropertyEditor::paint (juce::Graphics& g)
{
    if (closeMode == embedded)
        return;

    if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
        theme->drawBackground (g, getWidth(), getHeight());
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); // an opaque page must cover its area
}

void PropertyEditor::buttonClicked (juce::Button* button)
{
    if (button == &applyButton)
    {
        applyChanges();
    }
    else if (button == &okButton)
    {
        applyChanges();
        close (1);
    }
    else if (button == &cancelButton)
    {
        close (2);
    }
}

bool PropertyEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        applyChanges();
        close (1);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        close (2);
        return true;
    }

    return false;
}

// Closing the window counts as Cancel: nothing is applied.
void PropertyEditor::userTriedToCloseWindow()
{
    if (closeMode == modalDialog)
        exitModalState (2);
    else
        setVisible (false);
}

std::unique_ptr<PropertyEditor> PropertyEditor::createDialog (const juce::String& title, PropertyContainer* container,
                                                             const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations,
                                                             PropertyPageComponent::Listener* listener)
{
    auto editor = std::make_unique<PropertyEditor> (title, container, modalDialog);

    if (listener != nullptr)
        editor->addListener (listener);

    if (! representations.empty())
        editor->addRepresentations (representations);
    else
        editor->addRepresentation (std::make_shared<HeaderRepresentation> (
            juce::translate ("No properties to edit... :(").toStdString()));
    return editor;
}

void PropertyEditor::showAsTopLevelWindow()
{
    setVisible (true);
    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    centreWithSize (getWidth(), getHeight());
}

int PropertyEditor::showModal (const juce::String& title, PropertyContainer* container, juce::Component* parent,
                               const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations,
                               PropertyPageComponent::Listener* listener)
{
    const auto editor = createDialog (title, container, representations, listener);
    editor->showAsTopLevelWindow();

    // Blocks while dispatching messages until the modal state ends. The page is destroyed when
    // this method returns.
    const int result = editor->runModalLoop();

    // The parent is used after the loop, so it must still exist then. JUCE expects a component to
    // be showing or on the desktop before it grabs the focus.
    if (parent != nullptr && (parent->isShowing() || parent->isOnDesktop()))
        parent->grabKeyboardFocus();

    return result;
}

void PropertyEditor::launchAsync (std::function<void (int)> onClosed)
{
    showAsTopLevelWindow();
    // Returns without waiting. The final false leaves deletion to the caller, who must keep the
    // page alive while it is open. For a modalDialog page, onClosed receives the 1 or 2 given to
    // close.
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (onClosed)), false);
}
} // namespace vexo
