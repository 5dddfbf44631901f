#include "engine/audio/EmptySignal.h"

#include "engine/audio/VectorPrimitives.h"

namespace vexo::audio
{
const Signal<float> emptySignal;

namespace
{
// Module start-up: after the module-wide objects exist, choose the primitives' code path and switch
// flush-to-zero and denormals-are-zero on for the thread that loads the module.
const bool vectorPrimitivesStarted = [] {
    primitives::startUp();
    return true;
}();
} // namespace
} // namespace vexo::audio
