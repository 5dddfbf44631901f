#pragma once

#include "engine/files/BinaryOutputStream.h"

namespace vexo::files
{
/** The writing base of the memory stream. */
class OutputStream : public BinaryOutputStream
{
};
} // namespace vexo::files
