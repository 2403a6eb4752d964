/*
 * Helpers for the reader tests: ReadOrFail reads an effect that should be accepted, and Summaries
 * turns its variables into short texts to compare, such as "float gWeights[3]".
 */
#pragma once

#include "common/effect_text/EffectReader.h"

#include <gmock/gmock.h>

namespace Vyr::Devices::EffectText {

/// Fails the test when the text is refused.
inline EffectDescription ReadOrFail(std::string_view text, std::vector<Macro> macros = {}) {
    ReadOptions options;
    options.macros = std::move(macros);
    const ReadResult result = ReadEffect(text, options);
    EXPECT_EQ(result.error, "");
    // EXPECT_EQ does not end the test, so after a refused text the caller goes on with an empty
    // description.
    return result.effect.value_or(EffectDescription());
}

/// One "type name[size] : semantic" for each variable.
template <class Variables>
std::vector<std::string> Summaries(const Variables& variables) {
    std::vector<std::string> summaries;
    for (const Variable& variable : variables) {
        summaries.push_back(variable.type.name + ' ' + variable.name +
                            (variable.arraySize ? '[' + std::to_string(variable.arraySize) + ']' : "") +
                            (variable.semantic.empty() ? "" : " : " + variable.semantic));
    }
    return summaries;
}

} // namespace Vyr::Devices::EffectText
