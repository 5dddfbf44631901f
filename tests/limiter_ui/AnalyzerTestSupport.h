#pragma once

#include "engine/audio/ChannelLayout.h"

#include <iostream>
#include <sstream>
#include <string>

namespace vexo::test
{
/** The usual speaker layout of numChannels channels at this rate. */
inline audio::ChannelLayout makeLayout (int numChannels, double sampleRate)
{
    audio::ChannelLayout layout;
    layout.setNumChannels (numChannels);
    layout.sampleRate = sampleRate;
    return layout;
}

/** Collects what is written to the standard error stream while it lives (the analysers report overflows
    there, on the message thread). */
class CapturedErrorStream
{
public:
    CapturedErrorStream() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~CapturedErrorStream() { std::cerr.rdbuf (previous); }
    CapturedErrorStream (const CapturedErrorStream&) = delete;
    CapturedErrorStream& operator= (const CapturedErrorStream&) = delete;
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};
} // namespace vexo::test
