// The feature records, and the least that each feature level asks of them.

#include "vyr/system/DeviceCaps.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace Vyr::Devices {

namespace {

/// Whether `relation` holds for every compared member of the two records. For `>=` a set flag counts as
/// more than a clear one.
template <class Relation>
bool HoldsThroughout(const ShaderDesc& a, const ShaderDesc& b, Relation relation) {
    // Every member has to satisfy the relation, so with `>=` two records can each fail against the
    // other, one having more textures and the other more instructions.
    return relation(a.Version, b.Version) && relation(a.ConstSlots, b.ConstSlots) &&
           relation(a.ConstsPerSlot, b.ConstsPerSlot) && relation(a.Instructions, b.Instructions) &&
           relation(a.Textures, b.Textures);
}

// Compares the vertex, geometry and pixel stages; the hull, domain and compute limits have no
// effect on the result.
template <class Relation>
bool HoldsThroughout(const FeatureDesc& a, const FeatureDesc& b, Relation relation) {
    // The fold stops at the first member that fails. Members differ in type, so the relation must
    // accept any of them.
    const auto members = [&](auto... member) { return (relation(a.*member, b.*member) && ...); };
    const auto stage = [&](EShaderType type) { return relation(a.Shader(type), b.Shader(type)); };

    using F = FeatureDesc;
    // ShortIndex is a restriction, so it is negated: a record with it clear ranks above one with
    // it set. RequiredFlagA counts only as zero or nonzero here, so 1 and 2 are equal.
    return stage(EShaderType::Vertex) && stage(EShaderType::Geometry) && stage(EShaderType::Pixel) &&
           relation(!a.ShortIndex, !b.ShortIndex) && relation(a.RequiredFlagA != 0, b.RequiredFlagA != 0) &&
           std::equal(a.FloatFormats.begin(), a.FloatFormats.end(), b.FloatFormats.begin(), relation) &&
           members(&F::MaxVertexIndex, &F::MaxPrimitives, &F::MaxStreams, &F::MaxTexcoords, &F::MaxClipPlanes,
                   &F::NormalTexture, &F::CubeTexture, &F::VolumeTexture, &F::MaxTargets, &F::MaxUAVs,
                   &F::TargetsDifferentFormats, &F::MaxMultiSampleCount, &F::ExtraLimitA, &F::ExtraLimitB,
                   &F::RequiredFlagB, &F::RequiredFlagC);
}

// Each level below starts from the one before it and lists what it adds.

constexpr FPFormatDesc kTextureOnly = {.Usage8 = true};
constexpr FPFormatDesc kEveryUsage = {true, true, true, true};

// Replaces the whole ShaderDesc of the named stages; the others keep what the previous level gave
// them.
constexpr void SetStages(FeatureDesc& features, std::initializer_list<EShaderType> stages,
                         ShaderDesc limits) {
    for (const EShaderType stage : stages) {
        features.Shaders[static_cast<std::size_t>(stage)] = limits;
    }
}

constexpr void SetClassicStages(FeatureDesc& features, ShaderDesc limits) {
    SetStages(features, {EShaderType::Vertex, EShaderType::Geometry, EShaderType::Pixel}, limits);
}

// The base of the chain: what is not set here keeps the defaults of FeatureDesc until a later
// level sets it.
constexpr FeatureDesc Level2_0() {
    FeatureDesc f;
    SetStages(f, {EShaderType::Pixel}, {2.0f, 1, 32, 96, 8, 8});
    f.ShortIndex = true;
    f.MaxVertexIndex = 65534;
    f.MaxPrimitives = 65535;
    f.MaxStreams = f.MaxTexcoords = 8;
    f.NormalTexture = f.CubeTexture = {2048, 2048, 1, false};
    f.VolumeTexture = {256, 256, 256, false};
    f.MaxTargets = f.MaxMultiSampleCount = f.ExtraLimitA = 1;
    return f;
}

constexpr FeatureDesc Level2_1() {
    FeatureDesc f = Level2_0();
    SetStages(f, {EShaderType::Vertex}, {2.0f, 1, 256, 256, 0, 0});
    // Entries go by position, so their order must match the index order of FloatFormats. An empty
    // brace leaves that format at its defaults.
    f.FloatFormats = {kTextureOnly, {}, kTextureOnly, {}, kTextureOnly, kTextureOnly};
    f.ExtraLimitA = 8;
    f.ExtraLimitB = 2048;
    f.RequiredFlagB = true;
    return f;
}

constexpr FeatureDesc Level3_0() {
    FeatureDesc f = Level2_1();
    SetStages(f, {EShaderType::Vertex}, {3.0f, 1, 256, 512, 4, 4});
    SetStages(f, {EShaderType::Pixel}, {3.0f, 1, 224, 512, 16, 16});
    // Cleared together with the raise below: 0xFFFFF is 1048575, more than a 16-bit index can
    // reach.
    f.ShortIndex = false;
    f.MaxVertexIndex = f.MaxPrimitives = 0xFFFFF;
    f.MaxStreams = 16;
    f.MaxClipPlanes = 6;
    f.NormalTexture = f.CubeTexture = {4096, 4096, 1, false};
    f.FloatFormats = {kTextureOnly, kTextureOnly, kTextureOnly, {}, kTextureOnly, kEveryUsage};
    f.MaxTargets = 4;
    f.RequiredFlagA = 1;
    f.ExtraLimitA = 16;
    f.ExtraLimitB = 4096;
    return f;
}

constexpr FeatureDesc Level3_1() {
    FeatureDesc f = Level3_0();
    SetStages(f, {EShaderType::Pixel}, {3.0f, 1, 224, 4096, 16, 16});
    // Only the flags change; the sizes stay, 4096 for normal and cube textures and 256 for
    // volumes.
    f.NormalTexture.NonPowOfTwoSize = f.CubeTexture.NonPowOfTwoSize = f.VolumeTexture.NonPowOfTwoSize = true;
    return f;
}

constexpr FeatureDesc Level4_0() {
    FeatureDesc f = Level3_1();
    SetClassicStages(f, {4.0f, 12, 4096, 16384, 16, 32});
    f.MaxVertexIndex = 0x2000000;
    // Three vertices to a triangle, rounded down: 33554432 / 3 gives 11184810.
    f.MaxPrimitives = f.MaxVertexIndex / 3;
    // The whole record is assigned, so the flag gained in Level3_1 has to be given again or it
    // would be lost.
    f.NormalTexture = {8192, 8192, 512, true};
    f.CubeTexture = {8192, 8192, 1, true};
    f.VolumeTexture = {2048, 2048, 2048, true};
    f.FloatFormats.fill(kEveryUsage);
    f.MaxTargets = 8;
    f.TargetsDifferentFormats = true;
    f.ExtraLimitB = 8192;
    f.RequiredFlagC = true;
    return f;
}

constexpr FeatureDesc Level4_1() {
    FeatureDesc f = Level4_0();
    // Versions are compared as plain numbers: 4.01 stays below the 4.1 of Level4_5, which 4.1 here
    // would not.
    SetClassicStages(f, {4.01f, 14, 4096, 65535, 16, 128});
    f.MaxTexcoords = 16;
    f.MaxClipPlanes = f.MaxMultiSampleCount = 8;
    return f;
}

constexpr FeatureDesc Level4_5() {
    FeatureDesc f = Level4_1();
    SetClassicStages(f, {4.1f, 14, 4096, 65535, 16, 128});
    f.MaxStreams = f.MaxTexcoords = 32;
    return f;
}

constexpr ShaderDesc kShaderModel5 = {5.0f, 14, 4096, 65535, 16, 128};

constexpr FeatureDesc Level5_0() {
    FeatureDesc f = Level4_5();
    SetClassicStages(f, kShaderModel5);
    SetStages(f, {EShaderType::Hull, EShaderType::Domain, EShaderType::HullConstant}, kShaderModel5);
    f.NormalTexture = {16384, 16384, 2048, true};
    f.CubeTexture = {16384, 16384, 1, true};
    f.MaxUAVs = 8;
    f.ExtraLimitB = 16384;
    return f;
}

constexpr FeatureDesc Level5_1() {
    FeatureDesc f = Level5_0();
    SetStages(f, {EShaderType::Compute}, kShaderModel5);
    // A record meets this level only if it reports at least the largest int for both limits.
    f.MaxVertexIndex = f.MaxPrimitives = std::numeric_limits<int>::max();
    f.MaxUAVs = 64;
    return f;
}

} // namespace

// Starts with a default record, then lists the levels in rising order. With constinit the table
// must be built at compile time, so it is ready before any dynamic initialiser runs, and each
// level function has to stay constexpr. Too few entries would not fail to compile: the rest would
// be default records.
constinit const std::array<FeatureDesc, ADeviceCaps::kFeatureLevelCount> ADeviceCaps::mMinimalFeatureTable = {
    FeatureDesc(), Level2_0(), Level2_1(), Level3_0(), Level3_1(),
    Level4_0(),    Level4_1(), Level4_5(), Level5_0(), Level5_1()};

bool ShaderDesc::operator==(const ShaderDesc& other) const {
    // Without a type argument this is the transparent comparison, so one object serves floats,
    // integers and nested records alike.
    return HoldsThroughout(*this, other, std::equal_to());
}

bool ShaderDesc::operator>=(const ShaderDesc& other) const {
    return HoldsThroughout(*this, other, std::greater_equal());
}

bool TexDesc::operator>=(const TexDesc& other) const {
    // On flags, true counts as more than false: a record with NonPowOfTwoSize covers one without
    // it, but not the reverse.
    return MaxWidth >= other.MaxWidth && MaxHeight >= other.MaxHeight && MaxDepth >= other.MaxDepth &&
           NonPowOfTwoSize >= other.NonPowOfTwoSize;
}

bool FPFormatDesc::operator>=(const FPFormatDesc& other) const {
    return Usage8 >= other.Usage8 && Usage16 >= other.Usage16 && Usage32 >= other.Usage32 &&
           Usage1 >= other.Usage1;
}

bool FeatureDesc::operator==(const FeatureDesc& other) const {
    // The shared comparison only sees whether RequiredFlagA is nonzero, so equality checks its
    // exact value as well.
    return RequiredFlagA == other.RequiredFlagA && HoldsThroughout(*this, other, std::equal_to());
}

bool FeatureDesc::operator>=(const FeatureDesc& other) const {
    return HoldsThroughout(*this, other, std::greater_equal());
}

const TexDesc& FeatureDesc::Texture(ETextureType type) const {
    switch (type) {
        case ETextureType::Cube: return CubeTexture;
        case ETextureType::Volume: return VolumeTexture;
        // Any type other than cube or volume gets the normal texture limits.
        default: return NormalTexture;
    }
}

TexDesc& FeatureDesc::Texture(ETextureType type) {
    // Casting const away is valid because this object is not const here; the choice of member
    // stays in the const overload alone.
    return const_cast<TexDesc&>(std::as_const(*this).Texture(type));
}

} // namespace Vyr::Devices
