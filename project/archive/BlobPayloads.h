#pragma once
// The payloads that header BLOBs carry, in byte-vector archive form: the
// outline points of an object and texts (WKT). Contents come from project
// files and the host, so a decoder checks every count against the bytes that
// remain before it allocates, and one that runs out of bytes stops with what
// it had read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One outline point as the object records lay it out (16 bytes, 8 bytes,
// then a 4-byte word); copied as it is, never interpreted here.
struct sShapePoint {
    std::uint8_t bytes[28];
};
static_assert(sizeof(sShapePoint) == 28, "a shape point is 28 bytes");

// Tags of the BLOB contents.
inline constexpr std::string_view kBlobTagVesselShape = "application/vnd.orv.vessel_shape";
inline constexpr std::string_view kBlobTagWkt1 = "application/vnd.orv.wkt1";

// uint32 count, then the points.
std::vector<std::uint8_t> EncodeShapePoints(const std::vector<sShapePoint>& points);
// The points that lie whole inside the bytes, at most the count.
std::vector<sShapePoint> DecodeShapePoints(const std::vector<std::uint8_t>& bytes);
// uint32 length, then the characters (no terminator).
std::vector<std::uint8_t> EncodeText(std::string_view text);
// Empty when the length runs past the bytes.
std::string DecodeText(const std::vector<std::uint8_t>& bytes);
