// The CAD/DTM engine: projects of records, points, SETs, layers and
// attributes behind a C interface. No call but create, destroy and select
// names a context: every other call works on the selected context. One
// process-wide recursive mutex serialises the engine; a caller that works on
// one context over several calls holds it (TM_EngineLock/TM_EngineUnlock, or
// dtm_engine::context_guard) so that another thread cannot select another
// context in between.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <array>
#include <vector>
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum TM_Status {
    TM_OK = 0,
    TM_NO_PROJECT = 1,
    TM_INVALID_RECORD = 2,
    TM_WRONG_TYPE = 3,
    TM_OUT_OF_RANGE = 4,
    TM_NOT_FOUND = 5,
    TM_FILE_ERROR = 6,
    TM_FORMAT_ERROR = 7,
    TM_LOCKED = 8,
    TM_UNSUPPORTED = 9,
    TM_CAPACITY = 10,
    TM_CORRUPTED = 11,  // a project file whose check value does not match its contents
    TM_CHANGED = 12     // a write refused: the file changed since this project read or wrote it
};

enum TM_RecordType { TM_POINT = 1, TM_PLINE = 3, TM_TEXT = 4, TM_SET = 5, TM_TABLE = 7, TM_ATTRIBUTE = 8, TM_BLOCK = 10 };

// Lock states of a project's ".plk" file.
enum TM_LockState {
    TM_LOCK_NONE = 1,
    TM_LOCK_UNREADABLE = 2,
    TM_LOCK_OWN_LEFTOVER = 3,
    TM_LOCK_OTHER_USER = 4,
    TM_LOCK_OTHER_READING = 5,
    TM_LOCK_OTHER_WRITING = 6
};

#define TM_MISSING_ELEVATION (-9.99e29)
#define TM_SET_APPEND 100000
#define TM_ENGINE_VERSION 700

// Contexts
int TM_ContextCreate(int* ctx);
int TM_ContextDestroy(int ctx);
int TM_ContextSelect(int ctx);
void TM_EngineLock(void);
void TM_EngineUnlock(void);

// Project, units, versions, lock
int TM_GetMaxObjects(int* records, int* points, int* layers);
int TM_SetMaxObjects(int mode, int records, int points, int layers);
int TM_NewProject(const char* path, int* lockState);
int TM_ReadProject(const char* path, int* lockState);
int TM_WriteProject(int mode, const char* path, int* lockState);
int TM_CloseProject(void);
int TM_ReadProjectHeader(const char* path, int* engineVersion, int* dbVersion, int* records, int* points,
                         int* layers, int* images, int* views, int* userSettings, int* app1, int* app2,
                         int* o11, int* o12);
int TM_ReadLockState(const char* path, int* lockState);
int TM_IsProjectDirty(int* flag);
int TM_SetDirtyFlag(int flag);
int TM_CompressProject(void);
int TM_SetUserSettings(int which, int value);
int TM_GetEngineVersion(int* version);
int TM_GetDbaseVersion(int* version);
int TM_SetAppVersion(int a, int b);
int TM_GetUnitSettings(double* factor, double* d2, double* d3, int* code, int* i2, int* i3, int* i4, int* i5,
                       int* i6, int* i7, int* i8, int* i9);
int TM_SetUnitSettings(double factor, double d2, double d3, int code, int i2, int i3, int i4, int i5, int i6,
                       int i7, int i8, int i9);
int TM_GetLinkSettings(double d[3], int i[10], char s[4][256]);
int TM_SetLinkSettings(const double d[3], const int i[10], const char s[4][256]);
int TM_GetContourSettings(double d[3], int i[13], char s1[256], char s2[256], char s3[16]);
int TM_SetContourSettings(const double d[3], const int i[13], const char s1[256], const char s2[256],
                          const char s3[16]);
int TM_GetDisplaySettings(double* d, int i[14]);
int TM_SetDisplaySettings(double d, const int i[14]);
int TM_GetGridSettings(int view, double* d1, double* d2, double* d3, double* d4, int* on, int* i2, int* i3);
int TM_SetGridSettings(int view, double d1, double d2, double d3, double d4, int on, int i2, int i3);
int TM_GetViewExtents(int view, double* xmin, double* ymin, double* xmax, double* ymax, double* aspect,
                      int* valid);

// Records, names, status markers, selection
int TM_GetObjectCount(int* count);
int TM_ValidRec(int rec, int option);
int TM_GetRecInfo(int rec, int* type, int* layer, int* colour, int* v5, int* link, int* v7, int* v8,
                  int* status, int* count);
int TM_SetRecInfo(int rec, int selector, int value);
int TM_GetRecName(int rec, int capacity, char* name);
int TM_PutRecName(int rec, int length, const char* name);
int TM_DeleteRecs(int rec);
int TM_CopyRec(int rec, int* newRec);
int TM_ChangeRecStatus(int code, int a, int b);
int TM_SelectByType(int type, int a, int mode, int b);
int TM_SelectByLayer(const char* layer, int mask, int a, int mode, int b);
int TM_SelectFlagCount(int a, int b, int* count);
int TM_Search4SelectRec(int a, int b, int start, int direction, int* rec);
int TM_GetBegStation(int rec, double* station);

// Points, SETs. Records made without a colour of their own (points, SETs,
// PLINEs, circles, conversions, contour lines) take their layer's first
// colour as it is when they are made.
int TM_FirstAvailablePt(int* ptnum);
int TM_NewPtRec(double x, double y, double z, int layer, int view, int option, int* ptnum, int* rec);
int TM_PtNum2PtRec(int ptnum, int* rec);
int TM_PtRec2PtNum(int rec, int* ptnum);
int TM_GetPtXyz(int ptnum, double* x, double* y, double* z);
int TM_PutPtXyz(int ptnum, double x, double y, double z);
int TM_ValidPoint(int ptnum);
int TM_PutPtLabel(int rec, double d1, double d2, double d3, double d4, double d5, int i1, int i2, int i3, int i4,
                  int i5, int i6);
int TM_PutPtArray(const double* x, const double* y, const double* z, const char names[][16], int n, int layer,
                  int view, int f1, int f2, int f3, int f4, int f5, const char texts[][81], int* added,
                  int* ptnums, int* recs, int* o1, int* o2, int* o3, int* o4, int* o5);
int TM_NewSetRec(int layer, int view, int n, const int* ptnums, int* set);
int TM_GetSetPoint(int set, int index, int* ptnum);
int TM_SetAddPt(int a, int set, int position, int ptnum);
int TM_SetDelPt(int a, int set, int first, int last);
int TM_SetReverseElems(int a, int set, int first, int last);
int TM_CloseRec(int set);

// PLINEs, texts, blocks, images
int TM_NewPlineRec(int layer, int view, int n, const double* xy, int* rec);
int TM_PlineGetCp(int rec, int index, double* v1, double* v2);
int TM_PlineMoveCp(double x, double y, int rec, int index);
int TM_PlineAddCp(double x, double y, int rec, int index);
int TM_PlineDeleteCp(int rec, int index);
int TM_PlineGetHeader(int rec, int* ivalue, double* startStation, double* elevation);
int TM_PlineSetHeader(int rec, int ivalue, double startStation, double elevation);
int TM_PlineReverse(int rec, int first, int last);
// A closed PLINE of 36 chords around (x, y).
int TM_CreatePlineCircle(double x, double y, double radius, int view, int layer, int* rec);
// Type 5: a new SET on the layer through new points at the PLINE's control
// points (z the header elevation, 0 when missing); option 1 deletes the PLINE.
int TM_ConvertRec(int rec, int type, int option, int a, int layer);
// d1 the text's height, d2 its rotation (degrees counter-clockwise); the
// other values are kept as given.
int TM_NewTextRec(double x, double y, double z, double d1, double d2, double d3, double d4, int i1, int layer,
                  int colour, int view, int i2, int i3, int i4, int i5, int length, const char* text);
int TM_GetTextRec(int rec, int capacity, char* text, int* i1, int* i2, int* i3, int* i4, double* x, double* y,
                  double* z, double* d1, double* d2, double* d3, double* d4);
int TM_ModifyTextRec(int rec, int length, const char* text, int i1, int i2, int i3, int i4, double x, double y,
                     double z, double d1, double d2, double d3, double d4);
int TM_GetBlockInsert(int rec, char name[60], int values[5], double* x, double* y, double* z, double d[6]);
int TM_NewBlockInsert(int v8, const char* name, int layer, int colour, const int values[5], double x, double y,
                      double z, const double d[6], int* rec);
int TM_ModifyBlockInsert(int rec, const char* name, const int values[5], double x, double y, double z,
                         const double d[6]);
int TM_NewImage(double a, double c, double d, double b, int option, int view, const char file[256], int* index);
int TM_NumImages(int* count);
int TM_GetImageInfo(int index, double d[4], int i[2], char name[256]);

// Layers
int TM_NumLayers(int* count);
int TM_GetLayerName(int index, char name[17]);
int TM_SetLayerName(int index, const char* name);
int TM_NewLayer(int colour1, int colour2, int a3, int a4, int a5, int a6, int a7, const char* name, int* index);
int TM_DeleteLayer(int index);
int TM_SetCurrentLayer(const char* name);
int TM_GetCurrentLayer(int* index);
int TM_GetLayerIndex(const char* name, int* index);
int TM_GetLayerIsolate(int* on, int* layer);
int TM_SetLayerIsolate(int on, int layer);
int TM_GetLayerInfo(int index, double* d1, double* d2, int* v3, int* v4, int* v5, int* v6, int* v7, int* v8,
                    int* v9, int* v10, int* v11);
int TM_SetLayerInfo(int index, double d1, double d2, int v3, int v4, int v5, int v6, int v7, int v8, int v9,
                    int v10, int v11);
int TM_DeleteObjectsOnLayer(int kind, int layer);

// Attributes
int TM_LoadAttribDefFile(const char path[256]);
int TM_GetNumAttribDefs(int* count);
int TM_AttribIndexName(int index, char name[16]);
int TM_RecHasAttribute(int def, int rec, int* flag);
int TM_GetDblAttrib(int def, const char* name, int rec, int element, double* value);
int TM_PutDblAttrib(int def, const char* name, int rec, int element, double value);
int TM_GetIntAttrib(int def, const char* name, int rec, int element, int* value);
int TM_PutIntAttrib(int def, const char* name, int rec, int element, int value);
int TM_GetStringAttrib(int def, const char* name, int rec, int element, int capacity, char* text);
int TM_PutStringAttrib(int def, const char* name, int rec, int element, int capacity, const char* text);
int TM_GetAttribBuffer(int def, int rec, int element, int size, void* buffer);

// Polysegs of SETs and PLINEs
int TM_ComputePolysegRec(int rec, int useStation, double station, double* startStation, int* elements, int* ps);
int TM_IsPolysegClosed(int ps, int* flag);
int TM_DeletePolyseg(int ps);
// Element k (1-based) of a polyseg: start, end and signed radius (0 straight,
// positive when the centre lies right of travel), centre.
int TM_GetPolysegElement(int ps, int k, double* x1, double* y1, double* x2, double* y2, double* radius,
                         double* cx, double* cy);

// Terrain models (DTMs), one per layer; the handle is the layer number.
// Links the layer's terrain points (pruned at the hull by the link settings'
// distance and angle, 0 no limit); TM_NOT_FOUND when they span no triangle.
int TM_DtmLink(int layer, int* handle);
// flag 1 while the layer's DTM matches its points; startPoint its lowest
// point number.
int TM_CheckDtm(int layer, int* startPoint, int* handle, int* triangles, int* flag);
// Linear interpolation in the triangle holding (x, y): its corner point
// numbers and number (from 1); outside, found 0 and z TM_MISSING_ELEVATION.
int TM_GetDtmElevation(int handle, double x, double y, int* p1, int* p2, int* p3, int* triangle, int* found,
                       double* z);
// The link graph of the DTM last linked or checked valid: neighbours of a
// point sorted by point number, k from 1.
int TM_NumLinksAtPnt(int ptnum, int* count);
int TM_LinkPnt(int ptnum, int k, int* other);
// The number of hull edges of the layer's DTM (no caller needs more).
int TM_DtmEdge(int layer, int value, int* count);
// One PLINE per contour piece of the DTM on the target layer, at the levels
// base + k * interval within its heights, the base the contour settings'
// first double and the interval (above 0) their third; each PLINE's header
// elevation is its level.
int TM_GenerateContours(int a, int dtmLayer, int target, int target2);
// Cuts every DTM of the named layer ("*": all) along the section; one PLINE
// per DTM crossed, on its layer, with control points (station, height) at
// the section's ends inside the DTM and at every triangle edge crossed,
// status bits 31 and 7 set, marked new. Returns the number of PLINEs (also in
// lineCount; firstRec the first one's record), negative on failure.
int TM_QuickProfile(int a, const char* layers, double x1, double y1, double x2, double y2, int* firstRec,
                    int* lineCount, double* length);

// Geometry: plane distance and azimuth (radians clockwise from north).
int TM_Inverse(double x1, double y1, double x2, double y2, double* azimuth, double* distance);
// The nearest live record whose geometry comes within the box of tolX by
// tolY around (x, y); found 0 when none.
int TM_SearchObject(double x, double y, double z, double tolX, double tolY, int a1, int a2, int a3, int view,
                    int a4, int a5, int a6, int* o1, int* o2, int* o3, int* found, int mode, int* o4, int* o5);
// Selects (mode as TM_SelectByType) the records of the mask's types whose
// bounding box meets the view's world window; an unset window covers all.
int TM_SelectByView(int view, int mask, int a, int mode, int b);
int TM_NewPolyseg(int* ps);
int TM_AddLine2Polyseg(int ps, int a, int b, double x1, double y1, double z1, double x2, double y2, double z2);
// Sets the station of the polyseg's start.
int TM_StationPolyseg(int ps, double start, int* elements);
// Position at a station, its element (from 1) and the tangent bearing B
// (clockwise from north) as sin B, cos B: the travel direction is
// (sin B, cos B) in (east, north), its left (-cos B, sin B). z is 0.
int TM_LocateStationOnPolyseg(int ps, double station, int* element, double* x, double* y, double* z, int* o2,
                              double* sinB, double* cosB);
// area: the enclosed area of a closed polyseg (arcs included); perimeter:
// the length of all elements.
int TM_AreaOfPolyseg(int ps, int* o1, double* area, double* perimeter, int* o2);
// A new SET (type 5 only) with a new point per vertex and, per arc, a radius
// point named "RP" with terrain flag 0 between the arc's ends; a closed
// polyseg ends on its first point again.
int TM_PolysegToRec(int ps, int a1, int a2, int a3, int a4, int a5, int type, int v8, int layer, int colour, int v5,
                    int* rec);
// The copy of a polyseg offset by d, positive to the right of travel (the
// side of positive radii): straights move along their normal and meet their
// neighbours at the offset lines' intersection; a straight whose offset
// vanishes or turns round is dropped and its neighbours joined; arcs keep
// their centre, the radius changing by d. TM_INVALID_RECORD, and no copy,
// when an arc's radius would reach 0 or cross its centre.
int TM_OffsetPolyseg(int ps, double d, int* ps2);

// Drawing exchange. The conversions belong to converters that a program
// installs (the drawing exchange library does so in every program that
// links it); without them these calls give TM_UNSUPPORTED. They work on the
// selected context's project; an exception a converter throws passes
// through to the caller.
// dxf 1: a DXF file, 0: a DWG file. The new records go to the view.
int TM_DwgIn(int dxf, int view, const char file[256]);
// Writes the view's selected records. d1..d3 and i1..i6, i7 are fixed
// arguments our converter does not read; option is passed to it.
int TM_DwgOut(double d1, double d2, double d3, int i1, int i2, int i3, int i4, int i5, int i6, int option, int dxf,
              int view, int i7, const char file[256]);
// a..d are passed to the converter; output: a value of the converter (0).
int TM_DgnIn(int view, int a, int b, int c, int d, const char file[256], const char second[256], int* output);
// error: the converter's own error code, 0 when none.
int TM_DgnOut(int view, int mode, const char file[256], const char second[256], const char third[256], int* error);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
struct TM_DrawingConverters {
    int (*dwg_in)(int dxf, int view, const char* file);
    int (*dwg_out)(int dxf, int view, int option, const char* file);
    int (*dgn_in)(int view, int a, int b, int c, int d, const char* file, const char* second, int* output);
    int (*dgn_out)(int view, int mode, const char* file, const char* second, const char* third, int* error);
};
// Installs the converters (null removes them); the previous ones are returned.
const TM_DrawingConverters* TM_SetDrawingConverters(const TM_DrawingConverters* converters);
// A converter's word on the exchange call that runs (why a drawing was
// refused, what it left out), for the caller to read right after the call.
// Every drawing exchange call starts it empty; it is kept per thread.
void TM_SetConverterMessage(const char* text);
const char* TM_GetConverterMessage(void);
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Drawing. The callbacks get the colour index (a record's colour, or its
// layer's first colour for 0) before each record, then moves and lines in
// viewport pixels, and a point callback per POINT record.
typedef void (*TM_ColourCallback)(unsigned short colour);
typedef void (*TM_PixelCallback)(int x, int y);
int P3RegisterCallbacksGraphic(TM_ColourCallback setColour, TM_PixelCallback moveTo, TM_PixelCallback lineTo,
                               TM_PixelCallback point, void* reserved);
// Pixels outside the rectangle are not drawn (lines are cut at its edges).
int TM_SetClip(int left, int top, int right, int bottom);
// The world window (x0, y0)..(x1, y1) maps onto the pixels (px0, py0)..(px1, py1).
int TM_SetViewport(int px0, int py0, int px1, int py1);
int TM_SetWorld(double x0, double y0, double x1, double y1);
// Draws every live record of the visible layers (only the isolated one
// while a layer is isolated) whose bounding box meets the world window
// (x1, y1)..(x2, y2), in record order: PLINEs and SETs as lines (a SET's
// arcs as chords of at most 4 degrees), POINTs through the point callback;
// texts and blocks are not drawn. The window becomes the view's.
int TM_PlotWindow(double x1, double y1, double x2, double y2, int a1, int view, int a2, int a3, int a4, int a5,
                  int a6, int a7, int a8, int a9, int a10);

// Undo, one level: TM_SetUndoCmd keeps the project as it is, TM_SelectUndoRecs
// counts the records changed, added or deleted since, TM_UndoCommand brings
// the kept project back (and drops it).
int TM_UndoInit(int value);
int TM_SetUndoCmd(int a, int* command);
int TM_SelectUndoRecs(int a, int* count);
int TM_UndoCommand(int a);

// Test hooks: never called by product code.
// Sets a view's world window as the drawing does.
int TM_TestSetViewWindow(int view, double xmin, double ymin, double xmax, double ymax);
// The layer's DTM from n links (point number pairs; a link may repeat): every
// three mutually linked points whose triangle holds no other point.
int TM_TestSetDtmLinks(int layer, int n, const int* pairs);
int TM_PutAttribBuffer(int def, int rec, int element, int size, const void* buffer);
int TM_TestSetBegStation(int rec, double station);
// The next n calls of the named function (or file step: "write", "rename",
// "lock_create") fail with status.
int TM_TestFailNext(const char* function, int n, int status);
// Point additions beyond this many fail (negative: no cap).
int TM_TestCapAdditions(int n);
// The next n elevations that TM_GetDtmElevation finds in a triangle are
// handed out as z instead (n <= 0: none).
int TM_TestReplaceElevations(int n, double z);
// Called by every TM_PutPtArray that passes its checks, before its points are
// added, with their number and layer (null: none). The engine lock is held:
// the hook may call the engine.
int TM_TestSetPointArrayHook(void (*hook)(int count, int layer));
int TM_TestWriteLockFile(const char* projectPath, const char* line1, const char* line2);
// The next successful TM_WriteProject reports this lock state (0: none).
int TM_TestReportLockState(int state);
// Called while a read (phase 1) or a write (phase 2) holds its lock file.
int TM_TestSetPauseHook(void (*hook)(int phase));
// A sorted text dump of the selected context's project; returns the length
// (without NUL) and writes at most capacity bytes.
size_t TM_TestDumpProject(char* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The raw buffers of the "Point" (48 bytes) and "Line" (24 bytes) attribute
// definitions, as TM_GetAttribBuffer hands them out.
struct TM_PointBuffer {
    double kp;
    double radius1;
    double radius2;
    int32_t setrec;
    int32_t reserved;
    double attr1;
    double attr2;
};
static_assert(sizeof(TM_PointBuffer) == 48);
static_assert(offsetof(TM_PointBuffer, setrec) == 24 && offsetof(TM_PointBuffer, attr1) == 32 &&
              offsetof(TM_PointBuffer, attr2) == 40);

struct TM_LineBuffer {
    int32_t kpScaled;
    int32_t reserved1;
    double kpscalefactor;
    int32_t radiuspoints;
    int32_t reserved2;
};
static_assert(sizeof(TM_LineBuffer) == 24);
static_assert(offsetof(TM_LineBuffer, kpscalefactor) == 8 && offsetof(TM_LineBuffer, radiuspoints) == 16);


namespace dtm_engine {
// The vertices of a SET of the selected context (x, y, z), each arc (a radius
// point between two vertices) as chords of at most stepDegrees along the
// shorter way round with heights interpolated; radius points left out.
std::vector<std::array<double, 3>> set_vertices_with_chords(int set, double stepDegrees);

// Holds the engine and selects a context for a scope; the previously
// selected context is selected again at the end.
class context_guard {
public:
    explicit context_guard(int ctx);
    ~context_guard();
    context_guard(const context_guard&) = delete;
    context_guard& operator=(const context_guard&) = delete;

private:
    int previous_;
};
}  // namespace dtm_engine
#endif
