/*
 * Reads and closes a tagged container through one std::fstream whose error flags are part of the
 * protocol: a failed header or seek shows there, not in a separate code. The calls go open,
 * read_header, then next_record and skip in turn; next_record decodes a header into current and
 * leaves the stream at the data, which skip steps over. The text header's encoding word decides
 * whether there are record headers to decode. Closing may rewrite the text header in place, from
 * the name, version and comments that read_header stored.
 */
#include "cad/files/TdrStream.h"

#include "cad/files/BlockFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

namespace Orv::cad {

static_assert(std::endian::native == std::endian::little, "the byte order codes assume a little-endian host");

namespace {

struct tag_entry {
    std::int32_t id;
    const char* name;
};

// Sorted by id. 10520 and 10522 share a name; the preference records of
// other programs (22001 to 22009, 40000) have no names and read as unknown.
constexpr tag_entry kTags[] = {
    {1000, "SCALAR"},
    {1010, "SEG_Y_DATA"},
    {1020, "BORE_DATA"},
    {1040, "METAINFO"},
    {1050, "SOLIDMODEL_DATA"},
    {1500, "SD_GRD5_DATA"},
    {1501, "GRD5_METADATA"},
    {1600, "SD_KGF_DATA"},
    {1601, "KGF_METADATA"},
    {9900, "SD_HIERARCHY"},
    {9910, "SD_NODE"},
    {9950, "SD_PARENT"},
    {9955, "SD_SCENEPARENT"},
    {9956, "SD_SCENEPARENT_ATB"},
    {9960, "SD_CABLEPARENT"},
    {9961, "SD_CABLEPARENT_ATB"},
    {9965, "SD_SHIPPARENT"},
    {9966, "SD_SHIPPARENT_ATB"},
    {9970, "SD_LAYCABLEPARENT"},
    {9971, "SD_FLYCABLEPARENT_ATB"},
    {9975, "SD_ROVPARENT"},
    {9976, "SD_ROVPARENT_ATB"},
    {9980, "SD_CABLESPHPARENT"},
    {9981, "SD_CABLESPHPARENT_ATB"},
    {10000, "SD_BASICDTM"},
    {10002, "SD_BASICDTM_ATB"},
    {10005, "SD_SONARDTM"},
    {10007, "SD_SONARDTM_ATB"},
    {10010, "SD_SPECTRUMDTM"},
    {10012, "SD_SPECTRUMDTM_ATB"},
    {10015, "SD_SPHEREDTM"},
    {10017, "SD_SPHEREDTM_ATB"},
    {10020, "SD_COMPRESSDTM"},
    {10022, "SD_COMPRESSDTM_ATB"},
    {10025, "SD_CABLEROUTE"},
    {10027, "SD_CABLEROUTE_ATB"},
    {10030, "SD_CONTOURDTM"},
    {10031, "SD_CONTOURDTM_ATB"},
    {10035, "SD_SURFACEPLOT"},
    {10036, "SD_SURFACEPLOT_ATB"},
    {10040, "SD_SURFACESERIES"},
    {10041, "SD_SURFACESERIES_ATB"},
    {10045, "SD_VRDTM"},
    {10046, "SD_VRDTM_ATB"},
    {10050, "SD_TEXTUREDTM"},
    {10051, "SD_TEXTUREDTM_ATB"},
    {10070, "SD_BOREHOLE"},
    {10071, "SD_BOREHOLE_ATB"},
    {10075, "SD_PFMDTM"},
    {10076, "SD_PFMDTM_ATB"},
    {10080, "SD_SURFACE"},
    {10081, "SD_SURFACE_ATB"},
    {10085, "SD_DYNAMICSURFACE"},
    {10086, "SD_DYNAMICSURFACE_ATB"},
    {10100, "SD_GRID2D"},
    {10102, "SD_GRID2D_ATB"},
    {10105, "SD_LABELEDGRID"},
    {10110, "SD_LABEL"},
    {10112, "SD_LABEL_ATB"},
    {10200, "SD_VOLUME"},
    {10202, "SD_VOLUME_ATB"},
    {10210, "SD_VOLUMESERIE"},
    {10212, "SD_VOLUMESERIE_ATB"},
    {10300, "SD_SEISMIC"},
    {10302, "SD_SEISMIC_ATB"},
    {10400, "SD_SOUNDING"},
    {10402, "SD_SOUNDING_ATB"},
    {10403, "SD_SOUNDING_EDITS"},
    {10410, "SD_GEOEDITOR"},
    {10411, "SD_GEOEDITOR_ATB"},
    {10500, "SD_PLANE"},
    {10502, "SD_PLANE_ATB"},
    {10505, "SD_CUBE"},
    {10507, "SD_CUBE_ATB"},
    {10510, "SD_SOLIDMODEL"},
    {10511, "SD_SOLIDMODEL_ATB"},
    {10515, "SD_LINES2D"},
    {10516, "SD_LINES2D_ATB"},
    {10520, "SD_POINT3D"},
    {10521, "SD_POINT3D_ATB"},
    {10522, "SD_POINT3D"},
    {10525, "SD_LINES3D"},
    {10526, "SD_LINES3D_ATB"},
    {10530, "SD_GEOIMAGE"},
    {10531, "SD_GEOIMAGE_ATB"},
    {10535, "SD_QUADRATIC"},
    {10536, "SD_QUADRATIC_ATB"},
    {10540, "SD_GRID3D"},
    {10541, "SD_GRID3D_ATB"},
    {10545, "SD_HTFSOUNDING"},
    {10546, "SD_HTFSOUNDING_ATB"},
    {10547, "SD_HTFSOUNDING_EDITS"},
    {10550, "SD_REALTIMEDTM"},
    {10555, "SD_VIMAGE"},
    {10556, "SD_VIMAGE_ATB"},
    {10557, "SD_ROV"},
    {10558, "SD_ROV_ATB"},
    {10559, "SD_CAMERA"},
    {10560, "SD_CAMERA_ATB"},
    {10561, "SD_ALIGNPARENT"},
    {10562, "SD_ALIGNPARENT_ATB"},
    {10563, "SD_SCALAR"},
    {10564, "SD_SCALAR_ATB"},
    {10570, "SD_MWFAN"},
    {10571, "SD_MWFAN_ATB"},
    {10572, "SD_MWBEAM"},
    {10573, "SD_MWBEAM_ATB"},
    {10574, "SD_PLUGIN"},
    {10575, "SD_PLUGIN_ATB"},
    {10580, "SD_ARCWORKSPACE"},
    {10581, "SD_ARCWORKSPACE_ATB"},
    {10585, "SD_CHARTIMAGE"},
    {10586, "SD_CHARTIMAGE_ATB"},
    {10590, "SD_VERTEX3D"},
    {10591, "SD_VERTEX_ATB"},
    {10592, "SD_INTERPRETATION"},
    {10593, "SD_INTERPRETATION_ATB"},
    {10594, "SD_INTERACTIVEPROFILE"},
    {10595, "SD_CROSSPROFILE"},
    {10605, "SD_PIPELINE"},
    {10606, "SD_PIPELINE_ATB"},
    {10610, "SD_VIDEO"},
    {10611, "SD_VIDEO_ATB"},
    {10615, "SD_EVENTS"},
    {10616, "SD_EVENTS_ATB"},
    {10620, "SD_IMAGECOLLECTION"},
    {10621, "SD_IMAGECOLLECTION_ATB"},
    {10625, "SD_DYNAMICPOINTS"},
    {10626, "SD_DYNAMICPOINTS_ATB"},
    {10635, "SD_GRD5_SURFACE"},
    {10636, "SD_GRD5_SURFACE_ATB"},
    {10640, "SD_KGF"},
    {10641, "SD_KGF_ATB"},
    {10645, "SD_GRD5_SCALAR"},
    {10646, "TDR_TAG_SD_GRD5_SCALAR_ATB"},
    {10650, "SD_GRD5_IMAGE"},
    {10651, "SD_GRD5_IMAGE_ATB"},
    {10660, "SD_KPD"},
    {10661, "SD_KPD_ATB"},
    {10665, "SD_LAS"},
    {10666, "SD_LAS_ATB"},
    {10675, "SD_PTS"},
    {10676, "SD_PTS_ATB"},
    {14000, "SD_COLORMAP"},
    {15000, "GEOREF"},
    {16000, "HISTOGRAM"},
    {20000, "BX_PREFS"},
    {20002, "BX_SCENE"},
    {20006, "BX_MOVIE"},
    {20008, "BX_ANIMATION"},
    {20010, "BX_CMAP"},
    {20012, "BX_CMAPTABLE"},
    {21000, "SHADE_PRAMS"},
    {21001, "SHADE_ATB_V1"},
    {21002, "3DEDITOR_INTERFACE"},
    {21003, "3DEDITOR_PREFS"},
    {21004, "SHADE_ATB_V2"},
    {30000, "HTFINFO"},
    {30010, "HTFSND_HEADER"},
    {30011, "HTFSND_DATA"},
    {30020, "HTFPOLYGON_HEADER"},
    {30021, "HTFPOLYGON_DATA"},
    {30022, "HTFLOOKUPTABLES"},
    {50000, "ATTRIBUTE TABLE"},
    {911111111, "UNITTEST"},
    {999999999, "EOF"},
};

// Both record layouts take 32 bytes, though the plain one carries values only up to byte 23.
constexpr std::size_t kHeaderSize = 32;
// Characters kept of one header line, not counting the newline that read_header_line adds.
constexpr std::size_t kLineLength = 126;
// Upper bound on the records that the scan in read_header visits, so a long file is not walked to
// its end just to find a closing record.
constexpr int kScanLimit = 1000;
// 2,042,626,048 bytes, 100 MiB below 2 GiB.
constexpr std::int64_t kLargeFile = 0x79C00000;

// Takes a value from any offset: the fields at bytes 13 and 15 are not aligned, so the bytes are
// copied instead of the pointer being cast. With swap the copy is reversed, not the header buffer.
template <typename T>
T load(const unsigned char* p, bool swap) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if (swap) swap_bytes(&v, sizeof v, 1);
    return v;
}

// Cuts the text to nine characters and always ends it with a zero, as the ten-byte fields need.
void copy_field(char (&out)[10], const char* in) {
    std::snprintf(out, sizeof out, "%s", in);
}

}  // namespace

tdr_stream::tdr_stream(int strict_) : strict(strict_) {}

// Goes through close() so that a stream that merely leaves its scope also gets the header rewrite
// for large files. After an explicit close() the file is not touched again.
tdr_stream::~tdr_stream() { close(); }

int tdr_stream::open(const std::string& path_, std::ios::openmode mode) {
    // The old file is finished by close(), including its header rewrite, before path and open_mode
    // are replaced; close() depends on the old open_mode.
    if (file.is_open()) close();
    if (path_.empty()) return -1;
    path = path_;
    open_mode = mode;
    if (mode & std::ios::in) {
        std::error_code ec;
        (void)std::filesystem::file_size(path_, ec);
        // A missing file ends here, before the stream is touched. path and open_mode already hold
        // the refused request, while access still says closed.
        if (ec) return -1;
    }
    // Drops flags left by earlier use, such as the badbit that close() sets when closing failed.
    file.clear();
    file.open(path_, mode);
    if (!file.is_open()) return -1;
    // Writing wins over reading: in with out gives tdr_access_write, in alone gives
    // tdr_access_read.
    access = (mode & std::ios::out) ? tdr_access_write : (mode & std::ios::in) ? tdr_access_read : tdr_access_write;
    return 0;
}

// Translates the letters to stream flags and hands over to the other open. The letters are tested
// in the order r, w, a, so "rw" counts as "r". A null mode, or one with none of the letters,
// leaves the binary flag alone, which std::fstream does not accept, and the result is -1.
int tdr_stream::open(const std::string& path_, const char* mode) {
    const std::string_view m = mode ? mode : "";
    const auto has = [&](char a, char b) { return m.find(a) != m.npos || m.find(b) != m.npos; };
    const bool read = has('r', 'R');
    const bool write = has('w', 'W');
    const bool append = has('a', 'A');
    const bool update = m.find('+') != m.npos;
    using std::ios;
    ios::openmode flags = ios::binary;
    if (read) {
        flags |= update ? (ios::in | ios::out) : ios::in;
    } else if (write) {
        if (update) {
            if (path_.empty()) return -1;
            // The other open demands an existing file for a mode with reading, so "w+" first
            // creates or empties the file with a temporary stream, then opens it for both
            // directions.
            std::ofstream(path_, ios::out | ios::trunc | ios::binary);
            flags |= ios::in | ios::out;
        } else {
            flags |= ios::out | ios::trunc;
        }
    } else if (append) {
        if (path_.empty()) return -1;
        if (!std::ifstream(path_, ios::in | ios::binary).is_open()) std::ofstream(path_, ios::out | ios::binary);
        // Appending is write-only here: "a+" gives the same flags as "a". The file is created
        // beforehand if it could not be opened for reading.
        flags = ios::out | ios::app | ios::binary;
    }
    return open(path_, flags);
}

// Reads one line of at most 126 characters and returns it with a newline. False means that the end
// was reached before any character; a last line without a newline still counts. Of a line of 130
// characters the first call returns 126, drops the 127th, and the next call returns the remaining
// 3.
bool tdr_stream::read_header_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        const int c = file.get();
        if (c == std::char_traits<char>::eof()) break;
        any = true;
        if (c == '\n') break;
        if (line.size() == kLineLength) break;  // the 127th character is dropped
        line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    // Added even where the file had none, so that close() can write the comments back one per
    // line.
    line.push_back('\n');
    return true;
}

// Parses the text header from the start of the file, whatever the position was, and sets
// data_start to the byte after the terminator line. Without restore the stream is left at
// data_start, ready for next_record.
int tdr_stream::read_header(bool skip_scan, bool restore) {
    // On a failed stream tellg would give -1 and the old position would be lost.
    file.clear();
    const std::streampos start = file.tellg();
    file.seekg(0);
    status = tdr_status_good;
    comments.clear();
    ascii_ = false;

    std::string line;
    // The result can be ignored: an empty file leaves an empty line, which fails the "%%" test
    // below.
    read_header_line(line);
    if (line.compare(0, 2, "%%") != 0) {
        status = tdr_status_no_leading_percent;
        if (strict) {
            // A strict refusal leaves name, version and data_start as they were and puts the
            // position back, even when restore is false.
            file.clear();
            if (start != std::streampos(-1)) file.seekg(start);
            return status;
        }
    }
    char n[10] = {}, v[10] = {}, encoding[10] = {};
    // The four percent signs match two literal ones, and each width of 9 leaves room for the
    // ending zero. "%% TDR 2.1 Binary" gives "TDR", "2.1" and "Binary". Words that are absent
    // leave name or version at their earlier value.
    const int fields = std::sscanf(line.c_str(), "%%%%%9s %9s %9s", n, v, encoding);
    if (fields >= 1) copy_field(name, n);
    if (fields >= 2) copy_field(version, v);
    // Only this exact upper-case word turns record decoding off; a missing or different word means
    // binary.
    ascii_ = std::strcmp(encoding, "ASCII") == 0;
    binary = !ascii_;
    if (version[0] != '2' && version[0] != '3') status = tdr_status_version;

    // Collects comment lines up to the next line that begins with "%%". That terminator is
    // consumed but not stored, since close() writes its own.
    while (read_header_line(line)) {
        if (line.compare(0, 2, "%%") == 0) break;
        comments.push_back(line);
    }
    // Reaching the end of the file in the loop sets failbit, and tellg would then return -1.
    file.clear();
    data_start = static_cast<std::int64_t>(file.tellg());
    if (data_start < 0) {
        file.clear();
        file.seekg(0, std::ios::end);
        data_start = static_cast<std::int64_t>(file.tellg());
    }

    if (!skip_scan) {
        bool found = false;
        for (int i = 0; i < kScanLimit && !found; ++i) {
            std::int64_t size = 0;
            const int tag = next_record(&size);
            if (!file.good()) break;
            // The scan ends well at an end record, and also at a tag 10572 or 10592 with size 0 or
            // a tag 10625 with size 77.
            found = tag == tdr_tag_end || ((tag == tdr_tag_mwbeam || tag == tdr_tag_interpretation) && size == 0) ||
                    (tag == tdr_tag_dynamic_points && size == 77);
            if (!found && !skip(size)) break;
            // An ASCII container has no record headers to walk.
            if (ascii_) break;
        }
        // The scan may have run into the end of the file, so the flags are cleared before going
        // back to the first record.
        file.clear();
        file.seekg(data_start);
        if (!found) status = tdr_status_no_end_record;
    }
    if (restore && start != std::streampos(-1)) {
        file.clear();
        file.seekg(start);
    }
    return status;
}

// Decodes one header, in one of two layouts chosen by byte 10. Zero means the plain layout:
// big-endian, with the kept bytes at 15 to 23. Otherwise byte 12 gives the byte order, a 64-bit
// size stands at 15 and the kept bytes at 23 to 31. In an ASCII container nothing is read and the
// values in current are returned again.
int tdr_stream::next_record(std::int64_t* size_out) {
    if (ascii_) {
        if (size_out) *size_out = current.effective_size();
        return current.tag_id;
    }
    unsigned char h[kHeaderSize] = {};
    file.read(reinterpret_cast<char*>(h), kHeaderSize);
    const auto got = static_cast<std::size_t>(file.gcount());
    // A field is taken only if all its bytes arrived; the others keep the previous record's
    // values. With 9 bytes read, the tag and size are set but value8 is not.
    const auto have = [&](std::size_t offset, std::size_t length) { return offset + length <= got; };

    const bool extended = have(10, 1) && h[10] != 0;
    int order = byte_order_big;
    if (extended && have(12, 1)) order = h[12];
    // Tag 10640 is stored as 00 00 29 90 in big-endian order and must be reversed; 90 29 00 00 is
    // copied as it stands.
    const bool swap = order == byte_order_big;
    if (!extended) current.value13 = 0;
    if (have(0, 4)) current.tag_id = load<std::int32_t>(h, swap);
    if (have(4, 4)) current.size = load<std::int32_t>(h + 4, swap);
    if (have(8, 2)) current.value8 = load<std::uint16_t>(h + 8, swap);
    if (have(11, 1)) current.byte11 = h[11];
    if (extended) {
        if (have(13, 2)) current.value13 = load<std::uint16_t>(h + 13, swap);
        if (have(15, 8)) current.size64 = load<std::int64_t>(h + 15, swap);
        if (have(23, 9)) std::copy(h + 23, h + 32, current.kept.begin());
    } else if (have(15, 9)) {
        std::copy(h + 15, h + 24, current.kept.begin());
    }
    if (got < kHeaderSize) {
        // Cut short: failbit and eofbit are set by the read.
        if (size_out) *size_out = 0;
        return current.tag_id;
    }
    current.byte_order = static_cast<std::uint8_t>(order);
    byte_order = order;
    // The first byte of the record's data. The drawing reader uses it as the start of its chunk
    // range.
    record_data_position = static_cast<std::int64_t>(file.tellg());
    tag_name(current.tag_id);
    // A negative size would move a scan backwards, and the plain layout has
    // no 64-bit size to stand for a negative one: the header is corrupt.
    const std::int64_t size = current.effective_size();
    // size64 is not reset by a plain header and may still hold an earlier record's value, so
    // effective_size alone could hide a negative plain size.
    const bool corrupt = size < 0 || (!extended && current.size < 0);
    // The tag id is returned all the same, so callers must test good() before relying on it.
    if (corrupt) file.setstate(std::ios::failbit);
    if (size_out) *size_out = corrupt ? 0 : size;
    return current.tag_id;
}

// Counts from the current position, so passing 0 fits right after next_record, while the stream
// stands at the start of the data.
bool tdr_stream::skip(std::int64_t count) {
    if (count == 0) count = current.effective_size();
    if (count < 0 || !file.good()) return false;
    const std::int64_t here = static_cast<std::int64_t>(file.tellg());
    // Compared by subtraction because here + count could itself overflow.
    if (here < 0 || count > std::numeric_limits<std::int64_t>::max() - here) {
        file.setstate(std::ios::failbit);
        return false;
    }
    file.seekg(here + count);
    return file.good();
}

// A caller's buffer must hold at least 50 bytes: the size of current_tag_name is the limit used
// for it too.
int tdr_stream::tag_name(int id, char* out) {
    char* target = out ? out : current_tag_name;
    constexpr std::size_t capacity = sizeof current_tag_name;
    // The binary search needs kTags in ascending id order, so a new entry must go in at its place.
    const auto it = std::lower_bound(std::begin(kTags), std::end(kTags), id,
                                     [](const tag_entry& e, int v) { return e.id < v; });
    if (it != std::end(kTags) && it->id == id) {
        std::snprintf(target, capacity, "%s", it->name);
        return id;
    }
    std::snprintf(target, capacity, "UNKNOWN TAG ID: %d", id);
    return 3;
}

int tdr_stream::close() {
    access = tdr_access_closed;
    if (!file.is_open()) return -1;
    // A reader often ends with eofbit or failbit set, and the seek and size query below would then
    // fail.
    file.clear();
    file.flush();
    file.seekp(0, std::ios::end);
    const std::int64_t size = static_cast<std::int64_t>(file.tellp());
    // The header is rewritten in place, so only a version of the same
    // length ("2.1" to "3.0") keeps the data where it was; an appending
    // stream would write it at the end instead.
    if (size > kLargeFile && std::strlen(version) == 3 && !(open_mode & std::ios::app)) {
        copy_field(version, "3.0");
        file.flush();
        file.seekp(0);
        char line[64];
        std::snprintf(line, sizeof line, "%%%% %s %s %s\n", name, version, binary ? "Binary" : "Ascii");
        file << line;
        // The comments go back as stored between the first line and the terminator, because the
        // header must keep its length in front of the data.
        for (const std::string& c : comments) file << c;
        std::snprintf(line, sizeof line, "%%%%%c\n", 12);
        file << line;
        file.flush();
    }
    file.close();
    // A failure shows only in the stream's state; the return value stays 0.
    if (file.fail()) file.setstate(std::ios::badbit);
    return 0;
}

}  // namespace Orv::cad
