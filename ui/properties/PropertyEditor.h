#pragma once

#include "engine/core/BasePropertyRepresentation.h"
#include "ui/properties/BasePropertyUiElement.h"
#include "ui/properties/PropertyPageComponent.h"

#include <functional>
#include <list>
#include <memory>

namespace vexo
{
/**
    A settings page with one row per property representation, and "OK", "Cancel" and "Apply" buttons.

    The rows show the container's values; edits are reported to the page listeners and written into the
    container only when the page applies ("Apply", "OK" or Return). The close mode chooses the use:
    a page inside another component (closing hides it), a modal dialog (closing ends the modal loop with
    1 for OK, 2 for Cancel) or an embedded page without background, button room or closing.
    Message thread only.
*/
class PropertyEditor : public PropertyPageComponent,
                       public juce::Button::Listener,
                       public juce::KeyListener,
                       public PropertyContainer::Listener
{
public:
    enum CloseMode : int
    {
        hideWhenClosed = 0,
        modalDialog = 1,
        embedded = 2
    };

    /** Layout constants, in pixels. */
    static constexpr int pageWidth = 600;
    static constexpr int margin = 16;
    static constexpr int captionWidth = 224;
    static constexpr int minimumRowHeight = 24;
    static constexpr int rowGap = 8;
    static constexpr int headerHeight = 32;
    static constexpr int buttonRoom = 48;

    /** The container is not owned and may be null; the page listens to it for its whole life. */
    PropertyEditor (const juce::String& name, PropertyContainer* container, int closeMode);
    ~PropertyEditor() override;

    /** Appends the row for the representation's kind (kinds outside 0 to 5 add none), then lays out. */
    void addRepresentation (std::shared_ptr<BasePropertyRepresentation> representation);
    void addRepresentations (const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations);
    void removeAllElements();

    /** The owner sizes the page from now on. */
    void disableAutoSize();

    /** Hides the page (close mode 0), ends the modal loop with result (1) or does nothing (2). */
    void close (int result);

    void applyChanges() override;

    /** Also shows the "Apply" button. */
    void addListener (PropertyPageComponent::Listener* listener) override;

    /** A row's control holds a value that differs from the stored one: tells the page listeners. */
    virtual void elementValueEdited (int propertyId, const Variant& value);

    /**
        Runs a page over the representations (a notice when there are none) as a modal top-level window
        and returns the modal result: 1 after OK or Return, 2 after Cancel, Escape or the close button.
        The listener, when given, also shows "Apply". Parent gets the keyboard focus back afterwards.
    */
    static int showModal (const juce::String& title, PropertyContainer* container, juce::Component* parent,
                          const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations,
                          PropertyPageComponent::Listener* listener);

    /** The page showModal runs, built and not yet shown: for launchAsync. */
    static std::unique_ptr<PropertyEditor> createDialog (const juce::String& title, PropertyContainer* container,
                                                         const std::list<std::shared_ptr<BasePropertyRepresentation>>& representations,
                                                         PropertyPageComponent::Listener* listener);

    /**
        Shows a page made by createDialog as a modal top-level window without running a modal loop, so that a
        host's callback that opens it returns at once. onClosed gets the result as showModal returns it, or 0
        when the page is deleted while open; the caller owns the page and keeps it until then (deleting it
        inside onClosed is fine).
    */
    void launchAsync (std::function<void (int result)> onClosed);

    const std::list<std::shared_ptr<BasePropertyUiElement>>& getElements() const noexcept { return elements; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }
    int getCloseMode() const noexcept { return closeMode; }

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void propertyChanged (int propertyId, const Variant& value) override;

private:
    void layoutElements();
    /** On the desktop as a window of its own, centred: on X11 a window attached to the host's native window
        is embedded inside it. */
    void showAsTopLevelWindow();

    PropertyContainer* container;
    std::list<std::shared_ptr<BasePropertyUiElement>> elements;
    juce::TextButton okButton, cancelButton, applyButton;
    int closeMode;
    bool autoSize = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyEditor)
};
} // namespace vexo
