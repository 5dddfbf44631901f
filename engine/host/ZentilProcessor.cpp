#include "engine/host/ZentilProcessor.h"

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
    return false;
}

ProcessorUI* ZentilProcessor::createEditor()
{
    return nullptr;
}
} // namespace vexo::audio
