#pragma once

#include "engine/dsp/Limiter.h"
#include "engine/settings/ProcessorSettingsManager.h"

namespace vexo::audio
{
/** The product's processor: the limiter with the settings and preset manager as its second base. */
class ZentilProcessor : public Limiter, public ProcessorSettingsManager
{
public:
    /** Builds the limiter, then initialises the manager with the finished object, so the manager's
        calls (identifier, name) reach this class's overrides. */
    ZentilProcessor();

    /** 328e1182-ba46-447d-8ebe2c5f209aaee6, the "processor-id" of this product's presets. */
    Uuid getProcessorId() override;

    /** The limiter's editor; the host bridge wraps it and loads its UI settings. */
    bool hasEditor() override;
    ProcessorUI* createEditor() override;

    static constexpr Uuid processorId { 0x328e1182u, 0xba46u, 0x447du, { 0x8e, 0xbe, 0x2c, 0x5f, 0x20, 0x9a, 0xae, 0xe6 } };
};
} // namespace vexo::audio
