#pragma once

#include "common/effect_text/Token.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace Vyr::Devices::EffectText {

class SourceStore;

/// The macros of one text, and their expansion by the rules of C.
class MacroExpander {
public:
    /// Gives the next token each time it is called, then `End` tokens.
    using TokenSource = std::function<Token()>;

    explicit MacroExpander(SourceStore& store) : mStore(store) {}

    /// `definition` is what follows `#define`.
    void Define(TokenSpan definition, Location where);
    void Undefine(std::string_view name) { mByName.erase(name); }
    bool IsDefined(std::string_view name) const { return mByName.contains(name); }

    /// The source is read no further ahead than a macro's arguments reach, so it may define macros as it
    /// goes.
    TokenList Expand(const TokenSource& source);
    TokenList Expand(TokenSpan tokens);

private:
    struct Definition {
        std::vector<std::string_view> parameters;
        TokenList body;
        bool takesArguments = false;
        bool isVariadic = false;
        bool isExpanding = false;
    };
    class Input;

    Definition* Find(const Token& token) const;
    std::vector<TokenList> ReadArguments(const Definition& macro, const Token& use, Input& input);
    TokenList Substitute(const Definition& macro, const Token& use, const std::vector<TokenList>& arguments);
    Token Stringize(TokenSpan argument);
    Token Paste(const Token& left, const Token& right, Location where);
    void Spend(std::size_t amount, Location where);

    SourceStore& mStore;
    std::deque<Definition>
        mDefinitions; // never shrinks: a macro may be undefined while its arguments are read
    std::unordered_map<std::string_view, Definition*> mByName;
    std::size_t mSpent = 0;
    int mDepth = 0;
};

} // namespace Vyr::Devices::EffectText
