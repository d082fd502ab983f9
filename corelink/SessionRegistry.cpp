// The session's registry form: its own values in the store's key, the four
// definitions under their keys beside it, and the list of project files in
// place of the lines, which loading reads again from those files.
#include "corelink/Session.h"

#include "foundation/HVLRegistry.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Save and load must use the same format for a value, since the padding is part of its name: index
// 7 gives "MRU07" with "%02d", but two spaces before the 7 with "%3d". The cast makes the argument
// the int that "%d" expects.
CString Name(const char* format, INT_PTR i)
{
    CString name;
    name.Format(format, static_cast<int>(i));
    return name;
}

// Loading compares the stored number with 3 to decide whether main lines are read, so 7 lets them
// come back.
constexpr int kRegistryVersion = 7;

// A selection entry as read, with the reversal stored beside it.
struct ReadEntry
{
    sSelectedLine entry;
    bool reversed = false;
    // Set once a selection entry has claimed this item, so that a second entry with the same file
    // and record goes on to the next one.
    bool taken = false;
};

} // namespace

// Counts bound the numbered values on loading. Nothing is deleted here, so values left from a
// longer list are kept out by the smaller count alone.
void CSession::SaveToRegistry(CHVLRegistry& store)
{
    store.SetValue("Version", kRegistryVersion);
    store.SetValue("StoreWaterColumnData", (m_stateFlags & eStoreWaterColumnData) != 0);
    store.SetValue("SequenceNr", static_cast<int>(SequenceNr));
    store.SetValue("UniqueCounter", static_cast<int>(UniqueCounter));
    store.SetValue("UserFormat", UserFormat);

    m_autoSurvey.WriteRegistry(store);
    m_fixDef.WriteRegistry(store);
    m_closureDef.WriteRegistry(store);
    m_replayDef.WriteRegistry(store);

    // Only the paths are stored. The modification times in the map are taken again when loading
    // reads the files.
    store.SetValue("ProjectFilesCount", static_cast<int>(m_projectFiles.size()));
    INT_PTR i = 0;
    for (const auto& file : m_projectFiles)
        store.SetValue(Name("sProjectFile %2d", i++), file.first);

    store.SetValue("SelectedCount", static_cast<int>(m_selection.GetSize()));
    for (i = 0; i < m_selection.GetSize(); ++i) {
        const sSelectedLine& entry = m_selection[i];
        // The entry is stored as its raw bytes, so a change to the layout of sSelectedLine changes
        // what older stores mean. Reversal is a flag of the line, not part of the entry, and
        // therefore gets a value of its own.
        store.SetBinary(Name("Sel %3d", i), reinterpret_cast<const BYTE*>(&entry), sizeof entry);
        const CSurveyLine* line = GetLineAt(entry.index);
        store.SetValue(Name("Rev %3d", i), line != nullptr && line->HasLineFlags(CSurveyLine::eFlagReversed));
    }

    store.SetValue("MRUCount", static_cast<int>(m_mruList.GetSize()));
    for (i = 0; i < m_mruList.GetSize(); ++i)
        store.SetValue(Name("MRU%02d", i), m_mruList[i]);

    store.SetValue("MaxWingLineOffset", static_cast<int>(MaxWingLineOffset));
    store.SetValue("MainLinesCount", static_cast<int>(m_mainLines.GetSize()));
    for (i = 0; i < m_mainLines.GetSize(); ++i)
        store.SetBinary(Name("MainLine %2d", i), reinterpret_cast<const BYTE*>(&m_mainLines[i]),
                        sizeof(sAddMainLine));

    store.SetValue("AdditionalTerrainCount", static_cast<int>(m_terrain.GetSize()));
    for (i = 0; i < m_terrain.GetSize(); ++i) {
        const CTerrainDef& t = m_terrain[i];
        store.SetValue(Name("Terrain %2d - Type", i), static_cast<int>(t.Type));
        store.SetValue(Name("Terrain %2d - FileName", i), t.FileName);
        store.SetValue(Name("Terrain %2d - Description", i), t.Description);
        store.SetValue(Name("Terrain %2d - Layer ID", i), static_cast<int>(t.LayerId));
        store.SetValue(Name("Terrain %2d - Layer Property", i), static_cast<int>(t.LayerProperty));
        store.SetValue(Name("Terrain %2d - Manual", i), t.Manual);
    }
    store.SetValue("PredefinedStorageName", static_cast<int>(PredefinedStorageName));
}

void CSession::LoadFromRegistry(CHVLRegistry& store)
{
    // The lists below are filled by adding to them, so they must start out empty. As this comes
    // before the version check, a store without a version also costs the session its present
    // contents.
    Reset();
    int version = 0;
    if (!store.GetValue("Version", &version))
        return; // nothing stored: the session stays reset
    // Written, never read back: a loaded session starts without it.
    m_stateFlags &= ~static_cast<uint32_t>(eStoreWaterColumnData);
    // Shared by several reads. Without a default, the result of GetValue must be tested before the
    // value is used, or a missing one would pass on the number read before it.
    int value = 0;
    if (store.GetValue("SequenceNr", &value))
        SequenceNr = value;
    if (store.GetValue("UniqueCounter", &value))
        UniqueCounter = value;
    store.GetValue("UserFormat", &UserFormat, "#V");

    m_autoSurvey.ReadRegistry(store);
    // Must follow ReadRegistry, so that both are 0 whatever the store held.
    m_autoSurvey.StartRecording = 0;
    m_autoSurvey.StopRecording = 0;
    m_fixDef.ReadRegistry(store);
    m_closureDef.ReadRegistry(store);
    m_replayDef.ReadRegistry(store);

    // Files come before the selection, whose entries need the lines to be found again. They also
    // come before the list of removed files, because a successful read takes its path out of that
    // list.
    int count = 0;
    store.GetValue("ProjectFilesCount", &count, 0);
    CString path;
    for (int i = 0; i < count; ++i) {
        // A missing value leaves the previous path, which is read again.
        store.GetValue(Name("sProjectFile %2d", i), &path);
        // Lines enter unselected and without entries, as the stored selection is added below. An
        // empty path or a file that is gone adds nothing, and a path read twice updates its lines
        // instead of doubling them.
        AddProjectFile(path, FALSE, FALSE);
    }

    // Each entry's reversal is taken with the entry as it is read, so that
    // entries dropped by the validation below do not shift it onto others.
    std::vector<ReadEntry> read;
    store.GetValue("SelectedCount", &count, 0);
    for (int i = 0; i < count; ++i) {
        ReadEntry item;
        if (!store.GetBinary(Name("Sel %3d", i), reinterpret_cast<BYTE*>(&item.entry), sizeof item.entry))
            continue;
        // The name is raw stored bytes and may lack a terminator, which the comparisons below
        // depend on.
        item.entry.fileName[sizeof item.entry.fileName - 1] = '\0';
        store.GetValue(Name("Rev %3d", i), &item.reversed, false);
        m_selection.Add(item.entry);
        read.push_back(item);
    }
    // The stored indexes date from the saved session, and the lines may now stand in another
    // order. This has to run before an index is used to fetch a line.
    Selection().ValidateSelection();
    for (INT_PTR i = 0; i < m_selection.GetSize(); ++i) {
        const sSelectedLine& entry = m_selection[i];
        // Matching goes by record and file name, not by position. If the entry for record 3 is
        // dropped and record 5 moves from position 1 to 0, it still finds its own reversal.
        for (ReadEntry& item : read) {
            if (item.taken || item.entry.recordNumber != entry.recordNumber ||
                strcasecmp(item.entry.fileName, entry.fileName) != 0)
                continue;
            item.taken = true;
            CSurveyLine* line = GetLineAt(entry.index);
            if (item.reversed && line != nullptr)
                line->Reverse(false);
            break;
        }
    }

    // The list is not cut to kMruMax here; RemoveProjectFile does that when it next adds a path.
    store.GetValue("MRUCount", &count, 0);
    for (int i = 0; i < count; ++i) {
        CString entry;
        if (store.GetValue(Name("MRU%02d", i), &entry))
            m_mruList.Add(entry);
    }
    store.GetValue("MaxWingLineOffset", &value, 100);
    MaxWingLineOffset = value;

    if (version > 3) {
        store.GetValue("MainLinesCount", &count, 0);
        // A record that cannot be read leaves its slot as it was, and later ones keep their
        // numbers: with record 1 missing, record 2 still goes to slot 2.
        for (int i = 0; i < count && i < kMainLineCount; ++i) {
            sAddMainLine record;
            if (!store.GetBinary(Name("MainLine %2d", i), reinterpret_cast<BYTE*>(&record), sizeof record))
                continue;
            record.fileName[sizeof record.fileName - 1] = '\0';
            record.label[sizeof record.label - 1] = '\0';
            SetMainLine(i, record);
        }
        UpdateMainLines();
    }

    store.GetValue("AdditionalTerrainCount", &count, 0);
    for (int i = 0; i < count && i < kTerrainCount; ++i) {
        // The type decides whether a slot is loaded at all; the other values fall back to
        // defaults.
        int type = 0;
        if (!store.GetValue(Name("Terrain %2d - Type", i), &type))
            continue;
        CTerrainDef t;
        t.Type = type;
        store.GetValue(Name("Terrain %2d - FileName", i), &t.FileName, "");
        store.GetValue(Name("Terrain %2d - Description", i), &t.Description, "");
        int layer = 0;
        store.GetValue(Name("Terrain %2d - Layer ID", i), &layer, 0);
        t.LayerId = layer;
        // The default of 0 is needed because the variable still holds the layer ID from the read
        // above.
        store.GetValue(Name("Terrain %2d - Layer Property", i), &layer, 0);
        t.LayerProperty = layer;
        store.GetValue(Name("Terrain %2d - Manual", i), &t.Manual, 0.0);
        SetTerrain(i, t);
    }
    store.GetValue("PredefinedStorageName", &value, 3);
    PredefinedStorageName = value;
}

void CSession::WriteStorageSettings(CHVLRegistry& store)
{
    // Turns the single choice into two switches, line name and prefix: 0 and 3 give 1 and 0, 1
    // gives 1 and 1, 2 gives 0 and 1, and any other number gives 0 and 0.
    const int name = PredefinedStorageName;
    store.SetValue("LineDbName", name == 0 || name == 1 || name == 3 ? 1 : 0);
    store.SetValue("PrefixDbName", name == 1 || name == 2 ? 1 : 0);
    store.SetValue("SequenceNr", static_cast<int>(SequenceNr));
    store.SetValue("UniqueCounter", static_cast<int>(UniqueCounter));
}
