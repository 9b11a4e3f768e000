// CGeoidModel::LoadGridFile: geoid and level grids delivered in published
// source formats, read into the model's grid in memory.
//
// Every count that sizes the value array comes from outside input (a header,
// or the spacing of the file's own points): it is computed in 64 bits and
// refused before allocation when the file's bytes cannot hold that many
// values (binary formats) or it exceeds kMaxSourceTextNodes (text formats).
#include "legacy_geodesy/geoid/GeoidModel.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/logging/KLog.h"
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"
#include "legacy_geodesy/geoid/TextFileLines.h"
#include "platform/ui/MessageBox.h"
#include "project/file/BinaryFile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Orv::Project::BinaryFile;
using Orv::Project::FileError;

namespace {

// The most nodes a text source may describe: 64 MiB of values.
constexpr std::int64_t kMaxSourceTextNodes = std::int64_t{1} << 24;

// Decimal numbers of a line in the C locale, one after the other until one
// does not convert or is not finite. With `comma`, one comma directly after
// a number is passed over.
std::vector<double> LineNumbers(const std::string& line, bool comma, std::size_t limit = 64) {
    // Conversion stops quietly at the first bad token, so a caller learns of a short or damaged
    // line from the number of values returned.
    std::vector<double> out;
    const char* p = line.data();
    const char* end = p + line.size();
    while (out.size() < limit) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        // std::from_chars does not accept a leading plus sign, so it is stepped over here.
        if (p < end && *p == '+') ++p;
        // Without this test "0x10" would convert to a plain 0 and be taken as a value.
        if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) break;  // hex is refused
        double value = 0.0;
        const auto r = std::from_chars(p, end, value, std::chars_format::general);
        // Overflowing numbers come back with an error code, while "inf" and "nan" convert and are
        // caught by the finite test.
        if (r.ec != std::errc{} || r.ptr == p || !std::isfinite(value)) break;
        if (*start == '+' && p != start + 1) break;
        out.push_back(value);
        p = r.ptr;
        // The comma has to touch the number: "1, 2,3" gives three values, but "1 ,2" gives one,
        // because the next conversion then starts at the comma.
        if (comma && p < end && *p == ',') ++p;
    }
    return out;
}

// Minimum, maximum and spacing estimate of one coordinate column.
struct AxisScan {
    // False until the first value arrives; that value sets the extremes and the previous value and
    // yields no difference.
    bool any = false;
    double minimum = 0.0;
    double maximum = 0.0;
    double previous = 0.0;
    double spacing = 0.0;
    // Differences up to this size count as the same coordinate. Once a spacing is known, it
    // becomes a tenth of that spacing.
    double tolerance = 1.0 / 3600000.0;
    // Sum and number of the differences that did not lower the spacing; Spacing takes their mean
    // from these.
    double sum = 0.0;
    int count = 0;
    // 1 a new minimum, 2 a new maximum, 0 neither.
    int Add(double v) {
        int result = 0;
        if (!any) {
            any = true;
            minimum = maximum = previous = v;
            return 0;
        }
        // The smallest step between neighbouring lines becomes the spacing. For 50.0, 50.0, 50.5,
        // 51.0 the repeat is ignored, the first 0.5 sets spacing 0.5 and tolerance 0.05, and the
        // second 0.5 goes into the mean. A jump back to the start of a row, at twice the spacing
        // or more, is left out.
        const double d = std::fabs(previous - v);
        if (d > tolerance && (spacing <= 0.0 || d < spacing)) {
            spacing = d;
            tolerance = 0.1 * d;
        } else if (d > tolerance && d < 2.0 * spacing) {
            sum += d;
            ++count;
        }
        if (v < minimum) minimum = v, result = 1;
        if (v > maximum) maximum = v, result = 2;
        previous = v;
        return result;
    }
    double Spacing(bool mean) const {
        // The mean replaces the smallest step when at least two differences were collected and the
        // two estimates agree within a tenth. A column printed as 0.0167, 0.0333, 0.0500 has
        // uneven steps that the mean evens out. Otherwise the smallest step stands.
        if (mean && count > 1 && sum > tolerance && std::fabs(spacing / (sum / count) - 1.0) < 0.1) return sum / count;
        return spacing;
    }
};

// Reverses the byte order through a byte buffer, so 0x11223344 becomes 0x44332211.
template <class T>
T Swapped(T value) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof b);
    std::reverse(b, b + sizeof b);
    std::memcpy(&value, b, sizeof b);
    return value;
}

// Decides whether the summary labels the axes as latitude and longitude; codes outside this set
// get local or easting and northing labels.
bool IsGeographicSource(int code) { return (code >= 10 && code <= 19) || code == 27 || code == 28; }

// The format must consume exactly one double. Text beyond 127 characters is cut off.
void AppendLine(std::string& out, const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

// Returns 1 when the grid is loaded and 0 otherwise. A first switch on the format code finds the
// box (minimum, maximum and step of both axes), then the node count is checked and the array
// allocated, and a second switch stores the values. The box has to be final before allocation,
// because count and value positions derive from it.
int CGeoidModel::LoadGridFile(IGeoidProgress* progress) {
    if (path_.empty()) return 0;
    const unsigned mode = static_cast<unsigned>(info_.dataType);
    // An existing grid is reused only while it is still open on the same path; otherwise it is
    // closed and dropped, and the file is opened again below.
    if (grid_ && (grid_->path != path_ || !grid_->IsOpen())) {
        if (grid_->IsOpen()) grid_->Close();
        grid_.reset();
    }
    if (!grid_) {
        grid_ = std::make_unique<CGeoidGrid>(path_);
        // Text or binary: the bytes are read as they are either way.
        if (!grid_->OpenExclusive(nullptr, kGeoidOpenBinary)) {
            if (report_)
                KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "Unable to open file: %s \nType %d (text %d binary %d)\n",
                            ShortenPath(path_).c_str(), static_cast<int>(mode), 16384, 32768);
            // Dropping the grid makes the next call try the open again.
            grid_.reset();
            return 0;
        }
    }
    CGeoidGrid& grid = *grid_;
    if (lineBufferLength_ < 80) lineBufferLength_ = 80;
    // A data option of zero or more overrides the format code the grid already carries.
    const int code = info_.dataOption >= 0 ? info_.dataOption : grid.formatCode;
    const bool seconds = info_.dataUnit == 1;
    int success = 1;
    // Text formats use corner, binary formats headerCorner. Both index the order names in the
    // summary: 0 starts north-west and 1 south-west running east, 2 and 3 start at the same
    // corners but run along the columns first.
    int corner = 0;
    int headerCorner = 0;
    // Becomes 2 for the formats whose values are 32-bit integers (12 and 17) and stays 0 for
    // floats.
    int headerType = 0;
    // Closes the file and returns 0, so a failing case can end with a single return. A null
    // message adds no report here. The closed grid object stays behind and is replaced on the next
    // call.
    const auto closeFail = [this](const char* message) {
        if (message) FailAlways(message);
        if (grid_->IsOpen()) grid_->Close();
        return 0;
    };
    try {
        BinaryFile& file = *grid.File();
        // A reused grid may have its file positioned elsewhere, and the headers are read from the
        // first byte.
        file.SeekToBegin();
        // A scale of zero means none was given and leaves the grid's own scale in place.
        if (scale_ != 0.0) grid.scale = scale_;
        grid.offset = offset_;
        if (info_.dataOption >= 0) grid.formatCode = info_.dataOption;
        grid.min1 = grid.max1 = grid.step1 = grid.min2 = grid.max2 = grid.step2 = 0.0;
        grid.byteOrder = 0;
        ReportProgress(progress, 0, 100, -10);
        TextFileLines lines(file, lineBufferLength_);
        std::string line;
        const bool pointList = code == 14 || code == 22;
        const bool ostn = code == 23 || code == 24;
        bool longitudeFirst = false;
        // The field number counts from 1 and the column from 0, so field 5 reads column 4. The
        // lower bound of 2 keeps the value from being taken from the two coordinate columns.
        int valueColumn = std::max(info_.dataField - 1, 2);
        double lastA = 0.0;
        double lastB = 0.0;
        // A data error: false when the load stops here.
        const auto dataError = [&]() {
            // Success is cleared even if the user chooses OK: the scan then goes on and can show
            // further bad lines, but the load still ends with 0 before values are stored. Without
            // an interactive user the first bad line is logged and stops the load.
            success = 0;
            char text[256];
            std::snprintf(text, sizeof text, "Geoid height data error at\n( %.6lf ; %.6lf ).\nPlease fix the geoid data file.",
                          lastA, lastB);
            if (KLog::IsInteractive()) {
                using namespace Orv::Platform;
                if (ShowMessageBox(text, KLog::MessageBoxCaption(KLog::Error), MB_OKCANCEL | MB_ICONERROR) == IDOK)
                    return true;
            }
            KLog::LogEx(0, KLog::Error, "%s", text);
            return false;
        };
        // Stays -1 for text formats. Later steps use the sign to tell binary from text when
        // choosing the size limit and the starting corner.
        std::int64_t binaryBytes = -1;  // bytes available for the values of a binary format
        const std::uint64_t length = file.GetLength();
        switch (code) {
        case 10:
        case 11:
        case 20:
        case 21:
        case 25:
        case 26: {
            // The six box numbers may be spread over several lines. Lines are consumed whole, so
            // the values are expected to begin on a fresh line, where the second switch continues
            // reading.
            int k = 0;
            while (k < 6 && lines.Next(line))
                for (double v : LineNumbers(line, false)) {
                    if (k < 6) grid.SetBoxValue(k, v, seconds);
                    ++k;
                }
            break;
        }
        case 12: {
            IfeGridHeader header{};
            if (!ReadGridHeader(file, header)) return closeFail(nullptr);
            const GridArea a = AreaFromIfeHeader(header);
            grid.min1 = a.min1, grid.max1 = a.max1, grid.step1 = a.step1;
            grid.min2 = a.min2, grid.max2 = a.max2, grid.step2 = a.step2;
            headerType = 2;
            binaryBytes = static_cast<std::int64_t>(length - sizeof header);
            break;
        }
        case 13: {
            NgsGridHeader header{};
            if (!ReadGridHeader(file, header)) return closeFail(nullptr);
            if (header.kind != 1) return closeFail("Binary format not little-endian %s");
            grid.min1 = header.south;
            grid.step1 = header.deltaLatitude;
            // The header gives a start, a step and a count, so the last row lies count minus one
            // steps on: 181 rows of 1 degree from -90 end at 90.
            grid.max1 = (static_cast<double>(header.rows) - 1.0) * header.deltaLatitude + header.south;
            grid.min2 = header.west;
            grid.step2 = header.deltaLongitude;
            grid.max2 = (static_cast<double>(header.columns) - 1.0) * header.deltaLongitude + header.west;
            headerCorner = 1;
            binaryBytes = static_cast<std::int64_t>(length - sizeof header);
            break;
        }
        case 16: {
            NgaGridHeader header{};
            if (!ReadGridHeader(file, header)) return closeFail(nullptr);
            // The first word is the byte length of a record, four bytes per value: 34560 gives
            // 8640 columns and 86400 gives 21600. Another count, such as a length in the opposite
            // byte order produces, is refused.
            const std::int64_t n = header.recordLength / 4;
            if (n != 8640 && n != 21600) {
                grid.byteOrder = -1;
                return closeFail("Binary format not little-endian %s");
            }
            const double spacing = 360.0 / static_cast<double>(n);
            grid.min1 = -90.0, grid.max1 = 90.0, grid.step1 = spacing;
            // Running to 360 rather than 360 minus one step gives the grid one column more than
            // the record holds; the second switch fills it by repeating the row's first value.
            grid.min2 = 0.0, grid.max2 = 360.0, grid.step2 = spacing;
            // The length words are counted too. With 8640 values, a record is 8642 words and a
            // grid row 8641 nodes, so a complete file passes the size check below.
            binaryBytes = static_cast<std::int64_t>(length);
            break;
        }
        case 17: {
            NrcanGridHeader header{};
            if (!ReadGridHeader(file, header)) return closeFail(nullptr);
            if (header.wordSize != 4) return closeFail("Binary data size not 4 bytes %s");
            const double factor = NrcanValueFactor(header.divisor);
            // A factor of zero marks a divisor that cannot be used.
            if (factor == 0.0) return closeFail(nullptr);
            grid.min1 = header.south * kArcSecondDegrees;
            grid.max1 = header.north * kArcSecondDegrees;
            grid.step1 = header.deltaLatitude * kArcSecondDegrees;
            grid.min2 = header.west * kArcSecondDegrees;
            grid.max2 = header.east * kArcSecondDegrees;
            grid.step2 = header.deltaLongitude * kArcSecondDegrees;
            // Replaces a scale taken from the model settings earlier, since the integers in this
            // format need the header's own factor.
            grid.scale = factor;
            headerType = 2;
            // The values start at byte 80. The comparison keeps the unsigned subtraction from
            // wrapping on a shorter file.
            binaryBytes = length > 80 ? static_cast<std::int64_t>(length - 80) : 0;
            break;
        }
        case 18: {
            if (lines.Next(line)) {
                const auto numbers = LineNumbers(line, false);
                for (std::size_t k = 0; k < numbers.size() && k < 11; ++k) {
                    const double v = numbers[k];
                    if (k < 6) {
                        grid.SetBoxValue(static_cast<int>(k), v, seconds);
                    } else if (k == 6) {
                        const double t = std::trunc(v);
                        // Translates the header's ordering code to the corner numbering used here:
                        // 0 becomes 3, 1 becomes 0, 2 stays 2 and 3 becomes 1. A code outside 0 to
                        // 3 leaves the corner at 0.
                        static constexpr int kCorner[4] = {3, 0, 2, 1};
                        if (t >= 0.0 && t <= 3.0) headerCorner = corner = kCorner[static_cast<int>(t)];
                    } else if (k == 7) {
                        // The eighth number must be 0 and the ninth and tenth must be 1; other
                        // values make the load fail after the header has been read.
                        if (v != 0.0) success = 0;
                    } else if (k == 8 || k == 9) {
                        if (v != 1.0) success = 0;
                    } else {
                        offset_ = v;
                    }
                }
            }
            break;
        }
        case 19: {
            SurferGridHeader header{};
            if (!ReadGridHeader(file, header)) return closeFail(nullptr);
            // Two lines per axis are the least that define a step, and a count of 1 would divide
            // by zero below.
            if (header.nx < 2 || header.ny < 2) return closeFail("Number of grid lines invalid %s");
            grid.min2 = header.xlo, grid.max2 = header.xhi, grid.step2 = (header.xhi - header.xlo) / (header.nx - 1);
            grid.min1 = header.ylo, grid.max1 = header.yhi, grid.step1 = (header.yhi - header.ylo) / (header.ny - 1);
            headerCorner = 1;
            binaryBytes = static_cast<std::int64_t>(length - sizeof header);
            break;
        }
        case 27: return closeFail("Grid file format not yet supported %s");
        case 28: {
            GtxGridHeader header{};
            bool bigEndian = false;
            if (!ReadGridHeader(file, header, bigEndian)) return closeFail(nullptr);
            // The -1 tells the second switch to swap the bytes of each value word.
            grid.byteOrder = bigEndian ? -1 : 0;
            const double rows = static_cast<double>(static_cast<std::uint32_t>(header.rows));
            const double columns = static_cast<double>(static_cast<std::uint32_t>(header.columns));
            grid.min1 = header.latitude0, grid.step1 = header.deltaLatitude;
            grid.max1 = (rows - 1.0) * header.deltaLatitude + header.latitude0;
            grid.min2 = header.longitude0, grid.step2 = header.deltaLongitude;
            grid.max2 = (columns - 1.0) * header.deltaLongitude + header.longitude0;
            headerCorner = 1;
            binaryBytes = static_cast<std::int64_t>(length - sizeof header);
            break;
        }
        case 14:
        case 15:
        case 22:
        case 23:
        case 24: {
            // This pass collects only coordinates. The lines are read a second time to store
            // values once the box is known.
            AxisScan a;
            AxisScan b;
            bool first = true;
            bool started = !ostn;
            while (lines.Next(line)) {
                if (code == 15) {
                    double lat = 0.0, lon = 0.0, value = 0.0;
                    if (!CGeoidGrid::ParseDmsCorners(line, lat, lon, value)) continue;
                    a.Add(lat);
                    b.Add(lon);
                    continue;
                }
                // Leading lines are skipped up to the first that begins with the digit 1, and that
                // line is already data. The storing pass repeats the same rule.
                if (!started) {
                    if (line.empty() || line[0] != '1') continue;
                    started = true;
                }
                const auto n = LineNumbers(line, code != 15);
                if (pointList) {
                    // The first line decides the column order for the whole file: in format 14, a
                    // first number that is not a valid latitude means longitude comes first.
                    if (first && !n.empty()) longitudeFirst = code == 14 && !CGeoidGrid::IsValidLatitude(n[0]);
                    first = false;
                    if (n.size() < 3) {
                        if (!dataError()) return closeFail(nullptr);
                        continue;
                    }
                    lastA = longitudeFirst ? n[1] : n[0];
                    lastB = longitudeFirst ? n[0] : n[1];
                    const int r = a.Add(lastA);
                    b.Add(lastB);
                    // The latest new extreme shows the direction of the rows. Latitudes 50, 50, 51
                    // end on a new maximum and give corner 1, a south-west start; falling
                    // latitudes give 0.
                    if (r == 1) corner = 0;
                    if (r == 2) corner = 1;
                    (void)valueColumn;
                } else {
                    const std::size_t need = code == 24 ? 5 : 7;
                    // Remembered before the length test so that the error message can show the
                    // coordinates of the short line itself.
                    if (n.size() >= 3) lastA = n[1], lastB = n[2];
                    if (n.size() < need) {
                        if (!dataError()) return closeFail(nullptr);
                        continue;
                    }
                    a.Add(n[1]);
                    const int r = b.Add(n[2]);
                    if (r == 1) corner = 0;
                    if (r == 2) corner = 1;
                }
            }
            const bool mean = pointList;
            const double scaleUnit = seconds ? kArcSecondDegrees : 1.0;
            grid.min1 = a.minimum * scaleUnit, grid.max1 = a.maximum * scaleUnit, grid.step1 = a.Spacing(mean) * scaleUnit;
            grid.min2 = b.minimum * scaleUnit, grid.max2 = b.maximum * scaleUnit, grid.step2 = b.Spacing(mean) * scaleUnit;
            break;
        }
        default: break;
        }
        if (code < 10 || code > 28) {
            grid.min1 = grid.max1 = grid.step1 = grid.min2 = grid.max2 = grid.step2 = 0.0;
        }

        grid.NormalizeBox();
        // The counts decide the allocation: refused before it when the source cannot hold them.
        const std::int64_t n1 = HeaderAxisNodes(grid.min1, grid.max1, grid.step1);
        const std::int64_t n2 = HeaderAxisNodes(grid.min2, grid.max2, grid.step2);
        // A count below zero or an empty product means the box describes no usable grid.
        if (code >= 10 && code <= 28 && (n1 < 0 || n2 < 0 || n1 * n2 <= 0)) success = 0;
        if (success) {
            const std::int64_t nodes = n1 * n2;
            // A value takes four bytes, so 4000 bytes can hold at most 1000 nodes. For text, 4096
            // by 4096 nodes just fits the limit.
            const bool tooMany = binaryBytes >= 0 ? nodes > binaryBytes / 4 : nodes > kMaxSourceTextNodes;
            if (tooMany) {
                grid.min1 = grid.max1 = grid.step1 = grid.min2 = grid.max2 = grid.step2 = 0.0;
                return closeFail("Grid size exceeds the data of the file %s");
            }
        } else {
            // Clearing the box keeps the allocation below from being sized by a refused header.
            grid.min1 = grid.max1 = grid.step1 = grid.min2 = grid.max2 = grid.step2 = 0.0;
        }
        grid.BuildHeader();
        grid.ComputeCounts();
        grid.Allocate(true, 0.0, 0.0);
        ReportProgress(progress, 0, 100, -10);
        const std::int64_t count = grid.nodeCount;
        if (count <= 0) success = 0;

        // The summary also appears when the load has already failed, and then shows the cleared
        // box.
        if (report_) {
            std::string summary;
            const char* names[6];
            const bool geographic = IsGeographicSource(code);
            const bool local = code == 25 || code == 26;
            if (geographic) {
                static const char* g[6] = {"Minimum latitude  : %12.6f \n", "Maximum latitude  : %12.6f \n",
                                           "Spacing latitude  : %12.6f \n", "Minimum longitude : %12.6f \n",
                                           "Maximum longitude : %12.6f \n", "Spacing longitude : %12.6f \n"};
                std::copy_n(g, 6, names);
            } else if (local) {
                static const char* l[6] = {"Minimum local x   : %12.3f \n", "Maximum local x   : %12.3f \n",
                                           "Spacing local x   : %12.3f \n", "Minimum local y   : %12.3f \n",
                                           "Maximum local y   : %12.3f \n", "Spacing local y   : %12.3f \n"};
                std::copy_n(l, 6, names);
            } else {
                static const char* p[6] = {"Minimum easting   : %12.3f \n", "Maximum easting   : %12.3f \n",
                                           "Spacing easting   : %12.3f \n", "Minimum northing  : %12.3f \n",
                                           "Maximum northing  : %12.3f \n", "Spacing northing  : %12.3f \n"};
                std::copy_n(p, 6, names);
            }
            const double box[6] = {grid.min1, grid.max1, grid.step1, grid.min2, grid.max2, grid.step2};
            for (int k = 0; k < 6; ++k) AppendLine(summary, names[k], box[k]);
            char text[64];
            std::snprintf(text, sizeof text, "\nNumber of values  : %12d   \n\n", static_cast<int>(count));
            summary += text;
            static const char* orders[4] = {"[north-west to south-east]  \n", "[south-west to north-east]  \n",
                                            "[north-west to south to east]  \n", "[south-west to north to east]  \n"};
            // For text formats this is the corner found while reading the header or points; the
            // clamp keeps the index inside the four names.
            const int shown = binaryBytes >= 0 ? headerCorner : corner;
            summary += orders[std::clamp(shown, 0, 3)];
            if (KLog::IsInteractive()) {
                using namespace Orv::Platform;
                // Anything but OK cancels the load before the values are read.
                if (ShowMessageBox(summary, KLog::MessageBoxCaption(KLog::Info), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
                    success = 0;
            }
        }
        if (!success) return closeFail(nullptr);

        grid.noDataValue = info_.Mask;
        grid.storageOrder = IsProjectedGridFormat(code) ? 1 : 0;
        // Point formats keep corner 0 whatever order their lines run in, because their values are
        // placed by coordinate.
        grid.originCorner = 0;
        grid.valueType = 0;
        if (binaryBytes >= 0) {
            grid.originCorner = headerCorner;
            grid.valueType = headerType;
        } else if (code == 18) {
            // The values run as the header's ordering code says.
            grid.originCorner = corner;
        }

        std::int64_t stored = 0;
        // Progress is reported about once per percent: 1000 nodes report after every 10 values.
        // Small grids use 1, which also avoids a remainder by zero.
        const std::int64_t every = count < 100 ? 1 : count / 100;
        const auto progressed = [&]() {
            ++stored;
            if (stored % every == 0) ReportProgress(progress, static_cast<int>(stored * 100 / count), -1, 0);
        };
        const auto storeAt = [&](std::int64_t index, double raw) {
            // Also discards the -1 that nodeOf returns for a point outside the grid.
            if (index < 0 || index >= count) return;
            grid.StoreConvertedValue(index, raw);
            progressed();
        };
        // The storage position of the i-th value of a file in the grid's order.
        const auto sequential = [&](std::int64_t i, double raw) {
            // Values beyond the node count are ignored, so surplus numbers on the last line cannot
            // write past the array.
            if (i < 0 || i >= count) return;
            grid.StoreConvertedValue(i, raw);
            progressed();
        };
        const auto nodeOf = [&](double x, double y) -> std::int64_t {
            // Finds the nearest node. With minimum 50 and step 0.5, 51.01 lies 2.02 steps along
            // and goes to node 2, which absorbs rounding in printed coordinates. A result outside
            // the axes gives -1.
            const double fi = (x - grid.min1) / grid.step1;
            const double fj = (y - grid.min2) / grid.step2;
            const double ri = std::round(fi);
            const double rj = std::round(fj);
            if (ri < 0 || rj < 0 || ri >= grid.nodes1 || rj >= grid.nodes2) return -1;
            return grid.GetIndex(static_cast<std::int64_t>(ri), static_cast<std::int64_t>(rj), grid.nodes1, grid.nodes2);
        };

        switch (code) {
        case 10:
        case 11:
        case 20:
        case 21:
        case 25:
        case 26: {
            std::int64_t i = 0;
            // Reading resumes on the line after the box. The usual limit of 64 numbers is lifted,
            // since a line may hold a whole row.
            while (i < count && lines.Next(line))
                for (double v : LineNumbers(line, false, static_cast<std::size_t>(-1))) sequential(i++, v);
            break;
        }
        case 12:
        case 13:
        case 17:
        case 19:
        case 28: {
            if (code == 17) file.Seek(80, BinaryFile::SeekFrom::Begin);
            std::int64_t i = 0;
            std::uint32_t word = 0;
            while (i < count && file.Read(&word, sizeof word) == sizeof word) {
                double raw = 0.0;
                if (code == 12 || code == 17) {
                    // The cast to a signed type comes first so that negative values survive:
                    // 0xFFFFFFFF becomes -1, not 4294967295.
                    raw = static_cast<double>(static_cast<std::int32_t>(word));
                } else {
                    // The swap must happen on the raw word, before its bits are read as a float.
                    if (code == 28 && grid.byteOrder == -1) word = Swapped(word);
                    raw = static_cast<double>(std::bit_cast<float>(word));
                }
                sequential(i++, raw);
            }
            break;
        }
        case 16: {
            // Sequential records of (length, n values, length): the words of
            // a row counted c = 1 (the leading length) to n + 2, a record at
            // a time. The trailing length gives way to the row's first value,
            // which closes the row at longitude 360.
            file.SeekToBegin();
            const std::int64_t columns = grid.nodes2;
            // The leading length and the n = columns - 1 values of the record.
            std::vector<float> record(static_cast<std::size_t>(columns));
            std::int64_t i = 0;
            while (i < count) {
                const std::size_t want = record.size() * sizeof(float);
                const std::size_t got = file.Read(record.data(), want);
                // Counts complete words only, so the whole values of a cut-off record are still
                // stored before the loop ends.
                const std::size_t words = got / sizeof(float);
                // record[0] is the leading length, record[1] the row's first value.
                for (std::size_t c = 1; c < words; ++c) sequential(i++, record[c]);
                if (words < record.size() || record.size() < 2) break;
                // For a record L a b c d L the read takes L a b c d, the loop stores a b c d, and
                // this adds a again as the fifth column.
                sequential(i++, record[1]);
                std::uint32_t trailing = 0;
                // The trailing length must be consumed, or the next record would start one word
                // early.
                if (file.Read(&trailing, sizeof trailing) != sizeof trailing) break;
            }
            break;
        }
        case 18: {
            std::string extension = ExtractExtension(path_);
            for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const bool mnt = extension == "mnt";
            std::int64_t i = 0;
            const auto take = [&](const std::string& text) {
                const auto numbers = LineNumbers(text, false, static_cast<std::size_t>(-1));
                // Numbers come in pairs of which the first is stored: "12.5 1 13.0 1" yields 12.5
                // and 13.0.
                for (std::size_t k = 0; k < numbers.size(); k += 2) sequential(i++, numbers[k]);
            };
            if (mnt) {
                // The remaining text is taken as one long line, so a pair may be split across a
                // line break. For other extensions the pairing starts afresh on each line.
                std::string rest = lines.Rest();
                for (char& ch : rest)
                    if (ch == '\n' || ch == '\r') ch = ' ';
                take(rest);
            } else {
                while (lines.Next(line)) take(line);
            }
            break;
        }
        case 14:
        case 22:
        case 15:
        case 23:
        case 24: {
            // The scan for the box has consumed the lines, so they are read again from the start.
            lines.Rewind();
            std::vector<float> east;
            std::vector<float> north;
            if (code == 23) {
                // Nodes that no line of the file reaches keep the no-value mark in both shift
                // arrays.
                east.assign(static_cast<std::size_t>(count), static_cast<float>(kGeoidNoValue));
                north.assign(static_cast<std::size_t>(count), static_cast<float>(kGeoidNoValue));
            }
            bool started = !ostn;
            while (lines.Next(line)) {
                if (code == 15) {
                    double lat = 0.0, lon = 0.0, value = 0.0;
                    if (CGeoidGrid::ParseDmsCorners(line, lat, lon, value)) storeAt(nodeOf(lat, lon), value);
                    continue;
                }
                if (!started) {
                    if (line.empty() || line[0] != '1') continue;
                    started = true;
                }
                const auto n = LineNumbers(line, true);
                if (pointList) {
                    if (n.size() < 3) continue;
                    const double x = longitudeFirst ? n[1] : n[0];
                    const double y = longitudeFirst ? n[0] : n[1];
                    const std::size_t col = static_cast<std::size_t>(valueColumn);
                    // The first pass checked for three columns only; a line without the chosen
                    // value column is passed over here.
                    if (col >= n.size()) continue;
                    // The box was scaled by the same unit, so the coordinates must be too before
                    // they are matched to a node.
                    const double unit = seconds ? kArcSecondDegrees : 1.0;
                    storeAt(nodeOf(x * unit, y * unit), n[col]);
                } else {
                    const std::size_t need = code == 24 ? 5 : 7;
                    if (n.size() < need) continue;
                    const std::int64_t at = nodeOf(n[1], n[2]);
                    if (at < 0) continue;
                    if (code == 23) {
                        // The two shifts go to their own arrays and the sixth column to the grid,
                        // all at the same node index.
                        grid.ConvertValue(at, n[3], east.data(), false);
                        grid.ConvertValue(at, n[4], north.data(), false);
                        storeAt(at, n[5]);
                    } else {
                        storeAt(at, n[3]);
                    }
                }
            }
            if (code == 23) {
                // Written once the whole file has been read, so that both arrays are complete.
                WriteGridValues("OSTNyyE.BIN", east.data());
                WriteGridValues("OSTNyyN.BIN", north.data());
            }
            break;
        }
        default: break;
        }
    } catch (const FileError&) {
        // After a read error the partly filled grid is discarded, so the next call opens the file
        // afresh.
        grid_->Abort();
        grid_.reset();
        Fail("Unable to read from file: %s");
        return 0;
    }
    // Closes the file but keeps the values in memory. Because a closed grid is not reused, another
    // call to this method reads the file again.
    if (grid_->IsOpen()) grid_->Close();
    return success;
}
