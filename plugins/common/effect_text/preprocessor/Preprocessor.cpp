/*
 * Obeys the directives of a text while the macro expander pulls tokens out of it. `Run` defines
 * the macros from the options, opens the main text and lets `Expand` call `NextToken`, which reads
 * the innermost open file. A directive takes effect when the reading reaches it, so a `#define`
 * holds for the tokens after it. Included files are stacked on top and popped at their end. The
 * texts that tokens view are kept in the store, which also numbers the files.
 */
#include "common/effect_text/preprocessor/Preprocessor.h"

#include "common/effect_text/ConstantExpression.h"
#include "common/effect_text/TokenCursor.h"
#include "common/effect_text/preprocessor/MacroExpander.h"

#include <algorithm>
#include <set>

namespace Vyr::Devices::EffectText {
namespace {

// The main text is on the stack too, so includes can be 32 deep below it.
constexpr std::size_t kMaxIncludeNesting = 32;
constexpr int kMaxIncludes = 4096;
// Keeps the conversion of the number to `int` in range.
constexpr double kMaxLineNumber = 1 << 24;

Token NumberToken(bool value, Location where) {
    return {.text = value ? "1" : "0", .where = where, .kind = ETokenKind::Number};
}

class Preprocessor {
public:
    Preprocessor(const ReadOptions& options, SourceStore& store)
        : mOptions(options), mStore(store), mMacros(store) {}

    TokenList Run(std::string_view text) {
        const int file = mStore.AddFile(mOptions.path);
        for (const Macro& macro : mOptions.macros) {
            // Hosts pass tables with unused entries.
            if (!macro.name.empty()) {
                // The space keeps a definition that starts with a parenthesis from being read as a
                // parameter list. A name such as `F(x)` still defines a macro with arguments.
                mMacros.Define(Tokenize(mStore.Keep(macro.name + ' ' + macro.definition), file), {});
            }
        }
        Open(text, file);
        return mMacros.Expand([this] { return NextToken(); });
    }

private:
    struct Conditional {
        Location where;
        bool isActive = false;
        bool isSettled = false; ///< No later group of it can be taken.
        bool hasElse = false;
    };

    struct File {
        TokenList tokens;
        std::size_t position = 0;
        int number = 0;
        int lineShift = 0; ///< What `#line` has added to the real line numbers.
        std::vector<Conditional> conditionals;

        bool AtEnd() const { return position == tokens.size(); }
        // Looking at the innermost is enough, because a conditional opened in an inactive group
        // can never become active.
        bool IsActive() const { return conditionals.empty() || conditionals.back().isActive; }

        Token Take() {
            // The shift goes on the copy. It applies to tokens taken after `#line`, not to those
            // already handed out.
            Token token = tokens[position++];
            token.where.line += lineShift;
            return token;
        }
    };

    void Open(std::string_view text, int number) {
        File& file = mFiles.emplace_back();
        file.tokens = Tokenize(text, number);
        file.number = number;
    }

    /// The next token that the conditionals let through, once the directives before it have been obeyed.
    Token NextToken() {
        while (!mFiles.empty()) {
            // Fetched anew on each round, since an `#include` adds to the vector and may move the
            // files in it.
            File& file = mFiles.back();
            if (file.AtEnd()) {
                // A conditional must end in the file that opened it.
                if (!file.conditionals.empty()) {
                    throw SyntaxError{file.conditionals.back().where, "this conditional has no #endif"};
                }
                mFiles.pop_back();
                continue;
            }
            const Token token = file.Take();
            // Tokens made by macros don't pass through here, so an expansion can't produce a
            // directive.
            if (token.startsLine && token == "#") {
                if (const auto passedOn = Obey(RestOfLine(file), token.where)) {
                    return *passedOn;
                }
            } else if (file.IsActive()) {
                return token;
            }
        }
        return {};
    }

    static TokenList RestOfLine(File& file) {
        TokenList line;
        // Stops at the end of the file as well, so a directive never runs on into the including
        // file.
        while (!file.AtEnd() && !file.tokens[file.position].startsLine) {
            line.push_back(file.Take());
        }
        return line;
    }

    /// Gives a `Directive` token for a directive that is the reader's business.
    std::optional<Token> Obey(const TokenList& line, Location where) {
        TokenCursor cursor(line, where);
        const std::string_view name = cursor.Next().text;
        // Conditionals come first because they must be tracked in skipped groups too, to find the
        // matching `#endif`. Other directives there are ignored, as is a lone `#`.
        if (ObeyConditional(name, cursor, where) || !mFiles.back().IsActive() || name.empty()) {
            return std::nullopt;
        }

        if (name == "define") {
            mMacros.Define(cursor.Rest(), where);
        } else if (name == "undef") {
            mMacros.Undefine(cursor.ExpectIdentifier("a macro name").text);
        } else if (name == "include") {
            // Expanded first, so a macro may name the file.
            Include(mMacros.Expand(cursor.Rest()), where);
        } else if (name == "line") {
            Renumber(mMacros.Expand(cursor.Rest()), where);
        } else if (name == "error") {
            throw SyntaxError{where, "#error " + Spell(cursor.Rest())};
        } else if (name == "pragma" && cursor.Accept("once")) {
            mIncludedOnce.insert(where.file);
        } else {
            return Token{
                .text = mStore.Keep('#' + Spell(line)), .where = where, .kind = ETokenKind::Directive};
        }
        return std::nullopt;
    }

    bool ObeyConditional(std::string_view name, TokenCursor& cursor, Location where) {
        File& file = mFiles.back();
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            // Inside a skipped group it starts out settled, so none of its own groups can be
            // taken.
            file.conditionals.push_back({.where = where, .isSettled = !file.IsActive()});
        } else if (name == "elif" || name == "else" || name == "endif") {
            if (file.conditionals.empty()) {
                throw SyntaxError{where, '#' + std::string(name) + " without #if"};
            }
            if (name == "endif") {
                file.conditionals.pop_back();
                return true;
            }
            if (file.conditionals.back().hasElse) {
                throw SyntaxError{where, '#' + std::string(name) + " after #else"};
            }
        } else {
            return false;
        }
        Conditional& conditional = file.conditionals.back();
        conditional.hasElse = name == "else";
        // A settled conditional doesn't evaluate its condition, so a skipped `#elif` can't fail on
        // it. For `#if 0`, `#elif 1`, `#else`, the groups are inactive, active and inactive.
        conditional.isActive = !conditional.isSettled && Holds(name, cursor, where);
        conditional.isSettled |= conditional.isActive;
        return true;
    }

    bool Holds(std::string_view directive, TokenCursor& cursor, Location where) {
        if (directive == "else") {
            return true;
        }
        if (directive == "ifdef" || directive == "ifndef") {
            return mMacros.IsDefined(cursor.ExpectIdentifier("a macro name").text) == (directive == "ifdef");
        }

        // `defined` is resolved while the tokens are fed in. Afterwards its operand would already
        // have been replaced by its expansion.
        TokenList expression = mMacros.Expand([&] { return NextResolvingDefined(cursor); });
        for (Token& token : expression) {
            // A name that is still there after expansion counts as 0, as in C.
            if (token.IsIdentifier() && token != "true") {
                token = NumberToken(false, token.where);
            }
        }
        return Evaluate(expression, where).numbers.back() != 0;
    }

    Token NextResolvingDefined(TokenCursor& cursor) const {
        if (!cursor.Accept("defined")) {
            return cursor.Next();
        }
        const bool inParentheses = cursor.Accept("(");
        const Token& name = cursor.ExpectIdentifier("a macro name");
        if (inParentheses) {
            cursor.Expect(")");
        }
        return NumberToken(mMacros.IsDefined(name.text), name.where);
    }

    void Include(const TokenList& operand, Location where) {
        const std::string spelling = Spell(operand);
        const bool quoted = operand.size() == 1 && operand.front().kind == ETokenKind::String;
        // The angle form arrives as several tokens and needs at least one between the brackets.
        if (!quoted && !(operand.size() > 2 && operand.front() == "<" && operand.back() == ">")) {
            throw SyntaxError{where, "expected a file name after #include"};
        }
        if (mFiles.size() > kMaxIncludeNesting || ++mIncludeCount > kMaxIncludes) {
            throw SyntaxError{where, "too many files are included"};
        }

        // Both forms have one delimiter at each end: `"a.fxh"` becomes `a.fxh`.
        const std::string name = spelling.substr(1, spelling.size() - 2);
        // The path of the including file goes along, so the callback can resolve relative names.
        auto included = mOptions.openInclude ? mOptions.openInclude(name, mStore.Path(mFiles.back().number))
                                             : std::nullopt;
        if (!included) {
            throw SyntaxError{where, "cannot open " + Quoted(name)};
        }
        if (const int number = mStore.AddFile(included->path); !mIncludedOnce.contains(number)) {
            // Nothing is read yet. The next `NextToken` finds this file on top of the stack.
            Open(mStore.Keep(std::move(included->text)), number);
        }
    }

    void Renumber(const TokenList& operand, Location where) {
        // Only the first token is evaluated. Anything after it, such as a file name, is ignored.
        const TokenSpan first = TokenSpan(operand).first(operand.empty() ? 0 : 1);
        const Constant number = Evaluate(first, where);
        if (!number.isInteger || number.numbers.front() > kMaxLineNumber) {
            throw SyntaxError{where, "expected a line number after #line"};
        }
        mFiles.back().lineShift += static_cast<int>(number.numbers.front()) - (where.line + 1);
    }

    const ReadOptions& mOptions;
    SourceStore& mStore;
    MacroExpander mMacros;
    std::vector<File> mFiles; // the innermost is the last
    std::set<int> mIncludedOnce;
    int mIncludeCount = 0;
};

} // namespace

int SourceStore::AddFile(const std::string& path) {
    // A path not found gives the size of the list, which is the number it gets when it is
    // appended.
    const auto number = std::ranges::find(mPaths, path) - mPaths.begin();
    if (number == std::ssize(mPaths)) {
        mPaths.push_back(path);
    }
    return static_cast<int>(number);
}

TokenList Preprocess(std::string_view text, const ReadOptions& options, SourceStore& store) {
    return Preprocessor(options, store).Run(text);
}

} // namespace Vyr::Devices::EffectText
