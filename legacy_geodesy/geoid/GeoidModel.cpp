// CGeoidModel: construction, paths, dispatch of the loaders and writers, and
// the height queries.
#include "legacy_geodesy/geoid/GeoidModel.h"

#include "foundation/logging/KLog.h"
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidLine.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/geoid/GeoidTIN.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/shifts/FileLookup.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNoValue = kGeoidNoValue;

// Leaves the pointer null, which IsValid reads as "no data". Data that is still open is closed
// before it is destroyed.
template <class Data>
void CloseAndRelease(std::unique_ptr<Data>& data) {
    if (!data) return;
    if (data->IsOpen()) data->Close();
    data.reset();
}

}  // namespace

// ---------------------------------------------------------------- life

CGeoidModel::CGeoidModel() { Reset(); }

// The result of Init is lost here, so a caller learns from IsValid whether the model can be used.
CGeoidModel::CGeoidModel(int id, int kind, int calc, const char* path, double scale, double offset, int loadNow) {
    Reset();
    Init(id, kind, calc, path, scale, offset, loadNow);
}

CGeoidModel::~CGeoidModel() { ReleaseData(); }

// Starts from nothing: data held so far is released, and the reset also switches message reporting
// off. Ids to 998 are geoid models and ids to 1998 level models whatever kind was passed; for
// larger, combined codes the kind picks the part to use.
int CGeoidModel::Init(int id, int kind, int calc, const char* path, double scale, double offset, int loadNow) {
    ReleaseData();
    Reset();
    // 999 is neither a geoid code (to 998) nor a level code (1000 on).
    if (id < 0 || id == 999) return 0;
    if (id <= 998) {
        kind = 0;
    } else if (id <= 1998) {
        kind = 1;
    } else if (kind == 0) {
        id = GetGeoidModelCode(id);
    } else if (kind == 1) {
        id = GetLevelModelCode(id);
    }
    // A combined code without the wanted part gives -1. Returning here leaves the model in its
    // reset state, not half set up.
    if (id == -1 || kind == -1) return 0;
    id_ = id;
    kind_ = kind;
    info_ = CGeoidInfo(id);
    calc_ = calc != -1 ? calc : info_.calcOption;
    // Needs calc_ and info_ set above. With selector 0 the given path is taken only for calc 31
    // and 32; other models use the GeoidFile of their description.
    SetModelPath(0, path);
    // The scale decides for both values: a scale of 0 takes Factor and Offset from the description
    // and ignores the offset passed. Scale 1 with offset 0 really means no offset.
    scale_ = scale != 0.0 ? scale : info_.Factor;
    offset_ = scale != 0.0 ? offset : info_.Offset;
    // The -1, null and 0 arguments tell PrepareLoad to keep what was set just above.
    if (loadNow != 0) OpenModelFile(-1, -1, nullptr, 0.0, 0.0, -1);
    // Asks for the data object, not for the load result. Without loadNow no data exists yet, so
    // only calc 0, which needs none, returns 1.
    return IsValid();
}

// Leaves the data objects and the line parameters alone, so callers that drop a model call
// ReleaseData first. The ids of -1 make IsValid return 0 and GetHeight return no value.
void CGeoidModel::Reset() {
    report_ = 0;
    kind_ = -1;
    id_ = -1;
    calc_ = -1;
    path_.clear();
    scale_ = 1.0;
    offset_ = 0.0;
    lastHeight_ = 0.0;
    info_ = CGeoidInfo();
}

// Releases all five kinds whatever calc_ says, since calc_ may have changed after an object was
// made.
void CGeoidModel::ReleaseData() {
    CloseAndRelease(dll_);
    CloseAndRelease(grid_);
    CloseAndRelease(coef_);
    CloseAndRelease(line_);
    CloseAndRelease(tin_);
}

void CGeoidModel::Clear() {
    ReleaseData();
    Reset();
}

// Besides restoring the line parameters this drops the loaded model, so it belongs before Init or
// a load, not after.
void CGeoidModel::SetDefaults() {
    lineBufferLength_ = kDefaultLineBufferLength;
    linkOption_ = kDefaultLinkOption;
    linkAngle_ = kDefaultLinkAngle;
    linkDistance_ = kDefaultLinkDistance;
    leftWidth_ = kDefaultLeftWidth;
    rightWidth_ = kDefaultRightWidth;
    Clear();
}

// Calc 31 and 32 get no path from the description: the caller must give one, and a null path with
// selector 0 clears it. For the others a path counts only with a nonzero selector, and the
// description fills in only when path_ is still empty, with GeoidData for selector 2 and GeoidFile
// otherwise.
int CGeoidModel::SetModelPath(int selector, const char* path) {
    if (calc_ == 31 || calc_ == 32) {
        if (path != nullptr)
            path_ = path;
        else if (selector == 0)
            path_.clear();
        return path_.empty() ? 0 : 1;
    }
    if (path != nullptr && selector != 0) path_ = path;
    if (path_.empty()) path_ = selector == 2 ? info_.GeoidData : info_.GeoidFile;
    return path_.empty() ? 0 : 1;
}

// ---------------------------------------------------------------- messages

void CGeoidModel::Fail(const char* format) const {
    if (report_) FailAlways(format);
}

// The format must hold exactly one %s, which receives the shortened path.
void CGeoidModel::FailAlways(const char* format) const {
    KLog::LogEx(KLog::kOutMessageBox, KLog::Error, format, ShortenPath(path_).c_str());
}

// Keeps the start up to the first separator and the file name: "C:\geo\models\a.ggf" becomes
// "C:\...\a.ggf". With a single separator, as in "geo/a.ggf", only "a.ggf" is left.
std::string CGeoidModel::ShortenPath(const std::string& path) {
    const std::size_t first = path.find_first_of("\\/");
    if (first == std::string::npos) return path;
    const std::size_t last = path.find_last_of("\\/");
    if (first == last) return path.substr(last + 1);
    return path.substr(0, first + 1) + "..." + path.substr(last);
}

int CGeoidModel::ReportProgress(IGeoidProgress* progress, int position, int upper, int lower) {
    if (progress == nullptr) return 0;
    // A negative upper leaves the range as it is, so later calls can pass a position only. The
    // upper limit is kept at 1 or more.
    if (upper >= 0) progress->SetRange(lower, std::max(upper, 1));
    if (position >= 0) {
        progress->SetPosition(position);
        progress->PumpPending();
        return 0;
    }
    return position;
}

// ---------------------------------------------------------------- state

int CGeoidModel::IsValid() const {
    // Tells whether the data object that calc_ calls for exists, not whether it is open. Calc 0
    // computes without data and is valid as soon as the ids are set.
    if (id_ < 0 || calc_ < 0) return 0;
    switch (calc_) {
    case 0: return 1;
    case 1: return dll_ ? 1 : 0;
    case 10:
    case 11: return grid_ ? 1 : 0;
    case 30:
    case 31: return line_ ? 1 : 0;
    case 32: return tin_ ? 1 : 0;
    default: return 0;
    }
}

int CGeoidModel::IsOpen() const {
    // This check also guarantees that the pointer used in the switch below is not null.
    if (!IsValid()) return 0;
    switch (calc_) {
    case 0: return 1;
    case 1: return dll_->IsOpen() ? 1 : 0;
    case 10:
    case 11: return grid_->IsOpen() ? 1 : 0;
    case 30:
    case 31: return line_->IsOpen() ? 1 : 0;
    case 32: return tin_->IsOpen() ? 1 : 0;
    default: return 0;
    }
}

// Judged by the file format in the description, so it answers before any file is opened. A
// geographic format decides first; lines and triangulations count as projected.
int CGeoidModel::IsProjected() const {
    const int format = info_.fileOption;
    if (IsGeographicGridFormat(format)) return 0;
    return IsProjectedGridFormat(format) || IsLineFormat(format) || IsTinFormat(format) ? 1 : 0;
}

int CGeoidModel::IsFileDatumWgs84OrGrs80() const {
    // A fileDatum of -2 passes only this test, while -3 passes the narrower one below as well.
    return id_ >= 0 && (info_.fileDatum == -2 || info_.fileDatum == -3) ? 1 : 0;
}

int CGeoidModel::IsFileDatumGrs80() const { return id_ >= 0 && info_.fileDatum == -3 ? 1 : 0; }

// Prefers the path of the data object, since path_ may have been changed after the data was made.
// Without data, and for calc 0, path_ comes back whole, folders included.
std::string CGeoidModel::GetFileName() const {
    const CGeoidData* data = nullptr;
    switch (calc_) {
    case 1: data = dll_.get(); break;
    case 10:
    case 11: data = grid_.get(); break;
    case 30:
    case 31: data = line_.get(); break;
    case 32: data = tin_.get(); break;
    default: return path_;
    }
    return data ? GetFileNameFromPath(data->path, false) : path_;
}

// Works on an existing grid object only. Format and box come first because the header, the counts
// and the allocation are then worked out from them in turn.
int CGeoidModel::SetGridValues(const double* box, const float* values, int n1, int n2, int formatCode) {
    if (!IsValid() || !grid_) return 0;
    if (formatCode >= 0) grid_->formatCode = formatCode;
    if (box) grid_->SetBox(box);
    grid_->BuildHeader();
    grid_->ComputeCounts();
    grid_->Allocate(true, 0.0, 0.0);
    // The sizes are compared with the counts just computed, so the copy cannot run past the
    // values. On a mismatch nothing is copied, yet the node count is still returned; a caller must
    // compare sizes itself.
    if (values && n1 == grid_->nodes1 && n2 == grid_->nodes2) {
        float* target = grid_->Values();
        if (target) std::copy_n(values, static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), target);
    }
    return grid_->nodeCount;
}

// Values that are too small are raised, not refused: a linkAngle of 50 is stored as 100 and a
// leftWidth of -1 as 0. The option is stored unchecked.
void CGeoidModel::SetLineParameters(int linkOption, int linkAngle, int linkDistance, int leftWidth, int rightWidth) {
    linkOption_ = linkOption;
    linkAngle_ = std::max(linkAngle, 100);
    linkDistance_ = std::max(linkDistance, 100);
    leftWidth_ = std::max(leftWidth, 0);
    rightWidth_ = std::max(rightWidth, 0);
}

void CGeoidModel::GetLineParameters(int* linkOption, int* linkAngle, int* linkDistance, int* leftWidth,
                                    int* rightWidth) const {
    // Each output may be null. The minimums are applied again because the fields can also be set
    // without SetLineParameters, as SetDefaults does.
    if (linkOption) *linkOption = linkOption_;
    if (linkAngle) *linkAngle = std::max(linkAngle_, 100);
    if (linkDistance) *linkDistance = std::max(linkDistance_, 100);
    if (leftWidth) *leftWidth = std::max(leftWidth_, 0);
    if (rightWidth) *rightWidth = std::max(rightWidth_, 0);
}

// ---------------------------------------------------------------- load, save, open

bool CGeoidModel::PrepareLoad(int& id, int& calc, const char* path, double scale, double offset, bool source) {
    // Common first step of LoadModelData and OpenModelFile. The id and calc are references, so the
    // caller goes on with the resolved values and commits them to the members only after its load
    // succeeds.
    if (id == -1) id = id_;
    if (calc == -1) calc = calc_;
    const double newScale = scale != 0.0 ? scale : scale_;
    // An offset of 0 means "keep the current one". With scale_ 1 and offset_ 0.2, passing 2 and 0
    // gives scale 2 and offset 0.2.
    const double newOffset = newScale == 0.0 || offset == 0.0 ? offset_ : offset;
    // Replaced before the path is checked, because the default path comes from it. A failed load
    // therefore leaves info_ already describing the requested id.
    info_ = CGeoidInfo(id);
    if (path != nullptr) path_ = path;
    if (calc_ != 31 && calc_ != 32 && path_.empty()) path_ = source ? info_.GeoidData : info_.GeoidFile;
    if (path_.empty()) return false;
    scale_ = newScale;
    offset_ = newOffset;
    return true;
}

int CGeoidModel::LoadModelData(int id, int calc, const char* path, double scale, double offset,
                               IGeoidProgress* progress) {
    // The true selects GeoidData, the source file, as default path; OpenModelFile passes false and
    // gets GeoidFile. Even calc 0 needs a path that is not empty to get past this point.
    if (!PrepareLoad(id, calc, path, scale, offset, true)) return 0;
    int result = 0;
    switch (calc) {
    case 0: result = 1; break;
    case 1: result = LoadDllSource(progress); break;
    case 10:
    case 11: result = LoadGridFile(progress); break;
    case 30:
    case 31: result = LoadSurveyLines(progress); break;
    case 32: result = LoadTinSource(progress); break;
    default: return 0;
    }
    // Committed only on success, so a failed load does not change which model or calculation the
    // object claims to be.
    if (result) {
        id_ = id;
        calc_ = calc;
    }
    return result;
}

// Opens the ready model file, where LoadModelData reads source data. A formatCode of -1 leaves the
// choice of format to the opener; for plug-ins that is the description's fileOption.
int CGeoidModel::OpenModelFile(int id, int calc, const char* path, double scale, double offset, int formatCode) {
    if (!PrepareLoad(id, calc, path, scale, offset, false)) return 0;
    int result = 0;
    switch (calc) {
    case 0: result = 1; break;
    case 1: result = OpenDllModel(formatCode); break;
    case 10:
    case 11: result = LoadBinaryGrid(formatCode); break;
    case 30:
    case 31: result = OpenLineModel(formatCode); break;
    case 32: result = OpenTinModel(formatCode); break;
    default: return 0;
    }
    if (result) {
        id_ = id;
        calc_ = calc;
    }
    return result;
}

int CGeoidModel::SaveModelFile(const char* path, const double* box, int formatCode, IGeoidProgress* progress) {
    if (id_ < 0 || calc_ < 0) return 0;
    // The path given stays in path_ after saving, so later calls without a path use it too. The
    // box is used by grids only, and a calc 0 model has nothing to save.
    if (path != nullptr) path_ = path;
    if (calc_ != 31 && calc_ != 32 && path_.empty()) path_ = info_.GeoidFile;
    if (path_.empty()) return 0;
    switch (calc_) {
    case 1: return SaveDllGrid(0, formatCode, progress);
    case 10:
    case 11: return SaveGridFile(box, formatCode, progress);
    case 30:
    case 31: return SaveLineFile(0, formatCode, progress);
    case 32: return SaveTinFile(0, formatCode, progress);
    default: return 0;
    }
}

int CGeoidModel::ExportText(IGeoidProgress* progress) {
    if (id_ < 0 || calc_ < 0) return 0;
    if (path_.empty()) path_ = info_.GeoidFile;
    if (path_.empty()) return 0;
    // Only grids can be written as text; every other calculation returns 0.
    return calc_ == 10 || calc_ == 11 ? WriteText(progress) : 0;
}

// Without reset the data object is closed but kept, so IsValid still holds while height queries
// give no value. The closing comes first because Reset wipes the calc_ that selects what to close.
void CGeoidModel::CloseModel(int reset) {
    switch (calc_) {
    case 1: CloseDll(); break;
    case 10:
    case 11: CloseGrid(); break;
    case 30:
    case 31: CloseLines(); break;
    case 32: CloseTin(); break;
    default: break;
    }
    if (reset) {
        ReleaseData();
        Reset();
    }
}

void CGeoidModel::CloseDll() {
    if (dll_ && dll_->IsOpen()) dll_->Close();
}
void CGeoidModel::CloseGrid() {
    if (grid_ && grid_->IsOpen()) grid_->Close();
}
void CGeoidModel::CloseCoefficients() {
    if (coef_ && coef_->IsOpen()) coef_->Close();
}
void CGeoidModel::CloseLines() {
    if (line_ && line_->IsOpen()) line_->Close();
}
void CGeoidModel::CloseTin() {
    if (tin_ && tin_->IsOpen()) tin_->Close();
}

// ---------------------------------------------------------------- plug-in models

namespace {

using RangeEntry = void (*)(double*, double*, double*, double*, double*, double*);

}  // namespace

int CGeoidModel::LoadDllSource(IGeoidProgress* progress) {
    // Both entry names are needed here: one computes heights, the other reports the range.
    // OpenDllModel gets by with the first.
    if (path_.empty() || info_.CalcFunction.empty() || info_.MinMaxFunction.empty()) return 0;
    // A library already loaded from the same path is reused and only gets the new scale, offset
    // and format. Another path forces a fresh object.
    if (dll_ && dll_->path != path_) CloseAndRelease(dll_);
    if (!dll_) {
        dll_ = std::make_unique<CGeoidDLL>(path_, info_.CalcFunction);
        if (!dll_->OpenExclusive(nullptr, 0)) {
            Fail("Unable to open DLL: %s");
            CloseAndRelease(dll_);
            return 0;
        }
    }
    // A scale of 0 would wipe out every height, so the object's own scale is kept in that case.
    if (scale_ != 0.0) dll_->scale = scale_;
    dll_->offset = offset_;
    if (info_.dataOption >= 0) dll_->formatCode = info_.dataOption;
    // The range entry is a second entry of the same library.
    if (const auto entry = dll_->FindEntry(info_.MinMaxFunction)) {
        CGeoidDLL& d = *dll_;
        // The cast is unchecked: the library's function must take exactly six double pointers in
        // the order minimum, maximum, step for the first axis and then for the second. Any other
        // signature is undefined behaviour.
        reinterpret_cast<RangeEntry>(entry)(&d.min1, &d.max1, &d.step1, &d.min2, &d.max2, &d.step2);
        // A temporary grid lends its NormalizeBox and ComputeCounts, so a plug-in's range and node
        // counts follow the same rules as those of a grid. The results are copied back below.
        CGeoidGrid shape;
        shape.formatCode = d.formatCode;
        shape.min1 = d.min1, shape.max1 = d.max1, shape.step1 = d.step1;
        shape.min2 = d.min2, shape.max2 = d.max2, shape.step2 = d.step2;
        shape.NormalizeBox();
        shape.ComputeCounts();
        d.min1 = shape.min1, d.max1 = shape.max1, d.step1 = shape.step1;
        d.min2 = shape.min2, d.max2 = shape.max2, d.step2 = shape.step2;
        d.nodes1 = shape.nodes1, d.nodes2 = shape.nodes2, d.nodeCount = shape.nodeCount;
    }
    ReportProgress(progress, 100, 100, 0);
    return 1;
}

int CGeoidModel::OpenDllModel(int formatCode) {
    if (path_.empty() || info_.CalcFunction.empty()) return 0;
    if (dll_ && dll_->path != path_) CloseAndRelease(dll_);
    if (!dll_) {
        dll_ = std::make_unique<CGeoidDLL>(path_, info_.CalcFunction);
        if (!dll_->OpenShared(nullptr, 0)) {
            Fail("Unable to open DLL: %s");
            CloseAndRelease(dll_);
            return 0;
        }
    }
    if (scale_ != 0.0) dll_->scale = scale_;
    dll_->offset = offset_;
    // The argument goes before the description's fileOption, and if both are negative the object
    // keeps its format. The range entry is not called on this path; GetDllHeight checks against
    // the limits in info_.
    const int code = formatCode != -1 ? formatCode : info_.fileOption;
    if (code >= 0) dll_->formatCode = code;
    return 1;
}

// ---------------------------------------------------------------- sources not read here

int CGeoidModel::LoadCoefficientSource(IGeoidProgress* progress) {
    // Shows the start of the range and reports failure. The triangulation and coefficient
    // functions below pass through here, so LoadModelData with calc 32 returns 0 and leaves id_
    // and calc_ unchanged.
    ReportProgress(progress, 0, 100, 0);
    return 0;
}
int CGeoidModel::LoadTinSource(IGeoidProgress* progress) { return LoadCoefficientSource(progress); }
int CGeoidModel::SaveCoefficientFile(int, int, IGeoidProgress* progress) { return LoadCoefficientSource(progress); }
int CGeoidModel::SaveTinFile(int, int, IGeoidProgress* progress) { return LoadCoefficientSource(progress); }
int CGeoidModel::OpenCoefficientModel(int) { return 0; }

// ---------------------------------------------------------------- heights

double CGeoidModel::GetHeightOfPoint(const double* p, int n) {
    double v[3] = {};
    // Coordinates beyond n count as 0, so a point with n of 2 is queried at height 0. A null point
    // reads as the origin.
    for (int k = 0; k < 3; ++k) v[k] = p != nullptr && k < n ? p[k] : 0.0;
    return GetHeight(v[0], v[1], v[2]);
}

// All queries go through here. The helpers return kNoValue for any failure, so a caller needs to
// test for that one value only.
double CGeoidModel::GetHeight(double x, double y, double z) {
    if (id_ < 0 || calc_ < 0) return kNoValue;
    double height = kNoValue;
    switch (calc_) {
    case 0: height = GetManualHeight(x, y, z); break;
    case 1: height = GetDllHeight(x, y, z); break;
    case 10:
    case 11: height = GetGridHeight(x, y, z); break;
    case 30:
    case 31: height = GetLineHeight(x, y, z); break;
    case 32: height = GetTinHeight(x, y, z); break;
    // Coefficient and unknown models compute nothing: answering the previous
    // query's height would give another point's value as this one's.
    default: height = GetCoefficientHeight(x, y, z); break;
    }
    // A NaN offset or query height, or a source that overflows, is no value.
    if (!std::isfinite(height)) height = kNoValue;
    // Stored for a failed query too, so that no earlier point's height lingers. Only the early
    // return for a model without id or calc leaves it untouched.
    lastHeight_ = height;
    return height;
}

// The offset is the height of the whole area, and the position plays no part: offset_ 45 and z 5
// give 40.
double CGeoidModel::GetManualHeight(double, double, double z) const { return offset_ - z; }

double CGeoidModel::GetCoefficientHeight(double, double, double) const { return kNoValue; }

// Forgives rounding at the border: a coordinate less than 1 % of the spacing outside is moved onto
// the limit, in the caller's variable. With minimum 40 and spacing 0.25 the tolerance is 0.0025,
// so 39.998 becomes 40 and 39.99 fails. NaN fails neither comparison and passes; the finite test
// in GetHeight deals with what follows from it.
bool CGeoidModel::CheckLimit(double& coordinate, double minimum, double maximum, double spacing) const {
    const double tolerance = 0.01 * spacing;
    bool fails = false;
    if (coordinate < minimum) {
        if (minimum - coordinate < tolerance)
            coordinate = minimum;
        else
            fails = true;
    }
    if (!fails && coordinate > maximum) {
        if (coordinate - maximum < tolerance)
            coordinate = maximum;
        else
            fails = true;
    }
    if (fails && report_)
        KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "Coordinate %lf out of limits [%lf, %lf]", coordinate, minimum,
                    maximum);
    return !fails;
}

double CGeoidModel::GetDllHeight(double x, double y, double z) {
    if (!dll_ || !dll_->IsOpen()) {
        if (report_) KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "%s", "Unable to calculate geoid height (DLL)");
        return kNoValue;
    }
    // The limits come from the description, not from the range that LoadDllSource read from the
    // library. Both calls may shift x and y onto the border before the library sees them.
    if (!CheckLimit(x, info_.min1, info_.max1, info_.step1)) return kNoValue;
    if (!CheckLimit(y, info_.min2, info_.max2, info_.step2)) return kNoValue;
    return dll_->GetHeight(x, y, z);
}

double CGeoidModel::GetGridHeight(double x, double y, double z) {
    if (!grid_ || !grid_->IsOpen()) {
        if (report_) KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "%s", "Unable to interpolate geoid height");
        return kNoValue;
    }
    // Must come before the limit check, which compares plain numbers: -10 and 350 are the same
    // longitude, but only one of them lies between 0 and 360.
    y = grid_->WrapLongitude(y);
    if (!CheckLimit(x, grid_->min1, grid_->max1, grid_->step1)) return kNoValue;
    // A grid closing the turn reaches on to its first column again.
    const double max2 = grid_->ClosesTurn() ? grid_->max2 + grid_->step2 : grid_->max2;
    if (!CheckLimit(y, grid_->min2, max2, grid_->step2)) return kNoValue;
    // The two grid calculations share file and limits and differ only in the interpolation called
    // here.
    if (calc_ == 11) return grid_->GetHeightInterpolated(4, x, y, z);
    return grid_->GetHeight(x, y, z);
}

double CGeoidModel::GetLineHeight(double x, double y, double z) {
    if (!line_ || !line_->IsOpen()) {
        if (report_) KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "%s", "Unable to interpolate geoid height");
        return kNoValue;
    }
    // Both steps must succeed before a height can be read, and Surface is not tried when Project
    // fails. There is no limit check as for grids.
    if (!line_->Project() || line_->Surface() == -1) return kNoValue;
    return line_->GetHeight(0, x, y, z);
}

double CGeoidModel::GetTinHeight(double x, double y, double z) {
    if (!tin_ || !tin_->IsOpen()) {
        if (report_) KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "%s", "Unable to interpolate geoid height");
        return kNoValue;
    }
    const double height = tin_->GetHeight(x, y, z);
    // The exact comparison relies on the triangulation handing back the constant itself; a value
    // merely close to it would pass as a height. This case gets its own message, as the data is
    // open but does not cover the point.
    if (height == kNoValue) {
        if (report_) KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "Position (%lf,%lf) not on DTM", x, y);
        return kNoValue;
    }
    return height;
}
