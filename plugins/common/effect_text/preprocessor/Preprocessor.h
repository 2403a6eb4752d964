#pragma once

#include "common/effect_text/EffectReader.h"
#include "common/effect_text/Token.h"

#include <deque>

namespace Vyr::Devices::EffectText {

/// Keeps alive what preprocessed tokens point into, and knows the files that their locations number.
class SourceStore {
public:
    std::string_view Keep(std::string text) { return mTexts.emplace_back(std::move(text)); }

    /// Gives the file's number, the same for the same path.
    int AddFile(const std::string& path);
    const std::string& Path(int file) const { return mPaths[static_cast<std::size_t>(file)]; }

private:
    std::deque<std::string> mTexts;
    std::vector<std::string> mPaths;
};

/// Runs the C preprocessor: conditionals, `#include`, `#line`, `#error`, and object-like and function-like
/// macros with `#` and `##`. Every token keeps the line it came from; an expansion has the line of the
/// macro's use. Other directives come out as one `Directive` token each. The tokens point into `text`,
/// `options` and `store`.
TokenList Preprocess(std::string_view text, const ReadOptions& options, SourceStore& store);

} // namespace Vyr::Devices::EffectText
