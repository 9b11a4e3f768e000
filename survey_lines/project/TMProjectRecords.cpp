// Records of the project: names of kinds, counts and lists by layer, record
// names, texts, block inserts, and single records read and written through
// TMRecordInfo. The counts and lists work on the engine's selection and leave
// it replaced.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

using namespace Orv::Platform;

namespace {

constexpr int kAllTypes = 1983;
using namespace TMRecordTypes;
// The engine's masks carry one bit per record type, so type 5 becomes 32. SelectOnLayerOrAll needs
// both forms, since selecting by type takes the plain number.
constexpr int kPointMask = 1 << kPointType, kPlineMask = 1 << kPlineType, kSetMask = 1 << kSetType;
constexpr int kTextMask = 1 << kTextType, kAttributeMask = 1 << 8;
// A TEXT record's text is read into at most this many bytes by GetRecord.
constexpr int kTextReadMax = 4000;
// One byte less than the 81-byte name field, which leaves room for the terminator.
constexpr std::size_t kNameMax = 80;
constexpr std::size_t kBlockNameWriteMax = 59;
constexpr int kLinkSize = 256;

// The layer name as the queries pass it: at most 16 characters.
struct LayerBuffer {
    // The member initializer of text zeroes the array before this body runs, so copying at most
    // one byte less than its size leaves it terminated.
    explicit LayerBuffer(const std::string& name) {
        std::memcpy(text, name.data(), std::min(name.size(), sizeof text - 1));
    }
    char text[TM_LAYER_NAME_SIZE] = {};
};

// Reads at most 80 bytes of the source, so a text without a terminator within that length is cut
// rather than read on.
void CopyName(char (&out)[81], const char* text) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text, strnlen(text, kNameMax));
}

// Compares the characters directly, so the result does not depend on the locale, and bytes above
// 127 are never blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Calls f with the selected records in rising order, each search starting one past the last find.
// The search status stays out of m_lastStatus, so what f leaves there survives. f must not select
// anew, because the walk reads the engine's current selection at every step.
void CTMProjectFile::WalkSelection(const std::function<void(int)>& f) {
    int record = 0;
    for (int start = 1; TM_Search4SelectRec(0, 0, start, 1, &record) == 0; start = record + 1) {
        if (record < start) break;  // an engine that does not move on ends the walk
        f(record);
    }
}

// ---------------------------------------------------------------- names of kinds

std::string CTMProjectFile::GetRecordTypeName(int type) const {
    switch (type) {
        case 1: return "POINT";
        case 3: return "PLINE";
        case 4: return "TEXT";
        case 5: return "SET";
        case 7: return "TABLE";
        case 8: return "ATTRIBUTE";
        case 10: return "BLOCK";
        default: return "Undefined Type (" + std::to_string(type) + ")";
    }
}

// These kinds are numbered differently from the record types above: 1 is a line here, while a
// PLINE record has type 3.
std::string CTMProjectFile::GetItemKindName(int kind) const {
    switch (kind) {
        case 0: return "Point";
        case 1: return "Line";
        case 2: return "Route";
        default: return "Undefined Type (" + std::to_string(kind) + ")";
    }
}

// ---------------------------------------------------------------- counts and lists

int CTMProjectFile::CountObjectsOnLayer(const std::string& layer, int kind) {
    // kind is neither a record type nor an item kind with a mask of its own: 1 and 2 both select
    // PLINE records, and a number not listed selects by kAllTypes. A result of 0 can also mean
    // that the engine failed, which m_lastStatus tells.
    int mask = kAllTypes;
    switch (kind) {
        case 0: mask = kPointMask; break;
        case 1:
        case 2: mask = kPlineMask; break;
        case 3: mask = kSetMask; break;
        case 4: mask = kTextMask; break;
        case 5: mask = kAttributeMask; break;
        default: break;
    }
    const LayerBuffer name(layer);
    m_lastStatus = TM_SelectByLayer(name.text, mask, 0, 3, 0);
    if (!Ok()) return 0;
    int count = 0;
    m_lastStatus = TM_SelectFlagCount(0, 0, &count);
    return Ok() ? count : 0;
}

// Selects by layer, then by the current view with the same mask, and returns the engine's count.
// Kinds from 4 up use kAllTypes here, although CountObjectsOnLayer has masks for 4 and 5.
int CTMProjectFile::GetRecordsOnLayerInView(const std::string& layer, int kind, std::vector<int>& records) {
    records.clear();
    int mask = kAllTypes;
    switch (kind) {
        case 0: mask = kPointMask; break;
        case 1:
        case 2: mask = kPlineMask; break;
        case 3: mask = kSetMask; break;
        default: break;
    }
    const LayerBuffer name(layer);
    m_lastStatus = TM_SelectByLayer(name.text, mask, 0, 3, 0);
    if (Ok()) m_lastStatus = TM_SelectByView(m_currentView, mask, 0, 0, 0);
    int count = 0;
    if (Ok()) m_lastStatus = TM_SelectFlagCount(0, 0, &count);
    if (!Ok() || count <= 0) return 0;
    // The list gets its full size before the walk, and the guard stops writing past it if the walk
    // finds more than was counted. Entries the walk does not reach stay 0.
    records.assign(static_cast<std::size_t>(count), 0);
    std::size_t filled = 0;
    WalkSelection([&](int record) {
        if (filled < records.size()) records[filled++] = record;
    });
    return count;
}

bool CTMProjectFile::SelectOnLayerOrAll(const char* layer, int mask, int type) {
    // A null layer means the whole project, and then only type is used. Callers must pass a mask
    // and a type that describe the same kind, or the two branches select different records.
    if (layer)
        m_lastStatus = TM_SelectByLayer(LayerBuffer(layer).text, mask, 0, 3, 0);
    else
        m_lastStatus = TM_SelectByType(type, 0, 3, 0);
    return Ok();
}

int CTMProjectFile::CountPoints(const char* layer, bool countAll, bool onlyIfShown) {
    // The visibility test applies only to a named layer; with a null layer onlyIfShown has no
    // effect.
    if (layer && onlyIfShown && !IsLayerShown(FindLayer(layer))) return 0;
    if (!SelectOnLayerOrAll(layer, kPointMask, kPointType)) return 0;
    int count = 0;
    WalkSelection([&](int record) {
        TMPointAttributes attributes;
        GetPointAttributes(record, attributes);
        // Points with a nonzero setrec are left out unless countAll is set.
        if (attributes.setrec == 0 || countAll) ++count;
    });
    return count;
}

// A PLINE of n vertices has n - 1 segments. In a SET the radius points of arcs also take up
// vertices, so a count of 5 with one radius point gives 5 - 1 - 1 = 3. Other types, and records
// with too few vertices, give 0.
int CTMProjectFile::SegmentsOf(const TMRecordInfo& info) {
    if (info.type == kPlineType) return std::max(info.count - 1, 0);
    if (info.type != kSetType) return 0;
    // Reading the attributes changes m_lastStatus. It is put back because callers use this as a
    // plain calculation after their own GetRecord; a failed read counts as no radius points.
    const int kept = m_lastStatus;
    TMLineAttributes attributes;
    const int radiusPoints = GetLineAttributes(info.record, attributes) ? attributes.radiusPoints : 0;
    m_lastStatus = kept;
    return std::max(info.count - radiusPoints - 1, 0);
}

int CTMProjectFile::CountLines(const char* layer, bool onlyIfShown, bool single) {
    if (layer && onlyIfShown && !IsLayerShown(FindLayer(layer))) return 0;
    if (!SelectOnLayerOrAll(layer, kSetMask, kSetType)) return 0;
    int count = 0;
    WalkSelection([&](int record) {
        TMRecordInfo info;
        if (!GetRecord(record, info)) return;
        const int segments = SegmentsOf(info);
        // A set without segments falls in neither count, so the single and multi counts together
        // can be less than the number of sets.
        if (single ? segments == 1 : segments > 1) ++count;
    });
    return count;
}

int CTMProjectFile::CountSingleSegmentLines(const char* layer, bool onlyIfShown) {
    return CountLines(layer, onlyIfShown, true);
}

int CTMProjectFile::CountMultiSegmentLines(const char* layer, bool onlyIfShown) {
    return CountLines(layer, onlyIfShown, false);
}

// Returns the first match in record order, or -1 when there is none or the selection fails. The
// comparison is exact, including case.
int CTMProjectFile::FindSingleSegmentLine(const std::string& name, const char* layer) {
    if (!SelectOnLayerOrAll(layer, kSetMask, kSetType)) return -1;
    int found = -1;
    WalkSelection([&](int record) {
        // WalkSelection has no way to stop early, so the remaining records are just passed over.
        if (found >= 0) return;
        TMRecordInfo info;
        if (GetRecord(record, info) && SegmentsOf(info) == 1 && name == info.name) found = record;
    });
    return found;
}

// ---------------------------------------------------------------- record names

std::string CTMProjectFile::GetRecordName(int record) {
    char name[TM_RECORD_NAME_SIZE] = {};
    m_lastStatus = TM_GetRecName(record, TM_RECORD_NAME_SIZE, name);
    return Ok() ? std::string(name, strnlen(name, kNameMax)) : std::string();
}

// Blanks at both ends are removed before the cut to 80 bytes, so leading blanks do not use up the
// length: "  KP 12 " is stored as "KP 12". A name of blanks alone is stored empty.
bool CTMProjectFile::SetRecordName(int record, const std::string& name) {
    std::size_t first = 0, last = name.size();
    while (first < last && IsBlank(name[first])) ++first;
    while (last > first && IsBlank(name[last - 1])) --last;
    const std::string stored = name.substr(first, std::min(last - first, kNameMax));
    m_lastStatus = TM_PutRecName(record, static_cast<int>(stored.size()), stored.c_str());
    return Ok();
}

// ---------------------------------------------------------------- texts

bool CTMProjectFile::AddText(double x, double y, double z, const std::string& text, int layer) {
    // Empty text is refused before the engine is called, so m_lastStatus still holds the result of
    // an earlier call.
    if (text.empty()) return false;
    int record = 0;
    // A negative layer stands for the current layer.
    m_lastStatus = TM_NewTextRec(x, y, z, 3.0, 0.0, 1.0, 0.0, 2, layer < 0 ? m_currentLayer : layer, 15,
                                 m_currentView, 0, 0, 2, 0, static_cast<int>(text.size()), text.c_str(), &record);
    return Ok();
}

bool CTMProjectFile::GetTextPosition(int record, TMPointInfo& point) {
    int type = 0, count = 0;
    // The first read gives the type, to refuse other records, and the text length that sizes the
    // buffer for the second.
    m_lastStatus = TM_GetRecInfo(record, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &count);
    if (!Ok() || type != kTextType) return false;
    // Room for the whole text, however long.
    const int size = std::max(count, 0) + 2;
    std::vector<char> text(static_cast<std::size_t>(size), '\0');
    int ints[4] = {};
    double reals[4] = {};
    double x = 0, y = 0, z = 0;
    m_lastStatus = TM_GetTextRec(record, size, ints, &x, &y, &z, reals, text.data());
    if (!Ok()) return false;
    // Only the record number and coordinates are set; the other fields of point keep the caller's
    // values, and after a failure point is unchanged.
    point.record = record;
    point.x = x, point.y = y, point.z = z;
    return true;
}

// ---------------------------------------------------------------- block inserts

std::string CTMProjectFile::GetBlockName(const TMRecordInfo& info) {
    if (info.type != kBlockType) return {};
    char name[TM_RECORD_NAME_SIZE] = {};
    int ints[5] = {};
    double reals[8] = {};
    m_lastStatus = TM_GetBlockInsert(info.record, name, ints, reals);
    return Ok() ? std::string(name, strnlen(name, kNameMax)) : std::string();
}

bool CTMProjectFile::GetBlockInsert(int record, TMRecordInfo& info, TMPointInfo* point) {
    int* v = info.values;
    // info is filled before the type is known, so type, layer, values and count may be overwritten
    // even when the result is false.
    m_lastStatus =
        TM_GetRecInfo(record, &info.type, &info.layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &info.count);
    if (!Ok() || info.type != kBlockType) return false;
    char name[TM_RECORD_NAME_SIZE] = {};
    int ints[5] = {};
    double reals[8] = {};
    m_lastStatus = TM_GetBlockInsert(record, name, ints, reals);
    if (!Ok()) return false;
    info.record = record;
    CopyName(info.name, name);
    if (point) {
        *point = TMPointInfo{};
        point->record = record;
        point->x = reals[0], point->y = reals[1], point->z = reals[2];
    }
    return true;
}

// Reads the existing insert, changes name and position, and writes the arrays back, so that values
// not touched here carry over. info.record must therefore name a readable insert even when create
// is set. Without a point the position stays.
bool CTMProjectFile::PutBlockInsert(const TMRecordInfo& info, bool create, const TMPointInfo* point) {
    if (info.type != kBlockType) return false;
    char current[TM_RECORD_NAME_SIZE] = {};
    int ints[5] = {};
    double reals[8] = {};
    // A new insert takes its values from the one described; nothing is
    // written when they cannot be read.
    m_lastStatus = TM_GetBlockInsert(info.record, current, ints, reals);
    if (!Ok()) return false;
    const std::string name(info.name, strnlen(info.name, kBlockNameWriteMax));
    ints[1] = 1;
    if (point) reals[0] = point->x, reals[1] = point->y, reals[2] = point->z;
    // The number of a new insert stays local; the caller learns only whether it worked.
    if (create) {
        int record = 0;
        m_lastStatus = TM_NewBlockInsert(info.values[4], name.c_str(), info.layer, info.values[0], ints, reals, &record);
    } else {
        m_lastStatus = TM_ModifyBlockInsert(info.record, name.c_str(), ints, reals);
    }
    return Ok();
}

// ---------------------------------------------------------------- single records

bool CTMProjectFile::GetRecord(int record, TMRecordInfo& info) {
    int* v = info.values;
    m_lastStatus =
        TM_GetRecInfo(record, &info.type, &info.layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &info.count);
    if (!Ok()) return false;
    info.record = record;
    // Cleared before the name is read, so a failed read leaves an empty name and not one from a
    // record read earlier into the same info.
    std::memset(info.name, 0, sizeof info.name);
    if (info.type == kTextType) {
        // The size passed stays between 2 and 4000 and so within the buffer: a count of 10 gives
        // 12, a count of 5000 gives 4000. Only the first 80 bytes reach info.name.
        const int size = std::min(std::max(info.count, 0) + 2, kTextReadMax);
        std::vector<char> text(static_cast<std::size_t>(kTextReadMax), '\0');
        int ints[4] = {};
        double reals[4] = {};
        double x = 0, y = 0, z = 0;
        m_lastStatus = TM_GetTextRec(record, size, ints, &x, &y, &z, reals, text.data());
        if (Ok()) CopyName(info.name, text.data());
    } else if (info.type == kBlockType) {
        char name[TM_RECORD_NAME_SIZE] = {};
        int ints[5] = {};
        double reals[8] = {};
        m_lastStatus = TM_GetBlockInsert(record, name, ints, reals);
        if (Ok()) CopyName(info.name, name);
    } else {
        char name[TM_RECORD_NAME_SIZE] = {};
        m_lastStatus = TM_GetRecName(record, TM_RECORD_NAME_SIZE, name);
        if (Ok()) CopyName(info.name, name);
    }
    // Without loaded attribute sets, hyperlink and comment are not touched and keep what the
    // caller had in them.
    if (m_attributeSetsLoaded) {
        std::memset(info.hyperlink, 0, sizeof info.hyperlink);
        std::memset(info.comment, 0, sizeof info.comment);
        if (RecordHasAttributeSet(m_hyperlinkSet, record))
            Keep(TM_GetStringAttrib(m_hyperlinkSet, "hyperlink", record, 1, kLinkSize, info.hyperlink));
        if (RecordHasAttributeSet(m_commentsSet, record))
            Keep(TM_GetStringAttrib(m_commentsSet, "comment1", record, 1, kLinkSize, info.comment));
        // Set after the engine has written, so both texts end within their field even if all 256
        // bytes were filled.
        info.hyperlink[kLinkSize - 1] = '\0';
        info.comment[kLinkSize - 1] = '\0';
    }
    return Ok();
}

bool CTMProjectFile::PutRecord(int record, const TMRecordInfo& info) {
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read within its limits.
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    if (info.type == kTextType) {
        // The text keeps its position and style; only the text changes.
        std::vector<char> text(static_cast<std::size_t>(kTextReadMax), '\0');
        int ints[4] = {};
        double reals[4] = {};
        double x = 0, y = 0, z = 0;
        // ModifyTextRec takes position and style together with the text, so they are read first
        // and handed back unchanged. If that read fails, nothing is written.
        m_lastStatus = TM_GetTextRec(record, kTextReadMax, ints, &x, &y, &z, reals, text.data());
        if (!Ok()) return false;
        m_lastStatus = TM_ModifyTextRec(record, ints, x, y, z, reals, static_cast<int>(name.size()), name.c_str());
    } else {
        SetRecordName(record, name);
    }
    // Of the header, only values[0], the layer and bit 0x80 of values[5] are written. Changes to
    // type, count or the other values in info do not reach the record through here.
    Keep(TM_SetRecInfo(record, 1, info.values[0]));
    Keep(TM_SetRecInfo(record, 1024, info.layer));
    Keep(TM_SetRecInfo(record, 128, info.values[5] & 0x80));
    if (m_attributeSetsLoaded && (m_hyperlinkSet >= 0 || m_commentsSet >= 0)) {
        // An empty value is written only to clear one the record carries.
        const char* hyperlink = info.hyperlink;
        const char* comment = info.comment;
        // Zeroed buffers of the full 256 bytes, because that size is passed to the engine. At most
        // 255 bytes are copied, which keeps a terminator.
        char cutHyperlink[kLinkSize] = {}, cutComment[kLinkSize] = {};
        std::memcpy(cutHyperlink, hyperlink, strnlen(hyperlink, kLinkSize - 1));
        std::memcpy(cutComment, comment, strnlen(comment, kLinkSize - 1));
        if (m_hyperlinkSet >= 0 && (*cutHyperlink || RecordHasAttributeSet(m_hyperlinkSet, record)))
            Keep(TM_PutStringAttrib(m_hyperlinkSet, "hyperlink", record, 1, kLinkSize, cutHyperlink));
        if (m_commentsSet >= 0 && (*cutComment || RecordHasAttributeSet(m_commentsSet, record)))
            Keep(TM_PutStringAttrib(m_commentsSet, "comment1", record, 1, kLinkSize, cutComment));
    }
    return Ok();
}

bool CTMProjectFile::DeleteRecord(int record) {
    m_lastStatus = TM_DeleteRecs(1, &record);
    return Ok();
}

// Returns the copy's record number, or -1 on failure.
int CTMProjectFile::CopyRecord(int record) {
    int copy = 0;
    m_lastStatus = TM_CopyRec(record, &copy);
    return Ok() ? copy : -1;
}

// For a set the count includes the radius points of arcs, which is why SegmentsOf subtracts them.
// It is -1 on failure, so a loop from 1 up to the count does not run.
int CTMProjectFile::GetVertexCount(int record) {
    int count = 0;
    m_lastStatus = TM_GetRecInfo(record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &count);
    return Ok() ? count : -1;
}

bool CTMProjectFile::GetSegmentCount(int record, TMRecordInfo& info, int& segments) {
    if (!GetRecord(record, info)) return false;
    segments = SegmentsOf(info);
    return true;
}

bool CTMProjectFile::SearchObject(double x, double y, int& record, int mode) {
    // The tolerance is a hundredth of the view's width and height, so it shrinks as the view zooms
    // in: a view 5000 wide searches within 50.
    const double toleranceX = (m_viewData.worldRect[2] - m_viewData.worldRect[0]) / 100.0;
    const double toleranceY = (m_viewData.worldRect[3] - m_viewData.worldRect[1]) / 100.0;
    double r1 = 0, r2 = 0, r3 = 0;
    int i1 = 0, i2 = 0;
    m_lastStatus = TM_SearchObject(x, y, 0.0, toleranceX, toleranceY, 0, 0, 0, m_currentView, 0, 0, 0, &r1, &r2,
                                   &r3, &record, mode, &i1, &i2);
    return Ok() && record > 0;
}

bool CTMProjectFile::GetObjectSummary(int record, TMObjectSummary& summary) {
    TMRecordInfo info;
    if (!GetRecord(record, info)) return false;
    std::memset(summary.projectPath, 0, sizeof summary.projectPath);
    std::memcpy(summary.projectPath, m_projectPath.data(), std::min(m_projectPath.size(), sizeof summary.projectPath - 1));
    CopyName(summary.name, info.name);
    summary.vertexCount = info.count;
    summary.colour = info.values[0];
    summary.zero = 0;
    // Stays false for types other than points and sets. The path, name, vertex count, colour and
    // record number are filled even then, but kind and the coordinates are not set.
    bool ok = false;
    if (info.type == kPointType) {
        TMPointInfo point;
        ok = GetPoint(record, point);
        summary.kind = 0;
        summary.recordKind = -1;
        // A point has no extent, so start and end get the same position and chainage.
        summary.startX = summary.endX = point.x;
        summary.startY = summary.endY = point.y;
        summary.startChainage = summary.endChainage = point.attributes.kp;
        summary.radius = point.attributes.radius1;
        summary.attr1 = point.attributes.attr1;
        summary.attr2 = point.attributes.attr2;
    } else if (info.type == kSetType) {
        summary.kind = SegmentsOf(info) == 1 ? 1 : 2;
        summary.recordKind = 0;
        TMLineSegment segment;
        // Only the first segment is read, so for a line of several segments the end, chainage,
        // radius and attributes describe that segment and not the whole line.
        ok = GetLinePoint(record, segment, 1);
        summary.startX = segment.fromX;
        summary.startY = segment.fromY;
        summary.endX = segment.toX;
        summary.endY = segment.toY;
        summary.startChainage = segment.kpFrom;
        summary.endChainage = segment.kpTo;
        summary.radius = segment.radius1;
        summary.attr1 = segment.attr1;
        summary.attr2 = segment.attr2;
    }
    summary.recordNumber = record;
    return ok;
}

// Takes the first PLINE or SET on layerB as the reference and writes its number to every readable
// record on layerA. With a record of 0 or more, only that record qualifies, and it must still lie
// on layerB.
bool CTMProjectFile::SetLayerReference(int layerA, int layerB, int record) {
    if (layerA < 0 || layerB < 0 || layerA == layerB) return false;
    const int objects = GetObjectCount();
    // Reports through its return value and leaves m_lastStatus alone, so a record number that
    // cannot be read is skipped without counting as an error.
    auto head = [](int r, int& type, int& layer) {
        return TM_GetRecInfo(r, &type, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0;
    };
    int reference = -1;
    for (int r = 1; r <= objects && reference < 0; ++r) {
        int type = 0, layer = -1;
        if (head(r, type, layer) && layer == layerB && (type == kPlineType || type == kSetType) &&
            (record < 0 || r == record))
            reference = r;
    }
    if (reference < 0) return false;
    // Cleared so that the result reflects the writes below and not an earlier call.
    m_lastStatus = 0;
    for (int r = 1; r <= objects; ++r) {
        int type = 0, layer = -1;
        if (head(r, type, layer) && layer == layerA) Keep(TM_SetRecInfo(r, 8, reference));
    }
    return Ok();
}

// A free function without a project object, so a failure shows only in the return value. values[2]
// is changed before the engine is called and keeps the new value even if the write fails.
bool SetRecordReference(TMRecordInfo* info, const int* value) {
    if (!info || !value) return false;
    info->values[2] = *value;
    return TM_SetRecInfo(info->record, 8, *value) == 0;
}
