#include "engine/core/TranslateHook.h"

#include <memory>
#include <mutex>
#include <utility>

namespace vexo::localization
{
namespace
{
// The hook is read on the host's audio and parameter threads while the message thread may install
// a new one. The lock only guards the pointer swap; the hook runs outside it, on a reference that
// keeps it alive until the call returns.
struct TranslateHookSlot
{
    std::mutex lock;
    std::shared_ptr<const TranslateFunction> function;
};

// Built on first use, so texts translated during other translation units' static initialisation
// already find it.
TranslateHookSlot& getHookSlot()
{
    static TranslateHookSlot slot;
    return slot;
}
} // namespace

std::string translateText (const std::string& text)
{
    std::shared_ptr<const TranslateFunction> function;
    {
        auto& slot = getHookSlot();
        const std::lock_guard<std::mutex> guard (slot.lock);
        function = slot.function;
    }

    if (function == nullptr)
        return text;

    return (*function) (text);
}

void setTranslateFunction (TranslateFunction function)
{
    auto replacement = function ? std::make_shared<const TranslateFunction> (std::move (function)) : nullptr;
    std::shared_ptr<const TranslateFunction> previous;
    {
        auto& slot = getHookSlot();
        const std::lock_guard<std::mutex> guard (slot.lock);
        previous = std::exchange (slot.function, std::move (replacement));
    }
    // previous goes here, outside the lock, unless a running call still holds it.
}
} // namespace vexo::localization
