#include "vyr/effects/ShaderParser.h"

#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/UString.h"

#include <algorithm>
#include <optional>

// Each scanner below finds what the regular expression in its comment finds. They are written out because
// std::regex recurses once per character and overflows the stack on an effect of ordinary size.

namespace Vyr::Devices {
namespace {

using Text = std::string_view;

constexpr std::size_t kNone = Text::npos;
constexpr Text kStageKeywords[] = {"VertexShader", "GeometryShader", "PixelShader",
                                   "HullShader",   "DomainShader",   "ComputeShader"};
constexpr Text kHeaderExtension = "hlsli";

bool Skip(Text& text, Text word) {
    const bool found = text.starts_with(word);
    text.remove_prefix(found ? word.size() : 0);
    return found;
}

/// False when there were none.
bool SkipSpaces(Text& text) {
    const std::size_t count = std::min(text.find_first_not_of(' '), text.size());
    text.remove_prefix(count);
    return count > 0;
}

/// Moves behind the first occurrence of `word`; without one, to the end.
bool SkipPast(Text& text, Text word) {
    const std::size_t at = text.find(word);
    text.remove_prefix(at == kNone ? text.size() : at + word.size());
    return at != kNone;
}

/// Moves behind the newline that ends a line comment, which a trailing backslash puts off.
bool SkipLineComment(Text& text) {
    for (Text line = text; SkipPast(text, "\n"); line = text) {
        line.remove_suffix(text.size());
        const std::size_t last = line.find_last_not_of(" \t\f\v\n\r");
        if (last == kNone || line[last] != '\\') {
            return true;
        }
    }
    return false;
}

std::string WithoutComments(Text text) {
    std::string code;
    code.reserve(text.size());
    while (!text.empty()) {
        if (Skip(text, "//")) {
            if (SkipLineComment(text)) {
                code += '\n';
            }
        } else if (Skip(text, "/*")) {
            SkipPast(text, "*/");
        } else {
            const Text plain = text.substr(0, text.find('/', 1));
            code += plain;
            text.remove_prefix(plain.size());
        }
    }
    return code;
}

struct TechniqueStart {
    Text codeBefore, name, rest;
};

// \n *technique +([^ \r\n]+)[^{]*\{([^]+)
std::optional<TechniqueStart> FindTechnique(Text text) {
    for (Text line = text; SkipPast(line, "\n");) {
        const Text before = text.substr(0, text.size() - line.size() - 1);
        SkipSpaces(line);
        if (!Skip(line, "technique") || !SkipSpaces(line)) {
            continue;
        }
        const Text word = line.substr(0, line.find_first_of(" \r\n"));
        if (word.empty()) {
            continue;
        }

        // The name swallows a brace that touches it, unless no other brace follows.
        const Text searched = line.substr(0, line.size() - 1);
        std::size_t brace = searched.find('{', word.size());
        if (brace == kNone) {
            brace = searched.rfind('{');
        }
        if (brace == kNone || brace == 0) {
            break;
        }
        return TechniqueStart{before, word.substr(0, brace), line.substr(brace + 1)};
    }
    return std::nullopt;
}

// pass[^{]*\{([^}]+)\}, but only up to the brace that closes the technique. Moves behind the pass, or behind
// that brace when there is no further pass; in a technique that is never closed it then stays where it is.
std::optional<Text> TakePass(Text& text) {
    bool afterKeyword = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Text rest = text.substr(i + 1);
        if (text[i] == 'p' && rest.starts_with("ass")) {
            afterKeyword = true;
        } else if (text[i] == '{' && afterKeyword && !rest.starts_with('}')) {
            const std::size_t end = rest.find('}');
            if (end == kNone) {
                break;
            }
            text = rest.substr(end + 1);
            return rest.substr(0, end);
        } else if (text[i] == '{') {
            afterKeyword = false;
            ++depth;
        } else if (text[i] == '}' && --depth < 0) {
            text = rest;
            break;
        }
    }
    return std::nullopt;
}

/// Moves behind a closing brace that comes before any letter of the word "pass".
bool SkipEndOfTechnique(Text& text) {
    const std::size_t next = text.find_first_of("}pas");
    return next != kNone && text[next] == '}' && SkipPast(text, "}");
}

// <keyword> *([^ ;]+)
Text FindEntryPoint(Text body, Text keyword) {
    while (SkipPast(body, keyword)) {
        SkipSpaces(body);
        if (!body.starts_with(';')) {
            return body.substr(0, body.find_first_of(" ;"));
        }
    }
    return "";
}

// " *([^"]+).hlsli *"(?=[^]), after its first quote. Moves behind the match.
std::optional<Text> TakeHeaderName(Text& text) {
    const std::size_t quote = text.find('"');
    if (quote == kNone) {
        return std::nullopt;
    }

    // The dot stands for any character, so even for the first quote, which gives the longer name.
    const std::size_t end = text.substr(0, quote).find_last_not_of(' ') + 1;
    for (const std::size_t dot : {quote, end - std::min(end, kHeaderExtension.size() + 1)}) {
        Text rest = text.substr(dot + 1);
        if (dot == 0 || text[dot] == '\n' || text[dot] == '\r' || !Skip(rest, kHeaderExtension)) {
            continue;
        }
        SkipSpaces(rest);
        if (Skip(rest, "\"") && !rest.empty()) {
            const Text name = text.substr(0, dot).substr(std::min(text.find_first_not_of(' '), dot - 1));
            text = rest;
            return name;
        }
    }
    return std::nullopt;
}

// ^ *#include +" and the header's name. Moves behind the match.
std::optional<std::string> TakeInclude(Text& text) {
    do {
        SkipSpaces(text);
        if (Skip(text, "#include") && SkipSpaces(text) && Skip(text, "\"")) {
            if (const std::optional<Text> name = TakeHeaderName(text)) {
                return std::string(*name).append(".").append(kHeaderExtension);
            }
        }
    } while (SkipPast(text, "\n"));
    return std::nullopt;
}

} // namespace

void VyrShaderParser::ParseComments(const std::string& source, std::string& output) {
    output = WithoutComments(source);
}

bool VyrShaderParser::Parse(const std::string& source, std::string& output) {
    mTechniques.SetCount(static_cast<int>(mTechniqueCount));

    const std::string code = WithoutComments(source);
    Text text = code;
    while (const std::optional<TechniqueStart> technique = FindTechnique(text)) {
        output += technique->codeBefore;
        text = technique->rest;
        std::optional<Text> pass = TakePass(text);
        if (!BeginTechnique(technique->name) || !pass) {
            return false;
        }
        for (; pass; pass = SkipEndOfTechnique(text) ? std::nullopt : TakePass(text)) {
            if (!ProcessShaderEntry(*pass)) {
                return false;
            }
        }
        ++mTechniqueCount;
    }
    if (mTechniqueCount == 0) {
        return false;
    }
    output += text;
    return true;
}

bool VyrShaderParser::BeginTechnique(std::string_view name) {
    TechInfo technique{std::string(name), 0, {}};
    for (int stage = 0; stage < kStageCount; ++stage) {
        technique.stages.Add({});
    }
    return technique.stages.Count() == kStageCount && mTechniques.Add(technique);
}

bool VyrShaderParser::ProcessShaderEntry(std::string_view passBody) {
    TechInfo& technique = mTechniques[mTechniques.Count() - 1];
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (!technique.stages[stage].Add(InternA(FindEntryPoint(passBody, kStageKeywords[stage])))) {
            return false;
        }
    }
    ++technique.passCount;
    return true;
}

bool VyrShaderParser::ParseHeaders(const std::string& source, const std::string& folder) {
    const std::string code = WithoutComments(source);
    Text text = code;
    bool complete = true;
    while (const std::optional<std::string> name = TakeInclude(text)) {
        if (mHeaders.Contains(*name)) {
            continue;
        }
        const std::optional<std::string> header =
            mHeaders.Add(*name) ? OS::ReadWholeFile(ToWide(folder + *name)) : std::nullopt;
        if (!header) {
            ObjModel::Error(L"Cannot open effect shader header file!");
            return false;
        }
        complete &= ParseHeaders(*header, folder);
    }
    return complete;
}

int VyrShaderParser::GetTechniqueIndex(std::string_view name) const {
    const auto found = std::ranges::find(mTechniques, name, &TechInfo::name);
    return found == mTechniques.end() ? -1 : static_cast<int>(found - mTechniques.begin());
}

unsigned VyrShaderParser::GetPassCount(int technique) const {
    return technique >= 0 && technique < mTechniques.Count() ? mTechniques[technique].passCount : 0;
}

VyrShaderParser::EntryPoints VyrShaderParser::GetEntryPoints(int technique, Stage stage) const {
    return GetPassCount(technique) > 0 ? mTechniques[technique].stages[stage] : EntryPoints();
}

} // namespace Vyr::Devices
