// CTMProjectFile: one PRO project of the CAD/DTM engine, opened or created in
// a context of its own. Members leave the engine's status in the status field
// (0 = success); a negative layer means the current layer. The destructor
// closes the project without writing it.
#pragma once

#include "dtm/TMRecords.h"
#include "dtm/engine/dtm_engine.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Maps.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CComboBox;
class CListBox;
class CListCtrl;
class CPaintDC;
class CWnd;

class CTMProjectFile : public CObject
{
  public:
    // Holds the engine and selects this object's context for a scope. Every
    // member takes one; a caller that calls the engine directly on this
    // object's project takes one too. Guards nest.
    class Guard
    {
      public:
        explicit Guard(const CTMProjectFile& file) : m_guard(file.m_context) {}

      private:
        dtm_engine::context_guard m_guard;
    };

    // The attribute definition file beside the program.
    static constexpr const char* AttributeFileName = "attributes.adf";

    CTMProjectFile(const char* path, int loadAttributes, int showMessages, int createSurveyLayer);
    ~CTMProjectFile() override;
    CTMProjectFile(const CTMProjectFile&) = delete;
    CTMProjectFile& operator=(const CTMProjectFile&) = delete;

    int GetStatus() const { return m_status; }
    // The latest message, or "": a C string, so that it prints as text also
    // where it is handed to printf-style functions as MFC code hands a CString.
    LPCSTR GetMessage() const { return m_message.GetString(); }
    int GetContext() const { return m_context; }
    int GetLockState() const { return m_lockState; }
    int GetViewNumber() const { return m_view; }
    int GetCurrentLayer() const { return m_currentLayer; }
    int AttributesAvailable() const { return m_attributesAvailable; }

    // --- Writing the project, its lock, header, view and units -----------------------------------
    BOOL CompressProject(int showMessage);
    // Validates the records and writes the project to the new path (null:
    // the project path), ".pro" appended unless the path ends in ".pro" or
    // ".~pr" (any case). Refused without a message while a lock file stands
    // (status TM_LOCKED, the lock state its kind); refused with TM_CHANGED
    // when another writer changed the file since this object read or wrote
    // it, so that no write lands over another's unseen. An existing file
    // that names a corrupted project (TM_CORRUPTED) is not opened.
    BOOL WriteProject(const char* newPath, int mode, int showMessage);
    int ReadLockStatus();
    CString GetLockStatusText() const;
    BOOL IsDirty();
    BOOL IsValidRecord(int record);
    BOOL IsValidPoint(int pointNumber);
    CString GetFileName(int folderOnly) const;
    void SetFileName(const char* path);
    int GetObjectCount();
    int GetMaxObjects();
    BOOL SetMaxObjects(int n);
    float GetVersion(int engine);
    TMProjectHeader ReadProjectHeader(TMProjectHeader* header);
    int SetViewNumber(int n);
    double GetUnitFactor();
    int SetUnitFactor(double factor);
    CString GetUnitName();
    static float VersionFromInteger(int v);

    // --- Attribute definitions; point and line attributes, hyperlink and comment -----------------
    int LoadAttributeDefinitions(int load);
    // The same from a named definition file.
    int LoadAttributeDefinitionsFrom(const char* path);
    BOOL RecordHasAttribute(int definition, int record);
    BOOL GetPointAttributes(int record, TMPointInfo* point);
    BOOL GetPointAttributes(int record, double* kp, double* radius1, double* radius2, int* setrec, double* attr1,
                            double* attr2);
    BOOL PutPointAttributes(int record, const TMPointInfo* point);
    BOOL PutPointAttributes(int record, double kp, double radius1, double radius2, int setrec, double attr1,
                            double attr2);
    BOOL GetLineAttributes(int record, TMLineAttr* line);
    BOOL PutLineAttributes(int record, const TMLineAttr* line);
    // text: 512 bytes, the hyperlink in the first 256, the comment in the second.
    BOOL GetHyperlinkAndComment(int record, char* text);
    BOOL PutHyperlinkAndComment(int record, const char* text);
    static int KpScaled(double kpscalefactor);

    // --- Record descriptions and point data read and written -------------------------------------
    BOOL GetRecordInfo(int record, TMRecordInfo* info);
    BOOL GetSegmentCount(int record, TMRecordInfo* info, int* segments);
    BOOL GetPointXyz(int pointRecord, TMPointInfo* point);
    BOOL GetPoint(int record, TMRecordInfo* info, TMPointInfo* point);
    int GetSetOfPoint(int pointNumber);
    BOOL PutRecordInfo(int record, const TMRecordInfo* info);
    BOOL SetRecordName(int record, const char* name);
    BOOL PutPointData(int pointRecord, const TMPointInfo* point);
    BOOL PutPoint(int record, const TMRecordInfo* info, const TMPointInfo* point);
    int NewPoint(TMRecordInfo* info, TMPointInfo* point);
    BOOL LinkRecordsToLine(int fromLayer, int lineLayer, int lineRecord);
    static BOOL SetLinkedRecord(TMRecordInfo* info, int* link);

    // --- Layers found, made, set, deleted and listed ---------------------------------------------
    int GetLayerCount();
    CString GetLayerName(int index);
    int FindLayer(const char* name);
    int NewLayer(const char* name);
    void CreateSurveyLinesLayer();
    int MakeLayerCurrent(const char* name);
    BOOL SetCurrentLayerIndex(int index);
    int SelectLayerIndex(int index);
    void ResetLayers(int index);
    BOOL RenameLayer(int index, const char* name);
    BOOL GetLayerInfo(TMLayerInfo* info);
    BOOL GetLayerInfo(int index, int* colour1, int* colour2, int* visible, int* locked, int* isolated, int* current,
                      int* dtm = nullptr);
    BOOL SetCurrentLayer(const TMLayerInfo* info);
    BOOL SetLayerInfo(int index, int colour1, int colour2, int visible, int locked, int isolate, int makeCurrent);
    int GetLayerColour(int index);
    void SetLayerColours(int index, int colour1, int colour2 = -1);
    BOOL IsLayerVisible(int index);
    void SetLayerVisible(int index, int visible);
    BOOL IsLayerLocked(int index);
    void SetLayerLocked(int index, int locked);
    BOOL IsLayerMarked(int index);
    BOOL IsLayerLinked(int index);
    int GetIsolatedLayer();
    int ClearLayerIsolation();
    void SetNewLayerColours(int colour1, int colour2);
    void GetNewLayerColours(int* colour1, int* colour2) const;
    BOOL DeleteLayer(int index, int ask);
    BOOL DeleteLayer(const char* name, int ask);
    int FillLayerComboBox(CComboBox* box, int skipLayer0);
    int FillLayerListBox(CListBox* box, int skipLayer0);
    int GetLayerNames(CStringArray& names, CDWordArray& indices, int skipLayer0);
    BOOL SetLayerLinkSettings(int index, int link);

    // --- A SET's vertices and segments, their lengths and bearings -------------------------------
    int GetSetPoint(int set, TMPointInfo* point, int i);
    int GetSetPointNumber(int set, int i);
    BOOL PutSetPoint(int set, TMPointInfo* point, int i);
    BOOL GetSetSegment(int set, TMSegment* segment, int i);
    // The array is array-new; the caller deletes it with array delete.
    int GetSegments(int set, TMSegment** segments);
    BOOL InsertSetPoint(int set, int i, int radiusPoint);
    BOOL DeleteSetPoints(int set, int first, int last);
    BOOL IsSetClosed(int record, int checkPoints);
    BOOL CloseRecord(int set);
    int GetObjectInfo(int record, TMObjectInfo* info);
    static void GetSegmentLengthAndBearing(const TMSegment* segment, double* length, double* bearing, int use3D,
                                           int useRadius);
    static double GetSegmentLength(const TMSegment* segment, int use3D, int useRadius);
    static double GetSegmentBearing(const TMSegment* segment, int useRadius);

    // --- A PLINE's segments and control points; height profiles ----------------------------------
    // kp1 is the chainage where the segment starts: the header's start value
    // plus the lengths of the segments before it.
    BOOL GetPlineSegment(int pline, TMSegment* segment, int i);
    BOOL GetPlineSegmentAndInfo(int pline, TMRecordInfo* info, TMSegment* segment, int i);
    // The array is array-new; the caller deletes it with array delete.
    int GetPlineSegments(int pline, TMSegment** segments);
    BOOL PutPlineSegment(int pline, const TMSegment* segment, int i);
    BOOL PutPlineSegmentAndInfo(int pline, const TMRecordInfo* info, const TMSegment* segment, int i);
    BOOL AddPlineCp(int pline, int i);
    BOOL DeletePlineCp(int pline, int i);
    BOOL FillProfile(int pline, TMProfile* profile, int clear);
    BOOL QuickProfileBySelection(TMProfile* profile);
    BOOL QuickProfileByStatus(TMProfile* profile);
    // The caller owns the profiles.
    std::vector<TMProfile*> QuickProfiles(double x1, double y1, double x2, double y2);

    // --- Counting, finding, naming, copying and deleting records ---------------------------------
    // Kinds: 0 points, 1 and 2 PLINEs, 3 SETs, 4 texts, 5 attributes, other
    // every type but 6. Layer names are cut to 16 characters.
    int CountObjectsOnLayer(const char* layer, int kind);
    // The array is array-new (null when nothing is selected); the caller
    // deletes it with array delete.
    int SelectObjectsInView(const char* layer, int kind, int** records);
    int CountPoints(const char* layer, int includeSetPoints, int onlyVisible);
    int CountSingleSegmentLines(const char* layer, int onlyVisible);
    int CountPolylines(const char* layer, int onlyVisible);
    int FindSegmentByName(const char* name, const char* layer);
    int GetPointCount(int record);
    int SearchObject(double x, double y, int* found, int mode);
    static CString GetRecordTypeText(int type);
    static CString GetObjectKindText(int kind);
    CString GetRecordName(int record);
    BOOL GetTextPosition(int record, TMPointInfo* position);
    CString GetBlockName(const TMRecordInfo* info);
    BOOL GetBlockInfo(int record, TMRecordInfo* info, TMPointInfo* position);
    BOOL PutBlockInsert(const TMRecordInfo* info, int create, const TMPointInfo* position);
    BOOL DeleteRecord(int record);
    int CopyRecord(int record);
    BOOL ReverseLine(int record);
    BOOL QuickProfile(TMProfile* profile);

    // --- Layer meshes linked and checked, heights under a position, contours, line areas ---------
    BOOL LinkDtm(int layer, int* handle);
    BOOL CheckDtm(int layer, int* handle);
    BOOL IsDtmLayerLinked(int layer) const;
    int HasValidDtm(int layer);
    int EnsureDtmLinked(int layer);
    // The engine's missing elevation reads as 0.
    BOOL GetDtmElevation(int handle, double x, double y, double* z, int* p1 = nullptr, int* p2 = nullptr,
                         int* p3 = nullptr);
    // sets: the SETs of the triangle's three corners, or null.
    BOOL GetDtmElevationAndSets(double x, double y, double* z, int layer, int sets[3]);
    BOOL GetDtmEdge(int layer, int value, int* output);
    static int SetLinkSettings(double angle, double distance, int keepOptions);
    static int GetLinkSettings(double* angle, double* distance);
    // The contour levels base + k * interval (the engine's contour settings'
    // first and third doubles).
    static int SetContourSettings(double base, double interval);
    static int GetContourSettings(double* base, double* interval);
    // Contour lines of the layer's DTM on the layer "CONT", made anew, at
    // base + k * interval; the link angle in radians, the distance in metres.
    BOOL GenerateContours(int layer, double angle, double distance, double base, double interval);
    BOOL GetPolysegArea(int record, double* area, double* perimeter);

    // --- SET arcs kept in step with radius points; KPs computed, fitted and scaled; moves --------
    // A radius1 > 0 puts the arc's centre right of travel; radius points are
    // the centres, entered negative after the arc's start vertex.
    BOOL PutSetSegment(int set, const TMSegment* segment, int i);
    BOOL PutSetSegmentAndInfo(int set, const TMRecordInfo* info, const TMSegment* segment, int i);
    BOOL RebuildRadiusPoints(int set);
    void UpdateSetArcAttributes();
    BOOL DeleteRadiusPoints(int set);
    void DeleteAllRadiusPoints();
    BOOL RadiiFromRadiusPoints(int set);
    void UpdateAllSetRadii();
    BOOL ClearRadii(int set);
    void ClearAllRadii();
    int GetKpDirection(int set);
    int GetRadiusPointCount(int set);
    double GetKpScaleFactor(int set);
    // first / last -1: the first / last entry.
    BOOL ComputeKp(int set, double startKp, int first, int last, int use3D);
    BOOL FitKp(int set, double startKp, double endKp, int first, int last, int use3D);
    BOOL ApplyKpScaleFactor(int set, double factor);
    BOOL SetKpValues(int set, const double* kp, int n, int first, int last);
    static BOOL IsKpScaled(double factor);
    static double KpScaleFromLengths(double wanted, double computed);
    BOOL ReverseSet(int set, int keepPointKp);
    BOOL MoveSet(int set, double dx, double dy);
    BOOL MovePoint(int pointRecord, double dx, double dy);

    // --- New points, circles, lines, polylines, SETs, texts and images ---------------------------
    // A negative layer is the current layer.
    BOOL NewPointRecord(double x, double y, double z, const char* name, int* pointNumber, int* record, double radius,
                        int circle, int layer);
    BOOL NewPointRecord(double x, double y, double z, double radius, int circle, int layer);
    BOOL NewPointRecord(double x, double y, double z, const char* name, double radius, int circle, int layer);
    int FindOrNewPoint(TMRecordInfo* info, TMPointInfo* point, int reuse);
    // numbers and records hold ten entries: each block's at their start.
    int NewPoints(const double* x, const double* y, const double* z, int count, int* numbers, int* records,
                  int layer);
    int NewPoints(const double* x, const double* y, const double* z, int count, int layer);
    int PutPointLabel(int record);
    BOOL NewCircle(double x, double y, double radius, int layer);
    BOOL NewLine(const double* xy, const char* name, int layer);
    BOOL NewLine(const double* xy, int layer);
    BOOL NewLine(double x1, double y1, double x2, double y2, int layer);
    BOOL NewLine(double x1, double y1, double x2, double y2, const char* name, int layer);
    int NewLine(const TMRecordInfo* info, const TMSegment* segment);
    int NewPolyline(const double* xy, int count, const char* name, int layer);
    // colour -1: the layer's colours.
    int NewSet(const double* x, const double* y, const double* z, int count, const char* name, int layer, int colour);
    int NewSet(const double* xyz, int count, const char* name, int layer, int colour);
    int AppendPointsToSet(int set, const double* x, const double* y, const double* z, int count);
    int NewSetFromPoints(const int* numbers, int count, const char* name, int layer);
    int NewSetFromPoints(const int* numbers, int count, int layer);
    int NewSetFromCoordinates(const double* x, const double* y, const double* z, int count, const char* name,
                              int layer);
    int NewSetFromCoordinates(const double* x, const double* y, const double* z, int count, int layer);
    int AddSegment(TMRecordInfo* info, const TMSegment* segment);
    int AppendPointToSet(int set, const TMRecordInfo* info, TMSegment* segment);
    BOOL NewText(double x, double y, double z, const char* text, int layer);
    BOOL NewImage(const char* file, double a, double b, double c, double d);
    int GetImages(CStringArray& names);

    // --- Damaged records repaired; a PLINE made a SET --------------------------------------------
    // Repairs SETs with missing points, points naming the wrong SET or layer,
    // missing elevations, orphaned points and missing kilometre points.
    void ValidateRecords();
    BOOL ConvertPlineToSet(int record, int option, int toConvertedLayer, int* newRecord);

    // --- Parallel copies of a SET, lines across it, short sections dropped -----------------------
    // Offset positive to the right of travel; first / last -1 keep every entry.
    int CopyLine(int set, double offset, const char* prefix, int first, int last);
    // kp in metres; angle in degrees, clockwise from north or, with relative,
    // from the line's direction. decimals are clamped to 0..15.
    int CreateCrossLine(int set, double kp, double left, double right, const char* prefix, int relative,
                        double angle, int decimals);
    int RemoveSmallSections(long set, double minimum, long first, long last);

    // --- DXF, DWG and DGN drawings imported and exported -----------------------------------------
    // A project path naming a DXF or DWG drawing (extension in any case)
    // becomes the path of a new PRO project beside it (the extension
    // replaced by "pro", the rest as given) into which the drawing is
    // converted; 1 then (the status tells the outcome), else 0.
    int ImportDrawingFile();
    // The same for a DGN drawing.
    int ImportDgnFile();
    // dxf 1: a DXF file, 0: a DWG file, into the open project.
    BOOL ImportDwg(int dxf, const char* file);
    // second: a DGN seed file for the converter, empty for none; a..d are
    // handed to the converter as they are. A converter's exception leaves
    // the status as it was.
    BOOL ImportDgn(const char* file, const char* second, int a, int b, int c, int d);
    // The view's records into a DXF (dxf 1) or DWG (dxf 0) file: file, or
    // the project path when null, with ".dxf" or ".dwg" appended unless it
    // ends so (any case).
    BOOL ExportDwg(int dxf, const char* file, int option, int quiet);
    // second: a DGN seed file, empty for the converter's own; third: unused
    // by our converter, passed on. Always reports the outcome.
    BOOL ExportDgn(const char* file, const char* second, const char* third);

    // --- Record names into combo boxes, list boxes and list controls -----------------------------
    // Kinds: 0 free points (no SET's vertices), 1 SETs of one segment, 2 SETs
    // of two or more, -1 every SET (every record in a list control), -3
    // closed SETs of two or more segments (CollectObjects only), any other
    // every record. Each entry is a record's name (unnamed ones only with
    // includeUnnamed) with its record number as item data.
    int CollectObjects(CStringArray& names, CDWordArray& records, int kind, int includeUnnamed);
    // Empty: one selected entry " No <kind> found" and a disabled box; 0.
    int FillComboBox(CWnd* box, int kind, int includeUnnamed);
    // Empty: one entry " No <kind> found" and a disabled box; 0.
    int FillListBox(CWnd* box, int kind, int includeUnnamed);
    int FillListCtrl(CListCtrl* list, int kind, int showLayer, int includeUnnamed);

    // --- Painting through the engine; the view's window, grid and point style; colours -----------
    // The drawing goes through the engine's callbacks into the device
    // context for the drawing's length; the palette and that device context
    // are process-wide, for the thread that paints.
    void Draw(CPaintDC* dc, const RECT* rect, int keepAspect);
    void DrawFixedWindow(CPaintDC* dc, const RECT* rect, int keepAspect, int scale);
    // zoom 0: the project's extents, squared and widened by 20 %; else the
    // window scaled by zoom. Each side is at least 5 before scaling.
    void ComputeViewExtents(double zoom, int unused);
    // direction 0 up, 1 down, 2 left, 3 right; returns the direction.
    int PanView(int direction, double fraction);
    void CenterView(double x, double y);
    void SetView(double x1, double y1, double x2, double y2);
    void PushView();
    BOOL PopView();
    BOOL IsViewEmpty() const;
    double GetViewAspect() const;
    void PixelToWorld(int px, int py, double* x, double* y) const;
    void WorldToPixel(double x, double y, POINT* point) const;
    const TMViewPort& GetViewPort() const { return m_viewPort; }
    void SetViewPort(const TMViewPort& view) { m_viewPort = view; }
    BOOL GetGridSettings(int* on, double* spacing1, double* spacing2, int* value1, int* value2);
    BOOL SetGridSettings(int on, double spacing1, double spacing2, int value1, int value2);
    // 1 single pixels, 2 and 3 small crosses; other values are clamped.
    BOOL SetPointStyle(int style);
    int GetPointStyle();
    BOOL RegisterDrawingCallbacks();
    static void GraphicSetColor(unsigned short index);
    static void GraphicMoveTo(int x, int y);
    static void GraphicLineTo(int x, int y);
    static void GraphicPointDot(int x, int y);
    static void GraphicPointCross(int x, int y);
    static COLORREF GetPaletteColor(unsigned short index);
    static COLORREF EgaColor(int index);
    // The palette from the colour map and palette named current in the INI
    // file beside the program; nothing changes without the file.
    static void LoadColorMaps();
    static BOOL GetIniValue(const CString& section, const CString& key, CString& value, const CString& defaultValue);
    static constexpr const char* IniFileName = "tmodwin.ini";

    // --- One undo level; the program's folder; the line database's size --------------------------
    // One undo level: the undo point keeps the project as it is, Undo brings
    // it back when records changed since.
    BOOL UndoInit(int value);
    BOOL SetUndoPoint();
    BOOL Undo();
    int UndoAvailable() const { return m_undoAvailable; }
    // The program file's full path, or with folderOnly its folder (with the
    // trailing separator only with keepSeparator).
    static void GetModuleFolder(CString& folder, int folderOnly, int keepSeparator);
    // False when the file is larger than 2.5 MB and the user does not choose
    // to go on with it.
    static BOOL CheckLineDatabaseSize(const char* path);

  protected:
    // Layers known to carry a valid DTM, and known to carry none.
    std::map<int, int> m_dtmLayers;
    std::map<int, int> m_nonDtmLayers;

  private:
    enum Definition { DefPoint, DefLine, DefPointTml, DefLineTml, DefComments, DefHyperlink, DefCount };

    struct UnitSettings {
        double factor = 1.0, d2 = 0.0, d3 = 0.0;
        int code = 0;
        int i[8] = {};
    };
    int ReadUnitSettings(UnitSettings& u);
    int WriteUnitSettings(const UnitSettings& u);
    int ShowMessage(UINT type);
    void FormatWriteFailure();
    void FormatCorruptedMessage();
    // True when the name ends in the extension (with its dot), without regard to case.
    static bool EndsWithNoCase(const std::string& name, const char* extension);
    // Tells that entry i of the SET's count names no point and that the SET
    // will be removed; the status stands.
    void ReportCorruptedSet(int set, int layer, int i, int count);
    // The project path names a drawing: a new project takes its place,
    // named with "pro" for the drawing's extension; the drawing's path.
    // Empty, with the file status and a message naming it, when that
    // project exists: a conversion never replaces a project.
    std::string NewProjectForDrawing();
    // After a drawing was converted into the new project: a refused drawing
    // leaves no project behind.
    void EndDrawingConversion();
    int LineRadiusPoints(int record);
    int ClampLayer(int index);
    BOOL WriteLayerValues(int index, const int* colour1, const int* colour2, const int* link, const int* visible,
                          const int* locked);
    BOOL ReadLayerValues(int index, int v[9]);
    // Reads the layer's description, replaces one field and writes it.
    void ChangeLayerField(int index, int TMLayerInfo::*field, int value);
    BOOL HasLineAttributes(int record, TMLineAttr* line);
    // The segment from control point i, starting at before metres past the
    // header's start value.
    BOOL PlineSegmentAfter(int pline, int count, TMSegment* segment, int i, double before);
    // Next record of the selection walk from start; 0 when it ends.
    static int NextSelected(int start);
    // A new record of the polyseg with the properties of the source record.
    int RecordFromPolyseg(int polyseg, int source, const TMRecordInfo& info);
    void TransferKp(int source, int copy, double offset);
    void TrimCopy(int source, int copy, int first, int last);
    // Every record of the type, in record order.
    std::vector<int> AllOfType(int type);
    // Gives the closing entry of a SET whose ends share one point a point of
    // its own at the same place.
    void SeparateClosingPoint(int set, int count);
    int LayerOrCurrent(int layer) const { return layer < 0 ? m_currentLayer : layer; }
    // One block of at most ten points, named by the numbers from first on.
    int PutPointBlock(const double* x, const double* y, const double* z, int n, int layer, int flag3, int first,
                      int* added, int* numbers, int* records);
    // The blocks of a SET's points: a new SET from the first block when set
    // is below 1, else appended; the SET or -1.
    int PutSetBlocks(int set, const double* x, const double* y, const double* z, int count, int layer);
    // True when the attribute definitions are loaded and the record is a SET.
    BOOL IsAttributedSet(int set, TMRecordInfo* info = nullptr);
    // Every SET of the project, in record order.
    std::vector<int> AllSets() { return AllOfType(TM_SET); }
    // Writes the line attribute's radius-point count.
    void PutRadiusPointCount(int set, int count);
    void PutKpScaleFactor(int set, double factor);
    // The engine's quick profile along the section; false (status stored) on
    // failure. The engine returns the number of lines it made, so only a
    // negative result fails.
    BOOL RunQuickProfile(double x1, double y1, double x2, double y2, int* lines);
    BOOL ReadPlineHeader(int pline, int* ivalue, double* start, double* elevation);
    // Selects the records of the type on the layer (of the type everywhere
    // without one); false when the layer is to be visible and is not.
    BOOL SelectOfType(const char* layer, int type, int onlyVisible);
    BOOL SelectSets(const char* layer, int onlyVisible) { return SelectOfType(layer, TM_SET, onlyVisible); }
    // Who walks: kind -1 takes every record for a list control, kind -3 the
    // closed SETs only for CollectObjects.
    enum class Walk { Collect, ListBox, ListControl };
    // The records of the kind in record order with their entry texts.
    void WalkObjects(int kind, int includeUnnamed, Walk walk,
                     const std::function<void(int record, const CString& text)>& take);
    // Counts the selected lines whose segment count passes the test.
    int CountSelectedLines(bool (*test)(int segments));

    int m_status = 0;
    std::string m_projectPath;
    CString m_message;
    // Why a drawing conversion was refused, or what it left out.
    std::string m_conversionNote;
    int m_attributesAvailable = 0;
    int m_definitions[DefCount] = {-1, -1, -1, -1, -1, -1};
    int m_context = 0;
    int m_lockState = 0;
    int m_view = 0;
    int m_currentLayer = 0;
    int m_newLayerColour2 = 14;
    int m_newLayerColour1 = 14;
    int m_undoCommand = 0;
    int m_undoAvailable = 0;
    TMViewPort m_viewPort{};
    CArray<TMViewPort, const TMViewPort&> m_viewPorts;
};
