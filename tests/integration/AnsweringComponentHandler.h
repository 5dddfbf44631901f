#pragma once

#include "tests/integration/PlainVst3Host.h"

#include <functional>

namespace vexo::test
{
/** A host's component handler that accepts every call of the plug-in's; restartComponent runs onRestart, when the test
    sets one, on the caller's thread. Set it before the plug-in can call: the module calls from its own message
    thread. */
class AnsweringComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    std::function<void (Steinberg::int32 flags)> onRestart;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::Vst::IComponentHandler::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if (onRestart)
            onRestart (flags);
        return Steinberg::kResultOk;
    }
};
} // namespace vexo::test
