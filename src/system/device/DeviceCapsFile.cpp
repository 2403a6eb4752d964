// The capability file: one element for each entry, inside an element named "CIP".

#include "vyr/objects/OS.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <type_traits>

namespace Vyr::Devices {

namespace {

constexpr std::string_view kSection = "CIP";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr int kHexadecimal = 16;

// The prefixes serve both writing and reading, so changing one makes files written before lose
// those entries on reading.
constexpr std::pair<const char*, EShaderType> kStages[] = {{"VertexShader_", EShaderType::Vertex},
                                                           {"GeometryShader_", EShaderType::Geometry},
                                                           {"PixelShader_", EShaderType::Pixel}};

constexpr std::pair<const char*, ETextureType> kTextureKinds[] = {{"NormalTexture_", ETextureType::Texture2D},
                                                                  {"CubeTexture_", ETextureType::Cube},
                                                                  {"VolumeTexture_", ETextureType::Volume}};

/// Calls `visit(name, member)` for each feature that the file holds, in the file's order.
template <class Visitor>
void ForEachEntry(FeatureDesc& features, Visitor visit) {
    visit("ShortIndex", features.ShortIndex);
    visit("MaxVertexIndex", features.MaxVertexIndex);
    visit("MaxPrimitives", features.MaxPrimitives);
    visit("MaxStreams", features.MaxStreams);
    visit("MaxTexcoords", features.MaxTexcoords);
    visit("MaxClipPlanes", features.MaxClipPlanes);
    visit("MaxTargets", features.MaxTargets);
    visit("MaxUAVs", features.MaxUAVs);
    visit("TargetsDifferentFormats", features.TargetsDifferentFormats);
    visit("MaxMultiSampleCount", features.MaxMultiSampleCount);
    // Prefix and suffix join into names such as "VertexShader_Version". The joined string lasts
    // only for the call, so a visitor must not keep the name.
    for (const auto& [name, stage] : kStages) {
        const std::string prefix = name;
        ShaderDesc& shader = features.Shader(stage);
        visit(prefix + "Version", shader.Version);
        visit(prefix + "Instructions", shader.Instructions);
        visit(prefix + "Textures", shader.Textures);
        visit(prefix + "ConstSlots", shader.ConstSlots);
        visit(prefix + "ConstsPerSlot", shader.ConstsPerSlot);
    }
    for (const auto& [name, type] : kTextureKinds) {
        const std::string prefix = name;
        TexDesc& texture = features.Texture(type);
        visit(prefix + "MaxWidth", texture.MaxWidth);
        visit(prefix + "MaxHeight", texture.MaxHeight);
        visit(prefix + "MaxDepth", texture.MaxDepth);
        visit(prefix + "NonPowOfTwoSize", texture.NonPowOfTwoSize);
    }
}

// Writing

/// The features as the device's queries answer them, which a back-end may have overridden.
FeatureDesc QueryFeatures(const ADeviceCaps& caps) {
    FeatureDesc features{.ShortIndex = caps.ShortIndex(),
                         .MaxVertexIndex = caps.MaxVertexIndex(),
                         .MaxPrimitives = caps.MaxPrimitives(),
                         .MaxStreams = caps.MaxStreams(),
                         .MaxTexcoords = caps.MaxTexcoords(),
                         .MaxClipPlanes = caps.MaxClipPlanes(),
                         .MaxTargets = caps.MaxTargets(),
                         .MaxUAVs = caps.MaxUAVs(),
                         .TargetsDifferentFormats = caps.TargetsDifferentFormats(),
                         .MaxMultiSampleCount = caps.MaxMultiSampleCount()};
    for (const auto& [name, stage] : kStages) {
        features.Shader(stage) = {.Version = caps.ShaderVersion(stage),
                                  .ConstSlots = caps.ConstSlots(stage),
                                  .ConstsPerSlot = caps.ConstsPerSlot(stage),
                                  .Instructions = caps.MaxInstructions(stage),
                                  .Textures = caps.MaxTextures(stage)};
    }
    for (const auto& [name, type] : kTextureKinds) {
        const vec3<int> size = caps.TextureSizeLimits(type);
        // Filled by position: width, height, depth, then the flag for sizes that are no power of
        // two.
        features.Texture(type) = {size.x, size.y, size.z, caps.NonPowOfTwoSize(type) == ENonPowerOfTwo::Full};
    }
    return features;
}

KString BoolToKString(bool value) {
    return value ? L"TRUE" : L"FALSE";
}

KString HexadecimalText(unsigned value) {
    // Two digits for each byte are the most that an unsigned value can need, so the conversion
    // cannot run out of room. std::to_chars writes no terminator, hence the view that ends at the
    // returned pointer. 255 becomes "ff", without a prefix.
    char digits[2 * sizeof(value)];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), value, kHexadecimal).ptr;
    return KString().Add(std::string_view(digits, end));
}

// Only the value is escaped; the name goes out as it is and must be a valid element name. Quotes
// need no escape in element text.
void WriteXMLValue(StringBuilderA& out, std::string_view name, const KString& value) {
    out.Add('<', name, '>');
    for (const char c : ToUtf8(value)) {
        switch (c) {
            case '&': out.Add("&amp;"); break;
            case '<': out.Add("&lt;"); break;
            case '>': out.Add("&gt;"); break;
            default: out.Add(c);
        }
    }
    out.Add("</", name, ">\n");
}

// Reading. A malformed value is read as far as it goes.

bool KStringToBool(std::string_view text) {
    // Exact and case-sensitive, to match BoolToKString: "true" and "1" both read as false.
    return text == "TRUE";
}

void ReadValue(std::string_view text, bool& value) {
    value = KStringToBool(text);
}

void ReadValue(std::string_view text, int& value) {
    // Text that is no number sets an integer to 0, while the float overload keeps the value that
    // was there.
    value = ParseNumber<int>(text).value_or(0);
}

void ReadValue(std::string_view text, float& value) {
    value = ParseNumber<float>(text).value_or(value);
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
    // For text of blanks alone the search gives npos, and substr would throw; the minimum turns
    // that into an empty view.
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

/// A word, then the version.
void ReadAPI(std::string_view text, DeviceInfo& info) {
    constexpr std::size_t kMaxWordLength = 255;
    text = WithoutLeadingBlanks(text);
    // The word ends at the first blank, at the end of the text or after 255 characters, whichever
    // comes first. "OpenGL 3" gives a word of 6 characters and leaves " 3" for the version.
    const std::size_t wordLength = std::min({text.find_first_of(kBlanks), text.size(), kMaxWordLength});
    info.API = ToWide(text.substr(0, wordLength));
    ReadValue(text.substr(wordLength), info.APIVersion);
}

void ReadVendorID(std::string_view text, DeviceInfo& info) {
    text = WithoutLeadingBlanks(text);
    // std::from_chars does not accept the prefix itself, so it has to go first. It is optional, as
    // WriteCIPSection writes the number without it.
    if (EqualsNoCase(text.substr(0, 2), "0x")) {
        text.remove_prefix(2);
    }
    // Keeps its 0 if no digit follows. Parsing stops at the first character that is not a
    // hexadecimal digit, so "0x1F2 " gives 498.
    unsigned vendor = 0;
    std::from_chars(text.data(), text.data() + text.size(), vendor, kHexadecimal);
    info.VendorID = static_cast<int>(vendor);
}

void ReadEntry(std::string_view name, std::string_view text, DeviceInfo& info, FeatureDesc& features) {
    if (name == "FeatureLevel") {
        info.FeatureLevel = ToWide(text);
    } else if (name == "DeviceName") {
        info.DeviceName = ToWide(text);
    } else if (name == "DeviceID") {
        info.DeviceID = ToWide(text);
    } else if (name == "Driver") {
        info.Driver = ToWide(text);
    } else if (name == "API") {
        ReadAPI(text, info);
    } else if (name == "VendorID") {
        ReadVendorID(text, info);
    } else {
        // The type of the member picks the ReadValue overload. A name that matches no entry is
        // passed over without notice.
        ForEachEntry(features, [&](std::string_view entry, auto& member) {
            if (entry == name) {
                ReadValue(text, member);
            }
        });
    }
}

bool LoadDocument(const KString& path, TiXmlDocument& document) {
    IFileHandler* files = Sys::FileHandler();
    const std::unique_ptr<KString> found(files ? files->FindFile(path, EFileSearch::DeviceCaps) : nullptr);
    // A path that was not found leaves the file null, and the test below then skips the parser.
    const OS::File file = found ? OS::ufopen(*found, "rb") : nullptr;
    // Read as UTF-8 whatever the document declares, since WriteXMLValue writes UTF-8.
    return file && document.LoadFile(file.get(), TIXML_ENCODING_UTF8);
}

const TiXmlElement* FindSection(const TiXmlDocument& document) {
    const TiXmlElement* root = document.FirstChildElement();
    // The section is either the root or a direct child of it; deeper ones are not found. The
    // comparison is by content, because one side is a string_view, and data() may go to the parser
    // because it points at a terminated literal.
    return !root || root->Value() == kSection ? root : root->FirstChildElement(kSection.data());
}

} // namespace

// Writes a fragment without an XML declaration, so it can stand alone in a file or be appended to
// a larger document.
void ADeviceCaps::WriteCIPSection(StringBuilderA& out, const ADeviceCaps* caps) {
    out.Add("\n<", kSection, ">\n");
    WriteXMLValue(out, "FeatureLevel", FeatureLevelToKString(caps->SupportsFeatureLevel()));
    WriteXMLValue(out, "DeviceName", caps->DeviceName());
    WriteXMLValue(out, "DeviceID", caps->DeviceID());
    WriteXMLValue(out, "Driver", caps->Driver());
    // The blank between name and version is what ReadAPI splits at.
    WriteXMLValue(out, "API", caps->APIName().Add(' ', caps->APIVersion()));
    WriteXMLValue(out, "VendorID", HexadecimalText(caps->VendorID()));

    FeatureDesc features = QueryFeatures(*caps);
    ForEachEntry(features, [&out]<class T>(std::string_view name, const T& value) {
        // Flags are written as words because the reader takes nothing but "TRUE" for true; a
        // number would read back as false.
        if constexpr (std::is_same_v<T, bool>) {
            WriteXMLValue(out, name, BoolToKString(value));
        } else {
            WriteXMLValue(out, name, KString().Add(value));
        }
    });
    out.Add("</", kSection, ">\n");
}

void ADeviceCaps::ToXMLFile(const KString& path) const {
    StringBuilderA text;
    WriteCIPSection(text, this);
    // The mode empties an existing file. If the file cannot be opened, nothing is written and the
    // caller is not told.
    if (const OS::File file = OS::ufopen(path, "w+")) {
        std::fputs(text.Text(), file.get());
    }
}

// Overwrites only what the file holds. Without a readable file or a section, info and features
// keep their values, so callers can fill in defaults first.
void ADeviceCaps::FromXMLFile(const KString& path, DeviceInfo& info, FeatureDesc& features) {
    TiXmlDocument document;
    const TiXmlElement* section = LoadDocument(path, document) ? FindSection(document) : nullptr;
    if (!section) {
        return;
    }
    for (const TiXmlElement* entry = section->FirstChildElement(); entry;
         entry = entry->NextSiblingElement()) {
        // An element without text gives null and is skipped, which leaves its member unchanged.
        if (const char* text = entry->GetText()) {
            ReadEntry(entry->Value(), text, info, features);
        }
    }
}

} // namespace Vyr::Devices
