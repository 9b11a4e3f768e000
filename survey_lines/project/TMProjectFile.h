#pragma once
// CTMProjectFile: one CAD/DTM project of the engine (platform/cad_engine):
// open or create it, keep its lock, write it back, and the settings that all
// its other operations use (current layer, current view, attribute sets, the
// colours of new layers). Engine failures are never thrown: every engine
// status lands in m_lastStatus (0 = success), and operations that answer a
// truth value answer true exactly when it is 0 unless they say otherwise.
//
// Paths are kept whole whatever their length; "\" and "/" both separate
// folders; extension tests (".pro", ".~pr", ".dxf", ".dwg", ".dgn") ignore
// case while paths keep theirs.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/geometry/DrawingValues.h"

class IComboBoxControl;
class IListBoxControl;
class IListViewControl;

struct TMLayerInfo {
    std::int32_t index = 0;
    char name[17] = {};
    std::int32_t colour = 0;
    std::int32_t secondColour = 0;
    std::int32_t visible = 0;
    std::int32_t locked = 0;
    std::int32_t isolated = 0;
    std::int32_t current = 0;
    std::int32_t objectCount = 0;
    std::int32_t hasLinkedSurface = 0;
};

struct TMRecordInfo {
    std::int32_t record = 0;
    std::int32_t type = 0;
    std::int32_t layer = 0;
    std::int32_t values[6] = {};  // colour, -, reference, -, -, marks
    std::int32_t count = 0;
    char name[81] = {};
    char hyperlink[256] = {};
    char comment[256] = {};
};

// The engine's record types (TMRecordInfo::type; a type mask has bit 1 << type).
namespace TMRecordTypes {
inline constexpr int kPointType = 1, kPlineType = 3, kTextType = 4, kSetType = 5, kBlockType = 10;
}  // namespace TMRecordTypes

struct TMPointAttributes {
    double kp = 0;
    double radius1 = 0;
    double radius2 = 0;
    std::int32_t setrec = 0;
    double attr1 = 0;
    double attr2 = 0;
};

struct TMPointInfo {
    std::int32_t record = 0;
    double x = 0, y = 0, z = 0;
    TMPointAttributes attributes;
    std::int32_t radiusPoint = 0;
};

struct TMLineAttributes {
    std::int32_t scaled = 0;
    double kpScaleFactor = 0;
    std::int32_t radiusPoints = 0;
};

struct TMLineSegment {
    std::int32_t setRecord = 0;
    std::int32_t vertexIndex = 0;
    double fromX = 0, fromY = 0, fromZ = 0;
    double toX = 0, toY = 0, toZ = 0;
    double kpFrom = 0, kpTo = 0;
    double radius1 = 0, attr1 = 0, attr2 = 0;
};
static_assert(sizeof(TMLineSegment) == 96, "two int32 and eleven doubles");

// One control point of a PLINE with the way to the next. The heights are the
// header's height (0 for none); s1 and s2 are the header's begin distance and
// that plus the plan length of the segment, both in thousands.
struct TMPlineSegment {
    std::int32_t plineRecord = 0;
    std::int32_t controlPoint = 0;  // 1-based
    double x1 = 0, y1 = 0, height1 = 0;
    double x2 = 0, y2 = 0, height2 = 0;
    double s1 = 0, s2 = 0;
    double spare[3] = {};
};
static_assert(sizeof(TMPlineSegment) == 96, "two int32 and eleven doubles");

// One control point of a profile line: the PLINE, the control point's index
// (from 1) and its two values (distance along the profile, height).
struct sProfileAttr {
    std::int32_t record = 0;
    std::int32_t controlPoint = 0;
    double x = 0, y = 0;
};

// A profile along the line from start to end and the control points of the
// profile lines cut along it.
struct TMProfile {
    double startX = 0, startY = 0, endX = 0, endY = 0;
    std::vector<sProfileAttr> list;
};

// A point or a line in a few values, for lists and reports.
struct TMObjectSummary {
    char projectPath[260] = {};
    char name[81] = {};
    std::int32_t vertexCount = 0;
    std::int32_t kind = 0;  // 0 point, 1 line of one segment, 2 line of more segments
    std::int32_t zero = 0;
    double startX = 0, startY = 0, endX = 0, endY = 0;
    double unset[2] = {};  // not filled by GetObjectSummary
    double attr1 = 0, attr2 = 0;
    double radius = 0;
    double startChainage = 0, endChainage = 0;
    std::int32_t colour = 0;
    std::int32_t recordKind = 0;  // -1 point, 0 line
    std::int32_t recordNumber = 0;
};
static_assert(sizeof(TMObjectSummary) == 464, "260 + 81 bytes, three int32, eleven doubles, three int32");

// The values ReadProjectHeader gives.
struct TMProjectHeader {
    float version = 0;
    std::int32_t ninth = 0;
    std::int32_t tenth = 0;
};

// The view window: the world rectangle, its aspect, the pixel size it was
// last drawn at and whether the engine gave extents; zeroed on open.
struct TMViewData {
    double worldRect[4] = {};  // xmin, ymin, xmax, ymax
    double aspect = 0;
    std::int32_t pixelWidth = 0;
    std::int32_t pixelHeight = 0;
    std::int32_t extentsValid = 0;
    std::int32_t drawCleared[2] = {};
    std::int32_t spare = 0;
};
static_assert(sizeof(TMViewData) == 64, "five doubles, six int32");
// One saved view window of the view stack.
struct TMViewPort {
    TMViewData window;
};

namespace Orv::Platform {
class IDrawSink;
struct DrawRect;
}  // namespace Orv::Platform

class CTMProjectFile {
public:
    CTMProjectFile(const char* path, bool loadAttributeDefinitions, bool showMessages, bool createSurveyLinesLayer);
    virtual ~CTMProjectFile();
    CTMProjectFile(const CTMProjectFile&) = delete;
    CTMProjectFile& operator=(const CTMProjectFile&) = delete;

    // ---- the project's life
    bool WriteProject(const char* path, int mode, bool showMessages);
    bool CompressProject(bool showMessage);
    bool ClearStaleReadLock();
    std::string GetLockStatusText() const;
    bool IsProjectDirty();
    bool IsValidRecord(int record);
    bool IsValidPoint(int pointNumber);
    std::string GetProjectPath(bool folderOnly) const;
    void SetProjectPath(const std::string& path);
    int GetObjectCount();
    int GetNumberOfObjects();
    int GetMaxObjects();
    bool SetMaxObjects(int n);
    float GetVersion(bool engine);
    TMProjectHeader ReadProjectHeader();
    bool SetView(int view);
    double GetUnitFactor();
    int SetUnitFactor(double factor);
    std::string GetUnitName();
    int GetImageNames(std::vector<std::string>& names);
    bool AddImage(const std::string& imagePath, double p1, double p2, double p3, double p4);

    // ---- layers
    int FindLayer(const std::string& name);
    std::string GetLayerName(int index);
    int GetOrCreateLayer(const std::string& name);
    void SetSurveyLinesLayerCurrent();
    int SetCurrentLayer(const std::string& name);
    bool SetCurrentLayerByIndex(int index);
    int SetCurrentLayerIndex(int index);
    void ResetLayers(int index);
    int GetNumLayers();
    bool GetLayerInfo(TMLayerInfo& info);
    bool GetLayerFlags(int index, int* colour, int* secondColour, int* visible, int* locked, int* isolated,
                       int* current, int* hasLinkedSurface);
    bool SetLayerInfo(const TMLayerInfo& info);
    bool SetLayerProperties(int index, int colour, int secondColour, int visible, int locked, int isolate,
                            int makeCurrent);
    int GetLayerColour(int index);
    void SetLayerColours(int index, int colour, int secondColour);
    void SetLayerLocked(int index, int value);
    void SetLayerVisible(int index, int value);
    bool IsLayerLocked(int index);
    bool IsLayerLinkFlag(int index);
    bool GetLayerStateFlag(int index);
    bool IsLayerShown(int index);
    void SetLayerLinkFlag(int index, bool on);
    bool RenameLayer(int index, const std::string& name);
    void ClearLayerIsolation();
    int GetIsolatedLayer();
    void SetNewLayerColours(int colour, int secondColour);
    void GetNewLayerColours(int& colour, int& secondColour) const;
    bool DeleteLayer(int index, bool confirm);
    bool DeleteLayer(const std::string& name, bool confirm);
    int GetLayerList(std::vector<std::string>& names, std::vector<int>& indices, bool skipLayer0);
    // The layer names with their indices as item data; the item count.
    int FillLayerComboBox(IComboBoxControl& box, bool skipLayer0);
    // The same, " (linked)" after a layer that carries a linked surface.
    int FillLayerListBox(IListBoxControl& box, bool skipLayer0);

    // ---- attribute sets
    bool LoadAttributeDefinitions(bool enable);
    bool RecordHasAttributeSet(int set, int record);
    bool GetPointAttributes(int record, TMPointAttributes& attributes);
    bool GetPointAttributes(int record, double& kp, double& radius1, double& radius2, int& setrec, double& attr1,
                            double& attr2);
    bool SetPointAttributes(int record, const TMPointAttributes& attributes);
    bool SetPointAttributes(int record, double kp, double radius1, double radius2, int setrec, double attr1,
                            double attr2);
    bool GetLineAttributes(int record, TMLineAttributes& attributes);
    bool SetLineAttributes(int record, const TMLineAttributes& attributes);
    bool GetRecordLinks(int record, char hyperlink[256], char comment[256]);
    bool PutRecordLinks(int record, const char* hyperlink, const char* comment);

    // ---- names of kinds, counts and lists by layer
    std::string GetRecordTypeName(int type) const;
    std::string GetItemKindName(int kind) const;
    // Kinds: 0 POINT, 1 or 2 PLINE, 3 SET, 4 TEXT, 5 ATTRIBUTE, others every type.
    int CountObjectsOnLayer(const std::string& layer, int kind);
    // The records of the layer in the current view, in record order; kinds as
    // above but 4 and 5 take every type. The count.
    int GetRecordsOnLayerInView(const std::string& layer, int kind, std::vector<int>& records);
    // A null layer takes every layer. With only-if-shown a layer that is not
    // shown counts nothing.
    int CountPoints(const char* layer, bool countAll, bool onlyIfShown);
    int CountSingleSegmentLines(const char* layer, bool onlyIfShown);
    int CountMultiSegmentLines(const char* layer, bool onlyIfShown);
    int FindSingleSegmentLine(const std::string& name, const char* layer);

    // ---- record names, texts and block inserts
    std::string GetRecordName(int record);
    bool SetRecordName(int record, const std::string& name);
    bool AddText(double x, double y, double z, const std::string& text, int layer);
    bool AddText(const Orv::vertex3d<double, double>& p, const std::string& text, int layer) {
        return AddText(p.x, p.y, p.z, text, layer);
    }
    bool GetTextPosition(int record, TMPointInfo& point);
    std::string GetBlockName(const TMRecordInfo& info);
    bool GetBlockInsert(int record, TMRecordInfo& info, TMPointInfo* point);
    bool PutBlockInsert(const TMRecordInfo& info, bool create, const TMPointInfo* point);

    // ---- single records
    bool GetRecord(int record, TMRecordInfo& info);
    bool PutRecord(int record, const TMRecordInfo& info);
    bool DeleteRecord(int record);
    int CopyRecord(int record);
    int GetVertexCount(int record);
    bool GetSegmentCount(int record, TMRecordInfo& info, int& segments);
    // The nearest object within a hundredth of the view window around (x, y).
    bool SearchObject(double x, double y, int& record, int mode);
    bool GetObjectSummary(int record, TMObjectSummary& summary);
    bool SetLayerReference(int layerA, int layerB, int record);

    // ---- points
    bool GetPoint(int record, TMPointInfo& point);
    bool GetRecordAndPoint(int record, TMRecordInfo& info, TMPointInfo& point);
    bool PutPoint(int record, const TMPointInfo& point);
    bool PutRecordAndPoint(int record, const TMRecordInfo& info, const TMPointInfo& point);
    int GetPointOwnerSet(int pointNumber);

    // ---- SET vertices (1-based)
    bool GetSetPoint(int set, TMPointInfo& point, int i);
    bool SetSetPoint(int set, TMPointInfo& point, int i);
    int GetSetPointNumber(int set, int i);
    bool GetLinePoint(int set, TMLineSegment& segment, int i);
    // The segments of a SET; the count.
    int GetLinePoints(int record, std::vector<TMLineSegment>& segments);
    bool SetSetSegment(int set, const TMLineSegment& segment, int i);
    bool PutRecordAndSetSegment(int set, const TMRecordInfo& info, const TMLineSegment& segment, int i);
    bool DeleteSetPoints(int set, int from, int to);
    // A new point before vertex `position` (a copy of that vertex's point;
    // at (0, 0, 0) for a position outside the line); as a radius point it is
    // named "RP" and goes in with a negative number.
    bool InsertSetPoint(int set, int position, bool asRadiusPoint);

    // ---- PLINE control points (1-based)
    bool ReversePline(int record);
    bool GetPlineSegment(int pline, TMPlineSegment& segment, int i);
    bool GetRecordAndPlineSegment(int record, TMRecordInfo& info, TMPlineSegment& segment, int i);
    bool SetPlineSegment(int pline, const TMPlineSegment& segment, int i);
    bool PutRecordAndPlineSegment(int record, const TMRecordInfo& info, const TMPlineSegment& segment, int i);
    bool InsertPlineVertex(int pline, int i);
    bool DeletePlineVertex(int pline, int i);
    // The segments of a PLINE; the count.
    int GetPlineSegments(int record, std::vector<TMPlineSegment>& segments);

    // ---- points and lines
    // A negative layer is the current layer throughout.
    bool AddPoint(double x, double y, double z, const char* name, double radius, bool makeCircle, int layer);
    bool AddPoint(double x, double y, double z, double radius, bool makeCircle, int layer);
    bool AddPoint(const Orv::vertex3d<double, double>& p, const char* name, double radius, bool makeCircle,
                  int layer) {
        return AddPoint(p.x, p.y, p.z, name, radius, makeCircle, layer);
    }
    bool AddPoint(const Orv::vertex3d<double, double>& p, double radius, bool makeCircle, int layer) {
        return AddPoint(p.x, p.y, p.z, radius, makeCircle, layer);
    }
    int CreatePoint(TMRecordInfo& info, TMPointInfo& point);
    int FindOrAddPoint(TMRecordInfo& info, TMPointInfo& point, bool searchByName);
    void SetPointLabel(int record);
    // The points stored, or -1; entry i of the outputs belongs to point i.
    int PutPointArray(const double* x, const double* y, const double* z, int count, std::vector<int>& pointNumbers,
                      std::vector<int>& records, int layer);
    int PutPointArray(const double* x, const double* y, const double* z, int count, int layer);
    bool NewSet(const int* pointNumbers, int count, const char* name, int layer);
    bool AddSetFromArrays(const double* x, const double* y, const double* z, int count, const char* name, int layer);
    bool AddPline(double x1, double y1, double x2, double y2, const char* name, int layer);
    bool AddPline(const double xy[4], const char* name, int layer);
    int AddPline(const double* xy, int count, const char* name, int layer);
    int AddSegmentPline(TMRecordInfo& info, const TMLineSegment& segment);
    bool AddCircle(double x, double y, double radius, int layer);
    // A colour other than -1 is the layer's while the line is made.
    int CreateSetLine(const double* x, const double* y, const double* z, int count, const char* name, int layer,
                      int colour);
    int CreateSetLine(const double* xyz, int count, const char* name, int layer, int colour);
    int AppendPointsToLine(int set, const double* x, const double* y, const double* z, int count);
    int AppendSetPoint(int set, TMRecordInfo& info, TMLineSegment& segment);
    bool ConvertPlineToSet(int pline, int conversion, bool toConvertedLayer, int* set);

    int AddSegmentLine(TMRecordInfo& info, TMLineSegment& segment);

    // ---- survey-line arcs, radius points and chainage (positions count
    // radius points; -1 is the first or the last)
    int UpdateRadiusPoints(int set);
    int RemoveRadiusPoints(int set);
    int ClearRadii(int set);
    int UpdateRadiiFromRadiusPoints(int set);
    int UpdateAllRadiusPoints();
    int RemoveAllRadiusPoints();
    int ClearAllRadii();
    void UpdateAllRadiiFromRadiusPoints();
    int ComputeChainage(int set, double startChainage, int start, int end, bool threeD);
    int FitChainage(int set, double first, double last, int start, int end, bool threeD);
    int SetChainages(int set, const double* values, int count, int start, int end);
    int ApplyChainageScale(int set, double factor);
    int GetChainageDirection(int set);
    int GetRadiusPointCount(int record);
    double GetKpScaleFactor(int record);
    bool ReverseSet(int set, bool negateScale);
    int RemoveSmallSections(int set, double minimum, int start, int end);
    bool IsClosed(int record, bool samePoint);
    bool CloseLine(int set);
    bool MoveSet(int set, double dx, double dy);
    bool MovePoint(int record, double dx, double dy);
    // ---- records of one kind listed by name for dialogs, in record order
    // Kinds: 0 free points, 1 SETs of one segment, 2 SETs of more, -1 every
    // SET, -3 closed SETs of more than one segment (GetItemList only), any
    // other every record. Unnamed records are left out unless wanted.
    int GetItemList(std::vector<std::string>& names, std::vector<int>& records, int kind, bool unnamed);
    // The item count; the box gets " No <kind> found" when nothing is listed.
    int FillItemComboBox(IComboBoxControl& box, int kind, bool unnamed);
    int FillItemListBox(IListBoxControl& box, int kind, bool unnamed);
    // Kinds 0, 1 and 2 only (others list every record); no text when empty.
    int FillItemListCtrl(IListViewControl& list, int kind, bool layerColumn, bool unnamed);

    // ---- lines derived from a survey line (new SET records, 0 on failure)
    // A copy `offset` beside the line (positive: right of the direction of
    // travel), its chainage carried over; from and to (entry positions, -1
    // none) trim it to the part beside those source vertices.
    int CreateOffsetLine(int set, double offset, const std::string& prefix, int from, int to);
    // A straight line through the point at `chainage` (metres), `left` back
    // and `right` on along the direction: the line's own turned by `angle`
    // degrees clockwise (relative), or the bearing `angle`. Named prefix +
    // the chainage in kilometres, zero-filled to 8 places with `decimals`.
    int CreateCrossLine(int set, double chainage, double left, double right, const std::string& prefix,
                        bool relative, double angle, int decimals);

    // ---- surfaces (a negative layer is the current layer; the linked and
    // unlinked sets remember resolved layer indices)
    // True when the layer has a surface; the handle (from -1) when asked.
    bool CheckDtm(int layer, int* handle);
    // Links the layer unless it has a surface; a failure is said in a box.
    bool LinkDtm(int layer);
    bool LinkDtmLayer(int layer, int& handle);
    bool IsDtmLinked(int layer);
    // The linked set holds the argument as given (not resolved).
    bool IsLayerLinked(int layer) const;
    // The height at (x, y) of the surface the handle names (a no-value
    // height reads as 0) and the triangle's corner point numbers.
    bool GetDtmElevation(int handle, double x, double y, double* z, int* corner1, int* corner2, int* corner3);
    // The SET records that own the corners of the triangle at (x, y) of the
    // layer's surface (relinked first).
    bool GetDtmTriangleLines(double x, double y, double* z, int layer, int lines[3]);
    bool GetDtmEdge(int layer, int k, int* pointNumber);
    // Angle in radians; without keep the first and the ninth int become 0.
    void SetLinkSettings(double angle, double distance, bool keep);
    int GetLinkSettings(double& angle, double& distance);
    int SetContourSettings(double c1, double c3);
    int GetContourSettings(double& c1, double& c3);
    // Contours of the layer's surface onto a fresh layer "CONT".
    bool GenerateContours(int layer, double angle, double distance, double c1, double c3);
    // Whether the engine measured the closed line (the values stay inside).
    bool GetLineArea(int record, std::int32_t a, std::int32_t b);
    bool AppendPlineToProfile(int record, TMProfile& profile, bool replace);
    // Profile lines cut by the engine along the profile's line: their
    // control points go into the profile and the lines are deleted. True
    // when the engine call and every append and delete succeeded; the last
    // status holds engine statuses (0 after a success).
    bool QuickProfile(TMProfile& profile);
    bool QuickProfileSelected(TMProfile& profile);
    bool QuickProfileToList(TMProfile& profile);
    // One profile per line the engine cut (the lines that went into one are
    // deleted, the others stay).
    std::vector<TMProfile> QuickProfiles(double startX, double startY, double endX, double endY);

    // ---- filled by the operations of points and lines, arcs, drawing exchange and views
    void CheckProject();
    void RegisterGraphicCallbacks();
    // True when the project path named a drawing that was imported into a
    // new project (which then is the current one): DXF and DWG drawings here,
    // DGN drawings in ImportDgnOnOpen.
    bool ImportDrawingOnOpen();
    bool ImportDgnOnOpen();

    // ---- drawing exchange (the current view's records)
    bool ImportDwg(bool isDxf, const std::string& path);
    bool ImportDgn(const std::string& path, const std::string& secondPath, int a, int b, int c, int d);
    // A null path is the project path; the extension is added unless there.
    bool ExportDwg(bool isDxf, const char* path, int flag, bool quiet);
    bool ExportDgn(const std::string& path, const std::string& secondPath, const std::string& thirdPath);

    // ---- display, grid and undo
    int GetPointStyle();
    bool SetPointStyle(int style);
    bool GetGridSettings(bool& on, double& real1, double& real2, int& int1, int& int2);
    int SetGridSettings(bool on, double real1, double real2, int int1, int int2);
    int UndoInit(int n);
    int SetUndoPoint();
    bool Undo();

    // ---- the view window and drawing
    // Zoom 0: the view's extents made square, times 1.2; else the window
    // times zoom. Sides below 5 count as 5.
    void ComputeViewExtents(double zoom);
    // 0 up, 1 down, 2 left, 3 right by the fraction of the window.
    void PanView(int direction, double fraction);
    void CenterView(double x, double y);
    void SetViewWindow(double x1, double y1, double x2, double y2);
    void PushView();
    bool PopView();
    bool IsViewSizeUnset() const;
    double GetViewAspect() const;
    void PixelToWorld(int px, int py, double& x, double& y) const;
    void WorldToPixel(double x, double y, int& px, int& py) const;
    // Draws the current view into the sink (rect null: its paint
    // rectangle); true when the engine drew without failing.
    bool DrawView(Orv::Platform::IDrawSink& dc, const Orv::Platform::DrawRect* rect, bool keepAspect);
    bool DrawViewFixed(Orv::Platform::IDrawSink& dc, const Orv::Platform::DrawRect* rect, bool keepAspect, int n);

    // Members, in this order; callers read the last status directly.
    int m_lastStatus = 0;
    std::string m_projectPath;
    std::string m_message;
    int m_attributeSetsLoaded = 0;
    int m_pointSet = -1;
    int m_lineSet = -1;
    int m_pointSetTml = -1;
    int m_lineSetTml = -1;
    int m_commentsSet = -1;
    int m_hyperlinkSet = -1;
    int m_context = 0;
    int m_lockStatus = 0;
    int m_currentView = 0;
    int m_currentLayer = 0;
    std::set<int> m_linkedLayers;
    std::set<int> m_unlinkedLayers;
    int m_secondColour = 14;
    int m_newLayerColour = 14;
    int m_undoCommand = 0;
    int m_undoAvailable = 0;
    TMViewData m_viewData;
    std::vector<TMViewPort> m_viewHistory;

private:
    // The layer caches after the engine deleted a layer: the deleted one
    // forgotten, the layers after it one index down.
    void ShiftLayerCaches(int deleted);
    // Pixel size, the keep-aspect fit and the pens of a draw (the first two
    // steps of DrawView and DrawViewFixed); the pen selected before.
    int BeginDraw(Orv::Platform::IDrawSink& dc, const Orv::Platform::DrawRect* rect, bool keepAspect);
    // Shows a box (the text stays in m_message) and gives its answer.
    int Message(const std::string& text, unsigned flags);
    bool Ok() const { return m_lastStatus == 0; }
    // Adds a status to the last status (statuses are positive, so the sum is
    // 0 exactly when every call succeeded) and gives it.
    int Keep(int status) { return m_lastStatus += status; }
    // Calls f(record) for each selected record in record order.
    void WalkSelection(const std::function<void(int)>& f);
    int CountLines(const char* layer, bool onlyIfShown, bool single);
    // Selects the records of the mask on the named layer, or of the type on
    // every layer when no layer is named; false when the engine refuses.
    bool SelectOnLayerOrAll(const char* layer, int mask, int type);
    // Vertices minus radius points minus 1 for a SET, control points minus 1
    // for a PLINE, else 0; never negative. The last status is kept.
    int SegmentsOf(const TMRecordInfo& info);
    // Every segment of a SET or PLINE through get; a record of another type is
    // said in a box and gives 0.
    template <class Segment>
    int CollectSegments(int record, int type, const char* typeName, std::vector<Segment>& segments,
                        bool (CTMProjectFile::*get)(int, Segment&, int));
    // Puts the points into the project in batches and appends them to the SET,
    // made from the first batch when set is 0; gives the SET (status in the
    // last status: a short batch is a failure, the line would miss points).
    int AddPointsToSet(int set, const double* x, const double* y, const double* z, int count, int layer);
    // The vertex a SET's segment i runs to, or 0 when vertex i is a radius
    // point or both vertices after it are; i = count means count - 1.
    int SegmentEnds(int set, int& i);
    // The SET's point numbers (entry i at [i - 1]); false when it is no SET.
    bool Entries(int set, std::vector<int>& numbers);
    // The vertex range made whole (-1: the first or last vertex, clamped to
    // the line) and the point numbers of that range alone, numbers[0] being
    // vertex start's: false for no SET or fewer than two vertices in range.
    bool EntriesInRange(int set, int& start, int& end, std::vector<int>& numbers);
    // Writes the line attributes after `change` on what reads (zeros when
    // nothing does); the last status is the write's.
    template <typename Change>
    void ChangeLineAttributes(int set, Change change);
    int ForEverySet(int (CTMProjectFile::*operation)(int));
    // The engine's quick profile along the profile's line; the number of
    // lines it made, -1 when it failed.
    int CutProfileLines(const TMProfile& profile);
    // Appends the profile line's control points and deletes it; false when
    // either failed, with the first failing status kept in status.
    bool TakeProfileLine(int record, TMProfile& profile, bool replace, int& status);
    // The names, record numbers and layers of the records that pass the kind
    // filter (kinds as in GetItemList, filters already narrowed to the
    // caller's).
    int CollectItems(int kind, bool unnamed, std::vector<std::string>& names, std::vector<int>& records,
                     std::vector<int>& layers);
};

// A segment's length (as an arc of its radius1 with use-radius) and bearing
// (degrees; the start tangent with use-radius, else the chord's).
void GetSegmentLengthAndBearing(const TMLineSegment& segment, double& length, double& bearing, bool threeD,
                                bool useRadius);
double GetSegmentLength(const TMLineSegment& segment, bool threeD, bool useRadius);
double GetSegmentBearing(const TMLineSegment& segment, bool useRadius);
// x is not 0 and its magnitude differs from 1 by more than 1e-6.
bool IsScaleFactorSignificant(double x);
// a / b, but +-1 when the magnitudes agree within 5e-6 and 0 when either is 0.
double ScaleRatio(double a, double b);

// Gives the record the reference value (in the info and in the engine); no
// project object is needed. False for a null argument or a refused write.
bool SetRecordReference(TMRecordInfo* info, const int* value);

// Fixed names of the module.
inline constexpr const char* kTemplateProjectName = "Template.pro";
inline constexpr const char* kLockFileExtension = ".plk";
inline constexpr const char* kBackupProjectExtension = ".~pr";
inline constexpr const char* kProjectExtension = ".pro";
inline constexpr const char* kReadLockLine = "Locked for Read";
inline constexpr const char* kEngineSettingsFile = "tmodwin.ini";
inline constexpr const char* kSurveyLinesLayer = "SURVEYLINES";
inline constexpr const char* kGeoidPointsLayer = "GEOIDPOINTS";
inline constexpr const char* kAttributeDefinitionFile = "LineDatabaseManager.adf";

// ---- the engine's graphic callbacks: they draw into the sink of the
// DrawView or DrawViewFixed call running, and do nothing otherwise.
void SetPenColor(int index);
void MoveToPixel(int x, int y);
void LineToPixel(int x, int y);
void DrawPointDot(int x, int y);
void DrawPointCross(int x, int y);

// ---- the process-wide colour table (64 entries, 0x00BBGGRR)
// Reloads it from the colour map and palette of "tmodwin.ini" in the program
// folder; a map value outside the palette throws std::invalid_argument after
// the entries before it were set.
void LoadColorTable();
std::uint32_t GetTableColor(int index);
std::uint32_t EgaColor(int index);
// Back to the 16 EGA colours repeated four times (the start state).
void ResetColorTable();
// A value of "tmodwin.ini" in the program folder (at most 259 characters);
// true when it (or the default) is not empty.
bool ReadIniValue(const std::string& section, const std::string& key, std::string& value,
                  const std::string& fallback);
// The program file's path; with folder only its folder, with or without the
// separator.
void GetModuleFolder(std::string& path, bool folderOnly, bool withSeparator);
// True when the file is missing or at most 2.5 MB, else when the user
// chooses OK in the warning (Cancel is the default).
bool ConfirmLineDatabaseSize(const std::string& path);
