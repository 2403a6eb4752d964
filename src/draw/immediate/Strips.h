#pragma once

#include "vyr/draw/InputAssembler.h"
#include "vyr/foundation/Fwd.h"
#include "vyr/objects/PrimitiveType.h"

#include <cstdint>
#include <vector>

namespace Vyr::Devices {

/// An element of an array of unsigned 16-bit or 32-bit integers.
std::uint32_t UnsignedAt(const _SGenericBufferDesc& array, int position);

/// Makes `list` the indices of the lines or triangles of one strip or of several. Odd triangles swap their
/// last two corners, so that all are wound alike.
/// @param indices  When absent, the elements are the vertices in their order.
/// @param lengths  When absent, all elements are one strip. Strips end where the elements do.
void UnrollStrips(EPrimitiveType type, const _SGenericBufferDesc& indices, int elementCount,
                  const _SGenericBufferDesc& lengths, std::vector<std::uint32_t>& list);

} // namespace Vyr::Devices
