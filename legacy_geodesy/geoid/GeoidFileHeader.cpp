// The model's area and grid layout from its file's header, by file option.
#include "foundation/system/SystemInfo.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "platform/PlugInLibrary.h"
#include "project/file/BinaryFile.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

using Orv::Project::BinaryFile;
using Orv::Project::DiskFile;
using Orv::Project::FileError;

using AreaEntry = void (*)(double*, double*, double*, double*, double*, double*);

// GTX grids of the VERTCON family hold millimetres of the opposite sign.
// Only the file's own name says so: a folder name must not rescale a model.
bool IsVertconFileName(const std::string& path) {
    // Matching ignores case, so VERTCONE.GTX counts and so does vcn94.gtx. The cast to unsigned
    // char is needed because tolower is undefined for negative char values.
    std::string name = GetFileNameFromPath(path, false);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("vertcon") != std::string::npos || name.find("vcn") != std::string::npos;
}

std::uint64_t BytesLeft(const BinaryFile& file) { return file.Remaining(); }

}  // namespace

// The first switch settles the options without a model header and refuses unknown ones; the second
// reads the header that belongs to the option. A result of 0 does not mean the members are
// untouched: options 13, 16, 17, 19 and 28 can change the area or byteOrder before they fail.
int CGeoidInfo::ReadFileHeader() {
    const int option = fileOption;
    // Read with CGeoidGrid::GetIndex, order 0 with origin 0 starts at max1 and runs along axis 2,
    // origin 1 does the same from min1 upward, and order 1 with origin 0 starts at max2 and runs
    // along axis 1.
    const auto setLayout = [this](int order, int origin, int type) {
        storageOrder = order;
        originCorner = origin;
        valueType = type;
    };
    const auto store = [this](const GridArea& area) {
        min1 = area.min1;
        max1 = area.max1;
        step1 = area.step1;
        min2 = area.min2;
        max2 = area.max2;
        step2 = area.step2;
    };

    switch (option) {
    // No header to read: success, with every member as it was.
    case 0: return 1;
    case 1:
    case 2:
    case 3: {
        if (GeoidFile.empty() || MinMaxFunction.empty()) return 0;
        // The library is loaded for this one call and freed again below, so nothing obtained from
        // it may be kept.
        void* library = Orv::Platform::LoadPlugInLibrary(GeoidFile, GetPlugInFolder());
        if (!library) return 0;
        // The entry writes straight into the members, in the order min1, max1, step1, min2, max2,
        // step2, and its values are not checked. Without the entry the area stays as it was and
        // the call still succeeds.
        if (const Orv::Platform::PlugInEntry entry = Orv::Platform::FindPlugInEntry(library, MinMaxFunction))
            reinterpret_cast<AreaEntry>(entry)(&min1, &max1, &step1, &min2, &max2, &step2);
        Orv::Platform::FreePlugInLibrary(library);
        // Value type -1 names no stored type; CGeoidGrid::ReadFileValue would answer it with no
        // value.
        setLayout(0, -1, -1);
        return 1;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 25:
    case 26:
    case 28: break;
    default: return 0;
    }

    if (GeoidFile.empty()) return 0;
    std::unique_ptr<DiskFile> file;
    try {
        // A file that cannot be opened fails silently here, while an error during the later reads
        // is reported before the 0 is returned.
        file = std::make_unique<DiskFile>(GeoidFile, DiskFile::Mode::Read);
    } catch (const FileError&) {
        return 0;
    }

    // Every record is read whole or the header fails; a header whose counts
    // could not describe a grid of this file fails before anything is stored.
    try {
        switch (option) {
        case 10:
        case 11:
        case 20:
        case 21:
        case 25:
        case 26: {
            FloatGridHeader header{};
            if (ReadGridHeader(*file, header)) {
                const GridArea area = AreaFromFloatHeader(header, option);
                if (!AreaFitsFile(area, sizeof(float), BytesLeft(*file))) return 0;
                store(area);
            }
            // A short header leaves the area as it was.
            if (option == 10 || option == 11)
                setLayout(0, 0, 0);
            else
                setLayout(1, 0, 0);
            // Success even after a short header, unlike the other file options, so 1 does not
            // prove that the area came from the file.
            return 1;
        }
        case 12: {
            IfeGridHeader header{};
            if (!ReadGridHeader(*file, header)) return 0;
            const GridArea area = AreaFromIfeHeader(header);
            if (!AreaFitsFile(area, sizeof(std::int32_t), BytesLeft(*file))) return 0;
            store(area);
            setLayout(0, 0, 2);
            return 1;
        }
        case 13: {
            NgsGridHeader header{};
            if (!ReadGridHeader(*file, header)) return 0;
            GridArea area;
            area.min1 = header.south;
            area.min2 = header.west;
            area.step1 = header.deltaLatitude;
            area.step2 = header.deltaLongitude;
            const bool counts = header.rows >= 1 && header.columns >= 1;
            if (counts) {
                // The header gives no maxima; n nodes span n - 1 steps. 181 rows of 0.25 from 20
                // end at 180 * 0.25 + 20 = 65.
                area.max1 = (header.rows - 1) * area.step1 + area.min1;
                area.max2 = (header.columns - 1) * area.step2 + area.min2;
            }
            // Writing the step tests as !(step > 0) also rejects NaN, which a test for step <= 0
            // would let through.
            if (!counts || !std::isfinite(area.min1) || !std::isfinite(area.min2) || !(area.step1 > 0.0) ||
                !(area.step2 > 0.0) || !std::isfinite(area.step1) || !std::isfinite(area.step2) ||
                !GridFitsFile(header.rows, header.columns, sizeof(float), BytesLeft(*file)) ||
                !AreaFitsFile(area, sizeof(float), BytesLeft(*file))) {
                // Implausible values mark the file as stored in the other byte order. Nothing is
                // swapped or read again here, and the call still fails.
                byteOrder = -1;
                return 0;
            }
            store(area);
            // The area is already stored when the kind is tested, so a failure here leaves the new
            // box behind.
            if (header.kind != 1) {
                byteOrder = -1;
                return 0;
            }
            setLayout(0, 1, 0);
            return 1;
        }
        case 16: {
            NgaGridHeader header{};
            if (!ReadGridHeader(*file, header)) return 0;
            // The record length gives the number of 4-byte values along one full turn. 34560 bytes
            // are 8640 values, so the step is 360 / 8640 degrees, or 2.5 arc-minutes, on both
            // axes; 21600 values give one arc-minute. The box is the whole globe.
            const std::int32_t n = header.recordLength / 4;
            if (n > 0) store({-90.0, 90.0, 360.0 / n, 0.0, 360.0, 360.0 / n});
            if (n != 8640 && n != 21600) {
                byteOrder = -1;
                return 0;
            }
            setLayout(0, 0, 0);
            return 1;
        }
        case 17: {
            NrcanGridHeader header{};
            if (!ReadGridHeader(*file, header)) return 0;
            GridArea area;
            area.min1 = header.south * kArcSecondDegrees;
            area.max1 = header.north * kArcSecondDegrees;
            area.min2 = header.west * kArcSecondDegrees;
            area.max2 = header.east * kArcSecondDegrees;
            area.step1 = header.deltaLatitude * kArcSecondDegrees;
            area.step2 = header.deltaLongitude * kArcSecondDegrees;
            // A factor of 0 stands for a divisor that cannot be used and fails the header before
            // the area is stored.
            const double factor = NrcanValueFactor(header.divisor);
            if (factor == 0.0 || !AreaFitsFile(area, sizeof(std::int32_t), BytesLeft(*file))) return 0;
            store(area);
            if (header.wordSize != 4) return 0;
            Factor = factor;
            // Factor must be set first, because Mask is the raw 9999 brought to scaled units: a
            // factor of 0.001 gives 9.999.
            Mask = 9999.0 * Factor;
            setLayout(0, 0, 2);
            return 1;
        }
        case 19: {
            SurferGridHeader header{};
            if (!ReadGridHeader(*file, header)) return 0;
            if (!std::isfinite(header.xlo) || !std::isfinite(header.xhi) || !std::isfinite(header.ylo) ||
                !std::isfinite(header.yhi))
                return 0;
            // Each step is the extent divided by the count less one, so a single node would divide
            // by zero. From 10 to 20 with 41 nodes the step is 10 / 40 = 0.25.
            const bool counts = header.nx > 1 && header.ny > 1;
            if (counts) {
                // GridArea takes axis 1 first, and here that is y; x is axis 2.
                const GridArea area{header.ylo, header.yhi, (header.yhi - header.ylo) / (header.ny - 1),
                                    header.xlo, header.xhi, (header.xhi - header.xlo) / (header.nx - 1)};
                if (!GridFitsFile(header.ny, header.nx, sizeof(float), BytesLeft(*file)) ||
                    !AreaFitsFile(area, sizeof(float), BytesLeft(*file)))
                    return 0;
            }
            // With too few nodes on an axis the limits, and the step of the other axis if it has
            // one, are still stored before the call fails.
            min2 = header.xlo;
            max2 = header.xhi;
            if (header.nx > 1) step2 = (header.xhi - header.xlo) / (header.nx - 1);
            min1 = header.ylo;
            max1 = header.yhi;
            if (header.ny > 1) step1 = (header.yhi - header.ylo) / (header.ny - 1);
            if (!counts) return 0;
            setLayout(0, 1, 0);
            return 1;
        }
        case 28: {
            GtxGridHeader header{};
            bool bigEndian = false;
            if (!ReadGridHeader(*file, header, bigEndian)) return 0;
            // Set for a big-endian file alone; otherwise byteOrder keeps the value it had.
            if (bigEndian) byteOrder = -1;
            if (header.rows < 1 || header.columns < 1 || !std::isfinite(header.latitude0) ||
                !std::isfinite(header.longitude0) || !(header.deltaLatitude > 0.0) ||
                !(header.deltaLongitude > 0.0) || !std::isfinite(header.deltaLatitude) ||
                !std::isfinite(header.deltaLongitude) ||
                !GridFitsFile(header.rows, header.columns, sizeof(float), BytesLeft(*file)))
                return 0;
            GridArea area;
            area.min1 = header.latitude0;
            area.min2 = header.longitude0;
            area.step1 = header.deltaLatitude;
            area.step2 = header.deltaLongitude;
            area.max1 = (header.rows - 1) * area.step1 + area.min1;
            area.max2 = (header.columns - 1) * area.step2 + area.min2;
            // Far from the origin the maxima round: the counts of the stored
            // area must fit too.
            if (!AreaFitsFile(area, sizeof(float), BytesLeft(*file))) return 0;
            store(area);
            // Starting from 1, the first read makes Factor -0.001, which the test then recognises,
            // so reading the header again does not flip the sign back.
            if (IsVertconFileName(GeoidFile) && Factor != -0.001) Factor *= -0.001;
            // In the file's raw units, not multiplied by Factor as the mask of option 17 is.
            Mask = -88.8888;
            setLayout(0, 1, 0);
            return 1;
        }
        default: return 0;
        }
    } catch (const FileError& error) {
        // Logged in place of the class library's exception report.
        Orv::Project::ReportFileError(error);
        return 0;
    }
}
