/*
 * Keeps one int for each kind of state value and writes them as text, for the whole block or for
 * the entries in which two blocks differ. A line holds the entry's name, a tab and its value,
 * which a table of formats tells how to spell. Output and Diff first call Open, then DumpEntry for
 * the entries, and all text ends in Dump, which writes to the open file or else to the debug
 * output. Floats are stored as their bits and turned back when printed.
 */
#include "vyr/states/StateBlock.h"

#include "vyr/objects/Text.h"

#include <algorithm>
#include <bit>
#include <cwchar>
#include <span>
#include <string>

namespace Vyr::Devices {
namespace {

// Tools that read the dumps know these spellings, the wrong ones included.
constexpr const wchar_t* kBoolNames[] = {L"false", L"true", L"undefined"};
// The stored value is the index into such a table, so the order is fixed by the enum's numbers: a
// CullMode of 2 prints CullFront.
constexpr const wchar_t* kCullNames[] = {L"", L"CullNone", L"CullFront", L"CullBack"};
constexpr const wchar_t* kFillNames[] = {L"", L"FillPoint", L"FillWireFrame", L"FillSolid"};
constexpr const wchar_t* kOperationNames[] = {L"", L"Add", L"Substract", L"ReverseSubstract", L"Min", L"Max"};
constexpr const wchar_t* kBlendNames[] = {L"",
                                          L"Zero",
                                          L"One",
                                          L"SourceColor",
                                          L"InvSourceColor",
                                          L"SourceAlpha",
                                          L"InvSourceAlpha",
                                          L"DestinationAlpha",
                                          L"InvDestinationAlpha",
                                          L"DestinationColor",
                                          L"InvDestinationColor",
                                          L"SourceAlphaSat",
                                          L"BothSourceAlpha",
                                          L"BothInvSourceAlpha",
                                          L"BlendFactor",
                                          L"InvBlendFactor"};
constexpr const wchar_t* kCompareNames[] = {L"",        L"Never",    L"Less",         L"Equal", L"LessEqual",
                                            L"Greater", L"NotEqual", L"GreaterEqual", L"Always"};
constexpr const wchar_t* kStencilNames[] = {
    L"",       L"Keep",      L"ZeroStencil", L"Replace", L"IncrementSaturation", L"DecrementSaturation",
    L"Invert", L"Increment", L"Decrement"};
// The index is the bit number in the write mask: bit 0 is Red, bit 3 is Alpha.
constexpr const wchar_t* kChannelNames[] = {L"Red", L"Green", L"Blue", L"Alpha"};

// Says how the stored int is to be read: as an index into a table of names, as the bits of a
// float, as a plain number or as a mask of channels.
enum class Notation { Named, FloatUnlessNegative, FloatUnlessUndefined, Hexadecimal, Channels };

// The value names are used by the Named notation only and stay empty for the others.
struct EntryFormat {
    const wchar_t* name;
    Notation notation;
    std::span<const wchar_t* const> valueNames = {};
};

// Indexed by ESTATETYPE, so the rows must stand in the order of the enum.
constexpr EntryFormat kEntryFormats[] = {
    {L"CullMode", Notation::Named, kCullNames},
    {L"FrontCounterClockWise", Notation::Named, kBoolNames},
    {L"FillMode", Notation::Named, kFillNames},
    {L"ColorInterpolatable/ShadeMode", Notation::Named, kBoolNames},
    {L"DepthBias", Notation::FloatUnlessNegative},
    {L"DepthBiasClamp(DX10)", Notation::FloatUnlessUndefined},
    {L"SlopeScaleDepthBias", Notation::FloatUnlessNegative},
    {L"DepthClipEnable", Notation::Named, kBoolNames},
    {L"AntiAliasedLineEnable", Notation::Named, kBoolNames},
    {L"MultiSampleAntiAlias", Notation::Named, kBoolNames},
    {L"ScissorTestEnable", Notation::Named, kBoolNames},
    {L"PointSize", Notation::FloatUnlessNegative},
    {L"BlendOpAlpha", Notation::Named, kOperationNames},
    {L"DestBlendAlpha", Notation::Named, kBlendNames},
    {L"SrcBlendAlpha", Notation::Named, kBlendNames},
    {L"BlendEnable", Notation::Named, kBoolNames},
    {L"BlendOp", Notation::Named, kOperationNames},
    {L"DestBlend", Notation::Named, kBlendNames},
    {L"SrcBlend", Notation::Named, kBlendNames},
    {L"ColorWriteEnable", Notation::Channels},
    {L"BlendFactor(RGBA)", Notation::Hexadecimal},
    {L"DepthEnable", Notation::Named, kBoolNames},
    {L"DepthFunction", Notation::Named, kCompareNames},
    {L"DepthWriteEnable", Notation::Named, kBoolNames},
    {L"CCWStencilDepthFailOp", Notation::Named, kStencilNames},
    {L"CCWStencilFailOp", Notation::Named, kStencilNames},
    {L"CCWStencilFunction", Notation::Named, kCompareNames},
    {L"CCWStencilPassOP", Notation::Named, kStencilNames},
    {L"StencilEnable", Notation::Named, kBoolNames},
    {L"StencilDepthFailOp", Notation::Named, kStencilNames},
    {L"StencilFailOp", Notation::Named, kStencilNames},
    {L"StencilFunction", Notation::Named, kCompareNames},
    {L"StencilPassOp", Notation::Named, kStencilNames},
    {L"StencilReadMask", Notation::Hexadecimal},
    {L"StencilWriteMask", Notation::Hexadecimal},
    {L"StencilReference", Notation::Hexadecimal},
};
// Checks the number of rows but not their order: two rows exchanged by mistake still compile and
// print values under the wrong names.
static_assert(std::size(kEntryFormats) == static_cast<std::size_t>(ESTATETYPE::Count));

constexpr std::size_t kFloatWidth = 8;
constexpr int kFloatDecimals = 2;

} // namespace

// Copies the entries only. The open file belongs to one block and is not passed on.
AStateBlock& AStateBlock::operator=(const AStateBlock& other) {
    mEntries = other.mEntries;
    return *this;
}

void AStateBlock::Write(ESTATETYPE type, int value) {
    // The cast turns a negative type into a huge index, so this one test rejects values on both
    // sides of the range. A rejected write is dropped silently.
    if (const auto index = static_cast<std::size_t>(type); index < mEntries.size()) {
        mEntries[index] = value;
    }
}

// Returns 0 on success and -1 if the file cannot be opened or closed.
int AStateBlock::Output(const char* fileName) {
    if (!Open(fileName)) {
        return -1;
    }
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        DumpEntry(static_cast<ESTATETYPE>(i), mEntries[i]);
    }
    // Closing counts towards the result because buffered text may reach the file only then, and
    // can fail to.
    return !mStream || OS::CloseFile(std::move(mStream)) ? 0 : -1;
}

// Returns true if the blocks are equal. False means a difference, but also a file that could not
// be opened. A differing entry gives two lines, this block's value first and then the other's.
bool AStateBlock::Diff(const AStateBlock& other, bool stopAtFirst, const char* fileName) {
    if (!Open(fileName)) {
        return false;
    }
    // With stopAtFirst the loop does not run at all: nothing is dumped and only the comparison
    // below counts.
    for (std::size_t i = 0; !stopAtFirst && i < mEntries.size(); ++i) {
        if (mEntries[i] != other.mEntries[i]) {
            DumpEntry(static_cast<ESTATETYPE>(i), mEntries[i]);
            DumpEntry(static_cast<ESTATETYPE>(i), other.mEntries[i]);
        }
    }
    return mEntries == other.mEntries;
}

// Without a file name the stream is left as it is, so text goes on into a file that an earlier
// Diff left open, or to the debug output if there is none.
bool AStateBlock::Open(const char* fileName) {
    if (!fileName || *fileName == '\0') {
        return true;
    }
    // Closed first: it may be the same file, into which it would flush after the truncation.
    mStream.reset();
    // Binary mode matters: on Windows, text mode would put an extra byte before each newline byte
    // and shift all the UTF-16 units after it.
    mStream.reset(std::fopen(fileName, "wb"));
    return mStream != nullptr;
}

void AStateBlock::Dump(const wchar_t* text) {
    if (!mStream) {
        OS::OutputDebugString(text);
        return;
    }
    // Every text of a dump is ASCII, so each character is one UTF-16 code unit.
    const std::u16string units(text, text + std::wcslen(text));
    std::fwrite(units.data(), sizeof(char16_t), units.size(), mStream.get());
}

void AStateBlock::DumpHEX(int value) {
    // The narrow literal only supplies the length: two characters of prefix, eight digits and the
    // terminator make 11. The precision of 8 pads with zeros, so 255 prints as 0x000000ff and -1
    // as 0xffffffff.
    wchar_t text[sizeof("0x12345678")];
    std::swprintf(text, std::size(text), L"0x%.8x", static_cast<unsigned>(value));
    Dump(text);
}

void AStateBlock::DumpFloat(float value) {
    std::wstring text = ToWide(FixedText(value, kFloatDecimals));
    // Pads on the left to 8 characters, so a text of 4 gets 4 spaces. The minimum keeps the
    // unsigned subtraction from wrapping: a text of 9 gives 8 - 8, so no padding, and is printed
    // in full.
    text.insert(0, kFloatWidth - std::min(text.size(), kFloatWidth), L' ');
    Dump(text.c_str());
}

void AStateBlock::DumpEntry(ESTATETYPE type, int value) {
    // The index is not checked here; the callers pass only positions of existing entries.
    const EntryFormat& format = kEntryFormats[static_cast<int>(type)];
    Dump(format.name);
    Dump(L"\t");
    switch (format.notation) {
        case Notation::Named:
            // A value without a name falls back to hexadecimal: kCullNames has four names, so a
            // CullMode of 4 prints as 0x00000004.
            value >= 0 && value < std::ssize(format.valueNames) ? Dump(format.valueNames[value])
                                                                : DumpHEX(value);
            break;
        case Notation::FloatUnlessNegative:
            // The sign is tested on the int, where it is also the float's sign bit. 1.0f is stored
            // as 0x3F800000 and is printed as a number, while anything with the top bit set prints
            // as Undefined.
            value < 0 ? Dump(L"Undefined") : DumpFloat(std::bit_cast<float>(value));
            break;
        case Notation::FloatUnlessUndefined:
            // Only the one marker value counts as undefined here, so negative floats are printed
            // as numbers.
            value == UNDEFINED ? Dump(L"undefined") : DumpFloat(std::bit_cast<float>(value));
            break;
        case Notation::Hexadecimal: DumpHEX(value); break;
        case Notation::Channels: DumpChannels(value); break;
    }
    Dump(L"\n");
}

void AStateBlock::DumpChannels(int mask) {
    if (mask == 0) {
        Dump(L"None");
    }
    // Names are joined without a separator: mask 5 has bits 0 and 2 and prints RedBlue. Bits above
    // the fourth are ignored.
    for (int bit = 0; bit < std::ssize(kChannelNames); ++bit) {
        if (mask & (1 << bit)) {
            Dump(kChannelNames[bit]);
        }
    }
}

} // namespace Vyr::Devices
