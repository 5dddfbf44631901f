#pragma once

#include "engine/files/MemoryStream.h"

#include <memory>
#include <string>

namespace vexo::audio
{
/** One named binary blob of a processor's custom data; the stream's size is the blob's length. */
struct CustomDataEntry
{
    std::string name;
    std::shared_ptr<vexo::files::MemoryStream> data;
};
} // namespace vexo::audio
