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
    /// Defined here, as every draw calls it: the draw takes it in and costs no call of its own.
    [[gnu::always_inline]] void Bind(Context& context, const _SDeviceStateSettings& bound) {
        context.SetProgram(mProgram.ID());
        context.SetClipDistanceCount(mClipDistanceCount);
        context.SetPointSizeFromProgram(mWritesPointSize);

        UploadChanges();

        if (!mUnits.empty()) {
            BindUnits(context, bound);
        }
    }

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
    [[gnu::noinline]] void UploadNewerThan(std::uint64_t since);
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

// Uniforms are the program's own, on every context. From one draw to the next only a few values change, and
// the store names the latest changes: each value goes at its latest. After more changes than it names, every
// value newer than the program's goes.
[[gnu::always_inline]] inline void EffectPass::UploadChanges() {
    const std::uint64_t changes = mStore.Changes();
    const std::uint64_t since = std::exchange(mUploadedChanges, changes);
    // Read once: for all the compiler knows, the driver's calls could change the members.
    const ParameterStore& store = mStore;
    const ValueUpload* const uploads = mUploads.data();
    if (since == 0 || changes - since > ParameterStore::kRecentChanges) [[unlikely]] {
        UploadNewerThan(since);
        return;
    }
    // Each count above the store's first is that of a change: each names a value.
    for (std::uint64_t change = since + 1; change <= changes; ++change) {
        const ParameterStore::Value& value = *store.ChangedAt(change);
        if (value.version != change) {
            continue;
        }
        const ValueUpload& upload = uploads[ParameterStore::IndexOf(value)];
        if (upload.matrices >= 0) [[likely]] {
            glUniformMatrix4fv(upload.matrices, upload.count, GL_FALSE,
                               reinterpret_cast<const GLfloat*>(value.words.data()));
        } else {
            UploadAll(value, upload.uniforms);
        }
    }
}

} // namespace Vyr::Devices::OpenGL
