/*
 * Asks a loaded plug-in what a host can see of its parameters and turns the answers into records
 * and printable lines. describeParameters walks the instance's parameter list and fills a record
 * for each entry, taking the range and default texts from parameterTextAt;
 * formatParameterDescription prints such a record. With VST2, fetching a text briefly changes the
 * live parameter, so describing an instance is not a passive read. unitOfText needs no instance
 * and works on a text alone.
 */
#include "tools/harness/ParameterDescription.h"

namespace vexo::harness
{
namespace
{
bool isVst2 (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == "VST";
}
} // namespace

juce::String parameterTextAt (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                              float value)
{
    if (! isVst2 (instance))
        return parameter.getText (value, 1024);

    // Without the restore at the end, describeParameters would leave each parameter at the last
    // value probed and report that as currentValue.
    const auto previous = parameter.getValue();
    parameter.setValue (value);
    auto text = parameter.getCurrentValueAsText();
    parameter.setValue (previous);
    return text;
}

juce::String unitOfText (const juce::String& text)
{
    const auto trimmed = text.trim();
    // "-6.00 dB" gives "-6.00" here and "dB" below. "-inf dB" gives only "-", which has no digit,
    // so the result is empty.
    const auto number = trimmed.initialSectionContainingOnly ("0123456789.,+-");
    if (! number.containsAnyOf ("0123456789"))
        return {};
    return trimmed.substring (number.length()).trim();
}

std::vector<ParameterDescription> describeParameters (juce::AudioPluginInstance& instance,
                                                      const std::vector<float>& valuesAtLoad)
{
    std::vector<ParameterDescription> descriptions;
    const auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        ParameterDescription description;
        description.index = parameter->getParameterIndex();
        description.name = parameter->getName (1024);
        description.label = parameter->getLabel();
        description.minimumText = parameterTextAt (instance, *parameter, 0.0f);
        description.maximumText = parameterTextAt (instance, *parameter, 1.0f);
        description.defaultValue = parameter->getDefaultValue();
        // valuesAtLoad may be empty or shorter than the parameter list; a parameter without an
        // entry gets its present value instead.
        description.valueAtLoad = juce::isPositiveAndBelow (description.index, (int) valuesAtLoad.size())
                                      ? valuesAtLoad[(size_t) description.index]
                                      : parameter->getValue();
        // For VST2 the value at load stands in for the missing default, in this text only;
        // defaultValue stays as reported.
        description.defaultText = parameterTextAt (instance, *parameter, isVst2 (instance) ? description.valueAtLoad
                                                                                  : description.defaultValue);
        description.currentValue = parameter->getValue();
        description.currentText = parameter->getCurrentValueAsText();
        description.numSteps = parameter->getNumSteps();
        description.automatable = parameter->isAutomatable();
        description.discrete = parameter->isDiscrete();
        // bypass is null when the instance offers no such parameter, and then no record is marked.
        description.isBypass = parameter == bypass;
        descriptions.push_back (description);
    }
    return descriptions;
}

juce::String formatParameterDescription (const ParameterDescription& description)
{
    juce::String line;
    line << description.index << "\t\"" << description.name << "\" = " << description.currentText
         << "\tlabel \"" << description.label << "\"\trange " << description.minimumText << " .. "
         << description.maximumText << "\tdefault " << description.defaultText << " ("
         << juce::String (description.defaultValue, 6) << ", at load " << juce::String (description.valueAtLoad, 6)
         << ")\tsteps " << description.numSteps << (description.discrete ? " discrete" : "")
         << (description.automatable ? "\tautomatable" : "\tnot automatable")
         << (description.isBypass ? "\t(format bypass)" : "");
    return line;
}
} // namespace vexo::harness
