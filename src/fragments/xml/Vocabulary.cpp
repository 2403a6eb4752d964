/*
 * Translates fragment types, parameter types and flags between enumerators and the names used in
 * documents. Both type lookups run `FindByName` over the function that gives the names, so the two
 * directions can't drift apart.
 */
#include "fragments/xml/Vocabulary.h"

#include "fragments/xml/ValueText.h"
#include "vyr/fragments/FragmentXml.h"

#include <string_view>

namespace Vyr::Devices {
namespace {

/// Indexed by `EFragmentType`.
constexpr const char* kFragmentTypeNames[] = {
    "unknown",         "structure",    "selector",      "choice",   "",
    "accum",           "graph",        "surface",       "lighting", "geometryShader",
    "hullShader",      "domainShader", "computeShader", "plumbing", "interpolant",
    "geomInterpolant", "sceneEffect",  "procedure"};
// Stops the build when `Procedure` moves without a matching change to the table's length.
static_assert(std::size(kFragmentTypeNames) == ToBits(EFragmentType::Procedure) + 1);

// Upper end of the search by name; a type placed after it would not be found.
constexpr EParameterType kLastParameterType = EParameterType::StructuredBuffer;

/// The enumerator from 0 to `last` that `nameOf` calls by this name, else 0.
template <class Enum>
Enum FindByName(const char* name, Enum last, const char* (*nameOf)(Enum)) {
    // An empty name must not be searched for, because the table has an empty entry at index 4 that
    // it would match.
    for (int value = 0; name && *name && value <= ToBits(last); ++value) {
        const char* candidate = nameOf(static_cast<Enum>(value));
        // One name ends in a blank, which is no part of an element's name once that is parsed.
        std::string_view words = candidate ? candidate : "";
        if (ConsumeWord(words) == name) {
            return static_cast<Enum>(value);
        }
    }
    return Enum{};
}

} // namespace

const char* FragmentTypeName(EFragmentType type) {
    // A negative value turns into a huge index here, so the one comparison below covers both ends.
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kFragmentTypeNames) ? kFragmentTypeNames[index] : "";
}

EFragmentType StringToFragType(const char* name) {
    return FindByName(name, EFragmentType::Procedure, FragmentTypeName);
}

const char* ElementName(EParameterType type) {
    const char* name = ParameterTypeName(type);
    return name ? name : "NOT_SUPPORTED";
}

AParameter::EType StringAToParamType(const char* name) {
    return FindByName(name, kLastParameterType, ParameterTypeName);
}

void AFragment::StringToParamFlags(std::uint32_t& flags, const char* text) {
    // Clears the bits that have names, so the text replaces them; bits without a name survive.
    // Null or empty text just clears.
    for (const FlagName& flag : kFlagNames) {
        flags &= ~flag.bit;
    }
    std::string_view rest = text ? text : "";
    for (std::string_view word; !(word = ConsumeWord(rest)).empty();) {
        for (const FlagName& flag : kFlagNames) {
            // A word that matches no flag changes nothing and is not reported.
            flags |= word == flag.name ? flag.bit : 0;
        }
    }
}

} // namespace Vyr::Devices
