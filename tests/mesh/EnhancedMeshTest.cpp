/*
 * Checks how EnhancedMeshHelper reads text mesh files, builds meshes from them and merges the edge
 * data attached to several meshes into one texture. Load writes a text to a scratch file and
 * returns the mesh made from it, ItemsOf wraps such meshes for merging, and EdgeData reads the
 * resulting texture back. That texture is a single row: a texel with the counts of texels, normals
 * and triangles, then the normals, then one texel of three edge references for each triangle. A
 * reference is the one-based number of the first normal of a pair, or 0 for none.
 */
#include "mesh/MeshFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestAllocator.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using Utilities::EnhancedMeshHelper;

// Mixes line ends, spacing, signs and exponents on purpose; 1e-60 is too small for a float and
// reads as 0. The tests append further sections, so the text has to end with a line break.
const std::string kQuad =
    "vertex_data 4\r\n(0,0,0) (1, 0, 0)\r\n( 1 ,1e0,0)(+0,1,1e-60)\r\nindex_data\r\n0 1 2 0 2 3\r\n";

class EnhancedMesh : public MeshTest {
protected:
    std::wstring Write(const std::string& text) { return std::wstring(mFolder.Write("mesh", text).View()); }

    // Returns null for a refused file. Every call writes the same scratch file, so a mesh must not
    // depend on the file once it is loaded. The returned AutoPtr keeps the mesh alive after the
    // list is gone.
    AutoPtr<SimpleMesh> Load(const std::string& text, bool interleaved = true) {
        _ArrayList<EnhancedMeshHelper::SMeshFileProperties> files;
        files.Add(EnhancedMeshHelper::SMeshFileProperties(Write(text).c_str()));
        EnhancedMeshHelper().LoadEnhancedMesh(*mDevice, files, interleaved);
        return files[0].mesh;
    }

    // Gives the texels in row order, or nothing if the mesh has no edge data.
    static std::vector<Vector> EdgeData(const IRenderGeom* geometry) {
        ASimpleTexture* texture = EnhancedMeshHelper::EnhancedMeshDataTexture(geometry);
        if (!texture) {
            return {};
        }
        const std::unique_ptr<AMappableRaster, CallDelete> raster(texture->FaceRaster(0));
        // Declared after the raster so that it is unmapped before the raster is deleted.
        const MappedRaster mapped(*raster, EAccessFlags::Read);
        // The step between texels is three or four floats depending on the format; the fourth
        // float is skipped, so both formats compare alike.
        const FieldView<const Vector> texels(reinterpret_cast<const float*>(mapped.Row(0)),
                                             texture->Format() == EFORMAT_R32G32B32_FLOAT ? 3 : 4,
                                             texture->Width());
        std::vector<Vector> values;
        std::ranges::copy(texels, std::back_inserter(values));
        return values;
    }

    // The order of the meshes matters: merged normals and triangles follow it.
    static ListOfRenderables ItemsOf(std::initializer_list<SimpleMesh*> meshes) {
        ListOfRenderables items;
        for (SimpleMesh* mesh : meshes) {
            items.Add(new RenderItem);
            items[items.Count() - 1]->RenderGeometry(mesh);
        }
        return items;
    }

    // Read at each Load and merge, so a test that needs other caps must replace it before its
    // first Load.
    AVirtualDevice* mDevice = CreateDiagDevice();
    Vyr::Test::ScratchFolder mFolder;
};

TEST_F(EnhancedMesh, PadsShortSectionsInBothLayouts) {
    for (const bool interleaved : {false, true}) {
        const auto mesh = Load(
            kQuad + "texture_data -7\n(0.5,1)\nbinormal_data 2000000000\n(0,0,1) (0,1,0) (1,0", interleaved);
        ASSERT_NE(mesh, nullptr);
        AVertexBuffer* vertices = mesh->VertexBuffer();
        // Apart, the streams are position, normal, texture coordinate and binormal. The normal is
        // there although the file has no section for it.
        EXPECT_EQ(vertices->StreamCount(), interleaved ? 1 : 4);
        EXPECT_EQ(mesh->PrimitiveCount(), 2);
        EXPECT_THAT(Read(vertices, EVertexFieldUsage::Position),
                    ElementsAre(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)));
        EXPECT_EQ(Read(vertices, EVertexFieldUsage::Normal), std::vector(4, Vector(0.0f)));
        EXPECT_EQ(Read<vec2<float>>(vertices, EVertexFieldUsage::TexCoord),
                  (std::vector<vec2<float>>{{0.5f, 1}, {0, 0}, {0, 0}, {0, 0}}));
        EXPECT_THAT(Read(vertices, EVertexFieldUsage::Binormal),
                    ElementsAre(Vector(0, 0, 1), Vector(0, 1, 0), Vector(0.0f), Vector(0.0f)));
        EXPECT_THAT(ToUtf8(mesh->Name()->View()), testing::MatchesRegex("meshdata0_[0-9A-F]{16}_drevon"));
    }
}

TEST_F(EnhancedMesh, RefusesFilesWithoutUsablePositions) {
    // In turn: no section, numbers without parentheses, a coordinate that is not finite, an index
    // past the only vertex, and a negative index.
    for (const char* text :
         {"", "vertex_data 3\n1 2 3\n", "vertex_data\n(nan,0,0)", "vertex_data\n(0,0,0)\nindex_data\n0 0 1",
          "vertex_data\n(0,0,0)\nindex_data\n0 0 -1"}) {
        EXPECT_EQ(Load(text), nullptr) << text;
    }
}

TEST_F(EnhancedMesh, StoresNoMeshWhoseBuffersCannotBeMade) {
    // The blocks that can be had hold one field, but not whole vertices.
    constexpr int kVertices = 4000;
    std::string text = "vertex_data " + std::to_string(kVertices) + "\n";
    for (int i = 0; i < kVertices; ++i) {
        text += "(0,0,0)";
    }
    Vyr::Test::TestAllocator allocator;
    // Blocks of this size and above fail. Interleaved vertices hold at least a position and a
    // normal, so 4000 of them reach the limit, while a stream of positions alone needs half as
    // much.
    allocator.FailFrom(2 * kVertices * sizeof(Vector));
    EXPECT_NE(Load(text, false), nullptr);
    EXPECT_EQ(Load(text, true), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("Out of memory."));

    // Nor may the positions that did fit pass for the mesh.
    allocator.FailFrom(kVertices * sizeof(Vector) / 2);
    Utilities::SEnhancedMeshFile file;
    EXPECT_FALSE(EnhancedMeshHelper::ReadEnhancedMeshFile(Write(text).c_str(), file));
}

TEST_F(EnhancedMesh, ReadsAcrossTheWindowsOfALargeFile) {
    // The long filler pushes the keyword and the numbers far apart. The lines after it grow with
    // their numbers, so the borders between windows can fall at different places within a value.
    std::string text = std::string(600000, '#') + " vertex_data\n" + std::string(600000, ' ');
    for (int i = 0; i < 50000; ++i) {
        text += "(" + std::to_string(i) + ".25, -1e0,2)\n";
    }
    Utilities::SEnhancedMeshFile file;
    ASSERT_TRUE(EnhancedMeshHelper::ReadEnhancedMeshFile(Write(text).c_str(), file));
    ASSERT_EQ(file.positions.Count(), 50000);
    for (int i = 0; i < 50000; ++i) {
        // A quarter is exact in a float at these sizes, so the values can be compared for
        // equality.
        ASSERT_EQ(file.positions[i], Vector(static_cast<float>(i) + 0.25f, -1, 2));
    }
}

TEST_F(EnhancedMesh, GivesAHeaderToItsLongestKeywordAndKeepsTheOrder) {
    Utilities::SEnhancedMeshFile file;
    const auto path = Write(
        "# the vertex_data follow (1,1,1)\n(0,0,0)\nedgenormal_data\n(0,0,1)\nedgeflagsindex_data\n5 6 "
        "7\nnormal_data\n(1,0,0)\n");
    ASSERT_TRUE(EnhancedMeshHelper::ReadEnhancedMeshFile(path.c_str(), file));
    // The rest of a header line is skipped, so (1,1,1) is no position. The edge keywords contain
    // normal_data and index_data, yet must not fill those lists, and the normal_data at the end
    // comes too late in the order to count.
    EXPECT_THAT((std::array{file.positions.Count(), file.normals.Count(), file.indices.Count(),
                            file.edgeNormals.Count(), file.edgeNormalIndices.Count()}),
                ElementsAre(1, 0, 0, 1, 3));
    // A file that is not there, or a folder, is no mesh.
    for (const char* name : {"none", ""}) {
        EXPECT_FALSE(EnhancedMeshHelper::ReadEnhancedMeshFile(mFolder.Path(name).Text(), file)) << name;
    }
    EXPECT_FALSE(EnhancedMeshHelper::ReadEnhancedMeshFile(nullptr, file));
}

TEST_F(EnhancedMesh, ConsolidatesEdgeDataTriangleByTriangle) {
    const Vector a(1, 0, 0), b(0, 1, 0), none(0.0f);
    // The first names a pair too many; the last has data for only one of its two triangles.
    const auto flagged =
        Load(kQuad + "edgenormal_data\n(1,0,0)(0,1,0)(1,0,0)(0,1,0)\nedgeflags_data\n1 0 2 0 1 1");
    const auto plain = Load(kQuad);
    const auto indexed = Load(kQuad + "edgenormal_data\n(0,1,0)(1,0,0)\nedgeflagsindex_data\n1 0 -1");
    // Only a flag of 1 takes a pair, in order of appearance: the first gets normals 1 and 2, the
    // second 3 and 4, and the third finds none left and becomes 0. The flag 2 counts as unset.
    EXPECT_THAT(EdgeData(flagged),
                ElementsAre(Vector(7, 4, 2), a, b, a, b, Vector(1, 0, 0), Vector(0, 3, 0)));

    const AutoPtr<SimpleMesh> merged = new SimpleMesh;
    EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*mDevice, *merged, ItemsOf({plain}));
    // Meshes without edge data leave the merged mesh without a texture.
    EXPECT_THAT(EdgeData(merged), testing::IsEmpty());
    EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*mDevice, *merged,
                                                          ItemsOf({flagged, plain, indexed}));
    // Holding it keeps the earlier texture alive while the next merge asks for the same name.
    const AutoPtr<ASimpleTexture> earlier = EnhancedMeshHelper::EnhancedMeshDataTexture(merged);
    // The same geometry and size give the same name, but must not give the earlier texture.
    EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*mDevice, *merged,
                                                          ItemsOf({indexed, plain, flagged}));
    // Merged references move up by the normals that come before them: the flagged quad follows
    // two, so its 1 and 3 become 3 and 5. In the indexed quad, index 0 becomes reference 1, while
    // 1 would need a third normal and -1 means none. Triangles without data still take a texel,
    // which keeps the later ones in step.
    EXPECT_THAT(EdgeData(merged), ElementsAre(Vector(13, 6, 6), b, a, a, b, a, b, Vector(0, 1, 0), none, none,
                                              none, Vector(3, 0, 0), Vector(0, 5, 0)));
}

TEST_F(EnhancedMesh, ConsolidationDropsReferencesPastAnItemsOwnNormals) {
    // A host's data: two normals, and one triangle whose references name pairs 1-2, 2-3 and 3-4.
    const Vector texels[] = {{4, 2, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
    AutoPtr<ASimpleTexture> texture;
    mDevice->Caches().Textures().Acquire(KString(L"hostEdgeData"),
                                         {.width = std::ssize(texels), .format = EFORMAT_R32G32B32_FLOAT},
                                         texels, EResizeMethod::KeepSize, texture);
    ASSERT_NE(texture, nullptr);
    const AutoPtr<SimpleMesh> host = Load(kQuad), plain = Load(kQuad);
    host->AddRefCountedAttachment(EnhancedMeshHelper::MeshEdgeDataAttachmentID(), texture);

    const AutoPtr<SimpleMesh> merged = new SimpleMesh;
    EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*mDevice, *merged, ItemsOf({plain, host}));
    const Vector none(0.0f);
    // Reference 1 stays, as the plain quad adds no normals before it. References 2 and 3 need a
    // third and a fourth normal and become 0, so that they cannot reach another item's normals.
    EXPECT_THAT(EdgeData(merged), ElementsAre(Vector(7, 2, 4), Vector(1, 0, 0), Vector(0, 1, 0), none, none,
                                              Vector(1, 0, 0), none));
}

TEST_F(EnhancedMesh, KeepsItsEdgeDataInWiderTexelsWhereItMust) {
    DiagnosticSetup setup;
    // Without three-float texels the data must move to four-float ones with the same contents.
    setup.caps.missingFormats.set(EFORMAT_R32G32B32_FLOAT);
    mDevice = CreateDiagDevice(setup);
    const auto mesh = Load(kQuad + "edgenormal_data\n(1,0,0)(0,1,0)\nedgeflags_data\n0 0 0 0 1 0");
    const AutoPtr<SimpleMesh> merged = new SimpleMesh;
    EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*mDevice, *merged, ItemsOf({mesh}));

    ASSERT_THAT(EdgeData(merged), ElementsAre(Vector(5, 2, 2), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0.0f),
                                              Vector(0, 1, 0)));
    EXPECT_EQ(EnhancedMeshHelper::EnhancedMeshDataTexture(merged)->Format(), EFORMAT_R32G32B32A32_FLOAT);
}

// The data of this quad take a texel for each normal and two more: a row that the device allows holds them up
// to its last texel, and no further.
TEST_F(EnhancedMesh, GetsNoEdgeDataThatOneRowCannotHold) {
    const int limit = mDevice->Caps()->TextureSizeLimits(ETextureType::Texture2D).x;
    for (const int normals : {limit - 2, limit - 1}) {
        std::string text = kQuad + "edgenormal_data\n";
        for (int i = 0; i < normals; ++i) {
            text += "(0,0,1)";
        }
        // Flags for one triangle only, so the two extra texels are the counts and that triangle.
        const auto mesh = Load(text + "\nedgeflags_data\n1 1 1");
        ASSERT_NE(mesh, nullptr);
        const ASimpleTexture* texture = EnhancedMeshHelper::EnhancedMeshDataTexture(mesh);
        // One normal too many costs the mesh its edge data, but the mesh itself still loads.
        EXPECT_EQ(texture ? texture->Width() : 0, normals + 2 == limit ? limit : 0) << normals;
    }
}

TEST_F(EnhancedMesh, SharesOneTessellationStageSet) {
    ShaderStageSet* stages = EnhancedMeshHelper::CreateEnhancedMeshTessellationShaderStage();
    EXPECT_EQ(stages->Flags(), ToBits(EStageFlags::UseTessellationShader));
    // The second call returns the same object, so a change made through one pointer would show for
    // every user.
    EXPECT_EQ(EnhancedMeshHelper::CreateEnhancedMeshTessellationShaderStage(), stages);
}

} // namespace
} // namespace Vyr::Devices
