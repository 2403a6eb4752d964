// Lowers a body written in the subset that HLSL and GLSL share to one form's language.

#include "fragments/library/Definitions.h"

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

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class Lowering {
public:
    Lowering(std::string_view text, bool hlsl) : mText(text), mHLSL(hlsl) {}

    /// Everything up to the end, or up to a ',' or ')' outside parentheses when `inArgument`, with every
    /// line ended by a carriage return and a line feed.
    std::string Run(bool inArgument) {
        std::string out;
        out.reserve(mText.size() + 16);
        int depth = 0;
        while (mAt < mText.size()) {
            const char c = mText[mAt];
            if (inArgument && depth == 0 && (c == ',' || c == ')')) {
                break;
            }
            if (IsNameCharacter(c)) {
                Word(out);
                continue;
            }
            depth += (c == '(') - (c == ')');
            if (c == '\n' && (out.empty() || out.back() != '\r')) {
                out += '\r';
            }
            out += c;
            ++mAt;
        }
        return out;
    }

private:
    void Word(std::string& out) {
        const std::size_t start = mAt;
        while (mAt < mText.size() && IsNameCharacter(mText[mAt])) {
            ++mAt;
        }
        const std::string_view word = mText.substr(start, mAt - start);
        if (mHLSL && word.find_first_of("PBD") == std::string_view::npos) {
            out += word; // only the patch and depth words change in HLSL
            return;
        }
        if (word == "mul" && !mHLSL && NextIs('(')) {
            out += Product();
            return;
        }
        for (const Spelling& spelling : kSpellings) {
            if (word == spelling.written) {
                out += mHLSL ? spelling.hlsl : spelling.glsl;
                return;
            }
        }
        out += word;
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
    std::string Product() {
        ++mAt; // (
        const std::string left = Trimmed(Run(true));
        ++mAt; // ,
        const std::string right = Trimmed(Run(true));
        ++mAt; // )
        return "(" + right + " * " + left + ")";
    }

    static std::string Trimmed(std::string text) {
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    std::string_view mText;
    bool mHLSL;
    std::size_t mAt = 0;
};

/// Ends every line with a carriage return and a line feed.
std::string WithCRLF(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

/// A text that begins with a line break (a raw literal's first line) loses it.
std::string_view WithoutLeadingBreak(std::string_view text) {
    return text.starts_with('\n') ? text.substr(1) : text;
}

} // namespace

std::string Lower(std::string_view body, EForm form) {
    body = WithoutLeadingBreak(body);
    // Most HLSL texts hold none of the words that HLSL spells otherwise.
    const bool unchanged = IsHLSL(form) && body.find("PATCH") == body.npos &&
                           body.find("BARY") == body.npos && body.find("DEPTH_SPAN") == body.npos;
    return unchanged ? WithCRLF(body) : Lowering(body, IsHLSL(form)).Run(false);
}

} // namespace Vyr::Devices::FragmentLibrary
