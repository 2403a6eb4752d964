/*
 * Draws zebra stripes with one shader program whose pattern is chosen by macros. An instance maps
 * its effect type to a specialization key, and the program, shared by all effects of this kind,
 * lists the macro names in the order of the enumerators.
 */
#include "vyr/effects/builtin/ZebraEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "shaders/ZebraTexts.h"

namespace Vyr::Devices {

namespace {

// Not quite the order of the types: the two tunnels are the other way round.
enum class Macro {
    // The order must match the macro names in ZebraProgram; changing one list means changing the
    // other.
    ZEBRA_SPHERICAL,
    ZEBRA_HIGHLIGHT_RINGS,
    ZEBRA_STRIPE_TUNNEL_NORM,
    ZEBRA_STRIPE_TUNNEL_REFL,
    ZEBRA_LATITUDE_RINGS_NORM,
    ZEBRA_LATITUDE_RINGS_REFL
};

const BuiltInProgram& ZebraProgram() {
    static const BuiltInProgram program{
        .name = "Zebra",
        .texts = kZebraTexts,
        .macros = {"ZEBRA_SPHERICAL", "ZEBRA_HIGHLIGHT_RINGS", "ZEBRA_STRIPE_TUNNEL_NORM",
                   "ZEBRA_STRIPE_TUNNEL_REFL", "ZEBRA_LATITUDE_RINGS_NORM", "ZEBRA_LATITUDE_RINGS_REFL"},
        .parameters = ZebraEffect::kParameters,
        .stagesName = "Zebra",
        .stages = {{EShaderType::Vertex, "VS_Zebra"}, {EShaderType::Pixel, "PS_Zebra"}}};
    return program;
}

} // namespace

ZebraEffect::ZebraEffect(AVirtualDevice& device) : ABuiltInEffect(device, ZebraProgram()) {
    InitializeTextureIndexMap();
}

IRenderEffect* ZebraEffect::CloneEffect(AVirtualDevice& device) {
    return new ZebraEffect(device);
}

ABuiltInEffectInstance* ZebraEffect::MakeInstance(unsigned id) {
    return new ZebraEffectInstance(*this, id);
}

ZebraEffectInstance* ZebraEffectInstance::Clone() const {
    return new ZebraEffectInstance(*this);
}

// The type has one value, so at most one macro is true: StripeTunnelNormal gives
// ZEBRA_STRIPE_TUNNEL_NORM alone, and a type not listed here gives none. Each is compared by name,
// because the value of a type is not the position of its macro. The context is not used, so it has
// no influence on the variant.
SpecializationKey ZebraEffectInstance::ComputeSpecializationKey(const ADrawContext*) const {
    using enum ZebraEffect::_ZebraEffectType;
    const ZebraEffect::_ZebraEffectType type = ZebraEffectType();
    SpecializationKey key;
    key.Define(Macro::ZEBRA_SPHERICAL, type == Spherical);
    key.Define(Macro::ZEBRA_HIGHLIGHT_RINGS, type == HighlightRings);
    key.Define(Macro::ZEBRA_STRIPE_TUNNEL_NORM, type == StripeTunnelNormal);
    key.Define(Macro::ZEBRA_STRIPE_TUNNEL_REFL, type == StripeTunnelReflection);
    key.Define(Macro::ZEBRA_LATITUDE_RINGS_NORM, type == LatitudeRingsNormal);
    key.Define(Macro::ZEBRA_LATITUDE_RINGS_REFL, type == LatitudeRingsReflection);
    return key;
}

} // namespace Vyr::Devices
