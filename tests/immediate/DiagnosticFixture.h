#pragma once

#include "ImmediateFixture.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/states/StateSettings.h"

#include <functional>
#include <optional>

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

    void DrawPoints(EPrimitiveType type, int count, const std::vector<int>& indices = {}, bool direct = true,
                    const EffectInstance* instance = nullptr) {
        mDrawing.DrawIndexedPrimitive(*mContext, type, count, Points(count).data(),
                                      instance ? instance : mSolid.Get(), direct, indices.data(),
                                      std::ssize(indices), nullptr, nullptr, 0);
    }

    /// One field of the vertices that the last draw had bound.
    template <class T>
    std::vector<T> Bound(EVertexFieldUsage usage) const {
        const AVertexFormat& format = *mDevice->BoundVertexFormat();
        const VertexField& field = format[format.IndexOf(usage)];
        const int slot = field.StreamIndex();
        AVertexBuffer* const buffer = mDevice->BoundVertexBuffer(slot);
        const MappedStream stream(buffer);
        // One buffer bound in every slot holds the streams one after another, each where it was bound.
        const bool isShared =
            format.StreamCount() > 1 && mDevice->BoundVertexBuffer(slot == 0 ? 1 : 0) == buffer;
        const float* const first =
            stream.Data() +
            (isShared ? *mDevice->DeviceStateSettings().VertexStreamOffsets[slot] : buffer->StartOffset(0)) +
            field.Offset();
        std::vector<T> values;
        for (const T& value : FieldView<const T>(first, isShared ? format.Stride(slot) : stream.Stride(),
                                                 stream.VertexCount())) {
            values.push_back(value);
        }
        return values;
    }

    /// The positions and the indices that the device has bound, copied.
    struct Binding {
        std::vector<Point> positions;
        std::optional<std::vector<std::uint32_t>> indices;
    };

    Binding BoundNow() const {
        Binding binding{Bound<Point>(EVertexFieldUsage::Position), std::nullopt};
        if (const MappedIndices indices(mDevice->BoundIndexBuffer()); indices) {
            binding.indices.emplace();
            for (int i = 0; i < indices.Count(); ++i) {
                binding.indices->push_back(indices[i]);
            }
        }
        return binding;
    }

    /// The x of the vertex behind each element of a recorded draw, which found `binding`.
    static std::vector<int> XsOf(const DeviceCall& draw, const Binding& binding) {
        std::vector<int> xs;
        for (int i = 0; i < ElementsInPrimitives(EPrimitiveType(draw.Integer(0)), draw.Integer(2)); ++i) {
            const int element = int(draw.Integer(1)) + i;
            xs.push_back(
                int(binding.positions.at(binding.indices ? binding.indices->at(element) : element).x));
        }
        return xs;
    }

    /// The x of the vertex behind each element of the last draw, which has been made since calls were last
    /// taken.
    std::vector<int> DrawnXs() {
        const std::vector<DeviceCall> calls = Diag(mDevice).TakeCalls();
        const auto draw = std::ranges::find(calls.rbegin(), calls.rend(), "Draw", &DeviceCall::name);
        return draw == calls.rend() ? std::vector<int>() : XsOf(*draw, BoundNow());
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

/// Calls back as each of its draws begins, once the draw's buffers are bound.
class Watching : public SolidEffectInstance {
public:
    Watching(const EffectInstance& solid, std::function<void()> onDraw)
        : SolidEffectInstance(*solid.Effect(), solid.InstanceID() + 1000), mOnDraw(std::move(onDraw)) {}

    void Apply(ADrawContext& context) const override {
        SolidEffectInstance::Apply(context);
        mOnDraw();
    }

private:
    const std::function<void()> mOnDraw;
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
