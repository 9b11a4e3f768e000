/*
 * Holds survey lines in a fixed array of three slots and mirrors them into engine records. Reading
 * runs from a project file through ReadProject into the slots, after which PrepareLines brings the
 * centre of two or three lines to slot 1, building it by averaging when it is missing. Writing
 * runs the other way: a first segment opens a record and later vertices are appended through its
 * handle. Height queries need a project and the handle in surface_, which LinkSurface obtains from
 * the geoid points layer. DropProject resets the project, its layers and the surface together, so
 * that these handles do not outlive it.
 */
#include "legacy_geodesy/geoid/GeoidLine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "foundation/files/FileHelpers.h"
#include "foundation/logging/KLog.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "survey_lines/lines/SurveyLine.h"

namespace {

constexpr const char* kSurveyLinesLayerName = "SURVEYLINES";
constexpr const char* kGeoidPointsLayerName = "GEOIDPOINTS";
constexpr std::size_t kRecordNameLength = 80;
constexpr double kMinimumWidth = 0.01;
constexpr double kDegree = 0.017453292519943295;
constexpr double kQuarterTurn = 1.5707963267948966;

bool IsExistingFile(const std::string& path) {
    // With the error code overload an unreadable path gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void LogError(bool report, const char* format, const std::string& text) {
    if (report) KLog::LogEx(1, KLog::Error, format, text.c_str());
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next decimal number from `p` on, as strtod reads it in the C locale,
// but never hexadecimal, NaN or infinity; false (p unchanged) when there is
// none.
bool ReadNumber(const char*& p, const char* end, double& value) {
    // Works on a copy, so that a failed read leaves the caller's position where it was.
    const char* q = p;
    while (q < end && IsBlank(*q)) ++q;
    // from_chars takes no leading plus, strtod does, so it is skipped here. A second sign must
    // then be refused, or "+-5" would read as -5.
    if (q < end && *q == '+') {
        ++q;
        if (q < end && (*q == '-' || *q == '+')) return false;
    }
    const char* digits = q < end && *q == '-' ? q + 1 : q;
    // from_chars would read the 0 of "0x1A" and stop at the x, giving a false zero; the text is
    // refused instead.
    if (digits + 1 < end && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
    double v = 0.0;
    const auto result = std::from_chars(q, end, v, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the finite test turns down. A value out of
    // range for a double ends here as well.
    if (result.ec != std::errc() || !std::isfinite(v)) return false;
    value = v;
    p = result.ptr;
    return true;
}

// atoi over a bounded text: leading blanks, a sign and digits; 0 when none
// or when the value does not fit.
std::int32_t ReadInteger(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    // from_chars handles a minus sign itself but not a plus.
    if (p < end && *p == '+') ++p;
    std::int32_t v = 0;
    const auto result = std::from_chars(p, end, v);
    return result.ec == std::errc() ? v : 0;
}

std::size_t BoundedLength(const char* text, std::size_t limit) {
    // The limit keeps the scan inside a fixed field that may have no terminator.
    return text ? strnlen(text, limit) : 0;
}

// The record without its line end.
std::string RecordText(const char* text) {
    std::string record = text ? text : "";
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.pop_back();
    return record;
}

void CopyName(char (&field)[GeoidSzName::kNameSize], const std::string& text) {
    // One byte stays reserved for the terminator, so a 300 character text keeps its first 255.
    const std::size_t n = std::min(text.size(), GeoidSzName::kNameSize - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string RecordName(const std::string& model, const std::string& line) {
    std::string name = GetFileNameFromPath(model, true) + " - " + line;
    if (name.size() > kRecordNameLength) name.resize(kRecordNameLength);
    return name;
}

// A unique file name for a conversion project in the temporary folder.
std::string NewConversionPath() {
    // The process id separates running programs and the shared counter separates objects and
    // threads within one, giving names such as CONVERT-4711-0.PRO.
    static std::atomic<unsigned> counter{0};
    // The folder is joined below without a separator, so the name relies on GetTempFolder ending
    // in one.
    const std::string folder = GetTempFolder();
    for (;;) {
        const std::string path = folder + "CONVERT-" + std::to_string(getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".PRO";
        // Passes over files left behind by an earlier process that had the same id.
        if (!std::filesystem::exists(path)) return path;
    }
}

void RemoveConversionFiles(const std::string& path) {
    // An empty path means that no conversion file was made. Without this test replace_extension
    // would turn it into a bare extension, which names a file in the current folder.
    if (path.empty()) return;
    // Removal is best effort: the error code is ignored, and a file that is already gone is no
    // error.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::path lock(path);
    lock.replace_extension(kLockFileExtension);
    std::filesystem::remove(lock, ec);
}

// The values GetSection hands out for one section, kept together so that the averaging and writing
// code can pass them around as one.
struct Section {
    SectionPoint start, end;
    double startKp = 0, endKp = 0, width1 = 0, width2 = 0;
};

bool ReadSection(const CSurveyLine& line, int i, Section& s) {
    return line.GetSection(i, &s.start, &s.end, &s.startKp, &s.endKp, &s.width1, &s.width2);
}

GeoidLinePoint Point(const SectionPoint& p, double kp, double width) { return {p.x, p.y, p.z, kp, width}; }

}  // namespace

// After the first record previous is still the zero point, so the pair forms a real segment only
// from count 2 on.
void GeoidLinePoints::Shift() {
    previous = current;
    current = GeoidLinePoint{};
    further = 0.0;
    ++count;
}

// Left and right share style 10 and the centre has 11, the same values CreateLines gives its
// lines. Kind 3 has no style of its own and falls to 14.
int GeoidLineKindStyle(int kind) {
    switch (kind) {
        case 0:
        case 2: return 10;
        case 1: return 11;
        case 4: return 9;
        case 5: return 12;
        default: return 14;
    }
}

// Takes 8 off the full style: 10 becomes 2, 11 becomes 3 and 9 becomes 1. The pairs 11, 3 and 9, 1
// in CreateProject follow the same rule.
int GeoidLineKindShortStyle(int kind) {
    const int style = GeoidLineKindStyle(kind);
    return style >= 8 ? style - 8 : style;
}

// ---------------------------------------------------------------- life

CGeoidLine::CGeoidLine(std::string path) : CGeoidFile(std::move(path)) { formatCode = FormatFromPath(this->path); }

// Only the number of lines is taken from the other object's line data. The new lines have names
// and styles but no vertices.
CGeoidLine::CGeoidLine(std::string path, const CGeoidLine& other) : CGeoidFile(std::move(path), other) {
    CreateProject();
    CreateLines(other.lineCount_);
}

CGeoidLine::~CGeoidLine() { ReleaseAll(); }

// Extensions are compared without their dot. ReleaseProject passes an empty path to get back to
// -1.
std::int32_t CGeoidLine::FormatFromPath(const std::string& path) {
    const std::string extension = LowerFileNameExtension(path);
    if (extension == "txt" || extension == "dat") return 30;
    if (extension == "pro") return 31;
    if (extension == "orv") return 32;
    if (extension == "geoid") return 33;
    if (extension == "sz") return 34;
    if (extension == "csv") return 35;
    return -1;
}

// A project that is already open is kept, with its contents, rather than replaced by a new one.
int CGeoidLine::OpenCreate(GeoidFileException*, unsigned) { return IsOpen() ? 1 : (CreateProject() ? 1 : 0); }

int CGeoidLine::OpenShared(GeoidFileException*, unsigned) {
    if (!ReadProject(path, false)) return 0;
    // The result is not looked at: a project that holds geoid points but no usable lines still
    // opens.
    PrepareLines();
    return 1;
}

void CGeoidLine::Abort() { ReleaseAll(); }
void CGeoidLine::Close() { ReleaseAll(); }
// Layer 0 does not count, as the layer scan in ReadProject starts at 1 and -1 means none. A
// project with survey lines alone therefore reports 0 here.
int CGeoidLine::IsOpen() const { return project_ && geoidPointsLayer_ > 0 ? 1 : 0; }

void CGeoidLine::ReleaseAll() {
    DeleteLines();
    ReleaseProject();
}

// Array and count are reset together, so without an array the count is 0. ReadProject relies on
// this when it counts up from lineCount_.
void CGeoidLine::DeleteLines() {
    lines_.reset();
    lineCount_ = 0;
}

// The bound is the size of the array, not lineCount_, so with a single line slots 1 and 2 can
// still be reached and are empty lines.
CSurveyLine* CGeoidLine::Line(int i) const { return lines_ && i >= 0 && i < 3 ? &lines_[i] : nullptr; }

// ---------------------------------------------------------------- the project

// The conversion project gets a file of its own: a fixed name in the current
// folder would take a user's file of that name and be shared by two models
// converting at once.
bool CGeoidLine::CreateProject() {
    // Must come before the new path is stored: it deletes the former conversion file, whose name
    // would otherwise be lost and the file left behind.
    DropProject();
    conversionPath_ = NewConversionPath();
    project_ = std::make_unique<CTMProjectFile>(conversionPath_.c_str(), true, true, true);
    surveyLinesLayer_ = project_->GetOrCreateLayer(kSurveyLinesLayerName);
    if (surveyLinesLayer_ >= 0) project_->SetLayerProperties(surveyLinesLayer_, 11, 3, 1, 0, 0, 0);
    geoidPointsLayer_ = project_->GetOrCreateLayer(kGeoidPointsLayerName);
    if (geoidPointsLayer_ >= 0) project_->SetLayerProperties(geoidPointsLayer_, 9, 1, 1, 0, 0, 0);
    return true;
}

// The project is closed first, so that the engine has let go of the file and its lock before they
// are deleted. Only the path in conversionPath_ is deleted. ReadProject leaves that empty, which
// is what protects a user's own project file from being removed here.
void CGeoidLine::DropProject() {
    project_.reset();
    RemoveConversionFiles(conversionPath_);
    conversionPath_.clear();
    surface_ = -1;
    surveyLinesLayer_ = -1;
    geoidPointsLayer_ = -1;
}

void CGeoidLine::ReleaseProject() {
    DropProject();
    formatCode = FormatFromPath({});
}

bool CGeoidLine::ReadProject(const std::string& projectPath, bool report) {
    // This happens before the path is checked, so a call with a missing file still loses the lines
    // held so far. A project without lines survives such a call.
    if (lines_) ReleaseAll();  // releases the project as well
    if (projectPath.empty()) return false;
    if (!IsExistingFile(projectPath)) {
        LogError(report, "Could not find or open project file %s\n", projectPath);
        return false;
    }
    // Deletes the conversion file, so projectPath must not be the one ConversionProjectPath
    // returns.
    DropProject();
    project_ = std::make_unique<CTMProjectFile>(projectPath.c_str(), true, false, true);
    // A project another holds opens without its lock: refused like a failed
    // read, which the message's lock status explains.
    const int lock = project_->m_lockStatus;
    // Lock states 1 and 3 are the ones accepted. The message has to be built before the reset
    // below, since it asks the project for its status text.
    if (project_->m_lastStatus != 0 || (lock != 1 && lock != 3)) {
        if (report) {
            KLog::LogEx(1, KLog::Error,
                        "Could not open project file %s\n\nLock Status: %s\n\n(Check also maximum objects setting, "
                        "if status (%d) is not zero)",
                        projectPath.c_str(), project_->GetLockStatusText().c_str(), project_->m_lastStatus);
        }
        // A plain reset is enough: DropProject has just cleared the layers, the surface and the
        // conversion path, and nothing has set them since.
        project_.reset();
        return false;
    }
    int surveyObjects = 0, geoidObjects = 0;
    const int layers = project_->GetNumLayers();
    // Layer 0 is left out, so a layer index found here is above 0, as IsOpen and LinkSurface
    // expect. If two layers have the same name, the later one wins.
    for (int i = 1; i < layers; ++i) {
        TMLayerInfo info;
        info.index = i;
        if (!project_->GetLayerInfo(info)) continue;
        // The name may fill its field without a terminator, so its length is bounded by the field.
        const std::string name(info.name, strnlen(info.name, sizeof info.name));
        if (strcasecmp(name.c_str(), kSurveyLinesLayerName) == 0) {
            surveyLinesLayer_ = i;
            surveyObjects = info.objectCount;
        } else if (strcasecmp(name.c_str(), kGeoidPointsLayerName) == 0) {
            geoidPointsLayer_ = i;
            geoidObjects = info.objectCount;
        }
    }
    // One of the two layers is enough to go on; the message names the geoid points layer in either
    // case.
    if (surveyLinesLayer_ < 0 && geoidPointsLayer_ < 0) {
        LogError(report, "Could not find layer %s\nPlease check or select another project file", kGeoidPointsLayerName);
        DropProject();
        return false;
    }
    if (surveyObjects <= 0 && geoidObjects <= 0) {
        LogError(report, "Could not find (enough) objects on layer %s\nPlease check or select another project file",
                 kGeoidPointsLayerName);
        // A project refused is not kept: it would count as open.
        DropProject();
        return false;
    }
    if (surveyLinesLayer_ > 0) {
        // Three slots are made however many lines turn up, because PrepareLines needs the third
        // one when only two are found.
        lines_ = std::make_unique<CSurveyLine[]>(3);
        const int records = project_->GetObjectCount();
        // The range includes the count itself, since the engine's valid handles start at 1
        // (AppendPolyline treats 0 as failure). GetRecord turns down numbers without a record, and
        // the scan stops once three lines are filled.
        for (int r = 0; r <= records && lineCount_ < 3; ++r) {
            TMRecordInfo info;
            if (!project_->GetRecord(r, info)) continue;
            if (info.type != TMRecordTypes::kSetType || info.layer != surveyLinesLayer_) continue;
            TMObjectSummary summary;
            if (!project_->GetObjectSummary(r, summary)) continue;
            // Objects of other kinds on the same layer are passed over and take up no slot.
            if (summary.kind != 1 && summary.kind != 2) continue;
            std::vector<TMLineSegment> segments;
            project_->GetLinePoints(r, segments);
            std::vector<SectionVertex> vertices;
            vertices.reserve(segments.size());
            for (const TMLineSegment& s : segments) {
                SectionVertex v;
                v.startX = s.fromX;
                v.startY = s.fromY;
                v.startZ = s.fromZ;
                v.endX = s.toX;
                v.endY = s.toY;
                v.endZ = s.toZ;
                v.radius = s.radius1;
                // Kp values are scaled up by a thousand on the way in, so 1.25 in the project
                // becomes 1250 on the line.
                v.startKp = s.kpFrom * 1000.0;
                v.endKp = s.kpTo * 1000.0;
                vertices.push_back(v);
            }
            CSurveyLine& line = lines_[lineCount_];
            // The record's values[0] is where MakeRecord stores the style, so it goes in as the
            // line's style.
            line.SetProperties(std::string(info.name, strnlen(info.name, sizeof info.name)), "", summary.kind, -1,
                               info.values[0]);
            line.SetVertices(&vertices);
            ++lineCount_;
        }
    }
    // No lines are needed for success as long as the geoid points layer exists.
    return lineCount_ > 0 || geoidPointsLayer_ > 0;
}

bool CGeoidLine::WriteProject(const std::string& projectPath, bool report) {
    if (projectPath.empty()) return false;
    // An empty project counts as nothing to write and ends in the error below, just like a missing
    // one.
    if (project_ && project_->GetObjectCount() > 0) return project_->WriteProject(projectPath.c_str(), 1, report);
    LogError(report, "Unable to write to file: %s", projectPath);
    return false;
}

bool CGeoidLine::OpenLinesFile(const std::string& linesPath, bool report) {
    ReleaseAll();
    if (!linesPath.empty() && !IsExistingFile(linesPath)) LogError(report, "Could not read file %s", linesPath);
    return lines_ != nullptr;
}

bool CGeoidLine::DeleteLinesFile(const std::string& linesPath, bool report) {
    if (linesPath.empty()) return false;
    std::error_code ec;
    if (std::filesystem::exists(linesPath, ec) && !std::filesystem::remove(linesPath, ec)) {
        LogError(report, "Could not write file %s", linesPath);
        return false;
    }
    return lines_ != nullptr;
}

// ---------------------------------------------------------------- lines

bool CGeoidLine::CreateLines(std::int32_t n) {
    DeleteLines();
    lines_ = std::make_unique<CSurveyLine[]>(3);
    // More than three lines are cut to three: 5 gives 3.
    lineCount_ = n < 4 ? n : 3;
    // A single line is the centre line and sits in slot 0. With three lines the centre is slot 1,
    // which is why IsValid and HasNoSections choose their slot by the count.
    if (n == 1) {
        lines_[0].SetProperties(kCenterLineName, "", 2, -1, 11);
    } else {
        lines_[0].SetProperties(kLeftLineName, "", 2, -1, 10);
        lines_[1].SetProperties(kCenterLineName, "", 2, -1, 11);
        lines_[2].SetProperties(kRightLineName, "", 2, -1, 10);
    }
    return lineCount_ > 0;
}

bool CGeoidLine::ReleaseLines() {
    DeleteLines();
    return true;
}

std::int32_t CGeoidLine::SetSectionLimit(std::int32_t n) {
    if (!lines_) return 0;
    // Each line is clamped to its own range: 7 on a line of 5 sections gives 4. An empty line has
    // an upper limit of -1, which the outer max lifts to 0.
    for (int i = 0; i < 3; ++i) lines_[i].SetCurrentSection(std::max(0, std::min(lines_[i].SectionCount() - 1, n)));
    return lines_[1].CurrentSection();
}

bool CGeoidLine::SwapLines(std::int32_t a, std::int32_t b) {
    if (!lines_ || a < 0 || b < 0 || a >= lineCount_ || b >= lineCount_) return false;
    if (a == b) return true;
    // Whole lines are exchanged, names and styles included, not just their vertices.
    CSurveyLine keep = lines_[a];
    lines_[a] = lines_[b];
    lines_[b] = keep;
    return true;
}

// Brings the lines into the order left, centre, right that the other methods assume. Two lines are
// taken as the outer ones and get a centre built between them; a single line is left as it is.
bool CGeoidLine::PrepareLines() {
    if (!lines_) return false;
    if (lineCount_ == 2) {
        // The count must be raised first, because SwapLines refuses a slot at or beyond
        // lineCount_. The swap then moves the second line to slot 2 and leaves slot 1 free for the
        // centre.
        lineCount_ = 3;
        SwapLines(1, 2);
        BuildCenterLine();
    } else if (lineCount_ == 3) {
        if (lines_[1].SectionCount() > 0) {
            // The centre is searched by position, as the order of records in a project says
            // nothing about which line lies in the middle.
            const int centre = FindCenterIndex();
            if (centre >= 0) SwapLines(centre, 1);
        } else {
            BuildCenterLine();
        }
    }
    return IsValid();
}

// Averages left and right vertex by vertex. Points are added to what slot 1 already holds, so it
// must be empty beforehand. A single line is its own centre and returns 1 without change.
std::int32_t CGeoidLine::BuildCenterLine() {
    if (!lines_) return 0;
    if (lineCount_ == 1) return 1;
    if (lineCount_ != 3) return 0;
    CSurveyLine& centre = lines_[1];
    CSurveyLine& left = lines_[0];
    CSurveyLine& right = lines_[2];
    centre.SetProperties(kCenterLineName, "", 2, -1, 11);
    const int n = std::min(left.SectionCount(), right.SectionCount());
    // Vertices are paired by index, so the longer line is shortened for good: with 5 sections left
    // and 3 right, the left line loses sections 3 and 4. If one line is empty, nothing is deleted.
    for (CSurveyLine* longer : {&left, &right}) {
        if (longer->SectionCount() > n && n > 0) longer->DeleteSections(n, longer->SectionCount() - n, false);
    }
    if (n == 0) return 0;
    Section a, b;
    ReadSection(left, 0, a);
    ReadSection(right, 0, b);
    auto mid = [](double u, double v) { return (u + v) / 2.0; };
    // The first point comes from the section starts and the loop adds the ends, so n sections need
    // n + 1 points. Kp values of 100 and 102 give 101.
    centre.AddPoint(mid(a.start.x, b.start.x), mid(a.start.y, b.start.y), mid(a.start.z, b.start.z),
                    mid(a.startKp, b.startKp), mid(a.width1, b.width1), mid(a.width2, b.width2));
    for (int i = 0; i < left.SectionCount(); ++i) {
        if (!ReadSection(left, i, a) || !ReadSection(right, i, b)) break;
        centre.AddPoint(mid(a.end.x, b.end.x), mid(a.end.y, b.end.y), mid(a.end.z, b.end.z), mid(a.endKp, b.endKp),
                        mid(a.width1, b.width1), mid(a.width2, b.width2));
    }
    return centre.SectionCount();
}

// Two lines are not valid until PrepareLines has added the centre.
bool CGeoidLine::IsValid() const {
    if (!lines_) return false;
    if (lineCount_ == 1) return lines_[0].SectionCount() > 0;
    if (lineCount_ == 3) return lines_[1].SectionCount() > 0;
    return false;
}

// Picks the line whose first point lies nearest to the mean of the three first points. Starts at x
// = 0, 10 and 22 with equal y have their mean near 10.67, so index 1 wins with a squared distance
// of about 0.44. On a tie the lower index stays. The course of the lines after their start plays
// no part.
std::int32_t CGeoidLine::FindCenterIndex() const {
    if (lineCount_ == 1) return 0;
    if (lineCount_ != 3 || !lines_) return -1;
    SectionPoint starts[3];
    double cx = 0, cy = 0;
    for (int i = 0; i < 3; ++i) {
        lines_[i].GetSection(0, &starts[i], nullptr, nullptr, nullptr, nullptr, nullptr);
        cx += starts[i].x / 3.0;
        cy += starts[i].y / 3.0;
    }
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double dx = starts[i].x - cx, dy = starts[i].y - cy;
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Returns a status, not a count: 0 when the reference line has sections, -1 when it has none or
// there are no lines.
std::int32_t CGeoidLine::HasNoSections() const {
    if (!lines_) return -1;
    const CSurveyLine& reference = lines_[lineCount_ == 3 ? 1 : 0];
    return reference.SectionCount() > 0 ? 0 : -1;
}

bool CGeoidLine::AddPointToLine(std::int32_t i, const GeoidLinePoints& points, int which) {
    if (!lines_ || i < 0 || i >= lineCount_) return false;
    const GeoidLinePoint& p = which == 1 ? points.previous : points.current;
    // The point has one width, which serves as both widths of the line.
    lines_[i].AddPoint(p.x, p.y, p.z, p.kp, p.width, p.width);
    return true;
}

// ---------------------------------------------------------------- heights

double CGeoidLine::GetSurfaceHeight(std::int32_t, double x, double y, double) {
    if (!project_ || surface_ < 0) return kGeoidNoValue;
    double z = 0.0;
    // A position for which the surface gives no elevation is reported as the no-value number, not
    // as 0, which could be a real height.
    if (!project_->GetDtmElevation(surface_, x, y, &z, nullptr, nullptr, nullptr)) return kGeoidNoValue;
    return z;
}

double CGeoidLine::GetHeight(std::int32_t ignored, double x, double y, double reference) {
    const double z = GetSurfaceHeight(ignored, x, y, reference);
    // The no-value number goes through the rule as well, so the rule decides what the caller sees
    // for a missing height.
    return ApplyValueRule(z, reference);
}

bool CGeoidLine::LinkSurface(std::int32_t option, std::int32_t angleDegrees, std::int32_t distance, bool rebuild) {
    if (!project_ || geoidPointsLayer_ <= 0) return false;
    // An existing surface is reused as it is; the option, angle and distance then have no effect.
    // Rebuild forces a new link.
    if (!rebuild) {
        int handle = -1;
        if (project_->CheckDtm(geoidPointsLayer_, &handle) && handle >= 0) {
            surface_ = handle;
            return true;
        }
    }
    // The engine gets the angle in radians: 45 degrees becomes about 0.785.
    project_->SetLinkSettings(angleDegrees * kDegree, distance, true);
    // The variable carries the option in and the surface handle out. A failed link sets surface_
    // to -1, so an earlier surface is not kept.
    int handle = option;
    surface_ = project_->LinkDtmLayer(geoidPointsLayer_, handle) ? handle : -1;
    return surface_ >= 0;
}

// ---------------------------------------------------------------- records

int CGeoidLine::KindLayer(int kind) const {
    if (kind >= 0 && kind <= 2) return surveyLinesLayer_;
    if (kind == 4 || kind == 5) return geoidPointsLayer_;
    return -1;
}

bool CGeoidLine::MakeRecord(GeoidLineRecord& record, int kind, const std::string& name) const {
    // Clears the engine handle too, so a reused record does not append to the line it stood for
    // before.
    record = GeoidLineRecord{};
    record.type = TMRecordTypes::kSetType;
    record.layer = KindLayer(kind);
    record.values[0] = GeoidLineKindStyle(kind);
    const std::size_t n = std::min(name.size(), kRecordNameLength);
    // No terminator is copied; ReadProject accordingly bounds names by the size of the field.
    std::memcpy(record.name, name.data(), n);
    return true;
}

namespace {

// The vertex's position and values from a point.
bool PutVertex(CTMProjectFile& project, int set, int i, const GeoidLinePoint& p) {
    // The vertex is read first and written back changed, so that its other fields keep what the
    // engine put there. Vertex numbers start at 1.
    TMPointInfo vertex;
    if (!project.GetSetPoint(set, vertex, i)) return false;
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    vertex.attributes.kp = p.kp;
    vertex.attributes.attr1 = p.width;
    vertex.attributes.attr2 = p.width;
    return project.SetSetPoint(set, vertex, i);
}

}  // namespace

bool CGeoidLine::AppendPolyline(GeoidLineRecord& record, const GeoidLinePoints& points) {
    if (!project_) return false;
    TMLineSegment segment;
    segment.fromX = points.previous.x;
    segment.fromY = points.previous.y;
    segment.fromZ = points.previous.z;
    segment.toX = points.current.x;
    segment.toY = points.current.y;
    segment.toZ = points.current.z;
    segment.kpFrom = points.previous.kp;
    segment.kpTo = points.current.kp;
    const int set = project_->AddSegmentLine(record, segment);
    if (set <= 0) {
        // A handle of 0 makes AppendVertex and CloseRecord refuse this record later on.
        record.record = 0;
        return false;
    }
    record.record = set;
    // The segment has no widths, so both vertices are written again to add them.
    PutVertex(*project_, set, 1, points.previous);
    PutVertex(*project_, set, 2, points.current);
    return true;
}

bool CGeoidLine::AppendVertex(GeoidLineRecord& record, const GeoidLinePoints& points, int which) {
    if (!project_ || record.record <= 0) return false;
    // The vertex is added with a blank segment and filled in afterwards. As numbering starts at 1,
    // the new count is its number: after AppendPolyline the next vertex is 3.
    TMLineSegment segment;
    if (project_->AppendSetPoint(record.record, record, segment) <= 0) return false;
    const int count = project_->GetVertexCount(record.record);
    return PutVertex(*project_, record.record, count, which == 1 ? points.previous : points.current);
}

bool CGeoidLine::CloseRecord(const GeoidLineRecord& record) {
    if (!project_ || record.record <= 0) return false;
    return project_->CloseLine(record.record);
}

std::int32_t CGeoidLine::CountLayerObjects(std::int32_t layer) {
    if (!project_) return 0;
    auto count = [this](int index) {
        return index < 0 ? 0 : project_->CountObjectsOnLayer(project_->GetLayerName(index), 1);
    };
    // A negative layer asks for the sum of both layers; a layer that does not exist adds 0.
    if (layer < 0) return count(surveyLinesLayer_) + count(geoidPointsLayer_);
    if (layer == surveyLinesLayer_ || layer == geoidPointsLayer_) return count(layer);
    return 0;
}

std::int32_t CGeoidLine::WriteLinesToProject() {
    if (!lines_) return 0;
    std::int32_t written = 0;
    for (int i = 0; i < lineCount_; ++i) {
        const CSurveyLine& line = lines_[i];
        // A new record for each line keeps the vertices of one line from being appended to the one
        // before.
        GeoidLineRecord record;
        for (int c = 0; c < line.SectionCount(); ++c) {
            Section s;
            if (!ReadSection(line, c, s)) break;
            GeoidLinePoints points;
            points.previous = Point(s.start, s.startKp, s.width1);
            points.current = Point(s.end, s.endKp, s.width1);
            // Neighbouring sections share a vertex. The first section sends both ends and later
            // ones just their end, so 3 sections give 4 vertices.
            if (c == 0) {
                ++written;
                // Without a project the line still counts in the result, though nothing is stored.
                if (!project_) continue;
                MakeRecord(record, i, RecordName(path, line.name));
                AppendPolyline(record, points);
            } else if (project_) {
                AppendVertex(record, points, 2);
            }
        }
    }
    return written;
}

// Writes one closed ring around the outer lines: along the left line, across its end, back along
// the right line and across again. leftWidth moves the edge sideways on both lines, while
// rightWidth shifts the two vertices at each crossing. With 3 sections on both lines the ring has
// 12 vertices: 4 along the left, 2 crossing, 1 to start the right line, 3 more along it and 2
// crossing.
std::int32_t CGeoidLine::WriteCorridorToProject(std::int32_t leftWidth, std::int32_t rightWidth) {
    if (!lines_ || lineCount_ < 3) return 0;
    // Zero and negative widths become 0.01, which keeps the edge from falling onto the line
    // itself.
    const double wL = leftWidth < kMinimumWidth ? kMinimumWidth : leftWidth;
    const double wR = rightWidth < kMinimumWidth ? kMinimumWidth : rightWidth;
    std::vector<int> walk;
    // Steps over slot 1, so with three lines the walk holds 0 and 2.
    for (int i = 0; i < lineCount_; i += 2) walk.push_back(i);

    // Vertex v of line `line` (0 the first section's start, n the last
    // section's end), clamped to the line's own vertices.
    auto vertexOf = [&](int line, int v) {
        const CSurveyLine& l = lines_[line];
        const int n = l.SectionCount();
        v = std::max(0, std::min(v, n));
        Section s;
        // A line of 3 sections has vertices 0 to 3: 0 to 2 are section starts, and 3 is the end of
        // section 2.
        ReadSection(l, v < n ? v : n - 1, s);
        return v < n ? Point(s.start, s.startKp, s.width1) : Point(s.end, s.endKp, s.width1);
    };
    // Every other line runs backwards: step k of walk w is vertex k or n - k.
    auto vertexAt = [&](std::size_t w, int k) {
        const int n = lines_[walk[w]].SectionCount();
        // On a line of 3 sections walked backwards, steps 0 to 3 give vertices 3, 2, 1, 0. This
        // keeps the ring going round instead of jumping back to the start.
        return w % 2 == 1 ? n - k : k;
    };
    auto moveAway = [&](GeoidLinePoint p, const GeoidLinePoint& other, double& azimuth) {
        // The angle is measured from the y axis towards x, hence dx before dy. From (0, 0) to (10,
        // 0) it is a quarter turn, and a width of 2 moves the point to (-2, 0), away from the
        // other line.
        azimuth = std::atan2(other.x - p.x, other.y - p.y);
        p.x -= wL * std::sin(azimuth);
        p.y -= wL * std::cos(azimuth);
        return p;
    };

    GeoidLineRecord record;
    std::int32_t created = 0;
    bool started = false;
    for (std::size_t w = 0; w < walk.size(); ++w) {
        const std::size_t o = (w + 1) % walk.size();
        const int n = lines_[walk[w]].SectionCount();
        if (n <= 0) continue;
        double azimuth = 0.0;
        GeoidLinePoint lastMoved;
        for (int k = 0; k < n; ++k) {
            GeoidLinePoints points;
            const int from = vertexAt(w, k), to = vertexAt(w, k + 1);
            // The facing vertex is looked up by the same index; vertexOf clamps it when the other
            // line is shorter.
            points.previous = moveAway(vertexOf(walk[w], from), vertexOf(walk[o], from), azimuth);
            points.current = moveAway(vertexOf(walk[w], to), vertexOf(walk[o], to), azimuth);
            lastMoved = points.current;
            if (!started) {
                started = true;
                MakeRecord(record, 5, RecordName(path, kCorridorName));
                if (!AppendPolyline(record, points)) return created;
                ++created;
            } else {
                AppendVertex(record, points, 2);
            }
        }
        // The last moveAway call has left the direction across at the final vertex of this line.
        const double d = azimuth;
        const double dPrime = d + kQuarterTurn;
        // The vertex where the walk along the other line begins, pushed outwards by adding the
        // width along d instead of subtracting it.
        GeoidLinePoint k = vertexOf(walk[o], vertexAt(o, 0));
        k.x += wL * std::sin(d);
        k.y += wL * std::cos(d);
        GeoidLinePoints cap;
        // Both crossing vertices are shifted a quarter turn clockwise from d: if d points to +x,
        // the shift is wR towards -y.
        cap.previous = lastMoved;
        cap.previous.x += wR * std::sin(dPrime);
        cap.previous.y += wR * std::cos(dPrime);
        cap.current = k;
        cap.current.x += wR * std::sin(dPrime);
        cap.current.y += wR * std::cos(dPrime);
        AppendVertex(record, cap, 1);
        AppendVertex(record, cap, 2);
        if (w + 1 < walk.size()) {
            GeoidLinePoints next;
            // The next line's loop appends just the far end of each step, so its first vertex has
            // to be supplied here. After the last line the ring is closed instead.
            next.current = k;
            AppendVertex(record, next, 2);
        }
    }
    if (started) {
        CloseRecord(record);
        if (project_) {
            const int number = project_->GetSetPointNumber(record.record, 1);
            if (number > 0) surface_ = number;
        }
    }
    return created;
}

// ---------------------------------------------------------------- record parsers

bool CGeoidLine::ParseXyzRecord(const char* text, GeoidLinePoints& points) {
    // Comes before the null test, so a null text still raises the count and leaves a zero current
    // point.
    points.Shift();
    if (!text) return true;
    const char* p = text;
    const char* end = text + std::strlen(text);
    double* fields[] = {&points.current.x, &points.current.y, &points.current.z, &points.current.kp,
                        &points.current.width};
    // Reading stops at the first field that is no number and the rest stay 0: "10 20 5" sets x, y
    // and z. A comma is no blank, so "1,2" gives x alone.
    for (double* field : fields) {
        if (!ReadNumber(p, end, *field)) break;
    }
    return true;
}

bool CGeoidLine::ParseKpRecord(const char* text, GeoidLinePoints& points) {
    points.Shift();
    if (!text) return true;
    const char* p = text;
    const char* end = text + std::strlen(text);
    double skipped = 0.0;
    // Unused columns are still read, because that is what moves the position on. "1 2 3.5 4 5 6
    // 100 200 7" gives kp 3.5, further 4 and the point 100, 200, 7.
    double* fields[] = {&skipped,          &skipped,          &points.current.kp, &points.further, &skipped,
                        &skipped,          &points.current.x, &points.current.y,  &points.current.z};
    for (double* field : fields) {
        if (!ReadNumber(p, end, *field)) break;
    }
    points.current.width = 0.0;
    return true;
}

// Records of one point arrive separately and fill the same points in place, without Shift, so
// count does not change and values stay until overwritten. Only a 2070 record returns true; false
// also follows a record that was stored.
bool CGeoidLine::ParseSzRecord(const char* text, GeoidSzName& name, GeoidLinePoints& points) {
    const std::string record = RecordText(text);
    if (record.size() < 6 || record.compare(0, 2, "SZ") != 0) return false;
    const std::string tag = record.substr(2, 4);
    // Values start after the six character tag and one separator. The min keeps the pointer at the
    // end for a record that is nothing but its tag.
    const char* values = record.c_str() + std::min<std::size_t>(record.size(), 7);
    const char* end = record.c_str() + record.size();
    // Returns how many numbers were read, so that the callers below can store complete sets and
    // ignore partial ones.
    auto numbers = [&](double* out, int n) {
        const char* p = values;
        int read = 0;
        while (read < n && ReadNumber(p, end, out[read])) ++read;
        return read;
    };
    if (tag == "0001") {
        CopyName(name.name, record);
    } else if (tag == "0003") {
        name.value = ReadInteger(values, end);
    } else if (tag == "0100") {
        // The name field holds 255 characters: the joined name is cut there.
        const std::string joined =
            std::string(name.name, BoundedLength(name.name, GeoidSzName::kNameSize)) + "  " + record;
        CopyName(name.name, joined);
    } else if (tag == "2051") {
        double v = 0.0;
        // Scales by a hundredth and then a thousandth: 123456 becomes 1.23456, set on both points.
        if (numbers(&v, 1) == 1) points.previous.kp = points.current.kp = v * 0.01 * 0.001;
    } else if (tag == "2060") {
        double v[4] = {};
        if (numbers(v, 4) == 4) {
            points.previous.x = v[0] * 0.01;
            points.previous.y = v[1] * 0.01;
            points.current.x = v[2] * 0.01;
            points.current.y = v[3] * 0.01;
            points.previous.width = 2.0;
            points.current.width = 4.0;
        }
    } else if (tag == "2070") {
        double v[2] = {};
        // The height is the second number; the first is read just to get past it. "5 1234" gives
        // 12.34 on both points.
        if (numbers(v, 2) == 2) points.previous.z = points.current.z = v[1] * 0.01;
        return true;
    }
    return false;
}
