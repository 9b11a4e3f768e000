#pragma once
// The CAD/DTM project engine: the TM_ operations through which the project
// object and the project reader read, edit and write ".pro" projects. The
// engine is ours, in memory; it keeps one current project per process (the
// one last read or created), and every operation acts on it.
//
// Rules of this engine (where its callers leave them open):
//
// Statuses: every operation returns an int; 0 is success and every failure is
// one of the positive codes of TmStatus, so that a sum of statuses is 0
// exactly when every call succeeded.
//
// Project files ".pro": a versioned little-endian format of our own holding
// the whole project (records of every type, layers, settings, images,
// attributes). Writing goes to a temporary file renamed over the target; the
// previous file stays beside it as "<name>.~pr". Reading checks every count
// and size against the bytes that remain and fails with TM_FILE_ERROR on a
// short or corrupt file, leaving the current project as it was.
// TM_ReadProjectHeader reads only the twelve header values: 0 the format
// version, 1 the data-base version (702), 2 and 3 the application version of
// TM_SetAppVersion, 4 the record slots, 5 the layers, 6 the images, 7 the
// highest point number, 8 to 10 the object limits, 11 reserved (0).
//
// Lock files: "<project path without its extension>.plk", two text lines:
// "<user> <host> <process id>" and a state word, "Locked", "Locked for Read"
// or "Locked for Write". Lock status of TM_ReadProject and TM_NewProject:
//   1  no lock file (the engine writes its own) or the file is this process's;
//   3  this user on this host, another process, live or dead: taken over;
//   4  another user or another host;
//   5, 6  "Locked for Read" / "Locked for Write" of another live process on
//      this host (checked before 4 and 3);
//   2  the lock file cannot be read or created.
// The project is opened in every case; with 2, 4, 5 or 6 it is opened without
// the lock. TM_WriteProject takes the lock of the path it writes by the same
// table and writes only with 1 or 3; otherwise it writes nothing and answers
// TM_LOCK_REFUSED. TM_CloseProject removes the engine's own lock file. Reading
// or creating a project closes the one before it (its lock file goes).
//
// Records: numbers from 1, given in increasing order and never reused while a
// project is open; a deleted record leaves an empty slot whose reads fail with
// TM_NO_SUCH_RECORD. TM_GetObjectCount is the number of slots. TM_Compress-
// Project drops the empty slots and renumbers densely in order; point numbers
// (and so SET vertex lists) do not change.
// Types: 1 POINT, 3 PLINE, 4 TEXT, 5 SET, 7 TABLE, 8 ATTRIBUTE, 10 BLOCK; a
// type mask has bit (1 << type) (1983 and 65535 take every type).
// Record values: six ints stored as given. TM_SetRecInfo masks: 1 value 1 (the
// colour), 2 value 2, 8 value 3 (the reference), 16 value 4, 32 value 5,
// 128 bit 0x80 of value 6 (the marks), 1024 the layer; bits may be combined,
// any other bit is refused.
// Views: every record keeps the view (0 to 4) it was made in; records an
// operation makes without a view argument belong to view 0.
// Layer arguments: a negative layer means the engine's current layer.
//
// Points: a point number apart from the record number; TM_FirstAvailablePt
// is one above the highest point number in use, and one TM_PutPtArray batch
// gets consecutive numbers from it. Coordinates are kept as given (the
// no-value height -9.99e29 included).
//
// Selection: one per project. TM_SelectByLayer, TM_SelectByType and
// TM_SelectByView with mode 3 replace it, with mode 0 restrict it.
// TM_Search4SelectRec answers the first selected record not below start, and
// TM_NO_SUCH_RECORD past the last. TM_ChangeRecStatus 3 clears the selection
// and marks the start of a creation run; 7 selects the records made since.
//
// Layers: layer 0 ("0") exists in every project and is never deleted. Names:
// 1 to 16 bytes, unique ignoring case (TM_GetLayerIndex finds them ignoring
// case); an empty, longer or taken name is refused. The eleven layer values,
// in the order of TM_GetLayerInfo: two reals, colour, second colour, an int,
// the link flag, visible, locked, an int, the state flag, an int.
// TM_NewLayer (colour, second colour, fifth value, visible, locked, ninth
// value, state flag, name, out index) starts the others at 0.
// TM_DeleteObjectsOnLayer kinds: 0 POINT, 1 PLINE, 2 TEXT, 3 SET, 4 every
// other type. TM_DeleteLayer deletes the layer with what it holds; later
// layers move down one index with their records.
//
// SETs: signed point numbers (negative: a radius point); every |number| must
// name a point when it goes in. TM_SetAddPt (0, set, p, n): 1 <= p <= count
// puts n at vertex p, p above the count appends, p <= 0 inserts before vertex
// 1. TM_SetDelPt and TM_SetReverseElems take 1 <= a <= b <= count.
// TM_GetBegStation: the stored begin station (0 for a new SET). TM_CloseRec
// appends the first vertex (SET) or control point (PLINE) unless the last is
// already it.
// PLINEs: control points (x, y) and four header reals: 0 the begin distance,
// 2 the height (-9.99e29 none). TM_CreatePlineCircle makes a closed PLINE on
// the circle, control points 5 degrees apart from north, clockwise.
// TM_ConvertRec (PLINE, 5, value, 0, layer) makes a SET of new points at the
// control points (height from the header) on the layer, in view 0, and
// deletes the PLINE; the value is not used; other target types are refused.
// TM_Inverse: bearing in degrees clockwise from north [0, 360) and plan
// distance. Texts and block inserts keep what they are given; names and
// texts are bytes. TM_GetTextRec copies at most size - 1 bytes; block names
// are returned up to 80 bytes (81-byte buffer).
// Polysegments: TM_ComputePolysegRec (record, mode, value, out begin station,
// out plan length, out element count, out handle) builds the path of a SET or
// a PLINE (mode and value are not used). A SET's runs through its vertices in
// order; a vertex followed by a radius point and a vertex makes a circular arc
// from the first to the second about the radius point (further radius points
// in a row are passed over), turning clockwise when the centre lies right of
// the chord; its begin station is the SET's stored one. A PLINE's runs through
// its control points at the header height, from the header's begin distance.
// TM_IsPolysegClosed answers 1 when the path has an element and its first and
// last points are equal. Every handle is freed by TM_DeletePolyseg; a handle
// that is not live is refused.
// TM_OffsetPolyseg makes a new path beside the old one: a positive offset
// lies right of the direction of travel (lateral offsets of this system), a
// negative one left. Lines move parallel and consecutive lines meet at the
// crossing of their offset lines (mitred, with no limit); arcs stay
// concentric with the radius changed by the offset and the turn kept
// (refused when the radius would reach 0). Where pieces do not meet after the
// shift (at an arc's kink, or lines turning back on themselves) a straight
// piece joins them; pieces without length are dropped; a closed path stays
// closed. The begin station is kept.
// TM_NewPolyseg makes an empty path at station 0; TM_AddLine2Polyseg (the two
// ints are not used) appends a straight piece. TM_StationPolyseg (begin,
// mode not used, handle, out end station) restations the path from begin.
// TM_LocateStationOnPolyseg gives the point at a station (begin station + the
// plan distance along the path, height interpolated) and the direction of
// travel there as the sine and cosine of its bearing clockwise from north;
// stations before the start or beyond the end are refused.
// TM_PolysegToRec (handle, three ints not used, template, int not used, type,
// fifth value, layer, colour, second value, out record) makes a SET (type 5)
// of new points on the layer at the path's vertices, with a new radius point
// at every arc's centre and the first point again at the end of a closed
// path, or a PLINE (type 3) of its vertices (arcs in chords of at most 5
// degrees, the first height in the header). The record is in view 0 on the
// layer, keeps the path's begin station, and takes its name and record values
// from the template (0: none) with colour, second and fifth value as given.
// TM_SearchObject: the nearest POINT (by distance), SET or PLINE (by distance
// to its segments) of the view whose nearest place lies within both
// tolerances; its record number, 0 when none.
//
// Attributes: definitions come from an ".adf" file (AttributeDefinitions.h)
// and stay loaded across projects. A record carries a set from the first value
// written to it; values are kept by set and attribute name, so a project read
// before the definitions keeps them. A set the record does not carry reads as
// zeros (status 0). Raw buffers (sets defined with "buffer") are only read by
// TM_GetAttribBuffer; CadEngineTesting.h attaches them.
//
// Versions: TM_GetEngineVersion and TM_GetDbaseVersion give 702. Object
// limits set without a project are those of the next new project. Units,
// object limits, images, user settings, application version, display, grid,
// link and contour settings are stored as given. The dirty flag is set by
// every change and set or cleared by TM_SetDirtyFlag.
//
// Surfaces (Surface.h): a layer's surface is the Delaunay triangulation of
// the plan positions of the layer's POINT records, leaving out the points
// that any SET names as radius points. Triangles with an edge longer than the
// link distance (second link real, when above 0) are removed, then, round
// after round, boundary triangles whose largest angle exceeds the link angle
// (first link real, radians, when above 0). Surfaces belong to the open
// project and are not kept in its file (reading, creating or closing a
// project drops them); a change to a point (position, height, or whether a
// SET takes it as a radius point) or to a SET of a linked layer unlinks the
// layer. A surface handle is a point number: TM_DtmLink (layer, -1) links
// and gives the surface's lowest point number; (layer, n) with n a point of
// the layer links and gives n; any other n is refused (TM_BAD_ARGUMENT). A
// layer of which no triangle remains is not linked (TM_NO_SURFACE).
// TM_CheckDtm gives state 1 and the handle for a linked layer, state 0
// otherwise. TM_GetDtmElevation takes any point number of a linked layer:
// the first triangle holding (x, y) (edges included), its corner point
// numbers counter-clockwise, found 1 and the height linear in the corners'
// stored heights (the no-value height when a corner has it); outside found 0,
// corners 0 and the no-value height. TM_NumLinksAtPnt and TM_LinkPnt: the
// surface edges at a point, each once, numbered from 1 by direction counter-
// clockwise from east (count 0 for a point of no linked surface).
// TM_DtmEdge (layer, k, out): the k-th point (from 1) of the boundary loop
// through the lowest-numbered boundary point, starting there, with the
// surface on its left; k beyond the loop is refused. TM_GenerateContours
// (a, layer, contour layer, d): levels base + i * interval (third and first
// contour reals; an interval not above 0, or more than a million intervals
// over the heights, is refused); the level crossings of each triangle whose
// corners have heights (a corner at the level counts as above it), joined
// where they share ends, become PLINEs on the contour layer in view 0 with
// the level as header height; a and d are not used. TM_QuickProfile (a,
// layers, x1, y1, x2, y2, out value, out n, out length): layers "*" takes
// every linked layer, else the named one; for each linked layer the segment
// crosses, one new PLINE on that layer in view 0, marks 0x80, whose control
// points are (plan distance from the start, surface height) where the
// segment enters and leaves triangles and crosses their edges; n is their
// number, value 0, length the segment's plan length; a segment of no length
// is refused. TM_AreaOfPolyseg (handle, out area, a, b, out length): the
// plan area enclosed by the path with its last point joined to the first
// (arcs with their circular segments) and the path's plan length; a and b
// are not used.
//
// Views: TM_GetViewExtents gives the box of the records of a view (points,
// SET vertices and radius points, PLINE control points, text and block
// positions) with aspect 1 and valid 1, or zeros and valid 0 when the view
// holds none. TM_SetClip, TM_SetViewport and TM_SetWorld are stored (the
// clip only: the sink drawn into clips). TM_PlotWindow (x1, y1, x2, y2, ...,
// view, ...) draws the POINT, SET and PLINE records of the view whose box
// meets the window x1..x2, y1..y2 (either order), in record order, through
// the graphic callbacks: the pen colour callback with the record's colour
// (record value 1), then for a POINT the point callback, for a SET or PLINE
// move to its first place and line to each further one (a SET's arcs as
// chords at most 5 degrees apart). A world place maps to the pixel
// vx1 + (x - wx1) * (vx2 - vx1) / (wx2 - wx1) (likewise y) of the stored
// world and viewport, rounded down. Without a callback, with a world of no
// width or height, or with a SET whose points are missing, nothing of it is
// drawn and the call fails (TM_BAD_ARGUMENT, TM_NO_SUCH_POINT).
//
// Undo: TM_UndoInit (n >= 0) keeps at most n snapshots of the project (0
// before the first call, and so no undo); it drops those kept. TM_SetUndoCmd
// takes one (the oldest goes past n) and numbers it; TM_SelectUndoRecs gives
// how many are kept; TM_UndoCommand makes the last the project again and
// drops it (TM_BAD_ARGUMENT when none is kept). Reading, creating or
// closing a project drops the snapshots.
//
// Drawing exchange: TM_DwgIn and TM_DwgOut with the DXF flag set read and
// write an ASCII DXF drawing (Dxf.h: POINT, LINE, LWPOLYLINE and TEXT
// entities with their layers and colour numbers). TM_DwgIn adds what the
// drawing holds to the current project in the given view: layers it names
// that the project lacks (colour of the entities' first), a POINT record
// per POINT, a SET of new points per LINE and per LWPOLYLINE (closed ones
// end on their first point again), a TEXT record per TEXT; it reads the
// whole file first and adds nothing from a file it refuses
// (TM_FILE_ERROR). TM_DwgOut writes the selected records of the view: a
// POINT as POINT, a SET as LINE (two vertices) or LWPOLYLINE (arcs as
// chords of at most 5 degrees), a PLINE as LWPOLYLINE, a TEXT as TEXT, with
// the record's colour (numbers 1 to 255; others as 256, by layer). The
// other values of TM_DwgOut are not used. With the DXF flag clear (DWG),
// and TM_DgnIn and TM_DgnOut always, the answer is TM_NOT_SUPPORTED and
// nothing is read or written; an out value is set to 0.

#include <cstdint>

enum TmStatus : int {
    TM_OK = 0,
    TM_NO_PROJECT = 1,
    TM_NO_SUCH_RECORD = 2,
    TM_NO_SUCH_POINT = 3,
    TM_WRONG_RECORD_TYPE = 4,
    TM_NO_SUCH_LAYER = 5,
    TM_BAD_ARGUMENT = 6,
    TM_FILE_ERROR = 7,
    TM_LOCK_REFUSED = 8,
    TM_NOT_SUPPORTED = 9,
    TM_NO_SURFACE = 10,
};

inline constexpr int TM_LAYER_NAME_SIZE = 17;   // 16 bytes and the terminator
inline constexpr int TM_RECORD_NAME_SIZE = 81;  // 80 bytes and the terminator
inline constexpr int TM_SETTINGS_TEXT_SIZE = 256;
inline constexpr int TM_UNIT_TEXT_SIZE = 32;
inline constexpr int TM_PLINE_HEADER_SIZE = 4;
inline constexpr int TM_ATTRIB_NAME_SIZE = 64;
inline constexpr double TM_NO_HEIGHT = -9.99e29;

using TmPenColourCallback = void (*)(int index);
using TmPixelCallback = void (*)(int x, int y);

// Context and project
int TM_ContextCreate(int* handle);
int TM_ContextDestroy(int handle);
int TM_NewProject(const char* path, int* lock);
int TM_ReadProject(const char* path, int* lock);
int TM_WriteProject(int mode, const char* path, int* lock);
int TM_ReadProjectHeader(const char* path, int header[12]);
int TM_CloseProject();
int TM_CompressProject();
int TM_IsProjectDirty(int* dirty);
int TM_SetDirtyFlag(int dirty);
int TM_GetEngineVersion(int* version);
int TM_GetDbaseVersion(int* version);
int TM_SetAppVersion(int a, int b);
int TM_SetUserSettings(int which, int value);
int TM_GetUserSettings(int which, int* value);
int TM_GetObjectCount(int* count);
int TM_GetMaxObjects(int* a, int* b, int* c);
int TM_SetMaxObjects(int mode, int a, int b, int c);
int TM_GetUnitSettings(double* factor, double* a, double* b, int* letter, int* c, int* d,
                       char texts[6][TM_UNIT_TEXT_SIZE]);
int TM_SetUnitSettings(double factor, double a, double b, int letter, int c, int d,
                       const char texts[6][TM_UNIT_TEXT_SIZE]);
int TM_NumImages(int* count);
int TM_GetImageInfo(int index, double* a, double* b, double* c, double* d, int* e, int* f,
                    char name[256]);
int TM_NewImage(double a, double b, double c, double d, int e, int view, const char* path, int* index);

// Layers
int TM_NumLayers(int* count);
int TM_GetLayerName(int layer, char name[TM_LAYER_NAME_SIZE]);
int TM_SetLayerName(int layer, const char* name);
int TM_GetLayerIndex(const char* name, int* layer);
int TM_SetCurrentLayer(const char* name);
int TM_NewLayer(int colour, int colour2, int fifth, int visible, int locked, int ninth, int state,
                const char* name, int* layer);
int TM_GetLayerInfo(int layer, double* r1, double* r2, int* colour, int* colour2, int* fifth,
                    int* link, int* visible, int* locked, int* ninth, int* state, int* eleventh);
int TM_SetLayerInfo(double r1, double r2, int layer, int colour, int colour2, int fifth, int link,
                    int visible, int locked, int ninth, int state, int eleventh);
int TM_SetLayerIsolate(int on, int layer);
int TM_GetLayerIsolate(int* on, int* layer);
int TM_DeleteObjectsOnLayer(int kind, int layer);
int TM_DeleteLayer(int layer);

// Records and selection
int TM_ValidRec(int record, int mode);
int TM_GetRecInfo(int record, int* type, int* layer, int* v1, int* v2, int* v3, int* v4, int* v5,
                  int* v6, int* count);
int TM_SetRecInfo(int record, int mask, int value);
int TM_GetRecName(int record, int size, char* name);
int TM_PutRecName(int record, int length, const char* name);
int TM_DeleteRecs(int count, const int* records);
int TM_CopyRec(int record, int* copy);
int TM_ChangeRecStatus(int code, int a, int b);
int TM_SelectByLayer(const char* layer, int mask, int a, int mode, int b);
int TM_SelectByType(int type, int a, int mode, int b);
int TM_SelectByView(int view, int mask, int a, int mode, int b);
int TM_SelectFlagCount(int a, int b, int* count);
int TM_Search4SelectRec(int a, int b, int start, int c, int* record);
int TM_SearchObject(double x, double y, double z, double toleranceX, double toleranceY, int a, int b,
                    int c, int view, int d, int e, int f, double* r1, double* r2, double* r3,
                    int* record, int mode, int* i1, int* i2);

// Points
int TM_NewPtRec(double x, double y, double z, int layer, int view, int a, int* pointNumber, int* record);
int TM_PutPtArray(const double* x, const double* y, const double* z, const char (*names)[TM_LAYER_NAME_SIZE],
                  int count, int layer, int view, int a, int b, int c, int d, int e, void* work, int* stored,
                  int* pointNumbers, int* records, int* o1, int* o2, int* o3, int* o4, int* o5);
int TM_FirstAvailablePt(int* pointNumber);
int TM_PtRec2PtNum(int record, int* pointNumber);
int TM_PtNum2PtRec(int pointNumber, int* record);
int TM_ValidPoint(int pointNumber);
int TM_GetPtXyz(int pointNumber, double* x, double* y, double* z);
int TM_PutPtXyz(int pointNumber, double x, double y, double z);
int TM_PutPtLabel(int record, double r1, double r2, double r3, double r4, double r5, int i1, int i2,
                  int i3, int i4, int i5, int i6);

// SETs
int TM_NewSetRec(int layer, int view, int count, const int* pointNumbers, int* record);
int TM_GetSetPoint(int set, int index, int* pointNumber);
int TM_SetAddPt(int a, int set, int position, int pointNumber);
int TM_SetDelPt(int a, int set, int first, int last);
int TM_SetReverseElems(int a, int set, int first, int last);
int TM_GetBegStation(int set, double* station);
int TM_CloseRec(int record);

// PLINEs
int TM_NewPlineRec(int layer, int view, int count, const double* xy, int* record);
int TM_PlineGetCp(int record, int index, double* x, double* y);
int TM_PlineMoveCp(int record, int index, double x, double y);
int TM_PlineAddCp(int record, int index, double x, double y);
int TM_PlineDeleteCp(int record, int index);
int TM_PlineReverse(int record, int first, int last);
int TM_PlineGetHeader(int record, double header[TM_PLINE_HEADER_SIZE]);
int TM_PlineSetHeader(int record, const double header[TM_PLINE_HEADER_SIZE]);
int TM_CreatePlineCircle(double x, double y, double radius, int view, int layer, int* record);
int TM_ConvertRec(int record, int type, int value, int a, int layer);
int TM_Inverse(double x1, double y1, double x2, double y2, double* bearing, double* distance);

// Polysegments
int TM_ComputePolysegRec(int record, int mode, double value, double* beginStation, double* length, double* elements,
                         int* polyseg);
int TM_IsPolysegClosed(int polyseg, int* closed);
int TM_DeletePolyseg(int polyseg);
int TM_OffsetPolyseg(int polyseg, double offset, int* newPolyseg);
int TM_NewPolyseg(int* polyseg);
int TM_AddLine2Polyseg(int polyseg, int a, int b, double x1, double y1, double z1, double x2, double y2, double z2);
int TM_StationPolyseg(double beginStation, int mode, int polyseg, double* endStation);
int TM_LocateStationOnPolyseg(int polyseg, double station, double* x, double* y, double* z, double* sine,
                              double* cosine);
int TM_PolysegToRec(int polyseg, int a, int b, int c, int templateRecord, int d, int type, int fifth, int layer,
                    int colour, int second, int* record);

// Texts and block inserts
int TM_NewTextRec(double x, double y, double z, double r1, double r2, double r3, double r4, int i1,
                  int layer, int i2, int view, int i3, int i4, int i5, int i6, int length, const char* text,
                  int* record);
int TM_GetTextRec(int record, int size, int ints[4], double* x, double* y, double* z, double reals[4],
                  char* text);
int TM_ModifyTextRec(int record, const int ints[4], double x, double y, double z, const double reals[4],
                     int length, const char* text);
int TM_NewBlockInsert(int fifth, const char* name, int layer, int colour, const int ints[5],
                      const double reals[8], int* record);
int TM_GetBlockInsert(int record, char name[TM_RECORD_NAME_SIZE], int ints[5], double reals[8]);
int TM_ModifyBlockInsert(int record, const char* name, const int ints[5], const double reals[8]);

// Attributes
int TM_LoadAttribDefFile(const char* path);
int TM_GetNumAttribDefs(int* count);
int TM_AttribIndexName(int index, char name[TM_ATTRIB_NAME_SIZE]);
int TM_RecHasAttribute(int set, int record, int* has);
int TM_GetDblAttrib(int set, const char* name, int record, int count, double* value);
int TM_PutDblAttrib(int set, const char* name, int record, int count, double value);
int TM_GetIntAttrib(int set, const char* name, int record, int count, int* value);
int TM_PutIntAttrib(int set, const char* name, int record, int count, int value);
int TM_GetStringAttrib(int set, const char* name, int record, int count, int size, char* text);
int TM_PutStringAttrib(int set, const char* name, int record, int count, int size, const char* text);
int TM_GetAttribBuffer(int set, int record, int count, int size, void* buffer);

// Surfaces
int TM_CheckDtm(int layer, int* a, int* handle, int* b, int* state);
int TM_DtmLink(int layer, int* handle);
int TM_GetDtmElevation(int handle, double x, double y, int* corner1, int* corner2, int* corner3, int* value,
                       int* found, double* z);
int TM_NumLinksAtPnt(int pointNumber, int* count);
int TM_LinkPnt(int pointNumber, int k, int* other);
int TM_DtmEdge(int layer, int k, int* pointNumber);
int TM_GenerateContours(int a, int layer, int contourLayer, int d);
int TM_QuickProfile(int a, const char* layers, double x1, double y1, double x2, double y2, int* value, int* made,
                    double* length);
int TM_AreaOfPolyseg(int polyseg, double* area, int a, int b, double* length);

// Settings kept for the surface, drawing and view operations
int TM_GetLinkSettings(double reals[3], int ints[10], char texts[4][TM_SETTINGS_TEXT_SIZE]);
int TM_SetLinkSettings(const double reals[3], const int ints[10], const char texts[4][TM_SETTINGS_TEXT_SIZE]);
int TM_GetContourSettings(double reals[3], int ints[13], char texts[3][TM_SETTINGS_TEXT_SIZE]);
int TM_SetContourSettings(const double reals[3], const int ints[13],
                          const char texts[3][TM_SETTINGS_TEXT_SIZE]);
int TM_GetDisplaySettings(double* real, int ints[14]);
int TM_SetDisplaySettings(double real, const int ints[14]);
int TM_GetGridSettings(int view, double reals[4], int* on, int* a, int* b);
int TM_SetGridSettings(int view, const double reals[4], int on, int a, int b);

// Views and drawing
int TM_GetViewExtents(int view, double* xmin, double* ymin, double* xmax, double* ymax, double* aspect,
                      int* valid);
int TM_SetClip(int left, int top, int right, int bottom);
int TM_SetViewport(int x1, int y1, int x2, int y2);
int TM_SetWorld(double x1, double y1, double x2, double y2);
int TM_PlotWindow(double x1, double y1, double x2, double y2, int a, int view, int b, int c, int d, int e, int f,
                  int g, int h, int i, int j);

// Undo
int TM_UndoInit(int n);
int TM_SetUndoCmd(int a, int* command);
int TM_SelectUndoRecs(int a, int* count);
int TM_UndoCommand(int a);

// Drawing exchange
int TM_DwgIn(int isDxf, int view, const char* path);
int TM_DwgOut(double r1, double r2, double r3, int i1, int i2, int i3, int i4, int i5, int i6, int flag, int isDxf,
              int view, int i7, const char* path);
int TM_DgnIn(int view, int a, int b, int c, int d, const char* path, const char* second, int* value);
int TM_DgnOut(int view, int a, const char* path, const char* second, const char* third, int* value);

int P3RegisterCallbacksGraphic(TmPenColourCallback penColour, TmPixelCallback moveTo, TmPixelCallback lineTo,
                               TmPixelCallback point, void* reserved);
