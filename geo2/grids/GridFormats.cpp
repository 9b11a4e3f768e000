/*
 * Decodes the binary headers of several grid formats into the common grid description: limits and
 * steps of both axes and, where a format calls for it, byte order, data offset, row lead, scale
 * and null value. Each read_header passes read_single_header a header length and a callback that
 * picks fields at fixed byte offsets; a callback that returns false refuses the file. Angles or
 * lengths are multiplied by header_unit_factor as they are read. The record readers later rely on
 * these fields to find and scale the nodes.
 */
#include "geo2/grids/GridFormats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridFile.h"
#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// Fields of a header, little-endian unless the file is big-endian.
struct fields {
    const std::vector<std::uint8_t>& bytes;
    bool big_endian = false;

    // No bounds check: the offsets used must lie within the header length asked of
    // read_single_header.
    std::uint64_t raw(std::size_t at, int n) const { return load_unsigned(bytes.data() + at, n, big_endian); }
    double f64(std::size_t at) const { return std::bit_cast<double>(raw(at, 8)); }
    double f32(std::size_t at) const { return std::bit_cast<float>(std::uint32_t(raw(at, 4))); }
    std::int32_t i32(std::size_t at) const { return std::int32_t(std::uint32_t(raw(at, 4))); }
    std::uint32_t u32(std::size_t at) const { return std::uint32_t(raw(at, 4)); }
    std::uint16_t u16(std::size_t at) const { return std::uint16_t(raw(at, 2)); }
    std::int16_t i16(std::size_t at) const { return std::int16_t(std::uint16_t(raw(at, 2))); }
};

// Limits from the first node, the step and the count of nodes.
grid_limits from_origin(const grid_limits& fresh, double first, double step, std::uint32_t count) {
    // Starts from a copy so that members of the limits not set here keep their values.
    grid_limits l = fresh;
    l.min = first;
    l.step = step;
    // Count 3, first 10 and step 0.5 give a maximum of 11. The subtraction is done in double, so a
    // count of 0 does not wrap around.
    l.max = (double(count) - 1.0) * step + first;
    return l;
}

}  // namespace

bool dsbb_loader::read_header() {
    return read_single_header(56, [this](const std::vector<std::uint8_t>& b) {
        const fields f{b};
        const double k = header_unit_factor(1);
        const std::uint16_t nx = f.u16(4), ny = f.u16(6);
        x_limits.min = f.f64(8) * k;
        x_limits.max = f.f64(16) * k;
        y_limits.min = f.f64(24) * k;
        y_limits.max = f.f64(32) * k;
        // Fewer than 2 nodes give no step: refused with the geometry.
        x_limits.step = (x_limits.max - x_limits.min) / (double(nx) - 1.0);
        y_limits.step = (y_limits.max - y_limits.min) / (double(ny) - 1.0);
        const double zlo = f.f64(40), zhi = f.f64(48);
        // The value limits are taken over only when neither is practically zero; otherwise they
        // stay as they were.
        if (std::fabs(zlo) > kEpsilon && std::fabs(zhi) > kEpsilon) {
            const double a = zlo * data_factor[0], c = zhi * data_factor[1];
            // A negative factor swaps the two: 1 and 3 times -1 become -1 and -3, so the order is
            // settled after scaling.
            value_limits.min = std::min(a, c);
            value_limits.max = std::max(a, c);
        }
        return true;
    });
}

namespace {

// Six float32: first, last and spacing of one axis, then of the other.
void six_limits(const std::vector<std::uint8_t>& b, double k, grid_limits& first, grid_limits& second) {
    // The order of the axes in the file is the caller's business: lat_lon_loader passes y first,
    // east_north_loader x first.
    const fields f{b};
    first.min = f.f32(0) * k;
    first.max = f.f32(4) * k;
    first.step = f.f32(8) * k;
    second.min = f.f32(12) * k;
    second.max = f.f32(16) * k;
    second.step = f.f32(20) * k;
}

}  // namespace

bool lat_lon_loader::read_header() {
    return read_single_header(24, [this](const std::vector<std::uint8_t>& b) {
        six_limits(b, header_unit_factor(2), y_limits, x_limits);
        return true;
    });
}

bool east_north_loader::read_header() {
    return read_single_header(24, [this](const std::vector<std::uint8_t>& b) {
        six_limits(b, header_unit_factor(1), x_limits, y_limits);
        return true;
    });
}

bool nadcon_loader::read_header() {
    return read_single_header(96, [this](const std::vector<std::uint8_t>& b) {
        const fields f{b};
        const std::int32_t nc = f.i32(64), nr = f.i32(68), nz = f.i32(72);
        // Worked out in 64 bits because NC + 1 times 4 can exceed an int32, and refused when it
        // would not fit data_offset. NC = 3 gives records of 16 bytes, so the nodes' rows begin at
        // byte 16.
        const std::int64_t record = (std::int64_t(nc) + 1) * 4;
        if (nz != 1 || nc < 0 || nr < 0 || record > 0x7FFFFFFF) return false;
        const double k = header_unit_factor(1);
        x_limits = from_origin(x_limits, f.f32(76) * k, f.f32(80) * k, std::uint32_t(nc));
        y_limits = from_origin(y_limits, f.f32(84) * k, f.f32(88) * k, std::uint32_t(nr));
        // Every record, the header's too, holds NC + 1 values.
        row_lead = 1;
        data_offset = static_cast<std::int32_t>(record);
        apply_units();
        return true;
    });
}

void nadcon_loader::set_file_name(const std::string& name) {
    const std::string folder = settings::data_folder(settings::nadcon);
    // An unset folder does not count as a match. A name already inside the data folder is looked
    // up without the nadcon folders.
    const bool in_folder = !folder.empty() && string_contains(name, folder, true);
    const std::string found = settings::find_file(name, in_folder ? settings::none : settings::nadcon);
    // A file the nadcon folders do not hold is looked for as named.
    grid_loader::set_file_name(found.empty() ? name : found);
}

bool ngs_loader::read_header() {
    return read_single_header(44, [this](const std::vector<std::uint8_t>& b) {
        const fields f{b};
        if (f.i32(40) != 1) return false;  // four-byte reals only
        const double k = header_unit_factor(1);
        // Latitude comes before longitude, in the origins, the steps and the counts alike.
        y_limits = from_origin(y_limits, f.f64(0) * k, f.f64(16) * k, f.u32(32));
        x_limits = from_origin(x_limits, f.f64(8) * k, f.f64(24) * k, f.u32(36));
        return true;
    });
}

bool nrcan_loader::read_header() {
    return read_single_header(80, [this](const std::vector<std::uint8_t>& b) {
        const fields f{b};
        // Data (not standard deviations) of 4-byte values, little-endian.
        if (f.i16(22) != 1 || f.i16(32) != 4 || f.i16(40) != 0 || f.i16(48) != 1) return false;
        const double k = header_unit_factor(2);
        // Limits are signed 32-bit integers and steps unsigned 16-bit ones, scaled to the grid's
        // units by the same factor.
        y_limits.min = f.i32(0) * k;
        y_limits.max = f.i32(4) * k;
        x_limits.min = f.i32(8) * k;
        x_limits.max = f.i32(12) * k;
        y_limits.step = f.u16(16) * k;
        x_limits.step = f.u16(18) * k;
        const double scale = f.f64(24);
        // Stored values are the real ones times scale, and nulls are compared raw, so the null
        // value is scaled up: a scale of 1000 gives a factor of 0.001 and a raw null of 9999000. A
        // scale of 0 keeps the existing factor and null value, and one so large that its inverse
        // vanishes keeps the factor.
        if (scale != 0.0) {
            if (std::fabs(1.0 / scale) > kEpsilon) factor[0] = factor[1] = 1.0 / scale;
            null_value = scale * 9999.0;
            apply_units();
        }
        return true;
    });
}

bool gtx_loader::read_header() {
    return read_single_header(40, [this](const std::vector<std::uint8_t>& b) {
        fields f{b};
        // Counts above 65535 read little-endian: the file is big-endian. The
        // test is on the unsigned value (a big-endian count of 721 reads as
        // a negative number).
        f.big_endian = f.u32(32) > 0xFFFF || f.u32(36) > 0xFFFF;
        // The value -1 is what makes the record decoder swap the bytes of each node.
        byte_order = f.big_endian ? -1 : 0;
        const double k = header_unit_factor(1);
        y_limits = from_origin(y_limits, f.f64(0) * k, f.f64(16) * k, f.u32(32));
        x_limits = from_origin(x_limits, f.f64(8) * k, f.f64(24) * k, f.u32(36));
        apply_units();
        return true;
    });
}

void gtx_loader::apply_units() {
    null_value = -88.8888;
    grid_loader::apply_units();
    const bool vertcon = string_contains(file_name(), "vertcon", true) || string_contains(file_name(), "vcn", true);
    // Files with these names get their factors negated and divided by 1000. The test on the third
    // factor stops a repeat: a factor of 1 becomes -0.001, and a second pass over the same factors
    // changes nothing.
    if (vertcon && data_factor[2] != -0.001) {
        for (double& d : data_factor) d *= -0.001;
    }
}

// The string is the format name under which a default-constructed loader is registered.
void dsbb_loader::register_prototype() const { register_if_absent("dsbb", dsbb_loader()); }
void lat_lon_loader::register_prototype() const { register_if_absent("lldlld", lat_lon_loader()); }
void east_north_loader::register_prototype() const { register_if_absent("eednnd", east_north_loader()); }
void nadcon_loader::register_prototype() const { register_if_absent("nadcon", nadcon_loader()); }
void ngs_loader::register_prototype() const { register_if_absent("ngs", ngs_loader()); }
void nrcan_loader::register_prototype() const { register_if_absent("nrcan", nrcan_loader()); }
void gtx_loader::register_prototype() const { register_if_absent("gtx", gtx_loader()); }

}  // namespace Orv::geo2
