#pragma once

// What the source of a built-in effect is written with.

#include "effects/builtin/ShaderTexts.h"
#include "vyr/effects/builtin/BuiltInEffect.h"
#include "vyr/effects/parameters/ParameterTable.h"

#include <span>
#include <vector>

namespace Vyr::Devices {

class ARasterizerState;

/// The shader side of a built-in effect. Each effect class keeps one in a function's static.
struct BuiltInProgram {
    /// One source record of the Direct3D 12 text.
    struct Stage {
        EShaderType type;
        const char* entryName; ///< Null where `PrepareSources` supplies the names.
    };

    /// The records that a device of that class compiles.
    std::vector<ShaderSource> SourcesFor(EShaderDialect dialect) const;

    const char* name;
    ShaderTexts texts;
    /// In the order of a key's bits.
    std::vector<KStringA> macros;
    /// The effect's parameters, declared in this order, so that a row's place is its index. The semantics
    /// that they send to are the variants' parameters that receive values.
    std::span<const ParameterRow> parameters = {};
    /// The name of the Direct3D 12 records, and the records in the order of a key's source bits.
    const char* stagesName = nullptr;
    std::vector<Stage> stages = {};
    /// What the record of a whole effect says about its stage.
    EShaderType wholeEffectStage = ALL_SHADER_STAGES;
};

/// The source bits of a key, for a program whose records stand in the order of the `EShaderType` values.
constexpr std::int64_t SourceBit(EShaderType stage) {
    return std::int64_t{1} << (ToBits(stage) - ToBits(EShaderType::Vertex));
}

/// The `RequiredPrimitiveType` of an effect that draws lines.
constexpr EPrimitiveType OnlyLineLists(EPrimitiveType type) {
    return type == EPrimitiveType::LineList || type == EPrimitiveType::LineListAdjacency
               ? type
               : EPrimitiveType::None;
}

/// @name What keys ask of a draw context, which may be null
/// @{
bool HasEnabledClipPlane(const ADrawContext* context);
const ARasterizerState* BoundRasterizerState(const ADrawContext* context);
/// @}

/// What `IsTransparent` has to reckon with: the alpha of the colour that it is given, else the context's.
float ExtraAlpha(const ADrawContext& context, const vec4<float>* color);

/// Copies the values of an instance into the parameters of the variant that draws it. A *parameter* is an
/// index into the instance's values, a *slot* one into the program's semantics. A value is *due* when it has
/// changed or the variant has yet to see it. A slot that the variant lacks takes nothing.
class ValueTranslator {
public:
    static constexpr int kNoSlot = -1;

    /// Where the parts of a texture instance go.
    struct TextureSlots {
        int texture;
        int sampler;
        int transform = kNoSlot;
        int isPresent = kNoSlot;
        int tint = kNoSlot;
    };

    ValueTranslator(const SpecializedEffect& variant, const EffectInstance& source, EffectInstance& target,
                    bool all, ADrawContext* context = nullptr)
        : mContext(context),
          mVariant(variant),
          mInstance(source),
          mSource(source.Values()),
          mTarget(target.Values()),
          mAll(all) {}

    const EffectInstance& Instance() const { return mInstance; }
    const ParameterValues& Source() const { return mSource; }
    bool IsDue(int parameter) const { return mAll || mSource.IsDirty(parameter); }
    /// The draw that the values are translated for; null where none is.
    ADrawContext* Context() const { return mContext; }
    /// For writers that take a whole channel: the variant's parameter index of each slot, and its values.
    const int* SlotIndices() const { return mVariant.ParameterIndices(); }
    ParameterValues& Target() { return mTarget; }

    template <Enumeration Macro>
    bool VariantDefines(Macro macro) const {
        return SpecializationKey{mVariant.Key()}.Defines(macro);
    }

    /// Whether the variant defines every macro of `all` and none of `none`, each a set of key bits.
    bool VariantDefines(std::int64_t all, std::int64_t none) const {
        const std::int64_t macros = SpecializationKey{mVariant.Key()}.macros;
        return (macros & all) == all && (macros & none) == 0;
    }

    template <ParameterValue T>
    void Write(int slot, const T& value) {
        mTarget.Value(IndexOf(slot), value);
    }

    void Write(int slot, TextureInstance* texture) { mTarget.AsTexture(IndexOf(slot), texture); }
    void Write(int slot, ASamplerState* sampler) { mTarget.AsSampler(IndexOf(slot), sampler); }

    /// @name Copying what is due
    /// @{
    template <ParameterValue T>
    void Copy(int parameter, int slot) {
        if (IsDue(parameter)) {
            Write(slot, mSource.Value<T>(parameter));
        }
    }

    template <ParameterValue T>
    void CopyArray(int parameter, int slot, int count) {
        if (const T* values = IsDue(parameter) ? mSource.Array<T>(parameter) : nullptr) {
            mTarget.Array(IndexOf(slot), values, count);
        }
    }

    /// A texture is also due when its instance is dirty, which this clears.
    void CopyTexture(int parameter, const TextureSlots& slots);
    /// @}

private:
    int IndexOf(int slot) const { return slot == kNoSlot ? -1 : mVariant.ParameterIndices()[slot]; }

    ADrawContext* const mContext;
    const SpecializedEffect& mVariant;
    const EffectInstance& mInstance;
    const ParameterValues& mSource;
    ParameterValues& mTarget;
    const bool mAll;
};

} // namespace Vyr::Devices
