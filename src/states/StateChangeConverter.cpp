/*
 * Translates keyword strings into the enum values of render states, one function for each enum. A
 * function holds its own constant table and passes it, with the caller's string and a fallback, to
 * the shared Lookup, so the functions differ in nothing but table and fallback. Nothing is kept
 * between calls, and an unknown keyword is no error: like a null string, it yields the fallback.
 * In all functions but StringToStateChangeOp the fallback is also a value of the table, so a
 * caller cannot tell a misspelt keyword from a valid one.
 */
#include "vyr/states/StateChangeConverter.h"

#include "vyr/objects/UString.h"

#include <algorithm>
#include <string_view>

namespace Vyr::Devices {
namespace {

// One row of a table. As a plain aggregate of a view and an enum value it can be built at compile
// time, which the constexpr tables need.
template <class Enum>
struct Keyword {
    // Does not own its characters. The tables fill it from string literals, which live as long as
    // the program; a row made from a temporary string would dangle.
    std::wstring_view text;
    Enum value;
};

// The same constant cast to the enum at hand, so that eight tables of different enums can list it.
// The table of StringToStateChangeOp has no such row.
template <class Enum>
constexpr Enum kForceDword = static_cast<Enum>(StateChangeConverter::FORCE_DWORD);

// Scans the rows from the top and returns the value of the first whose text equals the whole
// string, case included: L"EFillWireFrame" is found in the second row of its table,
// L"efillwireframe" gives the fallback. Count is deduced from the array, so a row can be added
// without a size to update.
template <class Enum, std::size_t Count>
Enum Lookup(const Keyword<Enum> (&keywords)[Count], const UString* text, Enum fallback) {
    if (!text) {
        return fallback;
    }
    const auto match = std::ranges::find(keywords, text->View(), &Keyword<Enum>::text);
    // A miss yields the end of the array, which must not be dereferenced, hence the test before
    // the value is read.
    return match != std::end(keywords) ? match->value : fallback;
}

} // namespace

// These keywords carry a prefix that the enum values lack. A bare L"WireFrame" is therefore not
// found and gives Solid.
EFillMode StateChangeConverter::StringToFillMode(const UString* keyword) {
    using enum EFillMode;
    // The using enum above stays inside the function because the enums share names: None, for
    // example, belongs to both ECull and EColorWriteEnable.
    static constexpr Keyword<EFillMode> kKeywords[] = {
        {L"EFillSolid", Solid},
        {L"EFillWireFrame", WireFrame},
        {L"FILLMODE_FORCE_DWORD", kForceDword<EFillMode>},
    };
    return Lookup(kKeywords, keyword, Solid);
}

ECull StateChangeConverter::StringToCullMode(const UString* keyword) {
    using enum ECull;
    static constexpr Keyword<ECull> kKeywords[] = {
        {L"ECullNone", None},
        {L"ECullFront", Front},
        {L"ECullBack", Back},
        {L"CULL_FORCE_DWORD", kForceDword<ECull>},
    };
    return Lookup(kKeywords, keyword, None);
}

// Sample counts are spelled out as words, so L"4" is not found and gives SampleNone.
EMultiSampleType StateChangeConverter::StringToMultiSampleType(const UString* keyword) {
    using enum EMultiSampleType;
    static constexpr Keyword<EMultiSampleType> kKeywords[] = {
        {L"SampleNone", SampleNone},
        {L"TwoSamples", TwoSamples},
        {L"FourSamples", FourSamples},
        {L"EightSamples", EightSamples},
        {L"TwelveSamples", TwelveSamples},
        {L"SixteenSamples", SixteenSamples},
        {L"MULTISAMPLE_FORCE_DWORD", kForceDword<EMultiSampleType>},
    };
    return Lookup(kKeywords, keyword, SampleNone);
}

// The string is not split into channels. L"RedGreen" or L"Red|Green" matches no row and gives
// None, not the two channels.
EColorWriteEnable StateChangeConverter::StringToColorWriteEnable(const UString* keyword) {
    using enum EColorWriteEnable;
    static constexpr Keyword<EColorWriteEnable> kKeywords[] = {
        {L"None", None},
        {L"Red", Red},
        {L"Green", Green},
        {L"Blue", Blue},
        {L"Alpha", Alpha},
        {L"RedGreenBlue", RedGreenBlue},
        {L"RedGreenBlueAlpha", RedGreenBlueAlpha},
        {L"WRITEENABLE_FORCE_DWORD", kForceDword<EColorWriteEnable>},
    };
    return Lookup(kKeywords, keyword, None);
}

EBlend StateChangeConverter::StringToBlend(const UString* keyword) {
    using enum EBlend;
    static constexpr Keyword<EBlend> kKeywords[] = {
        {L"Zero", Zero},
        {L"One", One},
        {L"SourceColor", SourceColor},
        {L"InvSourceColor", InvSourceColor},
        {L"SourceAlpha", SourceAlpha},
        {L"InvSourceAlpha", InvSourceAlpha},
        {L"DestinationAlpha", DestinationAlpha},
        {L"InvDestinationAlpha", InvDestinationAlpha},
        {L"DestinationColor", DestinationColor},
        {L"InvDestinationColor", InvDestinationColor},
        {L"SourceAlphaSat", SourceAlphaSat},
        {L"BothSourceAlpha", BothSourceAlpha},
        {L"BothInvSourceAlpha", BothInvSourceAlpha},
        {L"BlendFactor", BlendFactor},
        {L"InvBlendFactor", InvBlendFactor},
        {L"BLEND_FORCE_DWORD", kForceDword<EBlend>},
    };
    return Lookup(kKeywords, keyword, Zero);
}

EBlendOperation StateChangeConverter::StringToBlendOperation(const UString* keyword) {
    using enum EBlendOperation;
    static constexpr Keyword<EBlendOperation> kKeywords[] = {
        {L"Add", Add}, {L"Subtract", Subtract}, {L"ReverseSubtract", ReverseSubtract},
        {L"Min", Min}, {L"Max", Max},           {L"BLENDOP_FORCE_DWORD", kForceDword<EBlendOperation>},
    };
    return Lookup(kKeywords, keyword, Add);
}

ECompare StateChangeConverter::StringToCompare(const UString* keyword) {
    using enum ECompare;
    static constexpr Keyword<ECompare> kKeywords[] = {
        {L"Never", Never},
        {L"Less", Less},
        {L"Equal", Equal},
        {L"LessEqual", LessEqual},
        {L"Greater", Greater},
        {L"NotEqual", NotEqual},
        {L"GreaterEqual", GreaterEqual},
        {L"Always", Always},
        {L"COMPARE_FORCE_DWORD", kForceDword<ECompare>},
    };
    return Lookup(kKeywords, keyword, Never);
}

// The keyword is L"ZeroStencil" here; L"Zero", which StringToBlend knows, gives Keep.
EStencilOperation StateChangeConverter::StringToStencilOperation(const UString* keyword) {
    using enum EStencilOperation;
    static constexpr Keyword<EStencilOperation> kKeywords[] = {
        {L"Keep", Keep},
        {L"ZeroStencil", ZeroStencil},
        {L"Replace", Replace},
        {L"IncrementSaturation", IncrementSaturation},
        {L"DecrementSaturation", DecrementSaturation},
        {L"Invert", Invert},
        {L"Increment", Increment},
        {L"Decrement", Decrement},
        {L"STENCILOP_FORCE_DWORD", kForceDword<EStencilOperation>},
    };
    return Lookup(kKeywords, keyword, Keep);
}

// The keywords do not match the method names of StateSetter throughout: L"StencilFrontFace" is
// known here, L"StencilFrontFaceOp" is not.
StateChangeType StateChangeConverter::StringToStateChangeOp(const UString* keyword) {
    using enum StateChangeType;
    static constexpr Keyword<StateChangeType> kKeywords[] = {
        {L"FillMode", FillMode},
        {L"CullMode", CullMode},
        {L"ColorInterpolationEnable", ColorInterpolationEnable},
        {L"DepthBias", DepthBias},
        {L"DepthBiasBits", DepthBiasBits},
        {L"DepthBiasClamp", DepthBiasClamp},
        {L"SlopeScaledDepthBias", SlopeScaledDepthBias},
        {L"DepthClipEnable", DepthClipEnable},
        {L"ScissorEnable", ScissorEnable},
        {L"MultisampleEnable", MultisampleEnable},
        {L"AntialiasedLineEnable", AntialiasedLineEnable},
        {L"PointSize", PointSize},
        {L"BlendFactor", BlendFactor},
        {L"AlphaToCoverageEnable", AlphaToCoverageEnable},
        {L"IndependentBlendEnable", IndependentBlendEnable},
        {L"SetBlendEnable", SetBlendEnable},
        {L"SetWriteMask", SetWriteMask},
        {L"SourceBlend", SourceBlend},
        {L"DestinationBlend", DestinationBlend},
        {L"BlendOperation", BlendOperation},
        {L"AlphaSourceBlend", AlphaSourceBlend},
        {L"AlphaDestinationBlend", AlphaDestinationBlend},
        {L"AlphaBlendOperation", AlphaBlendOperation},
        {L"MultiSampleMask", MultiSampleMask},
        {L"DepthEnable", DepthEnable},
        {L"DepthWriteEnable", DepthWriteEnable},
        {L"DepthFunction", DepthFunction},
        {L"StencilEnable", StencilEnable},
        {L"StencilReadMask", StencilReadMask},
        {L"StencilWriteMask", StencilWriteMask},
        {L"ReferenceStencil", ReferenceStencil},
        {L"StencilFrontFace", StencilFrontFace},
        {L"StencilBackFace", StencilBackFace},
        {L"AlphaTestEnabled", AlphaTestEnabled},
        {L"AlphaTestFunction", AlphaTestFunction},
        {L"AlphaTestReference", AlphaTestReference},
    };
    // Unknown has no row in the table, so it tells the caller that the keyword was null or not
    // recognized.
    return Lookup(kKeywords, keyword, Unknown);
}

} // namespace Vyr::Devices
