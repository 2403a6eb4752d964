#pragma once

#include "opengl/VertexInputs.h"
#include "opengl/effects/ParameterStore.h"
#include "opengl/native/Context.h"

namespace Vyr::Devices {
struct _SDeviceStateSettings;
}

namespace Vyr::Devices::OpenGL {

/// The program of one pass, and the ties between its uniforms and the effect's values.
class EffectPass {
public:
    /// Needs a context current. The description and the store must outlive the pass.
    EffectPass(SharedObject program, const EffectText::Pass& pass,
               const EffectText::EffectDescription& effect, ParameterStore& store);

    const SharedObject& Program() const { return mProgram; }
    std::span<const VertexInput> Inputs() const { return mInputs; }
    bool Tessellates() const { return !mPass->Source(EffectText::EStage::Hull).empty(); }

    /// Makes the program current, with the values that changed since it last drew and with all its textures.
    void Bind(Context& context, const _SDeviceStateSettings& bound);

private:
    /// Where the uniforms of one value lie in `mUniforms`; none for a value that the program does not read.
    struct UniformRange {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    /// How a value reaches the program. Most values that change at every draw are a matrix that is one
    /// uniform, and go from its location straight to the driver; the others go through their uniforms.
    struct ValueUpload {
        /// The location of a value that is one uniform of whole 4 x 4 matrices, else -1.
        GLint matrices = -1;
        GLsizei count = 0; ///< The matrices there.
        UniformRange uniforms;
    };
    struct ValueBinding {
        const ParameterStore::Value* value;
        UniformRange uniforms;
    };

    /// One texture unit. It reads a texture parameter, or without one a resource slot of the device.
    struct UnitBinding {
        GLenum target;
        const ParameterStore::Value* sampler;
        const ParameterStore::Texture* texture;
        EffectText::EStage stage;
        int slot;
    };

    static ValueUpload UploadOf(std::span<const Uniform> uniforms, UniformRange range);
    void AddUnits(const EffectText::Parameter& sampler, int firstSlot,
                  const EffectText::EffectDescription& effect, ParameterStore& store);
    /// Sends the program the values that changed since it last had them.
    void UploadChanges();
    /// Every value that changed after the count `since`, by the walk of all.
    void UploadNewerThan(std::uint64_t since);
    /// Each of the value's uniforms in turn.
    void UploadAll(const ParameterStore::Value& value, UniformRange range) const;
    void BindUnits(Context& context, const _SDeviceStateSettings& bound);

    SharedObject mProgram;
    const EffectText::Pass* mPass;
    /// The pass's own, read at every draw: the text that the program was made from never changes.
    int mClipDistanceCount;
    bool mWritesPointSize;
    std::vector<VertexInput> mInputs;
    const ParameterStore& mStore;
    std::vector<ValueBinding> mValues;
    /// The uniforms of all values, each value's together, so that a draw's few changes read one array.
    std::vector<Uniform> mUniforms;
    std::vector<ValueUpload> mUploads;  ///< By the value's place in the store.
    std::uint64_t mUploadedChanges = 0; ///< The store's count of changes when the program had them all.
    std::vector<UnitBinding> mUnits;
};

} // namespace Vyr::Devices::OpenGL
