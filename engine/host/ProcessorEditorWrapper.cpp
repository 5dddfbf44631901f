/*
 * Puts the processor's editor content into the window the host holds and keeps both the same size:
 * resized() passes the window's size to the content, componentMovedOrResized() the content's size
 * to the window. The host's scale and the user's UI scale are stored apart and reach the base
 * class as one product. Settings are saved in the destructor, while the content still exists.
 */
#include "engine/host/ProcessorEditorWrapper.h"

#include "engine/host/ProcessorWrapper.h"
#include "engine/settings/SettingsKey.h"
#include "ui/editor/ProcessorUI.h"

#include <list>

namespace vexo
{
ProcessorEditorWrapper::ProcessorEditorWrapper (juce::Component* content, ProcessorWrapper& wrapperToUse)
    : ProcessorEditorWrapper (content, wrapperToUse,
                              juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName())
{
}

ProcessorEditorWrapper::ProcessorEditorWrapper (juce::Component* content, ProcessorWrapper& wrapperToUse,
                                                const juce::String& hostExecutablePath)
    : juce::AudioProcessorEditor (wrapperToUse),
      processorUI (dynamic_cast<audio::ProcessorUI*> (content)),
      processor (wrapperToUse.getProcessor()),
      wrapper (wrapperToUse)
{
    // Anything else would be leaked or shown without its settings; the processor builds ProcessorUIs.
    jassert (processorUI != nullptr);
    if (processorUI == nullptr)
    {
        // The failed cast left processorUI empty, so nothing else here would delete the content.
        // The editor then stays without content, which is why later methods test processorUI.
        delete content;
        return;
    }

    if (processorUI->tooltipsEnabled())
        processorUI->setProperty (audio::ProcessorUI::enableTooltipsId, true, true);

    addAndMakeVisible (*processorUI);

    const auto hostName = getHostName (hostExecutablePath);
    if (scalesByDisplayDensity (hostName))
    {
        if (forbidsResizing (hostName))
            processorUI->disableResizing();

        // uiScale is still 1 here, so the factor alone becomes the transform. A later call from
        // the host replaces it.
        if (const auto factor = getDisplayScaleFactor (juce::Desktop::getInstance().getDisplays().displays))
            setScaleFactor (*factor);
    }

    processorUI->removeComponentListener (this);
    processorUI->addComponentListener (this);
    setSize (processorUI->getWidth(), processorUI->getHeight());

    // UI scaling enlarges this window alone, through its transform, which every plug-in format's wrapper
    // measures when it sizes the host's window.
    processorUI->setUiScaleHandler ([this] (float scale)
                                    {
                                        uiScale = scale;
                                        // Calls the base directly: this class's own override would
                                        // store the product as hostScale. With host 1.5 and UI 2
                                        // the transform is 3; through the override it would become
                                        // 3 * 2 = 6.
                                        AudioProcessorEditor::setScaleFactor (getCombinedScale());
                                    });
}

void ProcessorEditorWrapper::setScaleFactor (float newScale)
{
    hostScale = newScale;
    AudioProcessorEditor::setScaleFactor (getCombinedScale());
}

ProcessorEditorWrapper::~ProcessorEditorWrapper()
{
    if (processorUI != nullptr)
    {
        processorUI->removeComponentListener (this);
        // The earlier handler captured this editor, so it is replaced before the editor goes away.
        processorUI->setUiScaleHandler ([] (float) {});

        // Saved with the content's properties as they stand now: Width and Height follow every resize.
        std::list<SettingsKey> keys;
        processorUI->getSettingsKeys (keys);
        wrapper.saveUISettings (*processorUI, keys);
        // Members are destroyed in reverse order of declaration, which would release processor
        // before the content. The explicit resets turn that round.
        processorUI.reset();
    }
    processor.reset();
}

int ProcessorEditorWrapper::getControlParameterIndex (juce::Component& component)
{
    return processorUI != nullptr ? processorUI->getControlParameterIndex (component) : -1;
}

void ProcessorEditorWrapper::setControlHighlight (ParameterControlHighlightInfo info)
{
    if (processorUI != nullptr)
        processorUI->setControlHighlight (info.parameterIndex, info.isHighlighted, info.suggestedColour);
}

void ProcessorEditorWrapper::resized()
{
    if (processorUI != nullptr)
        processorUI->setSize (getWidth(), getHeight());
}

void ProcessorEditorWrapper::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The exchange ends by itself: setSize() leads to resized(), which gives the content the size
    // it already has, and an unchanged size sends no new notification.
    if (wasResized && &component == processorUI.get())
        setSize (processorUI->getWidth(), processorUI->getHeight());
}

//==============================================================================
juce::String ProcessorEditorWrapper::getHostName (const juce::String& executablePath)
{
    // Either separator: the rule was made for Windows paths, and hosts here use slashes.
    const auto fileName = executablePath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    // Only the last extension goes: "/opt/my.app/Host.v2.exe" gives "Host.v2".
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

bool ProcessorEditorWrapper::scalesByDisplayDensity (const juce::String& hostName)
{
    return hostName.containsIgnoreCase ("edius") || hostName.containsIgnoreCase ("resolve");
}

bool ProcessorEditorWrapper::forbidsResizing (const juce::String& hostName)
{
    // This name must also match in scalesByDisplayDensity(), since the constructor asks here only
    // after that test has passed.
    return hostName.containsIgnoreCase ("edius");
}

std::optional<float> ProcessorEditorWrapper::getDisplayScaleFactor (const juce::Array<juce::Displays::Display>& displays)
{
    // 96 dpi gives 1, 144 dpi gives 1.5.
    for (const auto& display : displays)
        if (display.isMain)
            return static_cast<float> (display.dpi) / 96.0f;
    return std::nullopt;
}
} // namespace vexo
