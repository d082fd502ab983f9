// Layers: names, descriptions and their mark, isolation, deletion with its
// question, the DTM maps after a deletion, and the dialog lists.
#include "dtm_test_support.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"

namespace
{

using dtm_test::ProjectFixture;

// Reaches the object's DTM maps, which only the terrain members fill.
class ProjectWithMaps : public CTMProjectFile
{
  public:
    using CTMProjectFile::CTMProjectFile;
    // Assigns both maps whole, so every call leaves exactly three entries, whatever was there
    // before: layers 1 and 3 with a DTM, layer 2 without.
    void Seed()
    {
        m_dtmLayers = {{1, 1}, {3, 3}};
        m_nonDtmLayers = {{2, 2}};
    }
    // The sum is 0 only when both maps are empty, so one comparison covers them together.
    size_t MapEntries() const { return m_dtmLayers.size() + m_nonDtmLayers.size(); }
};

class LayersTest : public ProjectFixture
{
  protected:
    // Layers 0, "A", "B", "C".
    std::unique_ptr<CTMProjectFile> ThreeLayers()
    {
        // Layer 0 exists in a new project, so A, B and C get the numbers 1, 2 and 3, which the
        // tests use directly.
        auto pf = Open(Path("layers.pro"));
        for (const char* name : {"A", "B", "C"})
            pf->NewLayer(name);
        return pf;
    }
    static void SetMark(CTMProjectFile& pf, int index)
    {
        // The mark is set by calling the engine directly: the object's own layer setters clear it,
        // as EveryDescriptionWrittenClearsTheMark shows.
        CTMProjectFile::Guard guard(pf);
        double d1 = 0, d2 = 0;
        int v[9] = {};
        // Reads the whole description first, so that writing it back changes nothing but the mark.
        ASSERT_EQ(TM_GetLayerInfo(index, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), 0);
        v[7] = 1; // position 10
        ASSERT_EQ(TM_SetLayerInfo(index, d1, d2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), 0);
    }
};

TEST_F(LayersTest, NewLayerCutsTheNameAndFindsAnExistingOneWithoutRegardToCase)
{
    auto pf = Open(Path("n.pro"));
    // Twenty letters go in and sixteen, A to P, are kept.
    const int made = pf->NewLayer("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(made, 1);
    EXPECT_STREQ(pf->GetLayerName(1), "ABCDEFGHIJKLMNOP");
    // Cut to sixteen characters, this is the name of layer 1 again, so its number comes back and
    // no layer is added.
    EXPECT_EQ(pf->NewLayer("ABCDEFGHIJKLMNOPxyz"), 1);
    EXPECT_EQ(pf->NewLayer("abcdefghijklmnop"), 1);
    EXPECT_EQ(pf->GetLayerCount(), 2);
    EXPECT_EQ(pf->FindLayer("abcdefghijklmnop"), 1);
    EXPECT_EQ(pf->FindLayer("none"), -1);
    EXPECT_STREQ(pf->GetLayerName(-1), "ABCDEFGHIJKLMNOP"); // the current layer
    int c1 = 0, c2 = 0;
    pf->GetNewLayerColours(&c1, &c2);
    EXPECT_EQ(c1, 14);
    EXPECT_EQ(pf->GetLayerColour(1), 14);
}

TEST_F(LayersTest, DeleteLayerZeroEmptiesItAndKeepsIt)
{
    auto pf = ThreeLayers();
    AddPoint(*pf, 0, 0, 0, 0);
    // An object on another layer shows that only layer 0 is emptied.
    AddPoint(*pf, 1, 1, 1, 2);
    ASSERT_TRUE(pf->DeleteLayer(0, 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(pf->GetLayerCount(), 4);
    // The index is the input of GetLayerInfo; the other fields are filled from the layer it names.
    TMLayerInfo info{};
    info.index = 0;
    ASSERT_TRUE(pf->GetLayerInfo(&info));
    EXPECT_EQ(info.objectCount, 0);
    info.index = 2;
    ASSERT_TRUE(pf->GetLayerInfo(&info));
    EXPECT_EQ(info.objectCount, 1);
}

TEST_F(LayersTest, CancelDeletesNothingAndSucceeds)
{
    auto pf = ThreeLayers();
    AddPoint(*pf, 1, 1, 1, 2);
    // The reply that the fixture gives to the question box.
    answer = IDCANCEL;
    // Cancelling counts as success, so a caller can't tell from the return value that the layer is
    // still there. The name is found without regard to case, and the box shows it as stored: B.
    ASSERT_TRUE(pf->DeleteLayer("b", 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Layer B will be deleted, inclusive all objects");
    EXPECT_EQ(pf->GetLayerCount(), 4);
    EXPECT_EQ(pf->GetObjectCount(), 1);
    // An unknown name and a negative index both fail, unlike a cancelled deletion.
    EXPECT_FALSE(pf->DeleteLayer("none", 0));
    EXPECT_FALSE(pf->DeleteLayer(-1, 0));
}

// Deleting a layer renumbers the later ones: the DTM maps, kept by number,
// are emptied, as a reset of the layers does.
TEST_F(LayersTest, DeletingALayerEmptiesTheDtmMaps)
{
    // Built directly rather than with Open, because the maps can only be reached through the
    // derived class.
    ProjectWithMaps pf(Path("m.pro").c_str(), 1, 0, 0);
    for (const char* name : {"A", "B", "C"})
        pf.NewLayer(name);
    pf.Seed();
    ASSERT_TRUE(pf.DeleteLayer(1, 0));
    EXPECT_EQ(pf.MapEntries(), 0u);
    // B has moved from number 2 to 1, so an entry kept under its old number would now speak of C.
    EXPECT_STREQ(pf.GetLayerName(1), "B");

    // A refused deletion keeps them and says so.
    pf.Seed();
    {
        CTMProjectFile::Guard guard(pf);
        // Only the next call of TM_DeleteLayer fails; the deletion above has already run and isn't
        // affected.
        TM_TestFailNext("TM_DeleteLayer", 1, TM_OUT_OF_RANGE);
    }
    EXPECT_FALSE(pf.DeleteLayer(1, 1));
    EXPECT_EQ(pf.MapEntries(), 3u);
    // The question comes first and the refusal second. The earlier deletion, called with 0, added
    // no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Could not delete layer B");
    EXPECT_EQ(boxes[1].type, MB_ICONWARNING);

    // Layers 0, B and C are left, so 7 is clamped to 2, the highest number.
    pf.ResetLayers(7);
    EXPECT_EQ(pf.MapEntries(), 0u);
    EXPECT_EQ(pf.GetCurrentLayer(), 2);
}

TEST_F(LayersTest, CurrentLayerIndexIsClampedToTheLayers)
{
    auto pf = Open(Path("one.pro"));
    // With layer 0 alone, every index is clamped to 0.
    pf->SetCurrentLayerIndex(5);
    EXPECT_EQ(pf->GetCurrentLayer(), 0);
    auto three = ThreeLayers();
    ASSERT_TRUE(three->SetCurrentLayerIndex(2));
    EXPECT_EQ(three->GetCurrentLayer(), 2);
    // SelectLayerIndex returns the index it settled on, after clamping, where SetCurrentLayerIndex
    // only tells of success.
    EXPECT_EQ(three->SelectLayerIndex(-4), 0);
    EXPECT_EQ(three->GetCurrentLayer(), 0);
    EXPECT_EQ(three->MakeLayerCurrent("C"), 3);
    EXPECT_EQ(three->MakeLayerCurrent("none"), -1);
    // The new layer comes after C, as number 4, and becomes the current one.
    three->CreateSurveyLinesLayer();
    EXPECT_EQ(three->GetCurrentLayer(), 4);
    EXPECT_STREQ(three->GetLayerName(4), "SURVEYLINES");
}

TEST_F(LayersTest, SetLayerColoursWithOneColourSetsBoth)
{
    auto pf = ThreeLayers();
    pf->SetLayerColours(2, 3);
    int c1 = 0, c2 = 0;
    // Null is accepted for the values that aren't wanted.
    ASSERT_TRUE(pf->GetLayerInfo(2, &c1, &c2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(c2, 3);
    pf->SetLayerColours(2, 5, 6);
    ASSERT_TRUE(pf->GetLayerInfo(2, &c1, &c2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c1, 5);
    EXPECT_EQ(c2, 6);
}

TEST_F(LayersTest, EveryDescriptionWrittenClearsTheMark)
{
    using Writer = void (*)(CTMProjectFile&);
    // Lambdas without captures convert to plain function pointers, so a table can hold them. Each
    // writes to layer 1, the one that is marked; a new member that writes a description belongs in
    // this list.
    const Writer writers[] = {
        [](CTMProjectFile& pf) { pf.SetLayerColours(1, 4); },
        [](CTMProjectFile& pf) { pf.SetLayerVisible(1, 1); },
        [](CTMProjectFile& pf) {
            pf.SetLayerLocked(1, 1);
            EXPECT_TRUE(pf.IsLayerLocked(1));
        },
        [](CTMProjectFile& pf) { pf.SetLayerInfo(1, 2, 2, 1, 0, 0, 0); },
        [](CTMProjectFile& pf) { pf.SetLayerLinkSettings(1, 0); },
        [](CTMProjectFile& pf) {
            TMLayerInfo info{};
            info.index = 1;
            pf.GetLayerInfo(&info);
            // Hands back the description just as it was read: the mark goes even when nothing else
            // changes.
            pf.SetCurrentLayer(&info);
        },
    };
    auto pf = ThreeLayers();
    for (size_t k = 0; k < std::size(writers); ++k) {
        // Set again and checked before each writer, since the one before has cleared it; otherwise
        // only the first would be tested.
        SetMark(*pf, 1);
        ASSERT_TRUE(pf->IsLayerMarked(1));
        writers[k](*pf);
        EXPECT_FALSE(pf->IsLayerMarked(1)) << "writer " << k;
    }
}

TEST_F(LayersTest, AVisibleLayerIsNotVisibleWhileAnotherIsIsolated)
{
    auto pf = ThreeLayers();
    EXPECT_TRUE(pf->IsLayerVisible(1));
    EXPECT_EQ(pf->GetIsolatedLayer(), -1);
    // Isolating layer 2 hides layer 1 without touching the visible flag of layer 1.
    ASSERT_TRUE(pf->SetLayerInfo(2, 14, 14, 1, 0, 1, 0));
    EXPECT_EQ(pf->GetIsolatedLayer(), 2);
    EXPECT_FALSE(pf->IsLayerVisible(1));
    EXPECT_TRUE(pf->IsLayerVisible(2));
    TMLayerInfo info{};
    info.index = 2;
    ASSERT_TRUE(pf->GetLayerInfo(&info));
    EXPECT_EQ(info.isolated, 1);
    EXPECT_STREQ(info.name, "B");
    EXPECT_EQ(pf->ClearLayerIsolation(), 0);
    // Layer 1 shows again without being switched on, so its own flag came through the isolation
    // unchanged.
    EXPECT_TRUE(pf->IsLayerVisible(1));
    // With no layer isolated, the layer's own flag decides.
    pf->SetLayerVisible(1, 0);
    EXPECT_FALSE(pf->IsLayerVisible(1));
}

TEST_F(LayersTest, LinkSettingsSetTheLinkFlagAndTheLinkOption)
{
    auto pf = ThreeLayers();
    ASSERT_TRUE(pf->SetLayerLinkSettings(3, 1));
    EXPECT_TRUE(pf->IsLayerLinked(3));
    {
        CTMProjectFile::Guard guard(*pf);
        double d[3];
        int i[10];
        char s[4][256];
        ASSERT_EQ(TM_GetLinkSettings(d, i, s), 0);
        EXPECT_EQ(i[3], 1);
    }
    ASSERT_TRUE(pf->SetLayerLinkSettings(3, 0));
    EXPECT_FALSE(pf->IsLayerLinked(3));
}

TEST_F(LayersTest, ListsCarryEveryLayerWithItsIndex)
{
    auto pf = ThreeLayers();
    // With skip 1 the lists leave out layer 0 and start at layer 1; skip 0 lists all four layers.
    for (int skip : {0, 1}) {
        CComboBox combo;
        // The stale entries show that each fill empties its target first; one left over would
        // shift every row.
        combo.AddString("stale");
        CListBox list;
        list.AddString("stale");
        CStringArray names;
        CDWordArray indices;
        names.Add("stale");
        const int expected = 4 - skip;
        EXPECT_EQ(pf->FillLayerComboBox(&combo, skip), expected);
        EXPECT_EQ(pf->FillLayerListBox(&list, skip), expected);
        EXPECT_EQ(pf->GetLayerNames(names, indices, skip), expected);
        // Redraw must be on again after the fill, or the list would stop painting.
        EXPECT_TRUE(list.IsRedrawEnabled());
        for (int k = 0; k < expected; ++k) {
            // The row and the layer number differ by skip: with skip 1, row 0 holds layer 1.
            // Callers therefore need the item data, not the row, to find the layer.
            const int layer = k + skip;
            const CString name = pf->GetLayerName(layer);
            CString text;
            combo.GetLBText(k, text);
            EXPECT_EQ(text, name);
            EXPECT_EQ(combo.GetItemData(k), static_cast<DWORD_PTR>(layer));
            list.GetText(k, text);
            EXPECT_EQ(text, name);
            EXPECT_EQ(list.GetItemData(k), static_cast<DWORD_PTR>(layer));
            EXPECT_EQ(names[k], name);
            EXPECT_EQ(indices[k], static_cast<DWORD>(layer));
        }
    }
}

} // namespace
