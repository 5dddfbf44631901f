#pragma once

#include "engine/audio/Signal.h"

namespace vexo::audio
{
/** An audio sink that a processor feeds on the audio thread, such as a meter. The processor holds it
    by plain pointer and never owns it: the owner registers it, and removes it again before
    destroying it. */
class BaseAudioWriter
{
public:
    virtual ~BaseAudioWriter() = default;

    /** Called on the audio thread while the feeding processor holds its own lock, so an
        implementation takes no lock but its own, never waits for the message thread and does no file
        or UI work. The block shares its samples with the producer and is never changed afterwards:
        keeping a copy of the handle is safe and copies no samples. A block may be empty.
        Returns the number of samples accepted; producers may ignore it. */
    virtual int write (const Signal<float>& block) = 0;
};
} // namespace vexo::audio
