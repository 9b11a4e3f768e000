/*
 * Fills, copies and checks descriptions of geoid and level models. LoadById is the main path: it
 * resets, takes a built-in description or loads from the source that ModelSource holds for the
 * whole program, then reads the model file's header and last derives the grid size from the area
 * limits. SetFromGridModel translates geo2's codes through the free functions and leaves fields
 * alone that the parameters do not give, so a Reset has to come before it. IsAvailable and
 * FindModelFile look at the disk when called, as a described file need not exist.
 */
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/predefined/ModelRegistries.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/Geo2Link.h"
#include "project/settings/ProjectSettings.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t kNoGridSize = -999;
constexpr double kEllipsoidTolerance = 0.0001;
constexpr std::int32_t kEllipsoidTestMode = 4;

// A function-local static is set to 1 on first use, so models built while other files' statics are
// still being initialized already see a valid source.
int& ModelSource() {
    static int source = 1;
    return source;
}

// True for whatever stat finds, a folder included; an empty path is false without asking the
// system.
bool FileHasStatus(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// Nodes along one axis; -1 when the axis is inverted or does not fit.
std::int64_t AxisNodes(double minimum, double maximum, double step) {
    // A step of 0 gives infinity or NaN, which the finite test turns into -1. The -0.5 allows for
    // rounding noise when both limits are equal. Limits 40 and 50 with step 0.25 give 40 steps and
    // so 41 nodes, both ends counted.
    const double steps = (maximum - minimum) / step;
    if (!std::isfinite(steps) || steps < -0.5 || steps >= std::numeric_limits<std::int32_t>::max()) return -1;
    // Widened before adding 1, since the rounded step count can be the largest int32.
    return std::int64_t{RoundToInt(steps)} + 1;
}

}  // namespace

int GeoidModelSource() { return ModelSource(); }

// The value is not checked here; the loads treat anything but 0 and 1 as a failure. Keep the
// returned value to put the earlier source back.
int SetGeoidModelSource(int source) {
    const int previous = ModelSource();
    ModelSource() = source;
    return previous;
}

// This list and the switch in GetBuiltInInfo belong together: an id added only here would fall
// into the default branch and get the texts of 1900.
bool IsBuiltInModelId(int id) { return id == 0 || id == 1 || id == 900 || id == 1000 || id == 1900; }

CGeoidInfo GetBuiltInInfo(int id) {
    CGeoidInfo info;
    // An unknown id gives the default description, whose id is 0 and not the one asked for.
    if (!IsBuiltInModelId(id)) return info;
    info.id = id;
    switch (id) {
    case 0:
        break;  // the defaults are model 0's
    case 1:
        info.DatumName = "Manual Height Offset";
        info.ShortName = "Manual Offset";
        info.StDev = 0.1;
        break;
    case 1000:
        info.GeoidName = "Vertical Datum";
        info.DatumName = "No Height Level Correction Applied";
        info.ShortName = "No Level Correction";
        break;
    default:  // the local line models 900 and 1900
        info.GeoidName = id == 900 ? "Local Geoid Height Model - KGF Vertical Offset Model"
                                   : "Local Height Level Model - KGF Vertical Offset Model";
        info.DatumName = id == 900 ? "Geoid Height - KGF Vertical Offset Model" : "Height Level - KGF Vertical Offset Model";
        info.ShortName = "KGF Vertical Offset Model";
        info.calcOption = 32;
        info.fileOption = 42;
        info.fileUnit = 2;
        info.fileType = kGeoidFileBinary;
        info.fileDatum = 0;
        info.StDev = 0.05;
        break;
    }
    return info;
}

CGeoidInfo::CGeoidInfo() { Reset(); }

CGeoidInfo::CGeoidInfo(int modelId) { LoadById(modelId); }

// Reads no file header, so the area and grid size keep Reset's values: rows, columns and nodes
// stay -999.
CGeoidInfo::CGeoidInfo(const Orv::geo2::grid_model_parameters& parameters) {
    Reset();
    SetFromGridModel(parameters);
}

CGeoidInfo::CGeoidInfo(const Orv::geo2::wkt::geoid_model_info& model) : CGeoidInfo(model.to_grid_model_parameters()) {}

CGeoidInfo::CGeoidInfo(const CGeoidInfo& other) : ObjectRoot(other) { CopyFrom(other); }

CGeoidInfo& CGeoidInfo::operator=(const CGeoidInfo& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// The copy constructor relies on this to set every field, as the numeric members have no
// initializers. A new field has to be added both here and in Reset. The grid size is recomputed
// from the copied limits instead of being copied.
void CGeoidInfo::CopyFrom(const CGeoidInfo& other) {
    status = other.status;
    id = other.id;
    calcOption = other.calcOption;
    dataOption = other.dataOption;
    dataField = other.dataField;
    dataUnit = other.dataUnit;
    dataType = other.dataType;
    dataDatum = other.dataDatum;
    fileOption = other.fileOption;
    fileUnit = other.fileUnit;
    fileType = other.fileType;
    fileDatum = other.fileDatum;
    GeoidName = other.GeoidName;
    DatumName = other.DatumName;
    ShortName = other.ShortName;
    GeoidData = other.GeoidData;
    GeoidFile = other.GeoidFile;
    CalcFunction = other.CalcFunction;
    MinMaxFunction = other.MinMaxFunction;
    Download = other.Download;
    Property = other.Property;
    Reference = other.Reference;
    Mask = other.Mask;
    Factor = other.Factor;
    Offset = other.Offset;
    StDev = other.StDev;
    min1 = other.min1;
    max1 = other.max1;
    step1 = other.step1;
    min2 = other.min2;
    max2 = other.max2;
    step2 = other.step2;
    storageOrder = other.storageOrder;
    originCorner = other.originCorner;
    valueType = other.valueType;
    byteOrder = other.byteOrder;
    UpdateGridSize();
}

void CGeoidInfo::Reset() {
    status = kGeoidStatusFixed;
    id = 0;
    calcOption = 0;
    dataOption = 0;
    dataField = -1;
    dataUnit = -1;
    dataType = -1;
    dataDatum = 0;
    fileOption = 0;
    fileUnit = -1;
    fileType = -1;
    fileDatum = 0;
    GeoidName = "Datum Ellipsoid";
    DatumName = "Undefined or Horizontal Datum";
    ShortName = "Horizontal Datum";
    GeoidData.clear();
    GeoidFile.clear();
    CalcFunction.clear();
    MinMaxFunction.clear();
    Download.clear();
    Property.clear();
    Reference.clear();
    Mask = -999.0;
    Factor = 1.0;
    Offset = 0.0;
    StDev = 0.0;
    min1 = -90.0;
    max1 = 90.0;
    step1 = 0.0;
    min2 = -180.0;
    max2 = 180.0;
    step2 = 0.0;
    storageOrder = 0;
    originCorner = 0;
    valueType = 0;
    byteOrder = 0;
    UpdateGridSize();
}

// Limits 0 to 10 and 0 to 20 with steps of 1 give 11 rows, 21 columns and 231 nodes. All three are
// set to -999 first, so each early return leaves them consistently without a grid.
void CGeoidInfo::UpdateGridSize() {
    rows = columns = nodes = kNoGridSize;
    if (!(step1 > 0.0) || !(step2 > 0.0)) return;
    // An inverted area, or one whose node count does not fit 32 bits, has no
    // grid: a negative or wrapped count would size a grid wrongly.
    const std::int64_t r = AxisNodes(min1, max1, step1);
    // Each count is at most 2^31, so the 64-bit product below cannot overflow before it is
    // compared.
    const std::int64_t c = AxisNodes(min2, max2, step2);
    if (r < 1 || c < 1 || r * c > std::numeric_limits<std::int32_t>::max()) return;
    rows = static_cast<std::int32_t>(r);
    columns = static_cast<std::int32_t>(c);
    nodes = static_cast<std::int32_t>(r * c);
}

void CGeoidInfo::LoadById(int modelId) {
    Reset();
    if (modelId < 0) return;
    // Set before loading because the source loaders search by the current id.
    id = modelId;
    if (IsBuiltInModelId(modelId)) {
        *this = GetBuiltInInfo(modelId);
        return;
    }
    int loaded = 0;
    switch (GeoidModelSource()) {
    case 1: loaded = LoadFromGeo2(); break;
    case 0: loaded = LoadFromCatalogue(); break;
    default: Reset(); return;
    }
    if (loaded == 0) {
        // The id is already set, and an exception inside LoadFromGeo2 can leave some fields
        // filled, so a failed load has to be reset as a whole.
        Reset();
        return;
    }
    ReadFileHeader();  // a description without its area is still a description
    UpdateGridSize();
}

// Unlike LoadById, this neither resets first nor reads the file header; fields the source does not
// give keep their earlier values.
int CGeoidInfo::LoadFromSource() {
    switch (GeoidModelSource()) {
    case 1: return LoadFromGeo2();
    case 0: return LoadFromCatalogue();
    default: return 0;
    }
}

int CGeoidInfo::LoadFromGeo2() {
    if (id == 999) return 0;  // no model's id, as in the catalogue
    EnsureGeo2Initialized();
    try {
        Orv::geo2::geoid_model_registry* registry = CurrentGeo2Link().GeoidModels();
        if (registry == nullptr) return 0;
        // A missing entry returns 0 before any field is touched.
        const Orv::geo2::geoid_model_ptr model =
            registry->find_by_id(Orv::geo2::uint128{static_cast<std::uint64_t>(std::int64_t{id}), 0});
        if (model == nullptr) return 0;
        SetFromGridModel(model->to_grid_model_parameters());
        return 1;
    } catch (...) {
        return 0;  // geo2 could not describe the model: as an unknown id
    }
}

// Interpolation 2 becomes 32, one of the project file options, so FindModelFile will search the
// project folders for such a model.
int CalcOptionFromGridModel(Orv::geo2::grid_model_parameters parameters) {
    switch (parameters.interpolation()) {
    case 1: return 11;
    case 2: return 32;
    default: return 10;
    }
}

// Formats without a case of their own, such as 6 or 8, get the same option as format 0.
int FileOptionFromGridModel(Orv::geo2::grid_model_parameters parameters) {
    switch (parameters.file_format()) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3: return 13;
    case 4: return 16;
    case 5: return 17;
    case 7: return 19;
    case 9: return 28;
    case 10: return 20;
    case 11: return 21;
    case 20: return 42;
    default: return 10;
    }
}

// Unlisted units give 0, which differs from the -1 that Reset leaves for a unit never set.
int FileUnitFromGridModel(Orv::geo2::grid_model_parameters parameters) {
    switch (parameters.file_unit()) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

int FileTypeFromGridModel(Orv::geo2::grid_model_parameters) { return kGeoidFileBinary; }

// WGS84 and GRS80 have the same semi-major axis and nearly the same flattening, so a test with a
// tolerance may accept both; WGS84 is asked first and wins.
int FileDatumFromGridModel(Orv::geo2::grid_model_parameters parameters) {
    const Orv::geo2::datum_ellipsoid& ellipsoid = parameters.model_ellipsoid();
    if (ellipsoid.is_wgs84(kEllipsoidTestMode, kEllipsoidTolerance)) return kGeoidFileDatumWgs84;
    if (ellipsoid.is_grs80(kEllipsoidTestMode, kEllipsoidTolerance)) return kGeoidFileDatumGrs80;
    return kGeoidFileDatumSurvey;
}

void CGeoidInfo::SetFromGridModel(const Orv::geo2::grid_model_parameters& p) {
    const int modelId = p.orv_id();
    // A built-in id replaces the whole description, and the names, file and mask in the parameters
    // are ignored.
    if (IsBuiltInModelId(modelId)) {
        *this = GetBuiltInInfo(modelId);
        return;
    }
    status = kGeoidStatusEnabled;
    id = modelId;
    calcOption = CalcOptionFromGridModel(p);
    fileOption = FileOptionFromGridModel(p);
    fileUnit = FileUnitFromGridModel(p);
    fileType = FileTypeFromGridModel(p);
    fileDatum = FileDatumFromGridModel(p);
    const std::string name = p.name();
    if (!name.empty()) GeoidName = DatumName = name;
    const std::string file = p.file_name();
    if (!file.empty()) {
        // The short name is built from the file name, with the area in brackets when it has a
        // name; the model's own name serves only when there is no file.
        ShortName = GetFileNameFromPath(file, true);
        const std::string area = p.area().name();
        if (!area.empty()) ShortName += " (" + area + ")";
        GeoidFile = FindFileInSearchPaths(file, "");
    } else if (!name.empty()) {
        ShortName = name;
    }
    // Tested first so that a model without a mask keeps -999 from Reset, and one without an
    // accuracy keeps 0.
    if (p.has_parameter(Orv::geo2::grid_model_item::p_data_mask)) Mask = p.data_mask();
    if (p.has_parameter(Orv::geo2::grid_model_item::p_accuracy)) StDev = p.accuracy();
}

// Not a pure query: a missing file sets the status to invalid, and later calls stay false even if
// the file comes back, until the description is loaded again. A model that names no file is judged
// by its status alone.
bool CGeoidInfo::IsAvailable() {
    if (id < 0 || id == 999 || id >= 1999) return false;
    if (!GeoidFile.empty() && !FileHasStatus(GeoidFile)) {
        status = kGeoidStatusInvalid;
        return false;
    }
    return IsUsableStatus(status);
}

bool CGeoidInfo::FindModelFile(std::string& path, const CProjectSettings* settings) const {
    // An empty path fails for both kinds of model, even though the second kind searches by
    // GeoidFile.
    if (path.empty()) return false;
    if (IsProjectFileCalcOption(calcOption)) {
        // The search result overwrites path, so the given one is kept to be restored when nothing
        // is found.
        const std::string given = path;
        if (settings != nullptr) {
            path = FindFileInProjectAndSearchPaths(path, settings);
        } else {
            const CProjectSettings lastProject(0, 1);
            path = FindFileInProjectAndSearchPaths(path, &lastProject);
        }
        if (path.empty()) {
            path = given;
            return false;
        }
        return true;
    }
    // The search gives the bare name when no folder holds the file: that is
    // found only when it exists where it stands.
    const std::string found = FindFileInSearchPaths(GeoidFile, "");
    if (found.empty() || !FileHasStatus(found)) {
        path = GeoidFile;
        return false;
    }
    path = found;
    return true;
}
