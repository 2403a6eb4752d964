// Compiles the buffer storage once for each of its two bases.

#include "buffers/BufferMapping.h"
#include "buffers/BufferResidency.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"

namespace Vyr::Devices {

template class BufferImp<IBuffer>;
template class BufferImp<AVertexBuffer>;

} // namespace Vyr::Devices
