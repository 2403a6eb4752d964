// Lowers a body written in the subset that HLSL and GLSL share to one form's language.

#include "fragments/library/Definitions.h"

#include <array>

namespace Vyr::Devices::FragmentLibrary {
namespace {

struct Spelling {
    std::string_view written;
    std::string_view hlsl;
    std::string_view glsl;
};

constexpr Spelling kSpellings[] = {
    {"float2", "float2", "vec2"},
    {"float3", "float3", "vec3"},
    {"float4", "float4", "vec4"},
    {"int2", "int2", "ivec2"},
    {"int3", "int3", "ivec3"},
    {"int4", "int4", "ivec4"},
    {"float3x3", "float3x3", "mat3"},
    {"float4x4", "float4x4", "mat4"},
    {"frac", "frac", "fract"},
    {"DEPTH_SPAN", "1.0", "2.0"},
    {"PATCH", "patch", "DS_IN"},
    {"BARY", "bary", "gl_TessCoord"},
    // GLSL reads a triangle patch and its location from built-ins, so its functions take neither.
    {"PATCH3_PARAMS", "hullOutS patch[3], float3 bary", ""},
    {"PATCH3_PARAMS_AND", "hullOutS patch[3], float3 bary,", ""},
};

constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}();

bool IsNameCharacter(char c) {
    return kNameCharacters[static_cast<unsigned char>(c)];
}

/// Whether a word beginning so may be spelt otherwise: in HLSL only the patch and depth words change.
bool MayChange(char first, bool hlsl) {
    switch (first) {
        case 'D':
        case 'P':
        case 'B': return true;
        case 'f':
        case 'i':
        case 'm': return !hlsl;
        default: return false;
    }
}

class Lowering {
public:
    Lowering(std::string_view text, bool hlsl) : mText(text), mHLSL(hlsl) {}

    /// Appends everything up to the end, or up to a ',' or ')' outside parentheses when `inArgument`, with
    /// every line ended by a carriage return and a line feed. Unchanged stretches are copied whole.
    void Run(std::string& out, bool inArgument) {
        int depth = 0;
        // Kept in locals, which the stores into `out` cannot alias.
        const char* const text = mText.data();
        const std::size_t size = mText.size();
        std::size_t at = mAt;
        std::size_t from = at; // the start of the stretch not yet copied
        while (at < size) {
            const char c = text[at];
            if (IsNameCharacter(c)) {
                const std::size_t start = at;
                do {
                    ++at;
                } while (at < size && IsNameCharacter(text[at]));
                if (MayChange(c, mHLSL)) {
                    mAt = at;
                    Respell(out, from, start, mText.substr(start, at - start));
                    at = mAt;
                }
                continue;
            }
            if (c == '\n') {
                Copy(out, from, at);
                from = at;
                if (out.empty() || out.back() != '\r') {
                    out += '\r';
                }
            } else if (inArgument) {
                if (depth == 0 && (c == ',' || c == ')')) {
                    break;
                }
                depth += (c == '(') - (c == ')');
            }
            ++at;
        }
        mAt = at;
        Copy(out, from, at);
    }

private:
    void Copy(std::string& out, std::size_t from, std::size_t to) const {
        if (to > from) {
            out.append(mText.data() + from, to - from);
        }
    }

    /// Writes `word`, which ends at `mAt`, spelt for the form, when it changes; the text before it from
    /// `from` is copied first and `from` moves past what has been written.
    void Respell(std::string& out, std::size_t& from, std::size_t start, std::string_view word) {
        if (!mHLSL && word == "mul" && NextIs('(')) {
            Copy(out, from, start);
            Product(out);
            from = mAt;
            return;
        }
        for (const Spelling& spelling : kSpellings) {
            if (word == spelling.written) {
                const std::string_view spelt = mHLSL ? spelling.hlsl : spelling.glsl;
                if (spelt != word) {
                    Copy(out, from, start);
                    out += spelt;
                    from = mAt;
                }
                return;
            }
        }
    }

    bool NextIs(char c) {
        std::size_t at = mAt;
        while (at < mText.size() && mText[at] == ' ') {
            ++at;
        }
        if (at < mText.size() && mText[at] == c) {
            mAt = at;
            return true;
        }
        return false;
    }

    // mul(a, b), the row vector a times b in HLSL, is b times the column vector a in GLSL.
    void Product(std::string& out) {
        ++mAt; // (
        std::string left;
        Run(left, true);
        ++mAt; // ,
        std::string right;
        Run(right, true);
        ++mAt; // )
        out += '(';
        out += Trimmed(right);
        out += " * ";
        out += Trimmed(left);
        out += ')';
    }

    static std::string_view Trimmed(std::string_view text) {
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        return first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    }

    std::string_view mText;
    bool mHLSL;
    std::size_t mAt = 0;
};

/// Appends the text with every line ended by a carriage return and a line feed.
void AppendWithCRLF(std::string_view text, std::string& out) {
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != text.npos; at = text.find('\n', at + 1)) {
        out.append(text, from, at - from);
        from = at;
        if (at == 0 || text[at - 1] != '\r') {
            out += '\r';
        }
    }
    out.append(text, from);
}

/// A text that begins with a line break (a raw literal's first line) loses it.
std::string_view WithoutLeadingBreak(std::string_view text) {
    return text.starts_with('\n') ? text.substr(1) : text;
}

} // namespace

void Lower(std::string_view body, EForm form, std::string& out) {
    body = WithoutLeadingBreak(body);
    out.clear();
    out.reserve(body.size() + body.size() / 16);
    // Most HLSL texts hold none of the words that HLSL spells otherwise.
    const bool unchanged = IsHLSL(form) && body.find("PATCH") == body.npos &&
                           body.find("BARY") == body.npos && body.find("DEPTH_SPAN") == body.npos;
    if (unchanged) {
        AppendWithCRLF(body, out);
        return;
    }
    Lowering(body, IsHLSL(form)).Run(out, false);
}

} // namespace Vyr::Devices::FragmentLibrary
