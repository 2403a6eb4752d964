#pragma once

#include "ImmediateFixture.h"
#include "vyr/buffers/MappedBuffer.h"

namespace Vyr::Devices {

using Vyr::Test::DeviceTest;
using Vyr::Test::Diag;
using Vyr::Test::TakeCalls;

using Calls = std::vector<std::string>;

/// Draws on the diagnostic device, whose calls and buffers can be read back.
class ImmediateTest : public DeviceTest, protected SmallDynamicBuffers {
protected:
    explicit ImmediateTest(const DiagnosticSetup& setup = {}) : DeviceTest(setup) {
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
    }

    /// Such as "Draw(4, 0, 2)": topology, first element, primitives.
    Calls Draws() { return TakeCalls(mDevice, "Draw"); }

    /// Points on the x axis, at 0, 1, 2 and so on.
    static std::vector<Point> Points(int count) {
        std::vector<Point> points;
        for (int i = 0; i < count; ++i) {
            points.emplace_back(i, 0, 0);
        }
        return points;
    }

    void DrawPoints(EPrimitiveType type, int count, const std::vector<int>& indices = {},
                    bool direct = true) {
        mDrawing.DrawIndexedPrimitive(*mContext, type, count, Points(count).data(), mSolid, direct,
                                      indices.data(), std::ssize(indices), nullptr, nullptr, 0);
    }

    /// One field of the vertices that the last draw had bound.
    template <class T>
    std::vector<T> Bound(EVertexFieldUsage usage) const {
        const AVertexFormat& format = *mDevice->BoundVertexFormat();
        const VertexField& field = format[format.IndexOf(usage)];
        const MappedStream stream(mDevice->BoundVertexBuffer(field.StreamIndex()));
        const float* const first =
            stream.Data() + mDevice->BoundVertexBuffer(field.StreamIndex())->StartOffset(0) + field.Offset();
        std::vector<T> values;
        for (const T& value : FieldView<const T>(first, stream.Stride(), stream.VertexCount())) {
            values.push_back(value);
        }
        return values;
    }

    /// The x of the vertex behind each element of the last draw, which has been made since calls were last
    /// taken.
    std::vector<int> DrawnXs() {
        const std::vector<DeviceCall> calls = Diag(mDevice).TakeCalls();
        const auto draw = std::ranges::find(calls.rbegin(), calls.rend(), "Draw", &DeviceCall::name);
        if (draw == calls.rend()) {
            return {};
        }
        const std::vector<Point> positions = Bound<Point>(EVertexFieldUsage::Position);
        const MappedIndices indices(mDevice->BoundIndexBuffer());
        std::vector<int> xs;
        for (int i = 0; i < ElementsInPrimitives(EPrimitiveType(draw->Integer(0)), draw->Integer(2)); ++i) {
            const int element = draw->Integer(1) + i;
            xs.push_back(positions.at(indices ? indices[element] : element).x);
        }
        return xs;
    }

    static DiagnosticSetup WithShortIndices() {
        DiagnosticSetup setup;
        setup.caps.features.ShortIndex = true;
        return setup;
    }

    DrawManager& mDrawing = Sys::Drawing();
    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    const AutoPtr<SolidEffectInstance> mSolid = NewSolid(mDevice);
};

class ShortIndexTest : public ImmediateTest {
protected:
    ShortIndexTest() : ImmediateTest(WithShortIndices()) {}
};

class CommandListTest : public ImmediateTest {
protected:
    CommandListTest() : ImmediateTest({.nextGeneration = true}) {}
};

} // namespace Vyr::Devices
