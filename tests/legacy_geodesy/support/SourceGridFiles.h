#pragma once
// Writers of one small reference grid in the published source formats the
// geoid models convert: the bytes each format's producer would write.
//
// The grid has 5 x 5 nodes: axis 1 (latitude, easting or local x) from 50 to
// 52 at 0.5, axis 2 (longitude, northing or local y) from 10 to 11 at 0.25,
// and the value 10 * a + 4 * b at node (a, b): whole numbers, so the integer
// formats hold them exactly. The AUSGeoid records are of the south, so that
// grid runs from -52 to -50.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace LegacyTest {

struct ReferenceGrid {
    static constexpr int kNodes1 = 5;
    static constexpr int kNodes2 = 5;
    static constexpr double kMin1 = 50.0;
    static constexpr double kStep1 = 0.5;
    static constexpr double kMin2 = 10.0;
    static constexpr double kStep2 = 0.25;
    static double A(int i) { return kMin1 + kStep1 * i; }
    static double B(int j) { return kMin2 + kStep2 * j; }
    static double Value(double a, double b) { return 10.0 * a + 4.0 * b; }
};

// The order nodes are written in: rows of one axis from one end, each row
// along the other axis.
enum class RowOrder {
    NorthFirst,    // rows of axis 1 from its maximum, each along axis 2 upwards
    SouthFirst,    // rows of axis 1 from its minimum
    ColumnsSouth,  // columns of axis 2 from its minimum, each along axis 1 upwards
    ProjectedNorthFirst,  // rows of axis 2 from its maximum, each along axis 1 upwards
    Reversed,      // the point records last to first
};

struct Node {
    int i;
    int j;
};

inline std::vector<Node> NodesInOrder(RowOrder order) {
    using G = ReferenceGrid;
    std::vector<Node> out;
    switch (order) {
    case RowOrder::NorthFirst:
        for (int i = G::kNodes1 - 1; i >= 0; --i)
            for (int j = 0; j < G::kNodes2; ++j) out.push_back({i, j});
        break;
    case RowOrder::SouthFirst:
        for (int i = 0; i < G::kNodes1; ++i)
            for (int j = 0; j < G::kNodes2; ++j) out.push_back({i, j});
        break;
    case RowOrder::ColumnsSouth:
        for (int j = 0; j < G::kNodes2; ++j)
            for (int i = 0; i < G::kNodes1; ++i) out.push_back({i, j});
        break;
    case RowOrder::ProjectedNorthFirst:
        for (int j = G::kNodes2 - 1; j >= 0; --j)
            for (int i = 0; i < G::kNodes1; ++i) out.push_back({i, j});
        break;
    case RowOrder::Reversed:
        for (int i = G::kNodes1 - 1; i >= 0; --i)
            for (int j = G::kNodes2 - 1; j >= 0; --j) out.push_back({i, j});
        break;
    }
    return out;
}

inline std::string NumberText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

template <class T>
void PutLittle(std::string& out, T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof b);
    out.append(b, sizeof b);
}

template <class T>
void PutBigEndian(std::string& out, T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof b);
    std::reverse(b, b + sizeof b);
    out.append(b, sizeof b);
}

// Text header of six numbers then the values, five a line. `stepsLast`: min
// 1, max 1, min 2, max 2, step 1, step 2; else min, max, step of each axis.
inline std::string TextHeaderGrid(bool stepsLast, bool projected, double unit = 1.0, bool splitHeader = false) {
    using G = ReferenceGrid;
    const double h[6] = {G::A(0), G::A(G::kNodes1 - 1), G::kStep1, G::B(0), G::B(G::kNodes2 - 1), G::kStep2};
    const int order[6] = {0, 1, 3, 4, 2, 5};
    std::string out;
    for (int k = 0; k < 6; ++k) {
        out += NumberText(h[stepsLast ? order[k] : k] * unit);
        out += splitHeader && k == 2 ? "\n" : " ";
    }
    out += "\n";
    int n = 0;
    for (const Node& node : NodesInOrder(projected ? RowOrder::ProjectedNorthFirst : RowOrder::NorthFirst)) {
        out += NumberText(G::Value(G::A(node.i), G::B(node.j)));
        out += ++n % 5 == 0 ? "\n" : " ";
    }
    return out;
}

// A point list: "a b value" a line (lat lon h, or e n h).
inline std::string PointList(RowOrder order = RowOrder::NorthFirst, bool longitudeFirst = false) {
    using G = ReferenceGrid;
    std::string out;
    for (const Node& node : NodesInOrder(order)) {
        const double a = G::A(node.i), b = G::B(node.j);
        out += NumberText(longitudeFirst ? b : a) + " " + NumberText(longitudeFirst ? a : b) + " " +
               NumberText(G::Value(a, b)) + "\n";
    }
    return out;
}

inline void PutDmsGroup(std::string& out, double degrees) {
    const double total = std::round(std::fabs(degrees) * 36000000.0);
    const auto d = static_cast<std::int32_t>(total / 36000000.0);
    const auto m = static_cast<std::int32_t>((total - d * 36000000.0) / 600000.0);
    const auto s = static_cast<std::int32_t>(total - d * 36000000.0 - m * 600000.0);
    PutLittle(out, degrees < 0 ? -d : d);
    PutLittle(out, m);
    PutLittle(out, s);
}

inline std::string IfeGrid() {
    using G = ReferenceGrid;
    std::string out;
    for (double v : {G::A(0), G::A(G::kNodes1 - 1), G::B(0), G::B(G::kNodes2 - 1), G::kStep1, G::kStep2})
        PutDmsGroup(out, v);
    for (const Node& n : NodesInOrder(RowOrder::NorthFirst))
        PutLittle(out, static_cast<std::int32_t>(G::Value(G::A(n.i), G::B(n.j))));
    return out;
}

inline std::string NgsGrid(std::int32_t kind = 1, std::int32_t rows = ReferenceGrid::kNodes1,
                           std::int32_t columns = ReferenceGrid::kNodes2) {
    using G = ReferenceGrid;
    std::string out;
    for (double v : {G::kMin1, G::kMin2, G::kStep1, G::kStep2}) PutLittle(out, v);
    PutLittle(out, rows);
    PutLittle(out, columns);
    PutLittle(out, kind);
    for (const Node& n : NodesInOrder(RowOrder::SouthFirst)) PutLittle(out, static_cast<float>(G::Value(G::A(n.i), G::B(n.j))));
    return out;
}

inline std::string AusGeoidRecords() {
    using G = ReferenceGrid;
    std::string out;
    const auto dms = [](double v, int width) {
        const int d = static_cast<int>(v);
        const int m = static_cast<int>(std::round((v - d) * 60.0));
        char text[32];
        std::snprintf(text, sizeof text, "%0*d %2d 0.000", width, d, m);
        return std::string(text);
    };
    for (const Node& n : NodesInOrder(RowOrder::NorthFirst)) {
        const double a = G::A(n.i), b = G::B(n.j);
        std::string line = "GEO " + NumberText(G::Value(-a, b)) + " S" + dms(a, 2) + " E" + dms(b, 3);
        line.resize(std::max<std::size_t>(line.size(), 48), ' ');
        out += line + "\n";
    }
    return out;
}

inline std::string NgaFirstRecord(std::int32_t recordLength) {
    std::string out;
    PutLittle(out, recordLength);
    for (std::int32_t k = 0; k < recordLength / 4; ++k) PutLittle(out, 1.0F);
    PutLittle(out, recordLength);
    return out;
}

inline std::string NrcanGrid(double factor = 1000.0, std::uint16_t dataSize = 4) {
    using G = ReferenceGrid;
    std::string out;
    for (double v : {G::A(0), G::A(G::kNodes1 - 1), G::B(0), G::B(G::kNodes2 - 1)})
        PutLittle(out, static_cast<std::int32_t>(std::lround(v * 3600.0)));
    PutLittle(out, static_cast<std::uint16_t>(G::kStep1 * 3600.0));
    PutLittle(out, static_cast<std::uint16_t>(G::kStep2 * 3600.0));
    PutLittle(out, std::uint16_t{0});
    PutLittle(out, std::uint16_t{0});
    PutLittle(out, factor);
    PutLittle(out, dataSize);
    out.resize(80, '\0');
    for (const Node& n : NodesInOrder(RowOrder::NorthFirst))
        PutLittle(out, static_cast<std::int32_t>(std::lround(G::Value(G::A(n.i), G::B(n.j)) * factor)));
    return out;
}

// Header values then value pairs "value precision"; the ordering code as
// the producer numbers it: 0 south-west by columns, 1 north-west by rows.
inline std::string IgnGrid(int orderingCode = 1, int eighth = 0) {
    using G = ReferenceGrid;
    std::string out = NumberText(G::B(0)) + " " + NumberText(G::B(G::kNodes2 - 1)) + " " + NumberText(G::A(0)) + " " +
                      NumberText(G::A(G::kNodes1 - 1)) + " " + NumberText(G::kStep2) + " " + NumberText(G::kStep1) +
                      " " + std::to_string(orderingCode) + " " + std::to_string(eighth) + " 1 1 0.0\n";
    const RowOrder order = orderingCode == 0 ? RowOrder::ColumnsSouth : orderingCode == 3 ? RowOrder::SouthFirst
                                                                                           : RowOrder::NorthFirst;
    for (const Node& n : NodesInOrder(order)) out += NumberText(G::Value(G::A(n.i), G::B(n.j))) + " 0.01\n";
    return out;
}

inline std::string SurferGrid(std::int16_t nx = ReferenceGrid::kNodes2, std::int16_t ny = ReferenceGrid::kNodes1) {
    using G = ReferenceGrid;
    std::string out = "DSBB";
    PutLittle(out, nx);
    PutLittle(out, ny);
    for (double v : {G::B(0), G::B(G::kNodes2 - 1), G::A(0), G::A(G::kNodes1 - 1), 0.0, 1000.0}) PutLittle(out, v);
    for (const Node& n : NodesInOrder(RowOrder::SouthFirst)) PutLittle(out, static_cast<float>(G::Value(G::A(n.i), G::B(n.j))));
    return out;
}

// OSTN02 records "id,e,n,de,dn,h,flag" (OSGM02 "id,e,n,h,flag"); ids begin
// with 1 as the published files' do. The shifts are a + 1 and b + 2.
inline std::string OstnRecords(bool withShifts, RowOrder order = RowOrder::NorthFirst) {
    using G = ReferenceGrid;
    std::string out = "Point,Easting,Northing\n";
    int id = 10000;
    for (const Node& n : NodesInOrder(order)) {
        const double a = G::A(n.i), b = G::B(n.j);
        out += std::to_string(id++) + "," + NumberText(a) + "," + NumberText(b) + ",";
        if (withShifts) out += NumberText(a + 1.0) + "," + NumberText(b + 2.0) + ",";
        out += NumberText(G::Value(a, b)) + ",1\n";
    }
    return out;
}

inline std::string GtxGrid(bool bigEndian) {
    using G = ReferenceGrid;
    std::string out;
    const auto put = [&](auto v) {
        if (bigEndian)
            PutBigEndian(out, v);
        else
            PutLittle(out, v);
    };
    for (double v : {G::kMin1, G::kMin2, G::kStep1, G::kStep2}) put(v);
    put(static_cast<std::int32_t>(G::kNodes1));
    put(static_cast<std::int32_t>(G::kNodes2));
    for (const Node& n : NodesInOrder(RowOrder::SouthFirst)) put(static_cast<float>(G::Value(G::A(n.i), G::B(n.j))));
    return out;
}

}  // namespace LegacyTest
