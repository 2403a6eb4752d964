/*
 * Keeps, for six shader stages, an ordered table of the inputs that a fragment may name, and
 * matches a stage input against it. A table is filled with its built-in rows when an accessor
 * first asks for it; rows that a host added earlier stay in front, and since lookups take the
 * first match, order decides which row wins. ParseInput tries the name, then the semantic, copies
 * what the row knows into the caller's parameter and reports whether the row is varying or
 * automatic. The tables are global state shared by all callers until UninitializeAll empties them.
 * A separate hashed map pairs real input names with domain input names and has its own clear call.
 */
#include "vyr/fragments/compiler/FragmentInputs.h"

#include "vyr/objects/Text.h"

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

// Marks a row without an index. It has to be negative because 0 is a real index, the one that "U0"
// carries.
constexpr int kNoIndex = -1;
/// The texture-coordinate sets "U0" to "U7".
constexpr int kTextureSets = 8;

// The literal form of one built-in row, from which AppendRow makes an AParameter. `index` comes
// last and has a default, so that most rows can leave it out.
struct Row {
    const wchar_t* name;
    EType type;
    const wchar_t* semantic;
    // Decides the code that ParseInput returns for the row: EVaryingInput when true, EAutoInput
    // when false.
    bool varying;
    int index = kNoIndex;
};

/// A stage's rows and whether its built-in rows have been appended. A table that holds only a host's rows is
/// not built yet.
struct Table {
    // Order matters: the lookups walk from the front, so a row placed earlier hides a later one of
    // the same name or semantic.
    AParameterSet rows;
    // Set by the builder after its last row, and reset when the table is emptied.
    bool built = false;
};

// Positions in gTables. kTableCount must stay last, since it gives the array its size.
enum ETable { kVertex, kGeometry, kPixel, kDomain, kHull, kHullConstant, kTableCount };

// Made when the library is loaded, so that the live-object counts of a running system do not change when
// the tables are first needed.
std::array<Table, kTableCount> gTables;

std::array<Table, kTableCount>& Tables() {
    return gTables;
}

// Names each pair explicitly because ETable has an order of its own and is not a cast of
// EShaderType. A stage without a table gives null, which ParseInput turns into EUnknownInput.
Table* TableOf(EShaderType stage) {
    switch (stage) {
        case EShaderType::Vertex: return &Tables()[kVertex];
        case EShaderType::Geometry: return &Tables()[kGeometry];
        case EShaderType::Pixel: return &Tables()[kPixel];
        case EShaderType::Hull: return &Tables()[kHull];
        case EShaderType::Domain: return &Tables()[kDomain];
        case EShaderType::HullConstant: return &Tables()[kHullConstant];
        default: return nullptr;
    }
}

/// The host may add and remove rows in every stage but the hull-constant function.
Table* HostTableOf(EShaderType stage) {
    // A null result makes AddDefaultInput and RemoveDefaultInput do nothing, both for the
    // hull-constant function and for a stage that has no table.
    return stage == EShaderType::HullConstant ? nullptr : TableOf(stage);
}

// Name and semantic are interned here because later matches compare some of these texts by
// pointer: RowForInput for a plain name, ParseInput for "TEXTURE".
void AppendRow(Table& table, const Row& row) {
    auto* parameter = new AParameter(Intern(row.name), Intern(row.semantic), row.type, /*isPublic=*/false);
    if (row.varying) {
        parameter->IsVaryingInput(true);
    }
    // Tested against the marker, not against zero, so that index 0 is still written to the
    // parameter.
    if (row.index != kNoIndex) {
        parameter->Index(row.index);
    }
    table.rows.Add(parameter);
}

// Taking the array by reference lets the compiler work out N from a braced list, so the builders
// can write their rows inline without a count.
template <std::size_t N>
void AppendRows(Table& table, const Row (&rows)[N]) {
    for (const Row& row : rows) {
        AppendRow(table, row);
    }
}

/// Interned once; the tables keep their texts for the life of the process.
const wchar_t* Text(std::wstring text) {
    // The argument is a temporary that dies on return; the pointer handed back belongs to the
    // interned string, so a Row can hold it.
    return Intern(text)->Text();
}

/// Rows of a three-float "TEXTURE" value each, in the order of `names`.
void AppendTextures(Table& table, std::initializer_list<const wchar_t*> names, bool varying) {
    for (const wchar_t* name : names) {
        AppendRow(table, {name, EType::Float3, L"TEXTURE", varying});
    }
}

/// The tangent frame that the stages after the vertex stage take: the model-space tangent, and the world
/// tangent and bitangent.
constexpr std::initializer_list<const wchar_t*> kTangentFrame = {L"Tm", L"Tw", L"Bw"};
/// What every stage may read of the view: the bitangent computed from the normal and the tangent, the view
/// vector in world and in local space, and the half vector.
constexpr std::initializer_list<const wchar_t*> kViewVectors = {L"computeBw", L"Vw", L"VwLocal", L"Hw"};

/// "U0" to "U7", one row each.
void AppendTextureSets(Table& table, const wchar_t* suffix, EType type, bool varying, bool indexed) {
    for (int n = 0; n < kTextureSets; ++n) {
        const std::wstring name = L"U" + std::to_wstring(n) + suffix;
        // With n = 3 and suffix "q" the row is "U3q". It carries index 3 only when `indexed` is
        // set, otherwise none.
        AppendRow(table, {Text(name), type, L"TEXTURE", varying, indexed ? n : kNoIndex});
    }
}

// Tests the flag and not the row count, because a table with only host rows is not empty yet still
// lacks its built-in ones. The builder itself must set the flag; if it did not, the next call
// would append the same rows again.
void EnsureBuilt(ETable which, void (*builder)()) {
    if (!Tables()[which].built) {
        builder();
    }
}

// Returns the live table, not a copy: a change made through the reference is seen by later
// ParseInput calls.
AParameterSet& BuiltRows(ETable which, void (*builder)()) {
    EnsureBuilt(which, builder);
    return Tables()[which].rows;
}

/// The domain input-name map: 41 buckets by the hash of the real name, each an ordered list of pairs.
constexpr std::uint32_t kBucketCount = 41;
using NamePair = std::pair<UString*, UString*>;
using Buckets = std::array<std::vector<NamePair>, kBucketCount>;

Buckets& DomainNames() {
    static Buckets buckets;
    return buckets;
}

std::vector<NamePair>& BucketOf(UString* realName) {
    // The remainder picks one of buckets 0 to 40; a hash of 100 goes to bucket 18.
    return DomainNames()[HashCodeOf(realName) % kBucketCount];
}

int RowByName(const AParameterSet& rows, UString* name) {
    return rows.IndexOfName(name);
}

// Ignores case and returns the first match. In the built-in vertex table "color0" therefore finds
// "C_DW", the first of four rows with that semantic. A null semantic matches nothing.
int RowBySemantic(const AParameterSet& rows, UString* semantic) {
    if (!semantic) {
        return -1;
    }
    for (int i = 0; i < rows.Count(); ++i) {
        UString* rowSemantic = rows[i]->Semantic();
        if (rowSemantic && EqualsNoCase(rowSemantic->View(), semantic->View())) {
            return i;
        }
    }
    return -1;
}

/// The row that a stage input names: the first one named by the input's name and the device's suffix, else
/// the first one named by the input's name alone; -1 for none. One pass, which compares the joined name by
/// its two parts, so that it is neither built nor interned.
int RowForInput(const AParameterSet& rows, const UString* name, const UString* deviceSuffix) {
    const std::wstring_view base = ViewOf(name);
    const std::wstring_view suffix = ViewOf(deviceSuffix);
    const std::size_t joinedLength = base.size() + suffix.size();
    int plain = -1;
    for (int i = 0; i < rows.Count(); ++i) {
        const AParameter* row = rows[i];
        const UString* rowName = row ? row->Name() : nullptr;
        if (!rowName) {
            continue;
        }
        const std::wstring_view text = rowName->View();
        // The length test makes the two part tests equal to a comparison with the joined name.
        // Without it, parts "ab" and "ba" would accept "aba", where they overlap, or "abxba",
        // where something stands between them.
        if (text.size() == joinedLength && text.starts_with(base) && text.ends_with(suffix)) {
            // A joined match ends the search at once, even if a plain match was seen earlier. In
            // the pixel table, "facingFactor" with suffix "VirtualDeviceDx11" passes the plain
            // "facingFactor" row and still returns "facingFactorVirtualDeviceDx11".
            return i;
        }
        // Only the first plain match is remembered; the loop goes on because a joined match may
        // still follow.
        if (plain < 0 && name && rowName == name) {
            plain = i;
        }
    }
    return plain;
}

// Reads the table row and not the caller's input, whose varying flag ParseInput sets to true in
// either case.
EInputParseCode CodeOf(const AParameter& row) {
    return row.IsVaryingInput() ? EInputParseCode::EVaryingInput : EInputParseCode::EAutoInput;
}

} // namespace

// Tables that are already built are skipped, so a repeated call adds nothing. Rows that a host
// added before the build stay ahead of the built-in ones.
void FragmentInputs::InitializeAll() {
    EnsureBuilt(kVertex, CreateDefaultVertexInputs);
    EnsureBuilt(kGeometry, CreateDefaultGeometryInputs);
    EnsureBuilt(kPixel, CreateDefaultPixelInputs);
    EnsureBuilt(kDomain, CreateDefaultDomainInputs);
    EnsureBuilt(kHull, CreateDefaultHullInputs);
    EnsureBuilt(kHullConstant, CreateDefaultHullConstantInputs);
}

// Host rows go too, not only the built-in ones. With the flag reset, the next accessor call builds
// its table afresh. The domain name map is left as it is; ClearDomainInputNameMap empties that.
void FragmentInputs::UninitializeAll() {
    for (Table& table : Tables()) {
        table.rows.Clear();
        table.built = false;
    }
}

AParameterSet& FragmentInputs::VertexInputs() {
    return BuiltRows(kVertex, CreateDefaultVertexInputs);
}

AParameterSet& FragmentInputs::GeometryInputs() {
    return BuiltRows(kGeometry, CreateDefaultGeometryInputs);
}

AParameterSet& FragmentInputs::PixelInputs() {
    return BuiltRows(kPixel, CreateDefaultPixelInputs);
}

AParameterSet& FragmentInputs::HullInputs() {
    return BuiltRows(kHull, CreateDefaultHullInputs);
}

AParameterSet& FragmentInputs::HullConstantInputs() {
    return BuiltRows(kHullConstant, CreateDefaultHullConstantInputs);
}

AParameterSet& FragmentInputs::DomainInputs() {
    return BuiltRows(kDomain, CreateDefaultDomainInputs);
}

// Changes `input` on success and leaves it untouched when the result is EUnknownInput. The row's
// type and index are not copied, so a caller that needs them must read them from the table.
EInputParseCode FragmentInputs::ParseInput(EShaderType stage, AParameter* input, UString* deviceSuffix) {
    if (!Tables()[kVertex].built) {
        InitializeAll();
    }
    Table* table = TableOf(stage);
    if (!table) {
        return EInputParseCode::EUnknownInput;
    }
    const AParameterSet& rows = table->rows;
    int found = RowForInput(rows, input->Name(), deviceSuffix);
    if (found >= 0) {
        const AParameter& row = *rows[found];
        // Set even for an automatic row; the returned code is what tells the two kinds apart.
        input->IsVaryingInput(true);
        input->Semantic(row.Semantic());
        // Matters when the suffixed row won: the input is renamed from "facingFactor" to the
        // device's own row name.
        input->Name(row.Name());
        input->ActivationFunction(row.ActivationFunction());
        return CodeOf(row);
    }
    // Inputs with this semantic are matched by their names only.
    if (input->Semantic() == VYR_NAME(L"TEXTURE")) {
        // Many rows share this semantic, so a search by it would just give the first of them,
        // whatever the input was meant to be.
        return EInputParseCode::EUnknownInput;
    }
    // Reached when no row has the input's name. A vertex input "myNormal" with semantic "normal"
    // finds the "Nm" row and, with the built-in rows, yields EVaryingInput. It keeps its own name
    // and semantic, unlike a match by name.
    found = RowBySemantic(rows, input->Semantic());
    if (found < 0) {
        return EInputParseCode::EUnknownInput;
    }
    const AParameter& row = *rows[found];
    input->IsVaryingInput(true);
    input->ActivationFunction(row.ActivationFunction());
    return CodeOf(row);
}

// A name already in the table is refused without notice. Before the build only host rows are there
// to clash with, so a host's "Nw" goes in and later precedes the built-in "Nw"; after the build
// the same call changes nothing.
void FragmentInputs::AddDefaultInput(AParameter* input, EShaderType stage) {
    Table* table = HostTableOf(stage);
    if (table && RowByName(table->rows, input->Name()) < 0) {
        table->rows.Add(input);
    }
}

// Looks for the parameter itself, not for a row of the same name. One that is not in the table is
// ignored.
void FragmentInputs::RemoveDefaultInput(AParameter* input, EShaderType stage) {
    Table* table = HostTableOf(stage);
    if (!table) {
        return;
    }
    const int index = table->rows.IndexOf(input);
    if (index < 0) {
        return;
    }
    table->rows.RemoveAt(index);
    // An emptied table gets its built-in rows again when it is next needed.
    if (table->rows.Count() == 0) {
        table->built = false;
    }
}

// Does not replace an earlier pair for the same real name. The new pair goes behind it, and
// FindDomainInputName keeps returning the older one until that is removed.
void FragmentInputs::AddDomainInputNameMap(UString* realName, UString* domainName) {
    BucketOf(realName).emplace_back(realName, domainName);
}

// Removes one pair per call, the oldest for that name. If "A" was added with "X" and then "Y", one
// removal makes "Y" the answer, and a second leaves none. False means that no pair was found.
bool FragmentInputs::RemoveDomainInputNameMap(UString* realName) {
    std::vector<NamePair>& bucket = BucketOf(realName);
    for (auto pair = bucket.begin(); pair != bucket.end(); ++pair) {
        if (pair->first == realName) {
            // Erasing invalidates the iterator, so the loop must be left right away.
            bucket.erase(pair);
            return true;
        }
    }
    return false;
}

void FragmentInputs::ClearDomainInputNameMap() {
    for (std::vector<NamePair>& bucket : DomainNames()) {
        bucket.clear();
    }
}

// Searches a single bucket, as the key is the hashed name. Null means that no name was given or
// that it has no pair.
UString* FragmentInputs::FindDomainInputName(UString* realName) {
    if (!realName) {
        return nullptr;
    }
    for (const auto& [real, domain] : BucketOf(realName)) {
        if (real == realName) {
            return domain;
        }
    }
    return nullptr;
}

// The buckets are keyed by the real name, so this direction has to scan all 41. If several real
// names share a domain name, the lowest bucket wins, and within it the pair added first.
UString* FragmentInputs::FindRealInputNameByDomainName(UString* domainName) {
    for (const std::vector<NamePair>& bucket : DomainNames()) {
        for (const auto& [real, domain] : bucket) {
            if (domain == domainName) {
                return real;
            }
        }
    }
    return nullptr;
}

// Maps a matrix semantic to the name of its multi-draw fragment, ignoring case: "WorldView" gives
// "WorldViewMD". Null stands for a null semantic or one that is not listed.
UString* FragmentInputs::GetMultiDrawFragName(UString* semantic) {
    static constexpr std::pair<const wchar_t*, const wchar_t*> kMatrices[] = {
        {L"world", L"WorldMD"},
        {L"worldinverse", L"WorldIMD"},
        {L"worldtranspose", L"WorldTMD"},
        {L"worldinversetranspose", L"WorldITMD"},
        {L"worldview", L"WorldViewMD"},
        {L"worldviewinverse", L"WorldViewIMD"},
        {L"worldviewtranspose", L"WorldViewTMD"},
        {L"worldviewinversetranspose", L"WorldViewITMD"},
        {L"worldviewprojection", L"WorldViewProjMD"},
        {L"worldviewprojectioninverse", L"WorldViewProjIMD"},
        {L"worldviewprojectiontranspose", L"WorldViewProjTMD"},
        {L"worldviewprojectioninversetranspose", L"WorldViewProjITMD"},
    };
    if (!semantic) {
        return nullptr;
    }
    for (const auto& [matrix, fragment] : kMatrices) {
        // Whole texts are compared, so "worldview" does not stop at the "world" entry and the
        // order of the list has no effect.
        if (EqualsNoCase(semantic->View(), matrix)) {
            return Intern(fragment);
        }
    }
    return nullptr;
}

// Each stage lists its rows in their order: the first row that names an input wins, and the stages differ in
// which rows are automatic and how they are typed. The runs that several stages share stand once above.
void FragmentInputs::CreateDefaultVertexInputs() {
    Table& table = Tables()[kVertex];
    // Rows that share a semantic are told apart by name; a search by semantic gets the first, so
    // "NORMAL" leads to "Nm" and not to the automatic "Nm4f".
    AppendRows(table, {
                          {L"Pm", EType::Float3, L"POSITION", true},
                          {L"Nm", EType::Float3, L"NORMAL", true},
                          {L"Nm4f", EType::Float4, L"NORMAL", false},
                          {L"EdgeIndex", EType::Float, L"EDGENORMALINDEX", true},
                          {L"T", EType::Float3, L"TANGENT", true},
                          {L"Tm", EType::Float3, L"TANGENT", true},
                          {L"B", EType::Float3, L"BINORMAL", true},
                          {L"Bm", EType::Float3, L"BINORMAL", true},
                          {L"C_DW", EType::Int, L"COLOR0", false},
                          {L"C_4F", EType::Float4, L"COLOR0", false},
                          {L"C_DWm", EType::Int, L"COLOR0", true},
                          {L"C_4Fm", EType::Float4, L"COLOR0", true},
                      });
    // The empty suffix comes first so that a search by semantic, such as "TEXCOORD3", ends at the
    // plain "U3" row and not at a sized variant.
    static constexpr std::pair<const wchar_t*, EType> kComponents[] = {
        {L"", EType::Float2},   {L"_1", EType::Float},  {L"_2", EType::Float2},
        {L"_3", EType::Float3}, {L"_4", EType::Float4},
    };
    for (int n = 0; n < kTextureSets; ++n) {
        const wchar_t* semantic = Text(L"TEXCOORD" + std::to_wstring(n));
        for (const auto& [suffix, type] : kComponents) {
            // Five rows for each of eight sets, 40 in all. For n = 3 and "_2" the row is "U3_2", a
            // Float2 with semantic "TEXCOORD3" and index 3.
            AppendRow(table, {Text(L"U" + std::to_wstring(n) + suffix), type, semantic, true, n});
        }
    }
    AppendTextures(table, {L"Vt", L"Pw", L"Pv"}, false);
    AppendRow(table, {L"Pc", EType::Float4, L"SV_Position", false});
    AppendTextures(table, {L"Pt", L"Nw", L"Npt"}, false);
    AppendRow(table, {L"ViewNormalDepth", EType::Float4, L"TEXTURE", false});
    AppendTextures(table, {L"Tw", L"Tpt", L"Bw", L"Bpt"}, false);
    AppendTextures(table, kViewVectors, false);
    AppendRows(table, {
                          {L"gl_InstanceID", EType::Uint, L"SV_InstanceID", true},
                          {L"multiDrawID", EType::Int, L"multiDrawID", false},
                      });
    table.built = true;
}

void FragmentInputs::CreateDefaultGeometryInputs() {
    Table& table = Tables()[kGeometry];
    AppendRow(table, {L"inputs", EType::Struct, L"SV_PATCH", true});
    AppendTextures(table, {L"Vt", L"Pw", L"Pv"}, true);
    // The one automatic row among this stage's built-in rows; the others are varying.
    AppendRow(table, {L"Pc", EType::Float4, L"SV_Position", false});
    AppendTextures(table, {L"Nw"}, true);
    AppendTextures(table, kTangentFrame, true);
    AppendTextures(table, kViewVectors, true);
    AppendRow(table, {L"gl_PrimitiveIDIn", EType::Uint, L"SV_PrimitiveID", true});
    table.built = true;
}

void FragmentInputs::CreateDefaultPixelInputs() {
    Table& table = Tables()[kPixel];
    AppendTextures(table, {L"Vt", L"Pm", L"Pw", L"Pv", L"Pt"}, false);
    AppendRows(table, {
                          {L"PosS", EType::Float4, L"SV_Position", false},
                          {L"PosC", EType::Float4, L"TEXTURE", false, 3},
                      });
    AppendTextures(table, {L"Nm", L"Nw", L"Npt"}, false);
    AppendRow(table, {L"ViewNormalDepth", EType::Float4, L"TEXTURE", false});
    AppendTextures(table, {L"Tm", L"Tw", L"Tpt", L"Bm", L"Bw", L"Bpt"}, false);
    AppendTextures(table, kViewVectors, false);
    // "C_DW" is a Float4 here but an Int in the vertex table, so a type must be looked up in the
    // table of the right stage.
    AppendRows(table, {
                          {L"C_DW", EType::Float4, L"COLOR0", false},
                          {L"C_4F", EType::Float4, L"COLOR0", false},
                          {L"facingFactor", EType::Float, L"SV_FACE", false},
                          {L"isFrontFace", EType::Bool, L"SV_IsFrontFace", false},
                          {L"facingFactorVirtualDeviceDx10", EType::Float, L"SV_FACE", false},
                          {L"facingFactorVirtualDeviceDx11", EType::Float, L"SV_FACE", false},
                      });
    AppendTextureSets(table, L"", EType::Float3, false, true);
    // The names with and without a trailing 0 are two spellings for the same index 0.
    AppendRows(table, {
                          {L"UVFromGS0", EType::Float3, L"TEXTURE", false, 0},
                          {L"UVFromGS", EType::Float3, L"TEXTURE", false, 0},
                          {L"UVFromGS1", EType::Float3, L"TEXTURE", false, 1},
                          {L"ColorFromGS0", EType::Float4, L"TEXTURE", false, 0},
                          {L"ColorFromGS", EType::Float4, L"TEXTURE", false, 0},
                          {L"ColorFromGS1", EType::Float4, L"TEXTURE", false, 1},
                          {L"Coverage", EType::Uint, L"SV_Coverage", false},
                          {L"gl_PrimitiveID", EType::Uint, L"SV_PrimitiveID", true},
                      });
    table.built = true;
}

void FragmentInputs::CreateDefaultHullInputs() {
    Table& table = Tables()[kHull];
    // All built-in rows of this stage are varying, so a match with one of them yields
    // EVaryingInput.
    AppendRows(table, {
                          {L"inputs", EType::Struct, L"SV_PATCH", true},
                          {L"patchID", EType::Int, L"SV_OutputControlPointID", true},
                          {L"Vt", EType::Float3, L"TEXTURE", true},
                          {L"Pm", EType::Float3, L"POSITION", true},
                      });
    AppendTextures(table, {L"Pw", L"Pv", L"Nw"}, true);
    AppendRows(table, {
                          {L"EdgeIndex", EType::Float, L"TEXTURE", true},
                          {L"Nm", EType::Float3, L"TEXTURE", true},
                          {L"Nm4f", EType::Float4, L"TEXTURE", true},
                      });
    AppendTextures(table, kTangentFrame, true);
    AppendTextures(table, kViewVectors, true);
    AppendRow(table, {L"gl_PrimitiveID", EType::Uint, L"SV_PrimitiveID", true});
    AppendTextureSets(table, L"", EType::Float3, true, true);
    AppendRows(table, {
                          {L"C_4F", EType::Float4, L"TEXTURE", true},
                          {L"C_DW", EType::Float4, L"TEXTURE", true},
                      });
    table.built = true;
}

void FragmentInputs::CreateDefaultHullConstantInputs() {
    Table& table = Tables()[kHullConstant];
    // "patchID" has the semantic SV_PrimitiveID here but SV_OutputControlPointID in the hull
    // table. ParseInput copies the row's semantic into the input, so the stage passed to it
    // decides which one the input gets.
    AppendRows(table, {
                          {L"inputs", EType::Struct, L"SV_PATCH", true},
                          {L"patchID", EType::Int, L"SV_PrimitiveID", true},
                      });
    table.built = true;
}

void FragmentInputs::CreateDefaultDomainInputs() {
    Table& table = Tables()[kDomain];
    AppendRows(table, {
                          {L"patch", EType::Struct, L"SV_PATCH", true},
                          {L"patchConstants", EType::Struct, L"", true},
                          {L"bary", EType::Float3, L"SV_DomainLocation", true},
                          {L"Pm", EType::Float3, L"POSITION", true},
                      });
    AppendTextures(table, {L"Pw", L"Nw"}, true);
    AppendTextures(table, kTangentFrame, true);
    AppendTextures(table, kViewVectors, true);
    AppendTextureSets(table, L"", EType::Float3, true, true);
    AppendRow(table, {L"Pc", EType::Float4, L"SV_Position", false});
    AppendTextures(
        table, {L"Pt", L"Pb", L"Pmb", L"Nb", L"Tb", L"Bb", L"Vb", L"VbPm", L"VbLocal", L"U0b", L"U0bCompute"},
        false);
    // Starts at 1 because "U0b" is already in the list above, next to "U0bCompute".
    for (int n = 1; n < kTextureSets; ++n) {
        AppendRow(table, {Text(L"U" + std::to_wstring(n) + L"b"), EType::Float3, L"TEXTURE", false});
    }
    AppendTextures(table, {L"Pq", L"Pmq", L"Nq", L"Vq"}, false);
    // These rows, "U0q" to "U7q", carry no index, unlike the plain "U0" to "U7" rows of this
    // table.
    AppendTextureSets(table, L"q", EType::Float3, false, false);
    AppendRows(table, {
                          {L"C_4F", EType::Float4, L"TEXTURE", true},
                          {L"C_4Fb", EType::Float4, L"TEXTURE", false},
                          {L"C_4Fq", EType::Float4, L"TEXTURE", false},
                          {L"C_DW", EType::Float4, L"TEXTURE", true},
                          {L"C_DWb", EType::Float4, L"TEXTURE", false},
                          {L"C_DWq", EType::Float4, L"TEXTURE", false},
                          {L"gl_PrimitiveID", EType::Uint, L"SV_PrimitiveID", true},
                      });
    table.built = true;
}

} // namespace Vyr::Devices
