#pragma once

#include "vyr/buffers/VertexBuffer.h"

namespace Vyr::Devices {

/// A vertex buffer whose vertices are per-instance records, each holding a matrix as 16 floats, row by row.
class VYR_DEVICES_API BaseInstanceBuffer : public ARefCounted, public NetObjectCountImpl<BaseInstanceBuffer> {
public:
    VYR_OBJECT(BaseInstanceBuffer, ARefCounted, L"BaseInstanceBuffer")

    explicit BaseInstanceBuffer(AVertexBuffer* buffer = nullptr) : mBuffer(buffer) {}

    /// The usage name of the field at which a record's transform starts. It sorts after all ordinary names.
    static UString* MatrixFieldName() { return VYR_NAME(L"ZZZZinstancePosMtx0"); }

    AVertexBuffer* Buffer() const { return mBuffer; }
    void Buffer(AVertexBuffer* buffer) { mBuffer = buffer; }

    /// Reads an instance's transform from `data`, which is usually the buffer's mapping and must hold it.
    virtual void GetTransform(const float* data, int instance, ADevMatrix& transform) const;
    /// Whether there are records, and each has room for a transform.
    bool HasTransforms() const;
    /// -1 when the format has no such field; the transform then starts each record.
    virtual int GetMatrixFieldIndex() const;

protected:
    virtual int GetMatrixFieldOffset() const;
    /// The words that `GetTransform` reads.
    virtual int TransformSize() const { return 16; }
    const float* TransformWords(const float* data, int instance) const;

private:
    AVertexFormat* Format() const { return mBuffer ? mBuffer->VertexFormat() : nullptr; }

    AutoPtr<AVertexBuffer, Atomic> mBuffer;
};

/// Records of seven floats: a scale (x, y, z, w), and a translation that follows it.
class VYR_DEVICES_API ScaleAndOffsetInstanceBuffer : public BaseInstanceBuffer,
                                                     public NetObjectCountImpl<ScaleAndOffsetInstanceBuffer> {
public:
    VYR_OBJECT(ScaleAndOffsetInstanceBuffer, BaseInstanceBuffer, L"ScaleAndOffsetInstanceBuffer")

    using BaseInstanceBuffer::BaseInstanceBuffer;

    void GetTransform(const float* data, int instance, ADevMatrix& transform) const override;

protected:
    int TransformSize() const override { return 7; }
};

/// Matrix records for a multi-draw mesh, which tells them from others by this class.
class VYR_DEVICES_API MultiDrawInstanceBuffer : public BaseInstanceBuffer,
                                                public NetObjectCountImpl<MultiDrawInstanceBuffer> {
public:
    VYR_OBJECT(MultiDrawInstanceBuffer, BaseInstanceBuffer, L"MultiDrawInstanceBuffer")

    using BaseInstanceBuffer::BaseInstanceBuffer;
};

} // namespace Vyr::Devices
