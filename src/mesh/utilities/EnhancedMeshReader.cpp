#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/objects/OS.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Vyr::Utilities {
namespace {

/// A cursor in a file's text, of which it holds only a window. An element that is malformed leaves it at the
/// fault.
class Reader {
public:
    Reader(std::FILE& file, std::int64_t size) : mFile(file), mUnread(size) {}

    bool AtEnd() { return mFailed || (mAt == mEnd && !Refill()); }
    /// Whether something was lost for want of memory, or to a read error.
    bool Failed() const { return mFailed; }

    /// What is left of the current line; valid until the next read.
    std::string_view Line() {
        while (std::find(mAt, mEnd, '\n') == mEnd && Refill()) {
        }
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
            std::min<std::int64_t>(CountIn(header), (mEnd - mAt + mUnread) / kShortestElement + 1);
        if (hint > list.Capacity()) {
            list.SetCapacity(static_cast<int>(hint));
        }
        for (T element; !mFailed && Element(element);) {
            mFailed = mFailed || !list.Add(element);
        }
    }

private:
    // The window widens as the file goes on: a short file costs little memory, a long one few reads. At
    // its widest it still stays in the cache.
    static constexpr std::ptrdiff_t kFirstWindow = 16 * 1024;
    static constexpr std::ptrdiff_t kWidestWindow = 256 * 1024;
    static constexpr std::ptrdiff_t kLongestNumber = 1024;

    /// Brings more text in behind what has not been read yet. False when there is none.
    bool Refill() {
        if (mUnread <= 0 || mFailed) {
            return false;
        }
        const std::ptrdiff_t kept = mEnd - mAt;
        const std::ptrdiff_t wider = mCapacity == 0 ? kFirstWindow : std::min(2 * mCapacity, kWidestWindow);
        if (const std::ptrdiff_t needed = std::max(2 * kept, wider); needed > mCapacity) {
            std::unique_ptr<char, VyrDeleter> larger(
                VyrAllocateArray<char>(static_cast<std::size_t>(needed)));
            if (!larger) {
                mFailed = true;
                return false;
            }
            std::copy(mAt, mEnd, larger.get());
            mWindow = std::move(larger);
            mCapacity = needed;
        } else {
            std::memmove(mWindow.get(), mAt, static_cast<std::size_t>(kept));
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(mCapacity - kept, mUnread));
        const std::size_t read = std::fread(mWindow.get() + kept, 1, wanted, &mFile);
        mUnread -= static_cast<std::int64_t>(wanted);
        mFailed = read != wanted;
        mAt = mWindow.get();
        mEnd = mAt + kept + read;
        return !mFailed;
    }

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
        do {
            while (mAt != mEnd && IsSpace(*mAt)) {
                ++mAt;
            }
        } while (mEnd - mAt < kLongestNumber && Refill());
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

    std::FILE& mFile;
    std::int64_t mUnread;
    std::unique_ptr<char, VyrDeleter> mWindow;
    std::ptrdiff_t mCapacity = 0;
    const char* mAt = nullptr;
    const char* mEnd = nullptr;
    bool mFailed = false;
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
    if (!file) {
        return false;
    }
    Reader reader(*file, status.size);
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
    return !reader.Failed() && !content.positions.IsEmpty();
}

} // namespace Vyr::Utilities
