#pragma once

// Turns a client's arrays into vertices of an effect's format, at the write offsets of a dynamic buffer.
//
// Each field is written at exactly its own size. What the client does not supply takes the draw manager's
// default, or else zeros. `world`, unless null, moves the positions and nothing else. False is a failed map.

#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/InputAssembler.h"

#include <span>

namespace Vyr::Devices {

class DynamicBuffer;

/// Into stream 0. The records take turns: of N, vertex v is element v / N of record v % N.
bool CopyInputAssemblerInterleaved(DynamicBuffer& buffer, const AVertexFormat& format,
                                   std::span<const InputAssembler> records, int first, int count,
                                   const ADevMatrix* world);

/// Field i into stream i.
bool CopyInputAssemblerStreams(DynamicBuffer& buffer, const AVertexFormat& format,
                               const InputAssembler& record, int first, int count, const ADevMatrix* world);

/// The array that supplies a usage; an absent one where none can.
const _SGenericBufferDesc& ArrayFor(const InputAssembler& record, EVertexFieldUsage usage);

/// One vertex's value for a usage, widened to floats.
vec4<float> ValueOf(const InputAssembler& record, EVertexFieldUsage usage, int vertex);

} // namespace Vyr::Devices
