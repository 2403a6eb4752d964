/*
 * Connects one linked program to the values of a ParameterStore. The constructor looks up the
 * program's active uniforms once, noting for each value a range of mUniforms and for each sampler
 * element a texture unit. Later UploadNewerThan and UploadAll send values through those ranges,
 * and BindUnits fills the units from the effect's own textures or the device's slots. The pass
 * keeps pointers into the store, which must therefore outlive it.
 */
#include "opengl/effects/EffectPass.h"

#include "opengl/Buffer.h"
#include "opengl/ImageOwner.h"
#include "opengl/RememberedCast.h"
#include "opengl/native/Program.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/states/StateSettings.h"

namespace Vyr::Devices::OpenGL {
namespace {

using EffectText::EStage;

GLenum TargetOfSampler(std::string_view typeName) {
    constexpr std::pair<std::string_view, GLenum> kTargets[] = {
        {"1D", GL_TEXTURE_1D},
        {"1DArray", GL_TEXTURE_1D_ARRAY},
        {"2DArray", GL_TEXTURE_2D_ARRAY},
        {"2DMS", GL_TEXTURE_2D_MULTISAMPLE},
        {"2DMSArray", GL_TEXTURE_2D_MULTISAMPLE_ARRAY},
        {"3D", GL_TEXTURE_3D},
        {"Cube", GL_TEXTURE_CUBE_MAP},
        {"CubeArray", GL_TEXTURE_CUBE_MAP_ARRAY},
        {"Buffer", GL_TEXTURE_BUFFER}};
    for (const auto& [ending, target] : kTargets) {
        // Comparing endings lets sampler2DArray, isampler2DArray and usampler2DArray share one
        // entry. A name that matches none is taken as two-dimensional.
        if (typeName.ends_with(ending)) {
            return target;
        }
    }
    return GL_TEXTURE_2D;
}

/// The device has resource slots for three of the stages.
std::optional<int> SlotArrayOf(EStage stage) {
    switch (stage) {
        case EStage::Vertex: return static_cast<int>(EShaderType::Vertex) - 1;
        case EStage::Geometry: return static_cast<int>(EShaderType::Geometry) - 1;
        case EStage::Pixel: return static_cast<int>(EShaderType::Pixel) - 1;
        default: return std::nullopt;
    }
}

// A raster that is no buffer view, or whose buffer cannot be had for drawing, yields an empty ID,
// which leaves the unit without a texture.
ObjectID BufferTextureOf(IBaseRaster* raster) {
    const auto* const view = RememberedCast<BufferToTexture>(raster);
    Buffer* const buffer = view ? Buffer::ForDrawing(view->Buffer()) : nullptr;
    return buffer ? buffer->TextureView(view->Format()) : ObjectID();
}

void BindUnit(Context& context, int unit, GLenum target, IBaseRaster* raster, bool decodeSRGB,
              const SamplerValues& sampler) {
    if (target == GL_TEXTURE_BUFFER) {
        context.SetTexture(unit, BufferTextureOf(raster), sampler);
    } else if (Image* const image = ImageOwner::ActiveImageOf(raster)) {
        // OpenGL treats an integer texture as incomplete under linear filtering, so it is sampled
        // unfiltered whatever the sampler asks.
        context.SetTexture(unit, image->ForSampler(target, decodeSRGB),
                           image->Desc().format->IsInteger() ? sampler.Unfiltered() : sampler);
    } else {
        // The unit is emptied, so that the shader does not read a texture left there by an earlier
        // draw.
        context.SetTexture(unit, {}, sampler);
    }
}

} // namespace

EffectPass::ValueUpload EffectPass::UploadOf(std::span<const Uniform> uniforms, UniformRange range) {
    // Singles out a value that is exactly one uniform of full square matrices starting at its
    // first word, and notes its location and count directly. Any other shape, such as a value
    // spread over two uniforms, gets -1 and 0. The range is kept in both cases.
    const bool matrices = uniforms.size() == 1 && uniforms[0].rows == kWordsPerRow &&
                          uniforms[0].columns == kWordsPerRow && uniforms[0].offset == 0;
    return {matrices ? uniforms[0].location : -1, matrices ? uniforms[0].count : 0, range};
}

EffectPass::EffectPass(SharedObject program, const EffectText::Pass& pass,
                       const EffectText::EffectDescription& effect, ParameterStore& store)
    : mProgram(std::move(program)),
      mPass(&pass),
      mClipDistanceCount(pass.clipDistanceCount),
      mWritesPointSize(pass.writesPointSize),
      mInputs(pass.vertexInputs.begin(), pass.vertexInputs.end()),
      mStore(store),
      mUploads(static_cast<std::size_t>(store.Count())) {
    const auto active = ActiveUniforms(mProgram);
    std::array<int, EffectText::kStageCount> slotsTaken{};
    for (const EffectText::Parameter& parameter : effect.parameters) {
        const bool isActive = active.contains(parameter.shaderName);
        if (parameter.type.base == EffectText::EBaseType::Sampler) {
            int& slot = slotsTaken[static_cast<std::size_t>(parameter.scope)];
            if (isActive) {
                AddUnits(parameter, slot, effect, store);
            }
            // Slots are counted per stage in the order of declaration, and inactive samplers use
            // them up too, so what the linker drops does not shift the rest. For A, B[3] and C
            // without textures of their own, A has slot 0, B 1 to 3 and C 4, even if B is
            // inactive. A sampler that names its texture takes no slot.
            slot += parameter.texture.empty() ? std::max(parameter.arraySize, 1) : 0;
        } else if (isActive) {
            const ParameterStore::Value& value = store.Use(parameter);
            const std::vector<Uniform> uniforms = FindUniforms(mProgram.Name(), parameter, effect);
            // Must be taken before the insertion below: with 5 uniforms stored and 2 to add, the
            // range starts at 5 and counts 2.
            const UniformRange range{static_cast<std::uint32_t>(mUniforms.size()),
                                     static_cast<std::uint32_t>(uniforms.size())};
            mUniforms.insert(mUniforms.end(), uniforms.begin(), uniforms.end());
            mUploads[static_cast<std::size_t>(ParameterStore::IndexOf(value))] = UploadOf(uniforms, range);
            mValues.push_back({&value, range});
        }
    }
}

void EffectPass::AddUnits(const EffectText::Parameter& sampler, int firstSlot,
                          const EffectText::EffectDescription& effect, ParameterStore& store) {
    std::span<const ParameterStore::Texture> textures;
    if (const EffectText::Parameter* const texture = effect.FindParameter(sampler.texture)) {
        // If this stays empty, the units get no texture of the effect, and BindUnits turns to the
        // device's slots.
        textures = store.Use(*texture).textures;
    }
    for (int i = 0; i < std::max(sampler.arraySize, 1); ++i) {
        // A size of 0 means a plain sampler, looked up by its bare name; an array of one is still
        // looked up with [0].
        const std::string element = sampler.arraySize > 0 ? '[' + std::to_string(i) + ']' : "";
        const GLint location = glGetUniformLocation(mProgram.Name(), (sampler.shaderName + element).c_str());
        // A dropped element gets no unit but keeps its slot: with firstSlot 2 and only elements 0
        // and 2 in use, the slots are 2 and 4.
        if (location < 0) {
            continue;
        }
        // The sampler is given the index of the entry appended below, which is how BindUnits
        // counts its units. Appending first would put every number off by one.
        glProgramUniform1i(mProgram.Name(), location, static_cast<GLint>(mUnits.size()));
        const auto* const texture =
            textures.empty() ? nullptr : &textures[std::min<std::size_t>(i, textures.size() - 1)];
        mUnits.push_back(
            {TargetOfSampler(sampler.type.name), &store.Use(sampler), texture, sampler.scope, firstSlot + i});
    }
}

void EffectPass::UploadAll(const ParameterStore::Value& value, UniformRange range) const {
    for (const Uniform& uniform : std::span(mUniforms).subspan(range.first, range.count)) {
        uniform.Upload(value.words.data());
    }
}

void EffectPass::UploadNewerThan(std::uint64_t since) {
    for (const auto& [value, range] : mValues) {
        // A version equal to `since` counts as already sent.
        if (value->version > since) {
            UploadAll(*value, range);
        }
    }
}

void EffectPass::BindUnits(Context& context, const _SDeviceStateSettings& bound) {
    // `unit` must advance for every entry, bound or not, to agree with the numbers that AddUnits
    // wrote into the program.
    for (int unit = 0; const auto& [target, sampler, texture, stage, slot] : mUnits) {
        const std::optional<int> slots = SlotArrayOf(stage);
        // A texture named by the effect goes before whatever the device has bound in a slot.
        if (texture) {
            BindUnit(context, unit, target, texture->raster, texture->decodeSRGB, sampler->sampler);
        } else if (slots && slot < bound.MAX_SHADER_RESOURCES) {
            // A slot can be valid for resources and yet lie past the samplers. Its state is then
            // null, and the texture is bound without sRGB decoding.
            const ASamplerState* const state =
                slot < bound.MAX_SAMPLERS ? bound.Samplers[*slots][slot].Get() : nullptr;
            BindUnit(context, unit, target, bound.ShaderResources[*slots][slot],
                     state && state->LinearizeSRGB(), SamplerValues(state));
        } else {
            // Reached for a stage without slots or a slot past the device's last.
            BindUnit(context, unit, target, nullptr, false, sampler->sampler);
        }
        ++unit;
    }
}

} // namespace Vyr::Devices::OpenGL
