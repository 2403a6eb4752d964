#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/OS.h"

namespace Vyr::Devices {

class AIndexBuffer;
class AVertexBuffer;
class AVertexFormat;
class MeshSupplement;

/// Appends readable dumps of mesh data to a text file, which is open only during each call.
class VYR_DEVICES_API MeshDebugOutput {
public:
    /// The name must outlive this object. With null, nothing is written.
    explicit MeshDebugOutput(const char* fileName) : mFileName(fileName) {}

    void OutputFaceData(AIndexBuffer* indices) const;
    void OutputIndexData(AIndexBuffer* indices, EPrimitiveType type) const;
    void OutputVertexData(AVertexBuffer* vertices) const;
    void OutputVertexFormat(const AVertexFormat* format) const;
    void OutputBindings(const MeshSupplement* supplement) const;
    /// Adds no line end.
    void OutputLine(const char* text) const;

private:
    OS::File Open() const;

    const char* mFileName;
};

} // namespace Vyr::Devices
