/*
 * Completes the limiter as a processor: registers it with its settings base and answers for preset
 * identity and editor.
 */
#include "engine/host/ZentilProcessor.h"

#include "limiter_ui/ZentilUI.h"

namespace vexo::audio
{
ZentilProcessor::ZentilProcessor()
{
    initialise (this);
}

Uuid ZentilProcessor::getProcessorId()
{
    return processorId;
}

bool ZentilProcessor::hasEditor()
{
    return true;
}

ProcessorUI* ZentilProcessor::createEditor()
{
    return new ZentilUI (*this);
}
} // namespace vexo::audio
