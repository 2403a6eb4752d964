#pragma once

#include "vyr/effects/SpecializationEffect.h"
#include "vyr/effects/parameters/ParameterTable.h"

#include <vector>

namespace Vyr::Devices {

class ACreationParameters;
class ValueTranslator;
struct BuiltInProgram;

/// Names one variant of a built-in effect.
struct SpecializationKey {
    /// A macro is an enumerator whose value is its place in the effect's table of macros.
    template <Enumeration Macro>
    constexpr void Define(Macro macro, bool defined = true) {
        macros |= std::int64_t{defined} << ToBits(macro);
    }

    template <Enumeration Macro>
    constexpr bool Defines(Macro macro) const {
        return (macros >> ToBits(macro) & 1) != 0;
    }

    bool operator==(const SpecializationKey&) const = default;

    std::int64_t macros = 0;  ///< Bit i defines macro i.
    std::int64_t sources = 0; ///< Bit i selects source record i, where there are more than two.
};

/// The base of the built-in effects' instances.
class VYR_DEVICES_API ABuiltInEffectInstance : public ASpecializationEffectInstance {
public:
    /// The variant that draws this instance. Without a context, only the instance's own values count.
    virtual SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const = 0;

    const ABuiltInEffectInstance* AsBuiltIn() const final { return this; }
    IClone* Clone() const override = 0;

protected:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;

    /// An enumeration is kept as an int. For a parameter that the effect lacks that is -1, anything else
    /// zero.
    template <class T>
    T Get(int parameter) const {
        if constexpr (std::is_enum_v<T> || std::is_same_v<T, int>) {
            return static_cast<T>(Values().AsInt(parameter));
        } else {
            return parameter < Values().Parameters().Count() ? Values().Value<T>(parameter) : T();
        }
    }

    template <class T>
    void Set(int parameter, const T& value) {
        if constexpr (std::is_enum_v<T>) {
            Values().AsInt(parameter, static_cast<int>(value));
        } else {
            Values().Value(parameter, value);
        }
    }

    /// Of parameter `I` of the effect's table, in the type that the table gives it.
    template <const auto& Table, int I>
    ValueAt<Table, I> Get() const {
        return Get<ValueAt<Table, I>>(I);
    }

    template <const auto& Table, int I>
    void Set(const ValueAt<Table, I>& value) {
        Set(I, value);
    }

    template <class T>
    static bool IsInUnitRange(const T& value) {
        return Min(Max(value, T(0)), T(1)) == value;
    }

    /// Ignores a value that has a component outside 0 to 1.
    template <class T>
    void SetInUnitRange(int parameter, const T& value) {
        if (IsInUnitRange(value)) {
            Set(parameter, value);
        }
    }

    bool DeviceSupports(EFeatureLevel level) const;
    /// For key computations, which learn from the context what the draw needs.
    void RaiseRequiredFeatureLevel(EFeatureLevel level) const;
};

/// The frame of the effects whose shader texts are part of the library. Each of them supplies a
/// `BuiltInProgram`, declares its parameters and translates their values; its instance computes the key.
class VYR_DEVICES_API ABuiltInEffect : public ASpecializationEffect {
public:
    const EffectInstance& DefaultInstance() override;
    EffectInstance* NewInstance() override { return MakeInstance(GetNextInstanceID()); }

    /// The format of the variant that the instance selects on its own. Without an instance, that of the
    /// current variant, or else of the default instance's.
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;

    /// `instance` is one that an effect of this class has made.
    void Update(ADrawContext& context, const EffectInstance& instance) override;

    /// The text that a device made with these parameters compiles; it lasts as long as the process. Hosts
    /// use this spelling.
    void InitalizeShaderSource(const ACreationParameters* parameters, const char** text,
                               unsigned& length) const;

protected:
    /// The program must outlive the effect. `fixedMacros` are defined in every variant. The parameters are
    /// those of the program's table, in its order.
    ABuiltInEffect(AVirtualDevice& device, const BuiltInProgram& program, std::int64_t fixedMacros = 0);

    std::int64_t FixedMacros() const { return mFixedMacros; }
    /// The key of the variant whose formats answer for an instance, which may be null.
    SpecializationKey KeyForFormats(const EffectInstance* instance);

    virtual ABuiltInEffectInstance* MakeInstance(unsigned id) = 0;
    /// Copies an instance's values into the current variant: by default, what the rows of the table send. An
    /// effect with computed rows adds their values.
    virtual void Translate(ValueTranslator& values) const;
    /// The slot of a row's semantic, counted among that row's semantics.
    int SlotOf(int parameter, int semantic = 0) const;
    /// Whether the current variant is one that the row's macros let it send to.
    bool Sends(const ValueTranslator& values, int parameter) const;
    /// Called before the variant of a key is looked up, for an effect whose source records depend on it.
    virtual void PrepareSources(const SpecializationKey&) {}
    /// Has the current variant send its parameters to the device.
    virtual void UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance& instance,
                               const EffectInstance& variantInstance);

private:
    void TranslateValues(ADrawContext& context, const EffectInstance& source, EffectInstance& target,
                         bool all) final;
    SpecializationKey PreparedKey(const ABuiltInEffectInstance& instance, const ADrawContext* context);
    bool HoldsChangedTexture(const EffectInstance& instance) const;
    void AddParameter(AParameter* parameter);
    void DeclareTable();

    /// A row of the table as the translator reads it: its slots, and its macros as key bits.
    struct SentRow {
        int parameter;
        ESendRule rule;
        EParameterType type;
        int arraySize;
        std::array<int, ParameterRow::kMaxSemantics> slots;
        std::int64_t when;
        std::int64_t unless;
    };

    const BuiltInProgram& mProgram;
    const std::int64_t mFixedMacros;
    /// Those of the table's rows; the specialization table keeps a view of them.
    const std::vector<UString*> mSemantics;
    std::vector<SentRow> mSentRows;
};

} // namespace Vyr::Devices
