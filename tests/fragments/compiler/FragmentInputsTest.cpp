/*
 * Checks how shader inputs are classified against per-stage tables of default parameters, which
 * are reached through static calls and shared by the whole process. A parse looks for a row by the
 * input's name, joined with the device name where such a row exists, then by semantic, and writes
 * what it found back into the input. The tests also cover rows added by a host, the two-way domain
 * name map and the multi-draw fragment names. Because the tables outlive a test, the fixture
 * empties them first, and the shutdown test runs without the fixture to count the objects itself.
 */
#include "fragments/Builders.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/system/Sys.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Code = EInputParseCode;

/// Starts every test from tables that were never built.
class DefaultInputs : public SystemTest {
protected:
    // GoogleTest constructs a new fixture for every test, so this runs each time. Rows added by
    // one test would otherwise stay in the tables and upset the counts in the next.
    DefaultInputs() { FragmentInputs::UninitializeAll(); }

    // Every call makes a new parameter, so two results with the same name are still different
    // objects, which the removal checks rely on. A null semantic is passed on as null and not
    // interned.
    static AutoPtr<AParameter> Input(std::string_view name, const wchar_t* semantic = nullptr,
                                     EType type = EType::Float3) {
        return new AParameter(N(name), semantic ? Intern(semantic) : nullptr, type, false);
    }
};

TEST_F(DefaultInputs, FirstParseBuildsEveryTableWithItsRows) {
    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Vertex, Input("Pw"), N("VirtualDeviceGLCore")),
              Code::EAutoInput);
    // These totals are exact: a new built-in row also changes the counts in the host row test and
    // the sum in the shutdown test.
    EXPECT_EQ(FragmentInputs::VertexInputs().Count(), 70);
    EXPECT_EQ(FragmentInputs::GeometryInputs().Count(), 14);
    EXPECT_EQ(FragmentInputs::PixelInputs().Count(), 43);
    EXPECT_EQ(FragmentInputs::HullInputs().Count(), 28);
    EXPECT_EQ(FragmentInputs::HullConstantInputs().Count(), 2);
    EXPECT_EQ(FragmentInputs::DomainInputs().Count(), 59);

    // The rows that the families and the semantic lookups depend on.
    const AParameterSet& vertex = FragmentInputs::VertexInputs();
    // Row 26 is read by position, so a row inserted ahead of it breaks these four checks even when
    // all the names still resolve.
    EXPECT_EQ(TextOf(vertex[26]->Name()), "U2_4");
    EXPECT_EQ(TextOf(vertex[26]->Semantic()), "TEXCOORD2");
    EXPECT_EQ(vertex[26]->Index(), 2);
    EXPECT_EQ(vertex[26]->Type(), EType::Float4);
    EXPECT_EQ(TextOf(vertex[vertex.IndexOfSemantic(N("TEXCOORD3"))]->Name()), "U3");
    EXPECT_EQ(TextOf(vertex[vertex.IndexOfSemantic(N("SV_InstanceID"))]->Name()), "gl_InstanceID");
    const AParameterSet& pixel = FragmentInputs::PixelInputs();
    EXPECT_EQ(TextOf(pixel[pixel.IndexOfSemantic(N("SV_FACE"))]->Name()), "facingFactor");
    EXPECT_EQ(pixel[N("PosC")]->Index(), 3);
    // What a geometry stage hands on comes in the set its name gives, the first without a number.
    for (const auto& [name, set] :
         {std::pair{"UVFromGS", 0}, std::pair{"UVFromGS0", 0}, std::pair{"UVFromGS1", 1},
          std::pair{"ColorFromGS", 0}, std::pair{"ColorFromGS0", 0}, std::pair{"ColorFromGS1", 1}}) {
        EXPECT_EQ(pixel[N(name)]->Index(), set) << name;
    }
    // The same name has a different type in each stage, so a row can't be copied from one table to
    // another by name alone.
    EXPECT_EQ(pixel[N("C_DW")]->Type(), EType::Float4);
    EXPECT_EQ(vertex[N("C_DW")]->Type(), EType::Int);
    const AParameterSet& domain = FragmentInputs::DomainInputs();
    EXPECT_EQ(TextOf(domain[domain.IndexOfSemantic(N("SV_DomainLocation"))]->Name()), "bary");
    // Order matters here too: U0bCompute directly follows U0b, which puts U7b eight rows after U0b
    // (31 to 39), not seven.
    EXPECT_THAT(NamesOf(std::vector<AParameter*>{domain[31], domain[32], domain[39], domain[51]}),
                testing::ElementsAre("U0b", "U0bCompute", "U7b", "U7q"));
    // The domain stage reads a vertex's values from the patch; their interpolated forms are computed there.
    for (const auto& [name, varying] :
         {std::pair{"C_4F", true}, std::pair{"C_4Fb", false}, std::pair{"C_4Fq", false},
          std::pair{"C_DW", true}, std::pair{"C_DWb", false}, std::pair{"C_DWq", false},
          std::pair{"Pw", true}, std::pair{"U2", true}, std::pair{"Pc", false}, std::pair{"Pmb", false},
          std::pair{"U1b", false}, std::pair{"U7b", false}, std::pair{"Nq", false},
          std::pair{"U3q", false}}) {
        EXPECT_EQ(domain[N(name)]->IsVaryingInput(), varying) << name;
    }
}

// One parse and the state it leaves the input in. A null semantic means the input starts without
// one; a null semanticAfter means it still has none.
struct ParseCase {
    EShaderType stage;
    const char* name;
    const wchar_t* semantic;
    const char* device;
    Code code;
    const char* nameAfter;
    const char* semanticAfter;
};

TEST_F(DefaultInputs, ClassifyInputsByNameThenBySemantic) {
    using enum EShaderType;
    // With Dx11, facingFactor takes the row whose name ends in the device name; with GLCore it
    // keeps the plain name, and both gain SV_FACE from their row. A semantic match leaves name and
    // semantic as given, as for normalIn. TEXTURE in capitals doesn't match by semantic, although
    // the Pw row carries it, while texture does. Pm is known to Vertex but not to Compute.
    const ParseCase cases[] = {
        {Pixel, "facingFactor", nullptr, "VirtualDeviceDx11", Code::EAutoInput,
         "facingFactorVirtualDeviceDx11", "SV_FACE"},
        {Pixel, "facingFactor", nullptr, "VirtualDeviceGLCore", Code::EAutoInput, "facingFactor", "SV_FACE"},
        {Vertex, "Pw", nullptr, "", Code::EAutoInput, "Pw", "TEXTURE"},
        {Vertex, "Pm", nullptr, "", Code::EVaryingInput, "Pm", "POSITION"},
        {Vertex, "normalIn", L"normal", "", Code::EVaryingInput, "normalIn", "normal"},
        {Vertex, "colourIn", L"COLOR0", "", Code::EAutoInput, "colourIn", "COLOR0"},
        {Vertex, "other", L"TEXTURE", "", Code::EUnknownInput, "other", "TEXTURE"},
        {Pixel, "other", L"TEXTURE", "", Code::EUnknownInput, "other", "TEXTURE"},
        {Vertex, "other", L"texture", "", Code::EAutoInput, "other", "texture"},
        {Domain, "other", L"", "", Code::EVaryingInput, "other", ""},
        {Hull, "other", L"POSITION", "", Code::EVaryingInput, "other", "POSITION"},
        {HullConstant, "other", L"SV_PrimitiveID", "", Code::EVaryingInput, "other", "SV_PrimitiveID"},
        {Compute, "Pm", nullptr, "", Code::EUnknownInput, "Pm", nullptr},
        {Vertex, "nothing", L"NOSUCH", "", Code::EUnknownInput, "nothing", "NOSUCH"},
    };
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " in stage " + std::to_string(static_cast<int>(row.stage)));
        // Parsing changes the input's name, semantic and varying flag, so each case needs its own
        // parameter.
        const AutoPtr<AParameter> input = Input(row.name, row.semantic);
        EXPECT_EQ(FragmentInputs::ParseInput(row.stage, input, N(row.device)), row.code);
        EXPECT_EQ(TextOf(input->Name()), row.nameAfter);
        EXPECT_EQ(input->Semantic() ? TextOf(input->Semantic()) : "null",
                  row.semanticAfter ? row.semanticAfter : "null");
        // The flag is set for automatic inputs as well as varying ones, so it can't tell the two
        // apart; only the returned code does.
        EXPECT_EQ(input->IsVaryingInput(), row.code != Code::EUnknownInput);
    }
}

// A host's row added before the first compile must not keep the built-in rows away.
TEST_F(DefaultInputs, HostRowsGoBeforeTheBuiltInRows) {
    // The built-in Pw parses as EAutoInput, so getting EVaryingInput below shows that this row was
    // found first.
    const AutoPtr<AParameter> own = Input("Pw", L"POSITION");
    own->IsVaryingInput(true);
    FragmentInputs::AddDefaultInput(own, EShaderType::Vertex);
    FragmentInputs::AddDefaultInput(Input("Pw"), EShaderType::Vertex);
    FragmentInputs::AddDefaultInput(Input("extra"), EShaderType::HullConstant);

    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Vertex, Input("Pw"), N("")), Code::EVaryingInput);
    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Vertex, Input("Nm"), N("")), Code::EVaryingInput);
    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Pixel, Input("Vt"), N("")), Code::EAutoInput);
    // The two vertex adds raise the count by just one, from 70 to 71, and the add for HullConstant
    // leaves that table at 2.
    EXPECT_EQ(FragmentInputs::VertexInputs().Count(), 71);
    EXPECT_EQ(FragmentInputs::VertexInputs()[0], own.Get());
    EXPECT_EQ(FragmentInputs::HullConstantInputs().Count(), 2);

    // Only this very row goes, and an emptied table is built again.
    FragmentInputs::RemoveDefaultInput(Input("Pw"), EShaderType::Vertex);
    EXPECT_EQ(FragmentInputs::VertexInputs().Count(), 71);
    // Removal goes by object, not by name: the new Pw above left 71 rows, while own brings them
    // down to 70.
    FragmentInputs::RemoveDefaultInput(own, EShaderType::Vertex);
    EXPECT_EQ(FragmentInputs::VertexInputs().Count(), 70);
    // Copies the row pointers first, because each removal changes the table that the loop would
    // otherwise be walking.
    const auto rowsOf = [](AParameterSet& table) {
        return std::vector<AParameter*>(table.begin(), table.end());
    };
    for (AParameter* row : rowsOf(FragmentInputs::HullConstantInputs())) {
        FragmentInputs::RemoveDefaultInput(row, EShaderType::HullConstant);
    }
    EXPECT_EQ(FragmentInputs::HullConstantInputs().Count(), 2);
    for (AParameter* row : rowsOf(FragmentInputs::GeometryInputs())) {
        FragmentInputs::RemoveDefaultInput(row, EShaderType::Geometry);
    }
    EXPECT_EQ(FragmentInputs::GeometryInputs().Count(), 14);
}

TEST_F(DefaultInputs, NamesOfAnyLengthAreLookedUp) {
    const std::string name(3000, 'n');
    // The name to look up is 3017 characters long, 3000 plus the 17 of the device name, and must
    // be joined without being cut.
    const AutoPtr<AParameter> own = Input(name + "VirtualDeviceDx11");
    FragmentInputs::AddDefaultInput(own, EShaderType::Pixel);
    const AutoPtr<AParameter> input = Input(name);
    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Pixel, input, N("VirtualDeviceDx11")),
              Code::EAutoInput);
    EXPECT_EQ(input->Name(), own->Name());
    // This name differs only after its 3000th character, so a comparison that stopped there would
    // wrongly find the row above.
    EXPECT_EQ(FragmentInputs::ParseInput(EShaderType::Pixel, Input(name + "x"), N("VirtualDeviceDx11")),
              Code::EUnknownInput);
}

TEST_F(DefaultInputs, DomainNamesMapBothWays) {
    // A second mapping for the same name is kept behind the first rather than replacing it.
    FragmentInputs::AddDomainInputNameMap(N("Albedo"), N("AlbedoFirst"));
    FragmentInputs::AddDomainInputNameMap(N("Albedo"), N("AlbedoSecond"));
    FragmentInputs::AddDomainInputNameMap(N("Gloss"), N("GlossB"));
    EXPECT_EQ(FragmentInputs::FindDomainInputName(N("Albedo")), N("AlbedoFirst"));
    EXPECT_EQ(FragmentInputs::FindRealInputNameByDomainName(N("GlossB")), N("Gloss"));
    EXPECT_EQ(FragmentInputs::FindDomainInputName(nullptr), nullptr);
    // Removes just the first of the two mappings, so AlbedoSecond comes into view.
    EXPECT_TRUE(FragmentInputs::RemoveDomainInputNameMap(N("Albedo")));
    EXPECT_EQ(FragmentInputs::FindDomainInputName(N("Albedo")), N("AlbedoSecond"));
    FragmentInputs::ClearDomainInputNameMap();
    EXPECT_EQ(FragmentInputs::FindRealInputNameByDomainName(N("GlossB")), nullptr);
    // With the map cleared there is nothing to remove, which is reported as false.
    EXPECT_FALSE(FragmentInputs::RemoveDomainInputNameMap(N("Gloss")));
}

// An all-capitals spelling is accepted for a matrix semantic; one without a multi-draw fragment
// gives null, as does a null name.
TEST_F(DefaultInputs, MatrixSemanticsNameTheirMultiDrawFragments) {
    EXPECT_EQ(FragmentInputs::GetMultiDrawFragName(N("WorldViewProjection")), N("WorldViewProjMD"));
    EXPECT_EQ(FragmentInputs::GetMultiDrawFragName(N("WORLDINVERSETRANSPOSE")), N("WorldITMD"));
    EXPECT_EQ(FragmentInputs::GetMultiDrawFragName(N("viewprojection")), nullptr);
    EXPECT_EQ(FragmentInputs::GetMultiDrawFragName(nullptr), nullptr);
}

TEST(DefaultInputsAtShutdown, AreEmptiedByTheLastShutdown) {
    // Declared first so that it is destroyed last, after the shutdown has released its objects.
    const LeakCheck leaks;
    const int before = AParameter::NetObjectCount();
    ASSERT_TRUE(Sys::Initialize());
    // Taken after start-up, so that parameters made by Initialize aren't counted as table rows.
    const int running = AParameter::NetObjectCount();
    // The temporary is gone at the end of this statement, but the rows its constructor built
    // remain until shutdown.
    FragmentInputs();
    // The sum is 216 new parameters: each table owns separate objects, even for names that occur
    // in several stages.
    EXPECT_EQ(AParameter::NetObjectCount(), running + 70 + 14 + 43 + 28 + 2 + 59);
    Sys::Shutdown();
    EXPECT_EQ(AParameter::NetObjectCount(), before);
}

} // namespace
} // namespace Vyr::Test
