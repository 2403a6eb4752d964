/*
 * Keeps five tables of render states as macros and turns their rows into class declarations. A
 * table takes the name of another macro and applies it to each of its rows, so one list can serve
 * several expansions, each picking the columns it needs. Here the rows pass through declaring
 * macros that read the class name alone; the values matter to an expansion that builds the
 * objects. Combined rows refer to rasterizer, depth-stencil and blend rows by name as text, which
 * ties the tables together without the compiler checking it.
 */
#pragma once

#include "vyr/states/DeviceState.h"
#include "vyr/states/RenderState.h"

// The predefined states. Each row of these tables is a class, and a name under which every state cache holds
// one instance of that class. Caches enter the rows in this order, and of two equal states they answer the
// earlier one. Values that a row does not list are the defaults of the base class.

// clang-format off

/// Class, fill mode, culled faces, multisampling, scissor test. A winding becomes front or back culling by
/// the `Sys::FrontIsCounterClockwise` of the moment when the state is constructed.
#define VYR_PREDEFINED_RASTERIZER_STATES(ROW)                         \
    ROW(FillNoCull,        Solid,     None,             false, false) \
    ROW(FillNoCullScissor, Solid,     None,             false, true)  \
    ROW(FillCullBack,      Solid,     Back,             false, false) \
    ROW(FillCullFront,     Solid,     Front,            false, false) \
    ROW(MSAAFillNoCull,    Solid,     None,             true,  false) \
    ROW(MSAAFillCullBack,  Solid,     Back,             true,  false) \
    ROW(MSAAFillCullFront, Solid,     Front,            true,  false) \
    ROW(WireNoCull,        WireFrame, None,             false, false) \
    ROW(WireCullBack,      WireFrame, Back,             false, false) \
    ROW(WireCullFront,     WireFrame, Front,            false, false) \
    ROW(MSAAWireNoCull,    WireFrame, None,             true,  false) \
    ROW(MSAAWireCullBack,  WireFrame, Back,             true,  false) \
    ROW(MSAAWireCullFront, WireFrame, Front,            true,  false) \
    ROW(FillCullCCW,       Solid,     CounterClockwise, false, false) \
    ROW(FillCullCW,        Solid,     Clockwise,        false, false) \
    ROW(MSAAFillCullCCW,   Solid,     CounterClockwise, true,  false) \
    ROW(MSAAFillCullCW,    Solid,     Clockwise,        true,  false) \
    ROW(WireCullCCW,       WireFrame, CounterClockwise, false, false) \
    ROW(WireCullCW,        WireFrame, Clockwise,        false, false) \
    ROW(MSAAWireCullCCW,   WireFrame, CounterClockwise, true,  false) \
    ROW(MSAAWireCullCW,    WireFrame, Clockwise,        true,  false)

/// Class, depth test, depth writes, comparison.
#define VYR_PREDEFINED_DEPTH_STENCIL_STATES(ROW)   \
    ROW(ZOff,          false, false, Always)       \
    ROW(ZLess,         true,  true,  Less)         \
    ROW(ZLessEqual,    true,  true,  LessEqual)    \
    ROW(ZGreater,      true,  true,  Greater)      \
    ROW(ZGreaterEqual, true,  true,  GreaterEqual) \
    ROW(ZLessNoW,      true,  false, Less)         \
    ROW(ZLessEqualNoW, true,  false, LessEqual)    \
    ROW(ZGreaterNoW,   true,  false, Greater)      \
    ROW(ZAlways,       true,  true,  Always)

/// Class, number of targets set, blending, source factor, destination factor, operation, write mask. The
/// destination factor and the operation hold for alpha too.
#define VYR_PREDEFINED_BLEND_STATES(ROW)                                                                 \
    ROW(BlendOff,             1, false, One,         Zero,           Add,             RedGreenBlueAlpha) \
    ROW(ColorOff,             8, false, Zero,        Zero,           Add,             None)              \
    ROW(ColorOn,              8, false, One,         Zero,           Add,             RedGreenBlueAlpha) \
    ROW(BlendOver,            1, true,  One,         InvSourceAlpha, Add,             RedGreenBlueAlpha) \
    ROW(BlendMultOver,        1, true,  SourceAlpha, InvSourceAlpha, Add,             RedGreenBlueAlpha) \
    ROW(BlendAdd,             1, true,  One,         One,            Add,             RedGreenBlueAlpha) \
    ROW(BlendSubtract,        1, true,  One,         One,            Subtract,        RedGreenBlueAlpha) \
    ROW(BlendReverseSubtract, 1, true,  One,         One,            ReverseSubtract, RedGreenBlueAlpha)

/// Class, and the names of its rasterizer, depth-stencil and blend states; none leaves the device's default.
#define VYR_PREDEFINED_COMBINED_STATES(ROW)                                     \
    ROW(FillZNoBlendNoCull,        L"FillNoCull",    L"",         L"")          \
    ROW(FillZNoBlendCullBack,      L"FillCullBack",  L"",         L"")          \
    ROW(FillZNoBlendCullFront,     L"FillCullFront", L"",         L"")          \
    ROW(FillZBlendOverNoCull,      L"FillNoCull",    L"",         L"BlendOver") \
    ROW(FillZBlendOverCullBack,    L"FillCullBack",  L"",         L"BlendOver") \
    ROW(FillZBlendOverCullFront,   L"FillCullFront", L"",         L"BlendOver") \
    ROW(FillNoZNoBlendNoCull,      L"FillNoCull",    L"ZOff",     L"")          \
    ROW(FillNoZNoBlendCullBack,    L"FillCullBack",  L"ZOff",     L"")          \
    ROW(FillNoZNoBlendCullFront,   L"FillCullFront", L"ZOff",     L"")          \
    ROW(FillNoZBlendOverNoCull,    L"FillNoCull",    L"ZOff",     L"BlendOver") \
    ROW(FillNoZBlendOverCullBack,  L"FillCullBack",  L"ZOff",     L"BlendOver") \
    ROW(FillNoZBlendOverCullFront, L"FillCullFront", L"ZOff",     L"BlendOver") \
    ROW(FillZNoWNoColorNoCull,     L"FillNoCull",    L"ZLessNoW", L"ColorOff")  \
    ROW(FillZNoWNoColorCullBack,   L"FillCullBack",  L"ZLessNoW", L"ColorOff")  \
    ROW(FillZNoWNoColorCullFront,  L"FillCullFront", L"ZLessNoW", L"ColorOff")  \
    ROW(WireZNoBlendNoCull,        L"WireNoCull",    L"",         L"")          \
    ROW(WireZNoBlendCullBack,      L"WireCullBack",  L"",         L"")          \
    ROW(WireZNoBlendCullFront,     L"WireCullFront", L"",         L"")          \
    ROW(WireNoZNoBlendNoCull,      L"WireNoCull",    L"ZOff",     L"")          \
    ROW(WireNoZNoBlendCullBack,    L"WireCullBack",  L"ZOff",     L"")          \
    ROW(WireNoZNoBlendCullFront,   L"WireCullFront", L"ZOff",     L"")          \
    ROW(WireZBlendOverNoCull,      L"WireNoCull",    L"",         L"BlendOver") \
    ROW(WireZBlendOverCullBack,    L"WireCullBack",  L"",         L"BlendOver") \
    ROW(WireZBlendOverCullFront,   L"WireCullFront", L"",         L"BlendOver") \
    ROW(WireNoZBlendOverNoCull,    L"WireNoCull",    L"ZOff",     L"BlendOver") \
    ROW(WireNoZBlendOverCullBack,  L"WireCullBack",  L"ZOff",     L"BlendOver") \
    ROW(WireNoZBlendOverCullFront, L"WireCullFront", L"ZOff",     L"BlendOver") \
    ROW(FillZNoBlendCullCCW,       L"FillCullCCW",   L"",         L"")          \
    ROW(FillZNoBlendCullCW,        L"FillCullCW",    L"",         L"")          \
    ROW(FillZBlendOverCullCCW,     L"FillCullCCW",   L"",         L"BlendOver") \
    ROW(FillZBlendOverCullCW,      L"FillCullCW",    L"",         L"BlendOver") \
    ROW(FillNoZNoBlendCullCCW,     L"FillCullCCW",   L"ZOff",     L"")          \
    ROW(FillNoZNoBlendCullCW,      L"FillCullCW",    L"ZOff",     L"")          \
    ROW(FillNoZBlendOverCullCCW,   L"FillCullCCW",   L"ZOff",     L"BlendOver") \
    ROW(FillNoZBlendOverCullCW,    L"FillCullCW",    L"ZOff",     L"BlendOver") \
    ROW(FillZNoWNoColorCullCCW,    L"FillCullCCW",   L"ZLessNoW", L"ColorOff")  \
    ROW(FillZNoWNoColorCullCW,     L"FillCullCW",    L"ZLessNoW", L"ColorOff")  \
    ROW(WireZNoBlendCullCCW,       L"WireCullCCW",   L"",         L"")          \
    ROW(WireZNoBlendCullCW,        L"WireCullCW",    L"",         L"")          \
    ROW(WireNoZNoBlendCullCCW,     L"WireCullCCW",   L"ZOff",     L"")          \
    ROW(WireNoZNoBlendCullCW,      L"WireCullCW",    L"ZOff",     L"")          \
    ROW(WireZBlendOverCullCCW,     L"WireCullCCW",   L"",         L"BlendOver") \
    ROW(WireZBlendOverCullCW,      L"WireCullCW",    L"",         L"BlendOver") \
    ROW(WireNoZBlendOverCullCCW,   L"WireCullCCW",   L"ZOff",     L"BlendOver") \
    ROW(WireNoZBlendOverCullCW,    L"WireCullCW",    L"ZOff",     L"BlendOver")

/// Class, filter, address mode of all three axes, all four channels of the border colour.
#define VYR_PREDEFINED_SAMPLER_STATES(ROW)                            \
    ROW(PointWrap,                 Point,       Wrap,           0.0f) \
    ROW(PointClamp,                Point,       Clamp,          0.0f) \
    ROW(PointBorder,               Point,       Border,         0.0f) \
    ROW(PointBorderWhite,          Point,       Border,         1.0f) \
    ROW(PointMirror,               Point,       Mirror,         0.0f) \
    ROW(PointMirrorOnce,           Point,       MirrorOnce,     0.0f) \
    ROW(PointMirrorOnceEdge,       Point,       MirrorOnceEdge, 0.0f) \
    ROW(LinearWrap,                Linear,      Wrap,           0.0f) \
    ROW(LinearClamp,               Linear,      Clamp,          0.0f) \
    ROW(LinearBorder,              Linear,      Border,         0.0f) \
    ROW(LinearBorderWhite,         Linear,      Border,         1.0f) \
    ROW(LinearMirror,              Linear,      Mirror,         0.0f) \
    ROW(LinearMirrorOnce,          Linear,      MirrorOnce,     0.0f) \
    ROW(LinearMirrorOnceEdge,      Linear,      MirrorOnceEdge, 0.0f) \
    ROW(AnisotropicWrap,           Anisotropic, Wrap,           0.0f) \
    ROW(AnisotropicClamp,          Anisotropic, Clamp,          0.0f) \
    ROW(AnisotropicBorder,         Anisotropic, Border,         0.0f) \
    ROW(AnisotropicBorderWhite,    Anisotropic, Border,         1.0f) \
    ROW(AnisotropicMirror,         Anisotropic, Mirror,         0.0f) \
    ROW(AnisotropicMirrorOnce,     Anisotropic, MirrorOnce,     0.0f) \
    ROW(AnisotropicMirrorOnceEdge, Anisotropic, MirrorOnceEdge, 0.0f)

// clang-format on

namespace Vyr::Devices {

// The shape shared by the three kinds whose constructor takes a device. A class made here adds no
// fields and overrides nothing, so it differs from its base only in what its constructor sets. The
// default argument makes that constructor the default constructor too, and `explicit` keeps a
// device pointer from silently turning into a state. The closing semicolon belongs to the macro,
// because the rows of a table follow each other without a separator.
#define VYR_DECLARE_STATE(Class, Base)                    \
    class VYR_DEVICES_API Class : public Base {           \
    public:                                               \
        explicit Class(AVirtualDevice* device = nullptr); \
    };
// The `...` swallows every column after the name. `ROW(FillNoCull, Solid, None, false, false)`
// therefore becomes `class FillNoCull : public ARasterizerState`, and words such as `Solid` vanish
// before the compiler would look them up, so they need not be in scope here. Adding a column to
// the table leaves this macro valid, but a macro that names each column has to change with it.
#define VYR_DECLARE_RASTERIZER_STATE(Class, ...) VYR_DECLARE_STATE(Class, ARasterizerState)
// `ZLess` and `ZLessNoW` come out as the same declaration under two names, since the column in
// which they differ, `true` against `false` for depth writes, is dropped. Changing a value in a
// row thus changes no declaration, only the expansions that read that column.
#define VYR_DECLARE_DEPTH_STENCIL_STATE(Class, ...) VYR_DECLARE_STATE(Class, ADepthStencilState)
// Blend rows have seven columns where rasterizer rows have five, and a bare word gets its meaning
// from the macro that reads it: `None` is a write mask in the `ColorOff` row but a choice of
// culled faces in `FillNoCull`. A macro that reads columns fits one table only; those that drop
// them, like this one, differ just in the base class.
#define VYR_DECLARE_BLEND_STATE(Class, ...) VYR_DECLARE_STATE(Class, ABlendState)
// Combined states need a declaration of their own because they also override `Initialize`. The
// base version only returns true and leaves the components as they are, whereas these classes have
// names to look up, for which the base offers `AcquireComponents`. `FillZNoWNoColorNoCull` names
// `FillNoCull`, `ZLessNoW` and `ColorOff`; `FillZNoBlendNoCull` names just the first and has two
// empty texts. Whoever renames a row in the first three tables must also change the texts that
// mention it, as a stale name still compiles and shows up only when the lookup fails.
#define VYR_DECLARE_COMBINED_STATE(Class, ...)              \
    class VYR_DEVICES_API Class : public ABaseRenderState { \
    public:                                                 \
        explicit Class(AVirtualDevice* device = nullptr);   \
        bool Initialize() override;                         \
    };
// Samplers are constructed without a device, so they cannot share the declaration used above. Row
// order matters for them in particular: `SamplerStateCache::Acquire(filter, address)` compares
// nothing but those two values, and `LinearBorder` and `LinearBorderWhite` agree in both. With the
// rows entered in order, asking for `Linear` and `Border` finds the one whose border is 0.0f; the
// white one has to be asked for by name or by value. Swapping the two rows would change that
// answer.
#define VYR_DECLARE_SAMPLER_STATE(Class, ...)            \
    class VYR_DEVICES_API Class : public ASamplerState { \
    public:                                              \
        Class();                                         \
    };

// The declarations come into being here, one per row. `VYR_DECLARE_STATE` is looked up only now,
// while the rows expand, so the `#undef` lines have to stay below the last table. All the classes
// share one namespace, hence a name may occur only once across the five tables. The order of these
// five lines is free, since no declaration mentions another row's class. The table macros stay
// defined for whoever includes this header. A new row also needs definitions for the members it
// declares: the constructor, and `Initialize` for a combined state.
VYR_PREDEFINED_RASTERIZER_STATES(VYR_DECLARE_RASTERIZER_STATE)
VYR_PREDEFINED_DEPTH_STENCIL_STATES(VYR_DECLARE_DEPTH_STENCIL_STATE)
VYR_PREDEFINED_BLEND_STATES(VYR_DECLARE_BLEND_STATE)
VYR_PREDEFINED_COMBINED_STATES(VYR_DECLARE_COMBINED_STATE)
VYR_PREDEFINED_SAMPLER_STATES(VYR_DECLARE_SAMPLER_STATE)

#undef VYR_DECLARE_SAMPLER_STATE
#undef VYR_DECLARE_COMBINED_STATE
#undef VYR_DECLARE_BLEND_STATE
#undef VYR_DECLARE_DEPTH_STENCIL_STATE
#undef VYR_DECLARE_RASTERIZER_STATE
#undef VYR_DECLARE_STATE

} // namespace Vyr::Devices
