#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/objects/OS.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vyr::Utilities {
namespace {

/// A cursor in a file's text. An element that is malformed leaves it at the fault.
class Reader {
public:
    explicit Reader(std::string_view text) : mAt(text.data()), mEnd(text.data() + text.size()) {}

    bool AtEnd() const { return mAt == mEnd; }

    /// What is left of the current line.
    std::string_view Line() {
        const char* start = mAt;
        const char* end = std::find(mAt, mEnd, '\n');
        mAt = end != mEnd ? end + 1 : end;
        return {start, end};
    }

    template <class T>
    void Section(std::string_view header, _ArrayList<T>& list) {
        // The header's count is only a hint, and believed no further than the text can bear it out.
        constexpr std::int64_t kShortestElement = 2 * sizeof(T) / sizeof(float);
        list.Clear();
        const std::int64_t hint =
            std::min<std::int64_t>(CountIn(header), (mEnd - mAt) / kShortestElement + 1);
        if (hint > list.Capacity()) {
            list.SetCapacity(static_cast<int>(hint));
        }
        for (T element; Element(element) && list.Add(element);) {
        }
    }

private:
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    static int CountIn(std::string_view header) {
        const auto name = std::ranges::find_if_not(header, IsSpace);
        return ParseNumber<int>({std::find_if(name, header.end(), IsSpace), header.end()}).value_or(0);
    }

    bool Accept(char expected) {
        const bool found = mAt != mEnd && *mAt == expected;
        mAt += found;
        return found;
    }

    bool Token(char expected) {
        while (mAt != mEnd && IsSpace(*mAt)) {
            ++mAt;
        }
        return Accept(expected);
    }

    template <class T>
    std::errc Digits(T& number) {
        const auto [end, error] = std::from_chars(mAt, mEnd, number);
        mAt = error == std::errc() ? end : mAt;
        return error;
    }

    /// A negative number wraps round, so that -1 can say "no normals".
    bool Element(unsigned& number) {
        const bool negative = !Token('+') && Accept('-');
        if (Digits(number) != std::errc()) {
            return false;
        }
        number = negative ? 0 - number : number;
        return true;
    }

    bool Element(float& number) {
        Token('+');
        const std::errc error = Digits(number);
        if (double tiny = 1;
            error == std::errc::result_out_of_range && Digits(tiny) == std::errc() && std::abs(tiny) < 1) {
            number = static_cast<float>(tiny);
            return true;
        }
        return error == std::errc() && std::isfinite(number);
    }

    bool Element(vec2<float>& v) {
        return Token('(') && Element(v.x) && Token(',') && Element(v.y) && Token(')');
    }

    bool Element(vec3<float>& v) {
        return Token('(') && Element(v.x) && Token(',') && Element(v.y) && Token(',') && Element(v.z) &&
               Token(')');
    }

    const char* mAt;
    const char* mEnd;
};

struct Section {
    std::string_view keyword;
    void (*read)(Reader& reader, std::string_view header, SEnhancedMeshFile& content);
};

template <auto List>
void ReadInto(Reader& reader, std::string_view header, SEnhancedMeshFile& content) {
    reader.Section(header, content.*List);
}

constexpr Section kSections[] = {
    {"vertex_data", ReadInto<&SEnhancedMeshFile::positions>},
    {"normal_data", ReadInto<&SEnhancedMeshFile::normals>},
    {"index_data", ReadInto<&SEnhancedMeshFile::indices>},
    {"edgenormal_data", ReadInto<&SEnhancedMeshFile::edgeNormals>},
    {"edgeflags_data", ReadInto<&SEnhancedMeshFile::edgeFlags>},
    {"edgeflagsindex_data", ReadInto<&SEnhancedMeshFile::edgeNormalIndices>},
    {"texture_data", ReadInto<&SEnhancedMeshFile::textureCoordinates>},
    {"tangent_data", ReadInto<&SEnhancedMeshFile::tangents>},
    {"binormal_data", ReadInto<&SEnhancedMeshFile::binormals>},
};

/// The section of the longest keyword in a line, since some keywords end with others; null if it has none.
const Section* SectionOf(std::string_view line) {
    const Section* longest = nullptr;
    for (const Section& section : kSections) {
        if ((!longest || section.keyword.size() > longest->keyword.size()) &&
            line.find(section.keyword) != line.npos) {
            longest = &section;
        }
    }
    return longest;
}

} // namespace

bool EnhancedMeshHelper::ReadEnhancedMeshFile(const wchar_t* fileName, SEnhancedMeshFile& content) {
    OS::FileStatus status;
    const OS::File file =
        fileName && OS::wstat(fileName, status) && !status.isDirectory ? OS::ufopen(fileName, "rb") : nullptr;
    const std::unique_ptr<char, VyrDeleter> text(
        file ? VyrAllocateArray<char>(static_cast<std::size_t>(status.size)) : nullptr);
    if (!text) {
        return false;
    }
    Reader reader({text.get(), std::fread(text.get(), 1, static_cast<std::size_t>(status.size), file.get())});
    if (std::ferror(file.get())) {
        return false;
    }

    content = {};
    // A section that comes straight after a later one is passed over: the format fixes the order.
    for (const Section* previous = nullptr; !reader.AtEnd();) {
        const std::string_view line = reader.Line();
        const Section* section = SectionOf(line);
        previous = section && (!previous || section > previous) ? section : nullptr;
        if (previous) {
            section->read(reader, line, content);
        }
    }
    return !content.positions.IsEmpty();
}

} // namespace Vyr::Utilities
