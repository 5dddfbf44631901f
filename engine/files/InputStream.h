#pragma once

#include "engine/files/BinaryInputStream.h"

namespace vexo::files
{
/** The reading base of the memory stream. */
class InputStream : public BinaryInputStream
{
};
} // namespace vexo::files
