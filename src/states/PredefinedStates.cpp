/*
 * Defines the constructors of the ready-made states from lists that give a class name and its
 * values for each state. One macro for each kind of state turns a list entry into a constructor,
 * which names the object after its class and hands the values to the Describe overload for that
 * kind. Combined states hold no values of their own: they fetch their parts by name from a cache,
 * which must already contain them.
 */
#include "vyr/states/PredefinedStates.h"

#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {
namespace {

// Back and Front are taken as they are, while the two windings are translated by CullModeFor.
enum class Culled { None, Back, Front, CounterClockwise, Clockwise };

// Which face a winding stands for depends on mFrontIsCCW: if it is set, Clockwise faces are the
// back ones and give ECull::Back, otherwise ECull::Front. The flag is read while a state is built,
// so changing it later does not alter states that already exist.
ECull CullModeFor(Culled faces) {
    switch (faces) {
        case Culled::None: break;
        case Culled::Back: return ECull::Back;
        case Culled::Front: return ECull::Front;
        case Culled::CounterClockwise: return ObjModel::mFrontIsCCW ? ECull::Front : ECull::Back;
        case Culled::Clockwise: return ObjModel::mFrontIsCCW ? ECull::Back : ECull::Front;
    }
    return ECull::None;
}

void Describe(ARasterizerState& state, EFillMode fill, Culled faces, bool multisample, bool scissor) {
    state.FillMode(fill);
    state.CullMode(CullModeFor(faces));
    state.MultisampleEnable(multisample);
    state.ScissorEnable(scissor);
}

void Describe(ADepthStencilState& state, bool test, bool write, ECompare function) {
    state.DepthEnable(test);
    state.DepthWriteEnable(write);
    state.DepthFunction(function);
}

void Describe(ABlendState& state, int targets, bool enable, EBlend source, EBlend destination,
              EBlendOperation operation, EColorWriteEnable mask) {
    // Only the first `targets` render targets are described. With 1, target 0 is written and the
    // others keep what the base constructor gave them.
    for (int target = 0; target < targets; ++target) {
        state.SetBlendEnable(target, enable);
        state.SourceBlend(target, source);
        state.DestinationBlend(target, destination);
        state.AlphaDestinationBlend(target, destination);
        state.BlendOperation(target, operation);
        state.AlphaBlendOperation(target, operation);
        state.SetWriteMask(target, mask);
    }
}

void Describe(ASamplerState& state, ETextureFilter filter, ETextureAddress address, float border) {
    state.Filters(filter);
    state.AddressUVW(address);
    // One number fills all four channels, alpha included: 0 gives transparent black and 1 gives
    // opaque white.
    state.BorderColor({border, border, border, border});
}

} // namespace

// List entries use bare enumerator names, since the macro adds the enum in front: None for `faces`
// becomes Culled::None. The name is interned because the caches look states up by the name's
// pointer.
#define DEFINE_RASTERIZER_STATE(Class, fill, faces, multisample, scissor)      \
    Class::Class(AVirtualDevice* device) : ARasterizerState(device) {          \
        Name(Intern(L"" #Class));                                              \
        Describe(*this, EFillMode::fill, Culled::faces, multisample, scissor); \
    }

#define DEFINE_DEPTH_STENCIL_STATE(Class, test, write, function)        \
    Class::Class(AVirtualDevice* device) : ADepthStencilState(device) { \
        Name(Intern(L"" #Class));                                       \
        Describe(*this, test, write, ECompare::function);               \
    }

#define DEFINE_BLEND_STATE(Class, targets, enable, source, destination, operation, mask)                  \
    Class::Class(AVirtualDevice* device) : ABlendState(device) {                                          \
        Name(Intern(L"" #Class));                                                                         \
        Describe(*this, targets, enable, EBlend::source, EBlend::destination, EBlendOperation::operation, \
                 EColorWriteEnable::mask);                                                                \
    }

// The last three arguments are names of other states, not values. The lookup is kept in
// Initialize, so it can be run again on an existing object and reports whether the parts were
// found.
#define DEFINE_COMBINED_STATE(Class, rasterizer, depthStencil, blend) \
    Class::Class(AVirtualDevice* device) : ABaseRenderState(device) { \
        Name(Intern(L"" #Class));                                     \
        Class::Initialize();                                          \
    }                                                                 \
    bool Class::Initialize() {                                        \
        return AcquireComponents(rasterizer, depthStencil, blend);    \
    }

// Samplers are built without a device; SamplerStateCache assigns its own when it hands one out.
#define DEFINE_SAMPLER_STATE(Class, filter, address, border)                       \
    Class::Class() {                                                               \
        Name(Intern(L"" #Class));                                                  \
        Describe(*this, ETextureFilter::filter, ETextureAddress::address, border); \
    }

// The same lists are expanded in StateCaches.cpp to fill the caches, so a state added to a list is
// both defined and cached.
VYR_PREDEFINED_RASTERIZER_STATES(DEFINE_RASTERIZER_STATE)
VYR_PREDEFINED_DEPTH_STENCIL_STATES(DEFINE_DEPTH_STENCIL_STATE)
VYR_PREDEFINED_BLEND_STATES(DEFINE_BLEND_STATE)
VYR_PREDEFINED_COMBINED_STATES(DEFINE_COMBINED_STATE)
VYR_PREDEFINED_SAMPLER_STATES(DEFINE_SAMPLER_STATE)

} // namespace Vyr::Devices
