// CGeoidModel: the grid model files (read, written, exported as text) and the
// survey-line and TIN models (loaded from line sources, saved, opened).
#include "legacy_geodesy/geoid/GeoidModel.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/logging/KLog.h"
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidLine.h"
#include "legacy_geodesy/geoid/GeoidTIN.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"
#include "legacy_geodesy/geoid/TextFileLines.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "platform/ui/MessageBox.h"
#include "project/file/BinaryFile.h"
#include "survey_lines/profil2000/Profil2000.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

using Orv::Project::BinaryFile;
using Orv::Project::FileError;

namespace {

// For data that finished normally: the object is closed if it is still open, then destroyed,
// leaving the slot null. A null slot is left alone, so calling it twice does no harm.
template <class Data>
void CloseAndRelease(std::unique_ptr<Data>& data) {
    if (!data) return;
    if (data->IsOpen()) data->Close();
    data.reset();
}

// The failure counterpart of CloseAndRelease: Abort runs whether or not the object is open, then
// the slot becomes null. Raw pointers taken from the slot earlier dangle afterwards, so callers
// return right after it.
template <class Data>
void AbortAndRelease(std::unique_ptr<Data>& data) {
    if (!data) return;
    data->Abort();
    data.reset();
}

// VERTCON-family GTX grids hold millimetres of the opposite sign. The file's
// own name says so; a folder's name must not rescale a model.
bool IsVertconFileName(const std::string& path) {
    std::string name = GetFileNameFromPath(path, false);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char outside ASCII can hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("vertcon") != std::string::npos || name.find("vcn") != std::string::npos;
}

// Text in the C locale whatever the process's: "%0*d" and "%*.*f".
void AppendNumber(std::string& out, double value, int width, int decimals) {
    // 400 characters hold the longest case used here: a double near its maximum has 309 digits
    // before the point, and a sign, the point and 12 decimals bring it to 323. If the conversion
    // still failed, n would be 0 and the field would come out as blanks only.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    const std::size_t n = r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - text) : 0;
    if (static_cast<int>(n) < width) out.append(static_cast<std::size_t>(width) - n, ' ');
    out.append(text, n);
}

// Builds one line of the text export: a 12-digit zero-padded number, a space, the value
// right-aligned, a newline. Number 7 with value 1.5, width 12 and 6 decimals gives "000000000007",
// the separating space, four padding spaces and "1.500000".
std::string NumberedLine(long long number, double value, int width, int decimals) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%012lld ", number);
    std::string line(digits);
    AppendNumber(line, value, width, decimals);
    line += '\n';
    return line;
}

}  // namespace

// Shared first step of the load and open methods. An object still open on the model path is kept,
// and then neither make nor open runs, so its file position and earlier contents carry over. The
// slot keeps ownership; the returned pointer is valid until the slot is released.
template <class Data, class Make, class Open>
Data* CGeoidModel::PrepareData(std::unique_ptr<Data>& slot, Make make, Open open, int formatCode) {
    if (path_.empty()) return nullptr;
    // An object on another path, or one no longer open, is replaced: reusing
    // a closed one would leave the model unable to answer.
    if (slot && (slot->path != path_ || !slot->IsOpen())) CloseAndRelease(slot);
    if (!slot) {
        slot = make();
        if (!open(*slot)) {
            Fail("Unable to open file: %s");
            slot.reset();
            return nullptr;
        }
    }
    // A zero scale would flatten the heights, so it means "not given" and the object keeps the
    // scale it has. The offset has no such reserved value and is copied in every case. A negative
    // format code likewise leaves the object's own code in place.
    if (scale_ != 0.0) slot->scale = scale_;
    slot->offset = offset_;
    if (formatCode >= 0) slot->formatCode = formatCode;
    return slot.get();
}

// Runs one complete write. The callback gets the open file and its return value becomes the
// result; a FileError from the callback or from Close aborts the output. Other exceptions are not
// caught here and pass to the caller.
template <class Write>
int CGeoidModel::WriteNewGrid(CGeoidGrid& output, unsigned flags, Write write) {
    if (!output.OpenCreate(nullptr, flags)) {
        Fail("Unable to open file: %s");
        return 0;
    }
    try {
        const int result = write(*output.File());
        // Close stays inside the try block, so a write error that only shows when the file is
        // closed also ends in Abort and a result of 0.
        output.Close();
        return result;
    } catch (const FileError&) {
        output.Abort();
        Fail("Unable to write to file: %s");
        return 0;
    }
}

// ---------------------------------------------------------------- grid model files

int CGeoidModel::LoadBinaryGrid(int formatCode) {
    // Only -1 selects the list's FileOption; other codes are used as given, and one without a case
    // below fails the open.
    const int code = formatCode != -1 ? formatCode : info_.fileOption;
    CGeoidGrid* grid = PrepareData(
        grid_, [this] { return std::make_unique<CGeoidGrid>(path_); },
        [](CGeoidGrid& g) { return g.OpenShared(nullptr, kGeoidOpenBinary) != 0; }, code);
    if (!grid) return 0;
    // A model file converted from source data holds final heights: the
    // description's Factor and Offset were applied when it was converted.
    if (!info_.GeoidData.empty()) {
        // This must come before the switch: the NRCan case replaces the scale and the VERTCON rule
        // multiplies it, and both have to act on the reset value rather than on the description's
        // factor.
        grid->scale = 1.0;
        grid->offset = 0.0;
    }
    // The default mark for nodes without a height. Cases 17 and 28 replace it with the mark of
    // their own format.
    grid->noDataValue = kGeoidNoValue;
    // Ends the open with 0 and drops the grid, so the model never keeps one with a half-read
    // header. Errors that name a wrong kind of file are passed with always set and are logged even
    // when the report flag is off. The local grid pointer is dead after this call.
    const auto fail = [this](const char* message, bool always) {
        if (always)
            FailAlways(message);
        else
            Fail(message);
        AbortAndRelease(grid_);
        return 0;
    };
    try {
        BinaryFile& file = *grid->File();
        // A grid object reused by PrepareData may have its file position anywhere, while the
        // header readers below start from the current position.
        file.SeekToBegin();
        int order = 0;
        int corner = 0;
        int type = 0;
        std::size_t valueSize = sizeof(float);
        switch (code) {
        case 10:
        case 20:
        case 25: {
            FloatGridHeader header{};
            if (!ReadGridHeader(file, header)) return fail("Unable to read from file: %s", false);
            grid->SetHeader(header.values, true);
            grid->dataOffset = sizeof header;
            // Format 10 uses storage order 0, formats 20 and 25 use order 1. Their six header
            // values describe the box completely, so the origin corner and value type keep their
            // defaults of 0.
            order = code == 10 ? 0 : 1;
            break;
        }
        case 13: {
            NgsGridHeader header{};
            if (!ReadGridHeader(file, header)) return fail("Unable to read from file: %s", false);
            if (header.kind != 1) return fail("Binary format not little-endian %s", true);
            // The row and column counts are checked against the bytes left after the header before
            // any arithmetic uses them.
            if (!GridFitsFile(header.rows, header.columns, valueSize, file.Remaining()))
                return fail("Unable to read from file: %s", false);
            grid->min1 = header.south;
            grid->step1 = header.deltaLatitude;
            // The header gives no upper edges, so they follow from the counts: n nodes span n - 1
            // steps. South 40 with 5 rows of 0.25 gives 40 + 4 * 0.25 = 41.
            grid->max1 = header.south + (header.rows - 1) * header.deltaLatitude;
            grid->min2 = header.west;
            grid->step2 = header.deltaLongitude;
            grid->max2 = header.west + (header.columns - 1) * header.deltaLongitude;
            grid->dataOffset = sizeof header;
            corner = 1;
            break;
        }
        case 17: {
            NrcanGridHeader header{};
            if (!ReadGridHeader(file, header)) return fail("Unable to read from file: %s", false);
            if (header.wordSize != 4) return fail("Binary data size not 4 bytes %s", true);
            // A divisor whose heights or no-data mark leave double range is no grid.
            const double factor = NrcanValueFactor(header.divisor);
            if (factor == 0.0) return fail("Unable to read from file: %s", false);
            // Edges and steps are in arc seconds in this header and in degrees in the grid: a
            // south edge of 144000 becomes 40 degrees.
            grid->min1 = header.south * kArcSecondDegrees;
            grid->max1 = header.north * kArcSecondDegrees;
            grid->step1 = header.deltaLatitude * kArcSecondDegrees;
            grid->min2 = header.west * kArcSecondDegrees;
            grid->max2 = header.east * kArcSecondDegrees;
            grid->step2 = header.deltaLongitude * kArcSecondDegrees;
            grid->scale = factor;
            // The no-data mark is scaled by the divisor like the stored heights, so a divisor of
            // 1000 gives 9999000. A divisor of 0 counts as 1 and leaves the mark at 9999.
            grid->noDataValue = 9999.0 * (header.divisor == 0.0 ? 1.0 : header.divisor);
            grid->dataOffset = 80;
            type = 2;
            break;
        }
        case 19: {
            SurferGridHeader header{};
            if (!ReadGridHeader(file, header)) return fail("Unable to read from file: %s", false);
            // The steps below divide by the line count less one, so a single line would divide by
            // zero. With 5 lines from 10 to 12 the step is 2 / 4 = 0.5.
            if (header.nx < 2 || header.ny < 2) return fail("Number of grid lines invalid %s", true);
            grid->min1 = header.ylo;
            grid->max1 = header.yhi;
            grid->step1 = (header.yhi - header.ylo) / (header.ny - 1);
            grid->min2 = header.xlo;
            grid->max2 = header.xhi;
            grid->step2 = (header.xhi - header.xlo) / (header.nx - 1);
            grid->dataOffset = sizeof header;
            corner = 1;
            break;
        }
        case 28: {
            GtxGridHeader header{};
            bool bigEndian = false;
            if (!ReadGridHeader(file, header, bigEndian)) return fail("Unable to read from file: %s", false);
            if (!GridFitsFile(header.rows, header.columns, valueSize, file.Remaining()))
                return fail("Unable to read from file: %s", false);
            // The header reader finds out the byte order; -1 marks the values as big-endian, and 0
            // leaves them as they are.
            grid->byteOrder = bigEndian ? -1 : 0;
            grid->min1 = header.latitude0;
            grid->step1 = header.deltaLatitude;
            grid->max1 = header.latitude0 + (header.rows - 1) * header.deltaLatitude;
            grid->min2 = header.longitude0;
            grid->step2 = header.deltaLongitude;
            grid->max2 = header.longitude0 + (header.columns - 1) * header.deltaLongitude;
            grid->noDataValue = -88.8888;
            // Turns millimetres of the opposite sign into metres: a scale of 1 becomes -0.001. A
            // scale that already is -0.001, for instance from the model list, is left alone;
            // multiplying again would give 0.000001.
            if (IsVertconFileName(grid->path) && grid->scale != -0.001) grid->scale *= -0.001;
            grid->dataOffset = sizeof header;
            corner = 1;
            break;
        }
        default:
            // No header rule: an open without a box would only show as every
            // query failing later.
            return fail("Unable to read from file: %s", false);
        }
        // Formats 10, 20 and 25 received box and header together through SetHeader. The others
        // filled only the box fields, so the box is put in order first and the header, which
        // SaveGridFile and WriteGridValues write out, is then built from it.
        if (code != 10 && code != 20 && code != 25) {
            grid->NormalizeBox();
            grid->BuildHeader();
        }
        grid->storageOrder = order;
        grid->originCorner = corner;
        grid->valueType = type;
        // The header is outside input: a grid it describes must be in the file.
        const GridArea area{grid->min1, grid->max1, grid->step1, grid->min2, grid->max2, grid->step2};
        const std::uint64_t length = file.GetLength();
        const std::uint64_t offset = static_cast<std::uint64_t>(grid->dataOffset);
        // The comparison guards the unsigned subtraction: a 20-byte file with data starting at 24
        // would otherwise wrap round to a huge remainder and let the grid pass. The check runs
        // before ComputeCounts, so counts are only taken from a box the file can hold.
        if (!AreaFitsFile(area, valueSize, length > offset ? length - offset : 0))
            return fail("Unable to read from file: %s", false);
        grid->ComputeCounts();
        if (grid->nodeCount <= 0) return fail("Unable to read from file: %s", false);
    } catch (const FileError&) {
        return fail("Unable to read from file: %s", false);
    }
    return 1;
}

// Copies the grid node by node: (i, j) names the same node in both layouts, and GetIndex turns it
// into a position for each. Requires grid_ to be set.
std::unique_ptr<float[]> CGeoidModel::GridValuesForFile() const {
    CGeoidGrid& grid = *grid_;
    const std::int64_t n1 = grid.nodes1;
    const std::int64_t n2 = grid.nodes2;
    auto out = std::make_unique<float[]>(static_cast<std::size_t>(std::max<std::int64_t>(grid.nodeCount, 0)));
    // The written file is read back with origin corner 0: the values go in
    // that order whatever order the grid holds them in.
    CGeoidGrid target;
    // This object holds no data; it only lends its GetIndex for the target layout. The rule for
    // the storage order is the same as for the output in SaveGridFile, and the two must change
    // together.
    target.storageOrder = grid.storageOrder == 1 || IsProjectedGridFormat(grid.formatCode) ? 1 : 0;
    target.originCorner = 0;
    for (std::int64_t i = 0; i < n1; ++i)
        for (std::int64_t j = 0; j < n2; ++j) {
            const std::int64_t to = target.GetIndex(i, j, n1, n2);
            // A target position outside the buffer is skipped, which protects the memory if nodes1
            // * nodes2 and nodeCount disagree. Places not filled stay 0, because make_unique
            // clears the array.
            if (to >= 0 && to < grid.nodeCount) out[static_cast<std::size_t>(to)] = grid.GetValueAt(grid.GetIndex(i, j, n1, n2));
        }
    return out;
}

// Without a box the whole model grid is written; with one, the part of the model inside it.
// Returns the bytes written, header included and capped at the largest int, or 0 on failure or
// when the box does not meet the model. A format code given here also stays with the model grid.
int CGeoidModel::SaveGridFile(const double* box, int formatCode, IGeoidProgress* progress) {
    if (path_.empty() || !grid_) return 0;
    CGeoidGrid& model = *grid_;
    if (formatCode >= 0) model.formatCode = formatCode;
    auto output = std::make_unique<CGeoidGrid>(path_);
    output->formatCode = model.formatCode;
    output->storageOrder = model.storageOrder == 1 || IsProjectedGridFormat(model.formatCode) ? 1 : 0;
    output->originCorner = 0;
    return WriteNewGrid(*output, kGeoidOpenBinary, [&](BinaryFile& file) {
        std::int64_t written = 0;
        std::unique_ptr<float[]> values;
        std::int64_t count = 0;
        if (!box) {
            if (!model.Header()) model.BuildHeader();
            file.Write(model.Header(), 6 * sizeof(float));
            written += 6 * sizeof(float);
            count = model.nodeCount;
            values = GridValuesForFile();
        } else {
            const double modelBox[6] = {model.min1, model.max1, model.step1, model.min2, model.max2, model.step2};
            // The box arrives in the format's own order, so the model's steps must be rearranged
            // to match: GetHeaderSlot tells which entry of modelBox belongs at place k, and a
            // negative slot leaves that place 0.
            double steps[6] = {};
            for (int k = 0; k < 6; ++k) {
                const int slot = output->GetHeaderSlot(k);
                if (slot >= 0) steps[k] = modelBox[slot];
            }
            output->SetBox(box, steps);
            file.Write(output->Header(), 6 * sizeof(float));
            written += 6 * sizeof(float);
            if (!output->IntersectBox(modelBox)) return 0;
            count = output->ComputeCounts();
            values = std::make_unique<float[]>(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
            const int n2 = output->nodes2;
            for (std::int64_t i = 0; i < count && n2 > 0; ++i) {
                values[static_cast<std::size_t>(i)] = static_cast<float>(kGeoidNoValue);
                // Positions run row by row from max1 downwards and, within a row, from min2
                // upwards. With n2 = 4, position 9 is row 2, column 1: p1 = max1 - 2 * step1 and
                // p2 = min2 + step2.
                const double p1 = output->max1 - static_cast<double>(i / n2) * output->step1;
                double p2 = output->min2 + static_cast<double>(i % n2) * output->step2;
                if (!output->IsInside(p1, p2)) continue;
                if (IsGeographicGridFormat(output->formatCode)) {
                    // Brings the longitude into the model's own range. For a model from 350 to
                    // 370, 5 becomes 365; for one from -10 to 30, 355 becomes -5. The hundredth of
                    // a step keeps rounding at the upper edge from sending an edge node a full
                    // turn away.
                    if (p2 < model.min2) p2 += 360.0;
                    if (p2 > model.max2 + 0.01 * model.step2) p2 -= 360.0;
                }
                const std::int64_t index = model.GetNodeIndex(p1, p2);
                values[static_cast<std::size_t>(i)] = model.GetValueAt(index);
            }
        }
        ReportProgress(progress, 0, 100, 0);
        if (count > 0) file.Write(values.get(), static_cast<std::size_t>(count) * sizeof(float));
        written += count * static_cast<std::int64_t>(sizeof(float));
        ReportProgress(progress, 100, -1, 0);
        return static_cast<int>(std::min<std::int64_t>(written, std::numeric_limits<int>::max()));
    });
}

// The caller's array must hold nodeCount floats in the order the file is to have. Unlike
// SaveGridFile, the result counts only the value bytes, not the header.
int CGeoidModel::WriteGridValues(const char* path, const float* values) {
    if (path == nullptr || *path == '\0' || values == nullptr || !grid_) return 0;
    auto output = std::make_unique<CGeoidGrid>(path);
    return WriteNewGrid(*output, kGeoidOpenBinary, [&](BinaryFile& file) {
        if (grid_->Header()) file.Write(grid_->Header(), 6 * sizeof(float));
        const std::int64_t bytes =
            static_cast<std::int64_t>(std::max(grid_->nodeCount, 0)) * static_cast<std::int64_t>(sizeof(float));
        if (bytes > 0) file.Write(values, static_cast<std::size_t>(bytes));
        return static_cast<int>(std::min<std::int64_t>(bytes, std::numeric_limits<int>::max()));
    });
}

// Samples the open calculation library at each node and stores the heights as a Surfer grid, the
// layout LoadBinaryGrid reads as format 19. In that header x is the second coordinate and y the
// first, hence nodes2 and the min2 and max2 bounds come first.
int CGeoidModel::SaveDllGrid(int, int formatCode, IGeoidProgress* progress) {
    if (path_.empty() || !dll_) return 0;
    CGeoidDLL& dll = *dll_;
    if (formatCode >= 0) dll.formatCode = formatCode;
    auto output = std::make_unique<CGeoidGrid>(path_);
    const auto nx = static_cast<std::int16_t>(dll.nodes2);
    const auto ny = static_cast<std::int16_t>(dll.nodes1);
    SurferGridHeader header{{'D', 'S', 'B', 'B'}, nx, ny, dll.min2, dll.max2, dll.min1, dll.max1, 0.0, 0.0};
    return WriteNewGrid(*output, kGeoidOpenBinary, [&](BinaryFile& file) {
        std::int64_t written = 0;
        file.Write(&header, sizeof header);
        written += sizeof header;
        ReportProgress(progress, 0, 100, 0);
        // One row is held at a time and reused, so memory does not grow with the number of rows.
        std::vector<float> row(nx > 0 ? static_cast<std::size_t>(nx) : 0);
        for (int i = 0; i < ny; ++i) {
            // Rows start at min1 and go up, matching origin corner 1 of format 19. Rounding takes
            // off the binary noise of the product: 3 * 0.1 gives 0.30000000000000004.
            const double latitude = RoundToStep(dll.min1 + i * dll.step1, 3600000.0);
            for (int j = 0; j < nx; ++j) {
                const double longitude = RoundToStep(dll.min2 + j * dll.step2, 3600000.0);
                row[static_cast<std::size_t>(j)] =
                    static_cast<float>(dll.IsOpen() ? dll.GetHeight(latitude, longitude, 0.0) : kGeoidNoValue);
            }
            if (!row.empty()) file.Write(row.data(), row.size() * sizeof(float));
            written += static_cast<std::int64_t>(row.size() * sizeof(float));
        }
        ReportProgress(progress, 100, -1, 0);
        return static_cast<int>(written);
    });
}

// Writes the model path plus ".txt": six lines with the box, then one line per value in the order
// the grid stores them, numbered from 1 again. Returns the number of values, so an empty grid
// gives 0 although its box lines are written.
int CGeoidModel::WriteText(IGeoidProgress* progress) {
    if (path_.empty() || !grid_) return 0;
    CGeoidGrid& grid = *grid_;
    auto output = std::make_unique<CGeoidGrid>(path_ + ".txt");
    const std::int64_t count = std::max(grid.nodeCount, 0);
    return WriteNewGrid(*output, kGeoidOpenText, [&](BinaryFile& file) {
        file.SeekToBegin();
        const double box[6] = {grid.min1, grid.max1, grid.step1, grid.min2, grid.max2, grid.step2};
        std::string text;
        for (int k = 0; k < 6; ++k) text += NumberedLine(k + 1, box[k], 18, 12);
        file.Write(text.data(), text.size());
        ReportProgress(progress, 0, 100, -10);
        // Limits progress to about a hundred calls. With 1000 values each tenth one reports, the
        // first as 10 * 100 / 1000 = 1 percent. The minimum of 1 keeps the modulo below from
        // dividing by zero for fewer than 100 values.
        const std::int64_t every = std::max<std::int64_t>(count / 100, 1);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string line = NumberedLine(i + 1, grid.GetValueAt(i), 12, 6);
            file.Write(line.data(), line.size());
            if ((i + 1) % every == 0) ReportProgress(progress, static_cast<int>((i + 1) * 100 / count), -1, 0);
        }
        ReportProgress(progress, 100, -1, 0);
        return static_cast<int>(count);
    });
}

// ---------------------------------------------------------------- survey-line and TIN models

int CGeoidModel::LoadSurveyLines(IGeoidProgress* progress) {
    int code = info_.dataOption;
    const unsigned mode = info_.dataType == static_cast<int>(kGeoidOpenBinary) ? kGeoidOpenBinary : kGeoidOpenText;
    CGeoidLine* line = PrepareData(
        line_, [this] { return std::make_unique<CGeoidLine>(path_); },
        [mode](CGeoidLine& l) { return l.OpenExclusive(nullptr, mode) != 0; }, -1);
    if (!line) return 0;
    if (code == 30) {
        // Format 30 is refined by the file's path when that names a format of its own. The code is
        // stored only after this, which is why PrepareData was given -1.
        const std::int32_t own = CGeoidLine::FormatFromPath(path_);
        if (own >= 0) code = own;
    }
    if (code >= 0) line->formatCode = code;
    if (lineBufferLength_ < 80) lineBufferLength_ = 80;

    int points = 0;
    int sets = 0;
    int result = 0;
    try {
        GeoidLineRecord record{};
        GeoidLinePoints pair{};
        BinaryFile* file = line->File();
        const std::uint64_t size = file ? file->GetLength() : 0;
        const bool byCharacters = size > 100;
        // Progress counts bytes for files above 100 bytes and rows for smaller ones, against a
        // range of 100. A 60-byte file with three rows thus reaches 3 before the final report
        // jumps to 100.
        const int range = byCharacters ? static_cast<int>(std::min<std::uint64_t>(size, std::numeric_limits<int>::max())) : 100;
        ReportProgress(progress, 0, range, 0);
        if (code == 30 || code == 33 || code == 34 || code == 35) {
            line->CreateProject();
            line->CreateLines(code == 30 ? 1 : 3);
        }
        // Starts a new polyline from the first two points of a set and names it after the KP of
        // the earlier one. The record is cleared so nothing of the last set remains, and it lives
        // outside the lambda because later points extend it through AppendVertex.
        const auto openSet = [&] {
            ++sets;
            record = GeoidLineRecord{};
            // At most the 80 characters the name holds.
            std::snprintf(record.name, sizeof record.name, "KP %.3lf", pair.previous.kp);
            record.type = TMRecordTypes::kSetType;
            record.layer = line->GeoidPointsLayer();
            record.values[0] = GeoidLineKindStyle(4);
            line->AppendPolyline(record, pair);
        };
        std::unique_ptr<CProfil2000> importer;
        if (code == 35 && line->Project()) {
            importer = std::make_unique<CProfil2000>(line->Project(), true);
            importer->m_sourcePath = path_;
        }
        long long position = 0;
        // The starting value can match no row: usable numbers lie within two thousand million of
        // zero, and unusable ones become the minimum plus 1.
        std::int32_t remembered = std::numeric_limits<std::int32_t>::min();
        GeoidSzName szName;
        if (file && (code == 30 || code == 33 || code == 34 || code == 35)) {
            file->SeekToBegin();
            TextFileLines lines(*file, lineBufferLength_);
            std::string text;
            std::size_t consumed = 0;
            while (lines.Next(text, consumed)) {
                switch (code) {
                case 30:
                    CGeoidLine::ParseXyzRecord(text.c_str(), pair);
                    ++points;
                    // A polyline needs two points, so the first row only waits in pair, the second
                    // opens the set and the later ones extend it.
                    if (pair.count == 2)
                        openSet();
                    else if (pair.count > 2)
                        line->AppendVertex(record, pair, 2);
                    line->AddPointToLine(0, pair, 2);
                    break;
                case 33: {
                    CGeoidLine::ParseKpRecord(text.c_str(), pair);
                    ++points;
                    // A line number beyond int32 is no line of the model.
                    const double f = pair.further;
                    // The range test comes before the cast because converting NaN or a value
                    // beyond int32 is undefined.
                    const std::int32_t n = std::isfinite(f) && std::fabs(f) < 2.0e9 ? static_cast<std::int32_t>(f)
                                                                                      : std::numeric_limits<std::int32_t>::min() + 1;
                    // The line number of the first row is remembered, and its return starts the
                    // next set. With rows numbered 1, 2, 3, 1, 2, 3 and the count rising by one a
                    // row, 1 is remembered, 2 opens a set, 3 extends it, and the next 1 puts the
                    // count back to 1.
                    if (n == remembered)
                        pair.count = 1;
                    else if (pair.count == 1)
                        remembered = n;
                    else if (pair.count == 2)
                        openSet();
                    else if (pair.count >= 3)
                        line->AppendVertex(record, pair, 2);
                    if (n > std::numeric_limits<std::int32_t>::min() + 2) line->AddPointToLine(n - 2, pair, 2);
                    break;
                }
                case 34:
                    if (CGeoidLine::ParseSzRecord(text.c_str(), szName, pair)) {
                        points += 2;
                        openSet();
                        line->AddPointToLine(0, pair, 1);
                        line->AddPointToLine(2, pair, 2);
                    }
                    break;
                case 35:
                    if (importer) {
                        try {
                            importer->ProcessLine(text);
                        } catch (const std::invalid_argument&) {
                            // A row without a field its header names: the next row goes on.
                        }
                    }
                    break;
                default: break;
                }
                position += byCharacters ? static_cast<long long>(consumed) : 1;
                ReportProgress(progress, static_cast<int>(std::min<long long>(position, range)), -1, 0);
            }
        }
        // The importer reads for a geoid model: its two-point profiles are
        // cross-sections, counted as such (never as profile lines).
        if (code == 35 && importer) points = importer->sections;
        if (code == 31) {
            line->ReadProject(path_, false);
            line->LinkSurface(linkOption_, linkAngle_, linkDistance_, false);
        } else if (code == 32) {
            line->OpenLinesFile(path_, false);
        }
        ReportProgress(progress, range, -1, 0);
        // Format 35 puts its data in the project through the importer, not in the lines, so there
        // are no lines to prepare.
        if (code != 35) line->PrepareLines();
        result = points > 0 ? 1 : 0;
        if (report_) {
            char text[256];
            std::string summary;
            if (code >= 30 && code <= 34) {
                std::snprintf(text, sizeof text, "Number of points : %6d \n\n", points);
                summary += text;
                std::snprintf(text, sizeof text, "Number of sets   : %6d \n", sets);
                summary += text;
                std::snprintf(text, sizeof text, "Number of lines  : %6d \n", line->LineCount());
                summary += text;
                summary += "\n";
            } else if (code == 35) {
                std::snprintf(text, sizeof text, "Number of cross lines decode: %d \n", points);
                summary = text;
            } else {
                std::snprintf(text, sizeof text, "Number of values : %6d \n", points);
                summary = text;
            }
            if (KLog::IsInteractive()) {
                using namespace Orv::Platform;
                // In an interactive session the user decides: any answer but OK turns the load
                // into a failure, although the data has been read.
                if (ShowMessageBox(summary, KLog::MessageBoxCaption(KLog::Info), MB_OKCANCEL | MB_ICONINFORMATION) !=
                    IDOK)
                    result = 0;
            }
        }
    } catch (const FileError&) {
        AbortAndRelease(line_);
        Fail("Unable to read from file: %s");
        return 0;
    }
    return result;
}

// Writes the lines loaded before to the model path and then lets go of them, on success as well as
// on failure. The model needs OpenLineModel before it can answer from the new file. Returns the
// file size capped at the largest int, or 0.
int CGeoidModel::SaveLineFile(int, int, IGeoidProgress* progress) {
    if (path_.empty() || !line_) return 0;
    CGeoidLine& line = *line_;
    if (!line.OpenCreate(nullptr, kGeoidOpenBinary)) {
        Fail("Unable to open file: %s");
        AbortAndRelease(line_);
        return 0;
    }
    try {
        // The importer has already filled the project for format 35, so it is written as it is.
        // For the other formats the project is first filled from the lines.
        if (line.formatCode == 35) {
            line.WriteProject(path_, false);
        } else {
            ReportProgress(progress, 0, 4, 0);
            line.CountLayerObjects(-1);
            line.WriteLinesToProject();
            ReportProgress(progress, 1, -1, 0);
            line.WriteCorridorToProject(leftWidth_, rightWidth_);
            ReportProgress(progress, 2, -1, 0);
            line.LinkSurface(linkOption_, linkAngle_, linkDistance_, false);
            ReportProgress(progress, 3, -1, 0);
            // The write comes last, so that the file holds the lines, the corridor and the surface
            // links the steps above put together.
            line.WriteProject(path_, false);
            ReportProgress(progress, 4, -1, 0);
        }
    } catch (const FileError&) {
        AbortAndRelease(line_);
        Fail("Unable to write to file: %s");
        return 0;
    }
    // Closing comes before the size is read, so that the size is that of the finished file.
    CloseAndRelease(line_);
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    if (error) return 0;
    return static_cast<int>(std::min<std::uintmax_t>(size, std::numeric_limits<int>::max()));
}

int CGeoidModel::OpenLineModel(int formatCode) {
    const int code = formatCode != -1 ? formatCode : info_.fileOption;
    CGeoidLine* line = PrepareData(
        line_, [this] { return std::make_unique<CGeoidLine>(path_); },
        [](CGeoidLine& l) { return l.OpenShared(nullptr, kGeoidOpenBinary) != 0; }, code);
    if (!line) return 0;
    // The links are made again on each open with the model's current link settings, so
    // SetLineParameters must be called before this to have an effect.
    line->LinkSurface(linkOption_, linkAngle_, linkDistance_, false);
    return 1;
}

// The TIN object needs no step after opening: PrepareData sets its scale, offset and format, and
// the result only says whether it succeeded.
int CGeoidModel::OpenTinModel(int formatCode) {
    const int code = formatCode != -1 ? formatCode : info_.fileOption;
    CGeoidTIN* tin = PrepareData(
        tin_, [this] { return std::make_unique<CGeoidTIN>(path_); },
        [](CGeoidTIN& t) { return t.OpenShared(nullptr, kGeoidOpenBinary) != 0; }, code);
    return tin ? 1 : 0;
}
