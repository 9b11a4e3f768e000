#pragma once
// Display texts of the integer codes with which the project database stores
// every kind of definition: observation, system, node and object types,
// coordinate types, datum and height references, filter types and
// vessel-object choices. Codes without a text of their own read "Undefined"
// (or the fallback each function names). Tide strategy and resource code
// texts come from the product's string resources.

#include <cstdint>
#include <string>

struct sObsDef;
struct sNodeDef;
struct sObjDef;

// The record's name; empty for null. The name field is read up to its NUL
// or its end, whichever comes first.
std::string GetDefinitionName(const sObsDef* d);
std::string GetDefinitionName(const sNodeDef* d);
std::string GetDefinitionName(const sObjDef* d);

// With `upperCase` the finished text is upper-cased (formatted forms too).
std::string GetCoordinateTypeText(std::int32_t code, bool upperCase);       // other: "Undefined"
std::string GetCoordinateTypeShortText(std::int32_t code, bool upperCase);  // other: "???"
// -3 GRS80, -2 WGS84, -1 Auto, 0 Survey; other codes n: "Datum<n + 1>".
std::string GetDatumReferenceText(std::int32_t code, bool upperCase);
// 0 Datum, 1 Geoid, 2 Level, 9 Setup; other codes n: "Height<n>".
std::string GetHeightReferenceText(std::int32_t code, bool upperCase);

std::string GetFilterTypeText(std::int32_t code);
std::string GetVesselObjectChoiceText(std::int32_t code);
// "???" without an object; a choice of 0 or of the object's id: the object's
// name; a choice of 1 or more: "Vessel Object <choice>"; a negative choice:
// its choice text.
std::string GetVesselObjectText(std::int32_t choice, const sObjDef* object);

std::string GetObjectTypeText(std::int32_t code);
std::string GetSystemTypeText(std::int32_t code);
std::string GetNodeTypeText(std::int32_t code);
// The component text, or with `group` the group text of a type that belongs
// to a group (positions, offsets, USBL vectors, motion, rotations). Type 52
// reads "Hopper Level" for system type 36 whatever the flag.
std::string GetObsTypeText(std::int32_t type, bool group, std::int32_t systemType);

std::string GetTideStrategyTypeText(std::int32_t code);
std::string GetResourceCodeText(std::int32_t code);
