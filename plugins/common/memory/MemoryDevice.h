/*
 * Declares a device whose draw calls do nothing but report themselves through `Trace`, and whose
 * resources live in system memory. `Trace` passes a call to the log, and the log's answer decides
 * whether the operation succeeds. Without a log it answers true at once, so the same code serves
 * with and without tracing. Buffers, effects and queries keep hold of the device that made them
 * and report to its log as well.
 */
#pragma once

#include "common/BackEndDevice.h"
#include "common/memory/CallLog.h"

namespace Vyr::Devices {

/// A device that holds its resources in system memory and draws nothing: the null device, and the base of the
/// diagnostic one.
class MemoryDevice : public BackEndDevice {
public:
    ~MemoryDevice() override;

    /// Tells the diagnostic device about a call to it or to one of its resources, and answers false when the
    /// operation is to fail. On the null device it costs one test.
    template <class... Arguments>
    bool Trace(std::string_view name, const Arguments&... arguments) const {
        // With no log the arguments are not converted or stored, though the caller has already
        // evaluated them. The method can be const because the constness of the device does not
        // extend to the log behind the pointer, which lets const methods and const references to
        // the device trace too.
        return !mLog || mLog->Record(name, arguments...);
    }

    // Lets a caller skip work that only serves to build arguments for `Trace`.
    bool IsTracing() const { return mLog != nullptr; }

    // True without a log, so a caller sees a draw that succeeded although nothing was drawn.
    bool Draw(EPrimitiveType type, int firstElement, int primitiveCount) override {
        return Trace("Draw", type, firstElement, primitiveCount);
    }

    bool DrawInstanced(EPrimitiveType type, int instanceCount, int firstElement, int primitiveCount,
                       int firstInstance) override {
        return Trace("DrawInstanced", type, instanceCount, firstElement, primitiveCount, firstInstance);
    }

    // There is no result to return, so the answer of `Trace` is dropped: making this name fail
    // changes nothing but what the caller of `Fail` has stored in the log.
    void DrawMulti(EPrimitiveType type, AMultiDrawInventory* inventory, int first, int count) override {
        Trace("DrawMulti", type, inventory, first, count);
    }

    void DrawMultiIndirect(EPrimitiveType type, AMultiDrawIndirectInventory* inventory, int first,
                           int count) override {
        Trace("DrawMultiIndirect", type, inventory, first, count);
    }

    // MemoryDeviceBuffers.cpp
    ADeviceBuffer* CreateIndexBufferObject(AIndexBuffer* buffer, bool shortData, const void* data) override;
    // Null when the log refuses the call or memory is short, as for an index buffer; otherwise the
    // buffer comes back already filled.
    ADeviceBuffer* CreateVertexBufferObject(AVertexBuffer* buffer, const void* data) override;

    // MemoryDeviceTextures.cpp
    ETextureResult CreateTexture(const TextureAttribute& attribute, const void* data, EResizeMethod resize,
                                 AutoPtr<ASimpleTexture>& texture) override;
    ETextureResult CreateTextureFromFile(const KString& path, const TextureAttribute& request,
                                         EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) override;
    ATarget* CreateRenderTarget(int width, int height, ETextureType type, EFormat format, int arraySize,
                                ETargetFlags flags, EAccessFlags access, EMultiSampleType samples,
                                int quality, const vec4<float>& clearColor) override;
    ATarget* CreateDepthStencilTarget(int width, int height, EFormat format, EMultiSampleType samples,
                                      int quality, int arraySize, ETargetFlags flags, EAccessFlags access,
                                      bool paging, float clearDepth, std::uint8_t clearStencil) override;
    ASwapChain* CreateSwapChain(ACreationParameters* parameters) override;
    ASwapChain* CreateSwapChain(void* window, int width, int height, EFormat format, EMultiSampleType samples,
                                int quality) override;
    void ClearTargets(EClearFlags what, const vec4<float>& color, float depth, std::uint8_t stencil) override;
    bool CopyRaster(IBaseRaster* source, IBaseRaster* destination) override;
    bool CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                          const vec3<int>& sourceMax, IBaseRaster* destination, int destinationSubresource,
                          const vec3<int>& destinationMin) override;

    // MemoryDeviceEffects.cpp
    ADeviceQuery* CreateQuery(EQueryType type) override;
    // Only reports the name and leaves `file` as it is, although the reference would allow a
    // change.
    bool AllowPrecompiledEffect(KString& file) const override {
        return Trace("AllowPrecompiledEffect", file);
    }

protected:
    explicit MemoryDevice(UString* className) : BackEndDevice(className, kMaxSampleCount) {}
    // The log is not copied, nor is it passed on by the constructor below: `mLog` starts null in
    // both, and a subclass that wants to trace has to supply one.
    MemoryDevice(const MemoryDevice& prototype) : BackEndDevice(prototype) {}
    MemoryDevice(MemoryDevice* parent, int threadIndex) : BackEndDevice(parent, threadIndex) {}

    /// What `CreateNativeDevice` has to do.
    void Simulate(const SimulatedCaps& answers);

    // False when the log refuses the effect, which it knows by the name `NewFXEffect` and not by
    // the name of this method.
    bool BeginCompiling(std::string_view sourceName, std::span<const ShaderMacro> macros) override;
    AFXEffect* MakeEffect(EffectDescriptionPtr description, std::string& error) override;

    /// Null on the null device.
    std::unique_ptr<CallLog> mLog;

private:
    static constexpr int kMaxSampleCount = 8;
};

} // namespace Vyr::Devices
