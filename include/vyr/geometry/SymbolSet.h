#pragma once

#include "vyr/geometry/RenderGeom.h"
#include "vyr/geometry/Symbol.h"

namespace Vyr::Devices {

class ARenderTexture;
class AVirtualDevice;
class SimpleMesh;

/// Many symbols, drawn at once as one quad each.
///
/// Fill the set, give it a catalogue and call `Update`: drawing and picking use the mesh of the last update.
/// All four vertices of a quad hold the symbol's position and colour. Texture-coordinate set 0 is the
/// corner's offset, from -0.5 to 0.5, by which the effect spreads the quad; set 1 is its place in the
/// catalogue. One thread at a time changes or draws a set; several may pick an updated one.
class VYR_DEVICES_API ASymbolSet : public IRenderGeom, public IClone, public NetObjectCountImpl<ASymbolSet> {
public:
    VYR_OBJECT(ASymbolSet, IRenderGeom, L"ASymbolSet")

    /// Hints for whoever sets up the effect; they do not enter the vertices.
    enum class EStyle : std::uint32_t {
        None = 0,
        Colorable = 0x1,
        Shadeable = 0x2,
        ScreenSpace = 0x10000,
        SizePerSymbol = 0x20000,
    };

    static constexpr int kVerticesPerSymbol = 4;
    static constexpr int kTrianglesPerSymbol = 2;

    /// Holds the device, on which the mesh is built.
    explicit ASymbolSet(AVirtualDevice* device);
    /// Either kind of copy has a mesh of its own.
    ASymbolSet(const ASymbolSet& other);
    ASymbolSet& operator=(const ASymbolSet& other);
    ~ASymbolSet() override;
    ASymbolSet* Clone() const override;

    /// @name Symbols
    /// Indices are not checked.
    /// @{
    virtual int Count() const { return mSymbols.Count(); }
    /// Always 0: a set cannot be asked to reserve room, and grows as it needs to.
    virtual int Capacity() const { return 0; }
    /// 1, or 0 when memory runs out.
    virtual int Add(const ASymbol& symbol);
    virtual void RemoveAt(int index);
    virtual void Clear();
    /// Has the model box computed anew, since the caller may move the symbol.
    virtual ASymbol& operator[](int index);
    const ASymbol& operator[](int index) const { return mSymbols[index]; }
    /// @}

    /// @name Style
    /// A new set is colourable and nothing else.
    /// @{
    virtual EStyle SymbolStyle() const { return mStyle; }
    virtual void SymbolStyle(EStyle style) { mStyle = style; }
    virtual bool IsScreenSpace() const { return HasAny(mStyle, EStyle::ScreenSpace); }
    virtual void IsScreenSpace(bool on) { SetBits(mStyle, EStyle::ScreenSpace, on); }
    virtual bool IsShadeable() const { return HasAny(mStyle, EStyle::Shadeable); }
    virtual void IsShadeable(bool on) { SetBits(mStyle, EStyle::Shadeable, on); }
    virtual bool IsColorable() const { return HasAny(mStyle, EStyle::Colorable); }
    virtual void IsColorable(bool on) { SetBits(mStyle, EStyle::Colorable, on); }
    virtual bool SizePerSymbol() const { return HasAny(mStyle, EStyle::SizePerSymbol); }
    virtual void SizePerSymbol(bool on) { SetBits(mStyle, EStyle::SizePerSymbol, on); }
    /// @}

    /// The texture whose atlas has the symbols' charts. Not held: it must outlive the calls of `Update`.
    virtual ARenderTexture* Catalog() const { return mCatalog; }
    virtual void Catalog(ARenderTexture* catalog) { mCatalog = catalog; }

    /// Builds the mesh from the present symbols. One that has no chart shows the whole catalogue. The set is
    /// left without a mesh when the device cannot take so many.
    virtual void Update();

    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }

    EPrimitiveType PrimitiveType() const override { return EPrimitiveType::Symbols; }
    void PrimitiveType(EPrimitiveType) override {}
    int PrimitiveCount() const override { return kTrianglesPerSymbol * mSymbols.Count(); }
    int VertexCount() const override;
    using IRenderGeom::VertexFormat;
    AVertexFormat* VertexFormat() const override;
    bool ComputeMissingVertexData(AVertexFormat* required, int lod) override;

    /// Around the symbols' positions, whatever their sizes. It follows the symbols without an `Update`.
    const Box3& ModelBox() const override;
    void ModelBox(const Box3& box) override { mModelBox = box; }

    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    void StampSubResource(int subResource, int frameStamp) override;

    /// Draws as many quads as the set has symbols, but no more than the last update built.
    void Draw(ADrawContext& context, int lod) override;
    void Draw(ADrawContext& context, int lod, int start, int count) override;

    /// Tests the anchors, not the quads: once for the set at item level, or for a vertex hit on each symbol.
    /// A set has no facets or edges.
    bool SelectTest(ADrawContext& context, const SelectionContext& selection, NodeState& state,
                    const ADevMatrix* world, const ALocale* locale, IRenderItem* item,
                    IIntersectionList* hits) override;

private:
    AutoPtr<AVirtualDevice> mDevice; ///< First, so that it outlives the mesh.
    SymbolList mSymbols;
    AutoPtr<SimpleMesh> mMesh;
    UString* mName = nullptr;
    mutable Box3 mModelBox;
    ARenderTexture* mCatalog = nullptr;
    EStyle mStyle = EStyle::Colorable;
};

VYR_FLAGS(ASymbolSet::EStyle)

} // namespace Vyr::Devices
