#include "ui/editor/ProcessorUI.h"

#include "engine/core/GlobalProperties.h"
#include "engine/core/HeaderRepresentation.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TranslateHook.h"
#include "engine/settings/Localization.h"
#include "engine/settings/PresetDocument.h"
#include "engine/settings/PresetFolderScanner.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "engine/settings/SettingsKey.h"
#include "ui/BaseTheme.h"
#include "ui/editor/EditorTooltipWindow.h"
#include "ui/properties/PropertyEditor.h"

#include <algorithm>
#include <limits>

namespace vexo::audio
{
namespace
{
constexpr int resizeCornerSize = 16;

juce::String fromUtf8 (const std::string& text)
{
    return juce::String (juce::CharPointer_UTF8 (text.c_str()));
}

/** The value as a language the UI knows, or false for another type or a number outside the list. */
bool readLanguage (const Variant& value, localization::Language& language)
{
    int number = -1;
    if (value.holds<localization::Language>())
        number = static_cast<int> (value.get<localization::Language>());
    else if (value.holds<int>())
        number = value.get<int>();

    if (number < localization::English || number > localization::Dutch)
        return false;

    language = static_cast<localization::Language> (number);
    return true;
}

/** Whether the document can be a preset at all; checked before an undo step is recorded, so that a
    text or file that is no preset leaves the undo and redo history as it was. */
bool looksLikePreset (const juce::XmlElement* document)
{
    return document != nullptr && PresetDocument::findChild (*document, "ParameterSettings") != nullptr;
}

/** A path typed or given relative to the working folder. */
juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Hands the focus of a container to nobody in it, so that it passes up to the editor. */
class EditorFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};

/** A control that a key press clicks, changes or opens: a button, or a combo box or a part of one. */
bool answersKeys (juce::Component& component)
{
    if (dynamic_cast<juce::Button*> (&component) != nullptr)
        return true;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
            return true;
    return false;
}
} // namespace

void ProcessorUI::ClickFocusListener::mouseDown (const juce::MouseEvent&)
{
    // JUCE focuses a clicked button, and a combo box when its text is clicked; Return would then click the
    // button again (a preset load) or the arrow keys change the box.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && owner.isParentOf (focused) && answersKeys (*focused) && owner.isShowing())
        owner.grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> ProcessorUI::createKeyboardFocusTraverser()
{
    return std::make_unique<EditorFocusTraverser>();
}

void ProcessorUI::ResizeGripMouseListener::mouseDoubleClick (const juce::MouseEvent&)
{
    // Back to the size of the first layout, never below the limits.
    const int width = std::max (owner.defaultWidth, owner.constrainer.getMinimumWidth());
    const int height = std::max (owner.defaultHeight, owner.constrainer.getMinimumHeight());
    owner.setBounds (owner.getX(), owner.getY(), width, height);
}

ProcessorUI::ProcessorUI (BaseAudioProcessor& processorToShow) : processor (processorToShow)
{
    setName (fromUtf8 (processor.getName()));

    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizeCorner);

    const auto storeDefault = [this] (int id, const Variant& value)
    {
        if (! hasProperty (id))
            setProperty (id, value, false);
    };
    storeDefault (widthId, 0);
    storeDefault (heightId, 0);
    storeDefault (enableTooltipsId, true);
    storeDefault (uiScalingId, 100);

    setProperty (uiLanguageId, Variant (localization::getCurrentLanguage()), false);

    // The message listener's weak reference is created lazily and without a lock; make it here, on the
    // message thread, before another thread's notification posts the first message.
    const juce::WeakReference<juce::MessageListener> primeWeakReference (this);

    offeredLanguages = { localization::English, localization::German,  localization::French,
                         localization::Spanish, localization::Italian, localization::Japanese };

    resizeCorner->addMouseListener (&resizeGripListener, false);

    // A click on the background, or the window gaining the focus, gives the focus to the editor itself.
    setWantsKeyboardFocus (true);
    addMouseListener (&clickFocusListener, true);
}

ProcessorUI::~ProcessorUI()
{
    // A menu of a closed editor must not stay on the screen; its result then reaches nobody.
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    // Its message boxes too: their answers reach nobody.
    modalWindows.closeAll();
    preferencesPage.reset();
    stopListening();
    removeMouseListener (&clickFocusListener);
    resizeCorner->removeMouseListener (&resizeGripListener);
    resizeCorner.reset();
    tooltipWindow.reset();
}

void ProcessorUI::startListening()
{
    if (! listening)
        processor.addListener (this);
    listening = true;
}

void ProcessorUI::stopListening()
{
    // Once this returns no other thread is inside a notification of this editor.
    processor.removeListener (this);
    listening = false;
}

void ProcessorUI::parameterChanged (int, float)
{
    updateUI();
}

void ProcessorUI::getPreferencesProperties (std::list<std::shared_ptr<vexo::BasePropertyRepresentation>>& properties)
{
    properties.push_back (std::make_shared<HeaderRepresentation> (juce::translate ("User Interface Settings").toStdString()));

    MultipleChoiceRepresentation<localization::Language>::Choices languages;
    for (const auto language : offeredLanguages)
        languages.emplace_back (localization::getLanguageName (language), language);
    properties.push_back (std::make_shared<MultipleChoiceRepresentation<localization::Language>> (
        uiLanguageId, juce::translate ("UI language").toStdString(), languages));

    properties.push_back (std::make_shared<MultipleChoiceRepresentation<bool>> (
        enableTooltipsId, juce::translate ("Show tooltips").toStdString(),
        MultipleChoiceRepresentation<bool>::Choices { { localization::translateText ("No"), false },
                                                      { localization::translateText ("Yes"), true } }));
}

void ProcessorUI::getSettingsKeys (std::list<vexo::SettingsKey>& keys)
{
    if (resizable)
    {
        keys.push_back ({ "Width", widthId });
        keys.push_back ({ "Height", heightId });
    }
    keys.push_back ({ "EnableTooltips", enableTooltipsId });
    keys.push_back ({ "UIScaling", uiScalingId });
}

int ProcessorUI::getControlParameterIndex (juce::Component& component)
{
    const auto name = component.getName().toStdString();
    const int numParameters = processor.getNumParameters();

    for (int index = 0; index < numParameters; ++index)
        if (processor.getParameterInfo (index).name == name)
            return index;

    return -1;
}

void ProcessorUI::setControlHighlight (int parameterIndex, bool isHighlighted, juce::Colour colour)
{
    if (isHighlighted)
        highlightColours[parameterIndex] = colour;
    else
        highlightColours.erase (parameterIndex);

    // An index without parameter has no name; it must not match the unnamed children (grip, tooltips).
    const auto name = fromUtf8 (processor.getParameterInfo (parameterIndex).name);
    if (name.isEmpty())
        return;

    for (auto* child : getChildren())
    {
        if (child->getName() != name)
            continue;

        // Highlighting off gives the control its theme colour back.
        const auto paint = [&] (int colourId)
        { child->setColour (colourId, isHighlighted ? colour : child->getLookAndFeel().findColour (colourId)); };

        if (dynamic_cast<juce::Slider*> (child) != nullptr)
            paint (juce::Slider::rotarySliderFillColourId);
        else if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
            paint (juce::ToggleButton::textColourId);
        else if (dynamic_cast<juce::TextButton*> (child) != nullptr)
        {
            paint (juce::TextButton::textColourOnId);
            paint (juce::TextButton::textColourOffId);
        }
    }
}

void ProcessorUI::drawBackground (juce::Graphics& g, int width, int height)
{
    if (auto* theme = dynamic_cast<vexo::BaseTheme*> (&getLookAndFeel()))
        theme->drawBackground (g, width, height);
}

vexo::ProcessorSettingsManager* ProcessorUI::getSettingsManager()
{
    return dynamic_cast<vexo::ProcessorSettingsManager*> (&processor);
}

//==============================================================================
void ProcessorUI::showPresetMenu (juce::Component* target, int minimumWidth)
{
    createPresetMenu();
    showMenuAsync (presetMenu, juce::PopupMenu::Options().withTargetComponent (target).withMinimumWidth (minimumWidth),
                   [this] (int result) { presetMenuItemSelected (result); });
}

void ProcessorUI::showMenuAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                 std::function<void (int)> onResult)
{
    // Without a modal loop: one inside the host's callback would freeze the host's whole interface while the
    // menu is open.
    ++openMenus;
    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<ProcessorUI> (this), onResult = std::move (onResult)] (int result)
                        {
                            if (safeThis == nullptr)
                                return;
                            --safeThis->openMenus;
                            onResult (result);
                        });
}

void ProcessorUI::createPresetMenu()
{
    presetMenu.clear();

    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // Files added or removed since the menu last opened are listed.
    manager->buildPresetTree();

    for (const auto& section : manager->getPresetTree())
    {
        presetMenu.addSectionHeader (juce::translate (section[PresetFolderScanner::nameProperty].toString()));
        addPresetMenuItems (presetMenu, section);
    }

    presetMenu.addSectionHeader (juce::translate ("Import & export"));
    presetMenu.addItem (exportPresetItemId, juce::translate ("Save user preset file..."));
    presetMenu.addItem (importPresetItemId, juce::translate ("Load user preset file..."));
    presetMenu.addSeparator();
    presetMenu.addItem (copyPresetItemId, juce::translate ("Copy to clipboard"));
    presetMenu.addItem (pastePresetItemId, juce::translate ("Paste from clipboard"), readClipboardText().isNotEmpty());
}

void ProcessorUI::addPresetMenuItems (juce::PopupMenu& menu, const juce::ValueTree& node)
{
    for (const auto& child : node)
    {
        const auto name = child[PresetFolderScanner::nameProperty].toString();

        if (child.hasType (PresetFolderScanner::folderType))
        {
            juce::PopupMenu folderMenu;
            addPresetMenuItems (folderMenu, child);
            menu.addSubMenu (name, folderMenu, true);
        }
        else if (child.hasType (PresetFolderScanner::presetType))
        {
            const int index = PresetDocument::parseInteger (child[PresetFolderScanner::indexProperty].toString());

            // An id below the presets' range would run another item; one beyond int cannot be sent.
            if (index >= 0 && index <= std::numeric_limits<int>::max() - firstPresetItemId)
                menu.addItem (firstPresetItemId + index, name);
        }
    }
}

void ProcessorUI::presetMenuItemSelected (int result)
{
    switch (result)
    {
        case exportPresetItemId: exportPreset ({}); break;
        case importPresetItemId: importPreset ({}); break;
        case copyPresetItemId: copyPresetToClipboard(); break;
        case pastePresetItemId: pastePresetFromClipboard(); break;

        default:
            if (auto* manager = getSettingsManager(); manager != nullptr && result >= firstPresetItemId)
                manager->setCurrentPreset (result - firstPresetItemId);
            break;
    }
}

void ProcessorUI::copyPresetToClipboard()
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // The framework's default text form: UTF-8 declaration, lines wrapped at 60 characters, CR LF.
    writeClipboardText (manager->createPresetXml (manager->getCurrentPresetName())->toString());
}

void ProcessorUI::pastePresetFromClipboard()
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    const auto preset = PresetDocument::parse (readClipboardText());
    if (! looksLikePreset (preset.get()))
        return;

    // Like every other load, so that the replaced settings can be brought back.
    manager->pushUndoState();
    manager->applyPresetXml (*preset);
}

juce::File ProcessorUI::withPresetExtension (const juce::File& file)
{
    // Only ".xml" files are listed as presets; "My.Preset" becomes "My.Preset.xml", not "My.xml".
    return file.hasFileExtension (".xml") ? file : file.getSiblingFile (file.getFileName() + ".xml");
}

void ProcessorUI::choosePresetFile (const juce::String& title, bool forSaving, std::function<void (const juce::File&)> onChosen)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // Asynchronous, as the menu: the host keeps running while the user chooses. The chooser lives in this
    // editor, so closing the editor closes it, and its callback then finds no editor and does nothing.
    presetFileChooser = std::make_unique<juce::FileChooser> (title, manager->getUserPresetFolder(), "*.xml", true);
    const int chooserFlags = juce::FileBrowserComponent::canSelectFiles
                             | (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                          : juce::FileBrowserComponent::openMode);
    presetFileChooser->launchAsync (chooserFlags,
                                    [safeThis = juce::Component::SafePointer<ProcessorUI> (this),
                                     onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                                    {
                                        const auto file = chooser.getResult();
                                        if (safeThis != nullptr && file != juce::File())
                                            onChosen (file);
                                    });
}

void ProcessorUI::exportPreset (const juce::String& path)
{
    if (getSettingsManager() == nullptr)
        return;

    if (path.isNotEmpty())
    {
        writePresetFile (resolvePath (path));
        return;
    }

    choosePresetFile (juce::translate ("Please choose a file name for the preset file you want to export..."), true,
                      [this] (const juce::File& chosen)
                      {
                          // The chooser asked before replacing the name typed; a name that gains ".xml" is asked
                          // for here.
                          const auto file = withPresetExtension (chosen);
                          if (file == chosen || ! file.exists())
                          {
                              writePresetFile (file);
                              return;
                          }

                          askToConfirm (juce::MessageBoxOptions()
                                            .withIconType (juce::MessageBoxIconType::WarningIcon)
                                            .withTitle (juce::translate ("Presets"))
                                            .withMessage (juce::translate ("This preset file exists already. Replace it?")
                                                          + "\n" + file.getFullPathName())
                                            .withButton (juce::translate ("Replace"))
                                            .withButton (juce::translate ("Cancel"))
                                            .withAssociatedComponent (this),
                                        [safeThis = juce::Component::SafePointer<ProcessorUI> (this), file] (bool replace)
                                        {
                                            if (replace && safeThis != nullptr)
                                                safeThis->writePresetFile (file);
                                        });
                      });
}

void ProcessorUI::writePresetFile (const juce::File& file)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    if (! manager->savePresetFile (file))
    {
        showPresetFailure (juce::translate ("The preset file could not be written:") + "\n" + file.getFullPathName());
        return;
    }

    manager->setCurrentPresetName (PresetFolderScanner::nameFromPath (file.getFullPathName()));
    updateUI();
    createPresetMenu();
}

void ProcessorUI::importPreset (const juce::String& path)
{
    if (getSettingsManager() == nullptr)
        return;

    if (path.isNotEmpty())
        loadPresetFile (resolvePath (path));
    else
        choosePresetFile (juce::translate ("Please select the preset file you want to import..."), false,
                          [this] (const juce::File& file) { loadPresetFile (file); });
}

void ProcessorUI::loadPresetFile (const juce::File& file)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr)
        return;

    // A file that is no preset at all must not cost the redo history an undo step.
    bool loaded = false;
    if (looksLikePreset (PresetDocument::parseFile (file).get()))
    {
        manager->pushUndoState();
        loaded = manager->loadPresetFile (file, {});
    }

    if (! loaded)
        showPresetFailure (juce::translate ("The file is no preset of this plug-in; nothing was changed:") + "\n"
                           + file.getFullPathName());
}

void ProcessorUI::loadFoundPreset (const PresetEntry& entry)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr || ! juce::File::isAbsolutePath (entry.path))
        return;

    // Like every other load, so that the replaced settings can be brought back.
    manager->pushUndoState();
    manager->loadPresetFile (juce::File (entry.path), {});
}

void ProcessorUI::showPresetFailure (const juce::String& message)
{
    showNotice (juce::MessageBoxOptions()
                    .withIconType (juce::MessageBoxIconType::WarningIcon)
                    .withTitle (juce::translate ("Presets"))
                    .withMessage (message)
                    .withButton (juce::translate ("OK"))
                    .withAssociatedComponent (this));
}

juce::String ProcessorUI::readClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

void ProcessorUI::writeClipboardText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

//==============================================================================
void ProcessorUI::showPreferences()
{
    std::list<std::shared_ptr<BasePropertyRepresentation>> representations;
    std::list<SettingsKey> keys;
    getPreferencesProperties (representations);

    // A processor without a settings manager has no settings of its own to show; the editor's still count.
    if (auto* manager = getSettingsManager())
    {
        manager->getPreferencesProperties (representations);
        manager->getSettingsKeys (keys);
    }

    // The page shows the processor's current settings, also where an open page already shows them.
    for (const auto& key : keys)
        if (processor.hasProperty (key.propertyId))
            setProperty (key.propertyId, processor.getProperty (key.propertyId), true);

    if (representations.empty())
        return;

    if (preferencesPage != nullptr)
    {
        preferencesPage->removeAllElements();
    }
    else
    {
        preferencesPage = std::make_unique<PropertyEditor> (juce::translate ("Preferences"), this,
                                                            PropertyEditor::hideWhenClosed);
        addChildComponent (*preferencesPage);
        preferencesPage->disableAutoSize();
        preferencesPage->setBounds (getLocalBounds().withTrimmedTop (BaseTheme::standardHeaderHeight));
    }

    preferencesPage->addRepresentations (representations);
    preferencesPage->setVisible (true);
}

void ProcessorUI::disableResizing()
{
    resizable = false;
    resizeCorner->setVisible (false);
}

bool ProcessorUI::tooltipsEnabled() const
{
    return getProperty<bool> (enableTooltipsId, true);
}

void ProcessorUI::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    if (! firstLayoutDone)
    {
        // The size the subclass gave is the smallest the layout allows, and what a double-click restores.
        constrainer.setMinimumSize (width, height);
        constrainer.setMaximumSize (std::max (constrainer.getMaximumWidth(), width),
                                    std::max (constrainer.getMaximumHeight(), height));
        defaultWidth = width;
        defaultHeight = height;
        firstLayoutDone = true;
    }

    if (preferencesPage != nullptr)
        preferencesPage->setBounds (juce::Rectangle<int> (width, height).withTrimmedTop (BaseTheme::standardHeaderHeight));

    // Silently, so that dragging the grip causes no settings traffic; the host bridge saves the last size.
    setProperty (widthId, width, false);
    setProperty (heightId, height, false);

    resizeCorner->setBounds (width - resizeCornerSize, height - resizeCornerSize, resizeCornerSize, resizeCornerSize);
}

void ProcessorUI::propertyChanged (int id, const Variant& value)
{
    switch (id)
    {
        case widthId:
        case heightId:
            applyStoredSize (id, value);
            break;

        case enableTooltipsId:
            if (value.holds<bool>())
            {
                if (value.get<bool>())
                    tooltipWindow = std::make_unique<EditorTooltipWindow> (this);
                else
                    tooltipWindow.reset();
            }
            break;

        case uiLanguageId:
            applyLanguage (value);
            break;

        case uiScalingId:
            applyUiScale (uiScaleOf (value));
            break;

        default:
            if (id >= firstProcessorSettingId)
                processor.setProperty (id, value, true);
            break;
    }
}

void ProcessorUI::applyStoredSize (int id, const Variant& value)
{
    if (! resizable)
        return;

    if (id == widthId)
    {
        const int stored = value.holds<int>() ? value.get<int>() : getWidth();
        setBounds (getX(), getY(), std::max (constrainer.getMinimumWidth(), stored), getHeight());
    }
    else
    {
        const int stored = value.holds<int>() ? value.get<int>() : getHeight();
        setBounds (getX(), getY(), getWidth(), std::max (constrainer.getMinimumHeight(), stored));
    }

    // An unchanged size runs no layout: keep the stored value the real size all the same, never a value
    // below the minimum or of another type.
    setProperty (widthId, getWidth(), false);
    setProperty (heightId, getHeight(), false);
}

void ProcessorUI::applyLanguage (const Variant& value)
{
    localization::Language language = localization::English;
    if (! readLanguage (value, language) || language == localization::getCurrentLanguage())
        return;

    // Texts and fonts are fixed when the module's first editor is built: the change waits for a restart.
    showNotice (juce::MessageBoxOptions()
                    .withIconType (juce::MessageBoxIconType::InfoIcon)
                    .withTitle (juce::translate ("Language changed"))
                    .withMessage (juce::translate ("The language will be changed when you restart your host application."))
                    .withButton (juce::translate ("OK"))
                    .withAssociatedComponent (this));

    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (language), false);
}

void ProcessorUI::showNotice (const juce::MessageBoxOptions& options)
{
    showMessageBox (options, nullptr);
}

void ProcessorUI::askToConfirm (const juce::MessageBoxOptions& options, std::function<void (bool confirmed)> onAnswer)
{
    // The first button answers 1, the last one 0.
    showMessageBox (options, [onAnswer = std::move (onAnswer)] (int result) { onAnswer (result == 1); });
}

void ProcessorUI::showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int result)> onResult)
{
    modalWindows.showMessageBox (options, std::move (onResult));
}

void ProcessorUI::parameterValueChanged (int index, float value, const void* sender)
{
    // The editor's own controls already show their change.
    if (sender == static_cast<const void*> (this))
        return;

    postMessage (new ParameterChangeMessage (index, value));
}

void ProcessorUI::stateRestored()
{
    postMessage (new juce::Message());
}

void ProcessorUI::setUiScaleHandler (std::function<void (float)> handler)
{
    uiScaleHandler = std::move (handler);
    if (uiScaleHandler)
    {
        applyUiScale (uiScaleOf (getProperty (uiScalingId)));
    }
}

float ProcessorUI::uiScaleOf (const Variant& percent)
{
    const int stored = percent.holds<int>() ? percent.get<int>() : 100;
    return static_cast<float> (std::clamp (stored, minimumUiScaling, maximumUiScaling)) / 100.0f;
}

float ProcessorUI::getUiScale() const
{
    return uiScaleHandler ? handledUiScale : juce::Desktop::getInstance().getGlobalScaleFactor();
}

void ProcessorUI::applyUiScale (float scale)
{
    if (uiScaleHandler)
    {
        handledUiScale = scale;
        uiScaleHandler (scale);
    }
    else
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    }
}

void ProcessorUI::channelLayoutsChanged (const ChannelLayout&, const ChannelLayout&)
{
    postMessage (new juce::Message());
}

void ProcessorUI::handleMessage (const juce::Message& message)
{
    if (const auto* change = dynamic_cast<const ParameterChangeMessage*> (&message))
        parameterChanged (change->parameterIndex, change->value);
    else
        updateUI();
}
} // namespace vexo::audio
