/*
 * Implements effects whose parameters, macros and shader texts come from a BuiltInProgram. The
 * constructor turns the parameter rows into parameters and into rows that say how each value is
 * sent to a variant. On Update, the instance computes a key, UpdateSpecialization selects the
 * variant and calls back into TranslateValues when values are due, and the variant is then updated
 * with its own instance. Rows, semantics and slots share one order, which has to stay the same in
 * all of them.
 */
#include "vyr/effects/builtin/BuiltInEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

EShaderDialect DialectOf(const ACreationParameters* parameters) {
    return ShadingTarget::Of(parameters ? parameters->API() : nullptr).dialect;
}

/// The key bits of the macros named; a name that the program lacks gives `missing`.
std::int64_t MacroBits(const std::vector<KStringA>& macros,
                       const std::array<std::string_view, ParameterRow::kMaxMacros>& names,
                       std::int64_t missing) {
    std::int64_t bits = 0;
    for (const std::string_view name : names) {
        if (name.empty()) {
            continue;
        }
        const auto found = std::ranges::find(macros, name, &KStringA::View);
        // The third macro of the program gives 1 << 2 = 4. For a name not found, a `missing` of -1
        // sets all the bits and 0 sets none.
        bits |= found == macros.end() ? missing : std::int64_t{1} << (found - macros.begin());
    }
    return bits;
}

/// The semantics that the rows send to, in their order, which is that of the translator's slots.
std::vector<UString*> SemanticsOf(std::span<const ParameterRow> rows) {
    std::vector<UString*> semantics;
    for (const ParameterRow& row : rows) {
        for (const wchar_t* semantic : row.semantics) {
            if (semantic) {
                // Null entries take no place in the list; DeclareTable gives them no slot either,
                // which keeps both numberings in step.
                semantics.push_back(Intern(semantic));
            }
        }
    }
    return semantics;
}

/// Calls `send.template operator()<T>()` with the C++ type of a parameter type that can be copied as it is.
template <class Send>
void WithStoredType(EParameterType type, Send&& send) {
    // Colors travel as plain vectors of three or four floats. For a type not listed nothing is
    // sent.
    switch (type) {
        case EParameterType::Bool: return send.template operator()<bool>();
        case EParameterType::Int: return send.template operator()<int>();
        case EParameterType::Float: return send.template operator()<float>();
        case EParameterType::Float2: return send.template operator()<vec2<float>>();
        case EParameterType::Float3:
        case EParameterType::Color: return send.template operator()<vec3<float>>();
        case EParameterType::Float4:
        case EParameterType::ColorAlpha: return send.template operator()<vec4<float>>();
        case EParameterType::Float4x4:
        case EParameterType::Matrix: return send.template operator()<mat4<float>>();
        default: return;
    }
}

} // namespace

bool ABuiltInEffectInstance::DeviceSupports(EFeatureLevel level) const {
    return VirtualDevice()->Caps()->SupportsFeatureLevel() >= level;
}

// Only ever raises the level, so the order of the calls does not matter. The cast lets const
// methods record what they found to be needed.
void ABuiltInEffectInstance::RaiseRequiredFeatureLevel(EFeatureLevel level) const {
    if (level > RequiredFeatureLevel()) {
        const_cast<ABuiltInEffectInstance*>(this)->RequiredFeatureLevel(level);
    }
}

ABuiltInEffect::ABuiltInEffect(AVirtualDevice& device, const BuiltInProgram& program,
                               std::int64_t fixedMacros)
    : ASpecializationEffect(device),
      mProgram(program),
      mFixedMacros(fixedMacros),
      mSemantics(SemanticsOf(program.parameters)) {
    const std::vector<ShaderSource> sources =
        program.SourcesFor(DialectOf(device.VyrDevice()->CreationParameters()));
    // The position of a macro in program.macros is its bit in the key, here as in MacroBits, so
    // both must use the same list. The semantics are passed in slot order.
    InitializeSpecializationTable(sources.data(), static_cast<int>(sources.size()), program.macros.data(),
                                  static_cast<int>(program.macros.size()), mSemantics.data(),
                                  static_cast<int>(mSemantics.size()));
    DeclareTable();
}

void ABuiltInEffect::DeclareTable() {
    // Slots are handed out in the order in which `SemanticsOf` lists the rows' semantics.
    int nextSlot = 0;
    // If the first row has two semantics and the second has one, they get slots 0 and 1, and slot
    // 2.
    for (const ParameterRow& row : mProgram.parameters) {
        // Read before AddParameter below appends the parameter, so the count is the index it is
        // about to get.
        SentRow sent{.parameter = Parameters().Count(),
                     .rule = row.rule,
                     .type = row.type,
                     .arraySize = row.arraySize,
                     .slots = {},
                     .when = MacroBits(mProgram.macros, row.when, -1),
                     .unless = MacroBits(mProgram.macros, row.unless, 0)};
        for (std::size_t i = 0; i < row.semantics.size(); ++i) {
            sent.slots[i] = row.semantics[i] ? nextSlot++ : ValueTranslator::kNoSlot;
        }
        mSentRows.push_back(sent);
        AddParameter(MakeParameter(row));
    }
}

// Neither index is checked. Row i describes parameter i because DeclareTable adds one of each per
// step, provided that no parameter was there before it.
int ABuiltInEffect::SlotOf(int parameter, int semantic) const {
    return mSentRows[static_cast<std::size_t>(parameter)].slots[static_cast<std::size_t>(semantic)];
}

bool ABuiltInEffect::Sends(const ValueTranslator& values, int parameter) const {
    const SentRow& row = mSentRows[static_cast<std::size_t>(parameter)];
    return values.VariantDefines(row.when, row.unless);
}

// Sends the values that need no code of their own. Computed rows are skipped here, as are rows
// whose macro conditions the variant does not meet.
void ABuiltInEffect::Translate(ValueTranslator& values) const {
    for (const SentRow& row : mSentRows) {
        if (row.rule == ESendRule::None || row.rule == ESendRule::Computed ||
            !values.VariantDefines(row.when, row.unless)) {
            continue;
        }
        const int slot = row.slots[0];
        switch (row.rule) {
            case ESendRule::Copy:
                WithStoredType(row.type, [&]<class T>() {
                    // An array size of zero marks a single value.
                    if (row.arraySize > 0) {
                        values.CopyArray<T>(row.parameter, slot, row.arraySize);
                    } else {
                        values.Copy<T>(row.parameter, slot);
                    }
                });
                break;
            case ESendRule::Normalize:
                // Asked first so that no value is read and normalized without need; the copying
                // calls get the parameter and leave that decision to the translator.
                if (values.IsDue(row.parameter)) {
                    values.Write(slot, Normalize(values.Source().AsFloat3(row.parameter)));
                }
                break;
            case ESendRule::Texture:
                // A texture row can feed up to five slots; those without a semantic hold kNoSlot.
                values.CopyTexture(row.parameter,
                                   {row.slots[0], row.slots[1], row.slots[2], row.slots[3], row.slots[4]});
                break;
            default: break;
        }
    }
}

void ABuiltInEffect::InitalizeShaderSource(const ACreationParameters* parameters, const char** text,
                                           unsigned& length) const {
    // The caller gets a pointer into the program's own text and must go by `length`, as a view
    // promises no terminating zero.
    const std::string_view chosen = mProgram.texts.For(DialectOf(parameters));
    *text = chosen.data();
    length = static_cast<unsigned>(chosen.size());
}

void ABuiltInEffect::AddParameter(AParameter* parameter) {
    // Set before the parameter is added, when the count still equals its future position.
    parameter->Index(Parameters().Count());
    Parameters().Add(parameter);
}

// Made on first use and then kept, so later calls return the same instance.
const EffectInstance& ABuiltInEffect::DefaultInstance() {
    if (!mDefaultInstance) {
        mDefaultInstance = MakeInstance(0);
    }
    return *mDefaultInstance;
}

SpecializationKey ABuiltInEffect::PreparedKey(const ABuiltInEffectInstance& instance,
                                              const ADrawContext* context) {
    SpecializationKey key = instance.ComputeSpecializationKey(context);
    // Merged in before PrepareSources runs, so that the sources are chosen for the complete set of
    // macros.
    key.macros |= mFixedMacros;
    PrepareSources(key);
    return key;
}

// Tries three origins in turn: the instance given, the variant in use, and the default instance. A
// null instance or one that is not built in moves on to the second.
SpecializationKey ABuiltInEffect::KeyForFormats(const EffectInstance* instance) {
    if (const ABuiltInEffectInstance* own = instance ? instance->AsBuiltIn() : nullptr) {
        return PreparedKey(*own, nullptr);
    }
    if (CurrentVariant()) {
        // No sources are named, and none are needed: a request with this key and no definitions
        // matches the current variant, so the table is not asked.
        return {CurrentVariant()->Key()};
    }
    // The cast relies on MakeInstance creating a built-in instance.
    return PreparedKey(static_cast<const ABuiltInEffectInstance&>(DefaultInstance()), nullptr);
}

AVertexFormat& ABuiltInEffect::RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet*) {
    const SpecializationKey key = KeyForFormats(instance);
    return RequiredVertexFormatForKey(key.macros, key.sources, nullptr);
}

// Stops at the first changed texture; parameters without a texture are passed over.
bool ABuiltInEffect::HoldsChangedTexture(const EffectInstance& instance) const {
    const ParameterValues& values = instance.Values();
    for (int i = 0; i < TextureCount(); ++i) {
        const TextureInstance* texture = values.AsTexture(TextureIndex(i));
        if (texture && texture->IsDirty()) {
            return true;
        }
    }
    return false;
}

void ABuiltInEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    const auto& own = static_cast<const ABuiltInEffectInstance&>(instance);
    // A texture instance that now holds another texture says so only by its own flag. The instance then has
    // that texture to send, even when none of its values changed.
    if (!instance.Values().IsDirty() && HoldsChangedTexture(instance)) {
        // Has to happen before UpdateSpecialization, which translates values only if the instance
        // is dirty or everything is due, and clears the mark afterwards.
        instance.Values().SetIsDirty(true);
    }
    const SpecializationKey key = PreparedKey(own, &context);
    AutoPtr<EffectInstance> variantInstance;
    // Without a variant there is nothing to update, and `variantInstance` is still null.
    if (UpdateSpecialization(variantInstance, context, own, key.macros, key.sources, nullptr)) {
        UpdateVariant(context, own, *variantInstance);
    }
}

void ABuiltInEffect::UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance&,
                                   const EffectInstance& variantInstance) {
    // Relies on a current variant, which Update ensures by coming here only after
    // UpdateSpecialization has succeeded.
    CurrentVariant()->Effect()->Update(context, variantInstance);
}

void ABuiltInEffect::TranslateValues(ADrawContext& context, const EffectInstance& source,
                                     EffectInstance& target, bool all) {
    // UpdateSpecialization calls this after it has set the current variant, so the dereference
    // holds. `all` makes the translator send unchanged values too.
    ValueTranslator values(*CurrentVariant(), source, target, all, &context);
    Translate(values);
}

} // namespace Vyr::Devices
