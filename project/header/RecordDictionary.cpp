/*
 * Answers questions about a header record from its type number and, where needed, its payload:
 * name, identifier, size, keys, label and group; it also fills and classifies height reference
 * blocks. The facts about each type are spread over one table and several switches, which must be
 * kept in step when a type is added or a layout changes. Payload reads go through two helpers that
 * check the bounds, so a null or short payload leads to empty text, a key of -1 or a shorter
 * label. InitHeightReference splits a combined model code into the fields that
 * GetHeightReferenceKind later judges.
 */
#include "project/header/RecordDictionary.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"

#include <array>
#include <cstring>
#include <string_view>

using Orv::Project::BoundedText;
using Orv::Project::LoadLE;

namespace {

// Known tests only the identifier, so an entry that has one must have a name as well:
// GetRecordTypeName builds a string from that pointer without another check.
struct TypeEntry {
    const char* identifier;
    const char* name;
};

// Where the int32 keys of a record lie. A value of 0 or more is a byte offset into the payload, -1
// means that the type has no such key, and kKeyAt32Plus1 asks for a derived key; KeyAt handles the
// three cases.
struct KeyOffsets {
    int key1;
    int key2;
    int key3;
};

// Key 2 of type 204: the int32 at +32, plus 1.
constexpr int kKeyAt32Plus1 = -2;

// Identifier and name of every record type, indexed by type; 263 has none.
constexpr std::array<TypeEntry, 276> kTypes{{
    {"undef", "Undefined"},  // 0
    {"iHxxxx", "Line Name"},  // 1
    {"iH0001", "Project Name"},  // 2
    {"iH0002", "Project Data"},  // 3
    {"iH0003", "Media Format"},  // 4
    {"iH0004", "Client"},  // 5
    {"iH0005", "Contractor"},  // 6
    {"iH0006", "Contractor"},  // 7
    {"iH0007", "Contractor"},  // 8
    {"iH00n8", "Line Data"},  // 9
    {"iH00n9", "Waypoint Data"},  // 10
    {"iH0100", "Magnetic Variation"},  // 11
    {"iH0101", "Magnetic Variation"},  // 12
    {"iH011n", "Datum Ellipsoid"},  // 13
    {"iHx12x", "Datum Shift"},  // 14
    {"iH0130", "Datum Shift"},  // 15
    {"iH0140", "Projection"},  // 16
    {"iH0150", "Transverse Mercator"},  // 17
    {"iH0160", "Mercator"},  // 18
    {"iH0170", "Lambert"},  // 19
    {"iH0180", "Oblique Mercator"},  // 20
    {"iH0181", "Tangent Plane"},  // 21
    {"iH0190", "Stereographic"},  // 22
    {"iH0199", "Projection"},  // 23
    {"iH0200", "Summary"},  // 24
    {"iH021x", "Object"},  // 25
    {"iH022x", "Streamer"},  // 26
    {"iH023x", "Gun Array"},  // 27
    {"iH024x", "Towed Buoy"},  // 28
    {"iH10xx", "Reference Point"},  // 29
    {"iH11n0", "Steered Point"},  // 30
    {"iH12n0", "Navigation"},  // 31
    {"iH12n1", "Quality"},  // 32
    {"iH13n0", "Vessel Time"},  // 33
    {"iH14xx", "Singlebeam"},  // 34
    {"iH15x0", "Sound Velocity"},  // 35
    {"iH15x1", "Sound Velocity"},  // 36
    {"iH16x0", "USBL System"},  // 37
    {"iH16x1", "USBL System"},  // 38
    {"iH16n2", "USBL System"},  // 39
    {"iH17xx", "PRH Sensor"},  // 40
    {"iH17x1", "PRH Sensor"},  // 41
    {"iH21n0", "Streamer Geometry"},  // 42
    {"iH21n1", "Streamer Geometry"},  // 43
    {"iH21n2", "Streamer Compass"},  // 44
    {"iH21n3", "Streamer Depth"},  // 45
    {"iH22n0", "Compass Location"},  // 46
    {"iH2300", "Compass Correction"},  // 47
    {"iH23n0", "Compass Correction"},  // 48
    {"iH2301", "Compass Correction"},  // 49
    {"iH23n1", "Compass Correction"},  // 50
    {"iH24n0", "Seismic Receiver"},  // 51
    {"iH24n1", "Auxiliary Channel"},  // 52
    {"iH25n0", "Streamer Depth"},  // 53
    {"iH31n0", "Gun Array Geometry"},  // 54
    {"iH31n1", "Gun Definition"},  // 55
    {"iH32n0", "Gun Array Depth"},  // 56
    {"iH32n1", "Gun Array Depth"},  // 57
    {"iH32n2", "Gun Array Depth"},  // 58
    {"iH33n0", "Gun Firing Sequence"},  // 59
    {"iH34n0", "Gun Array Pressure"},  // 60
    {"iH34n1", "Gun Array Pressure"},  // 61
    {"iH41n0", "Towed Buoy"},  // 62
    {"iH5066", "Fixed Node"},  // 63
    {"iH5166", "Variable Node"},  // 64
    {"iH52nn", "Observation"},  // 65
    {"iH5306", "Observation"},  // 66
    {"iH5307", "Composite Range"},  // 67
    {"iH54nn", "Observation"},  // 68
    {"iH5500", "Quality"},  // 69
    {"iH56n0", "Corrections"},  // 70
    {"iH600n", "GNSS System"},  // 71
    {"iH610n", "DGPS Station"},  // 72
    {"iH620n", "GNSS Position"},  // 73
    {"iH6300", "GNSS Strategy"},  // 74
    {"iH6301", "DGPS Strategy"},  // 75
    {"iH65nx", "DGPS Source"},  // 76
    {"iH66nn", "DGPS Source"},  // 77
    {"iH67n0", "GNSS Height"},  // 78
    {"iH7000", "User Defined"},  // 79
    {"iH7010", "User Defined"},  // 80
    {"iH7020", "User Defined"},  // 81
    {"iH7021", "User Defined"},  // 82
    {"iE1xxx", "Fix"},  // 83
    {"iE12n0", "Navigation"},  // 84
    {"iE14n0", "Singlebeam"},  // 85
    {"iE16n0", "USBL"},  // 86
    {"iE17n0", "PRH Sensor"},  // 87
    {"iE22n0", "Compass Data"},  // 88
    {"iE24n1", "Auxiliary Data"},  // 89
    {"iE25n0", "Streamer Data"},  // 90
    {"iE32n0", "Gun Array Depth"},  // 91
    {"iE33n0", "Gun Firing Sequence"},  // 92
    {"iE34n0", "Gun Array Pressure"},  // 93
    {"iE52nn", "Observation"},  // 94
    {"iE54nn", "Observation"},  // 95
    {"iE55nn", "Quality"},  // 96
    {"iE55nn", "Corrections"},  // 97
    {"iE620n", "GNSS Position"},  // 98
    {"iE621n", "GNSS Position"},  // 99
    {"iE6303", "GNSS Data"},  // 100
    {"iE640n", "GNSS Data"},  // 101
    {"iE65nn", "DGPS Source"},  // 102
    {"iE7010", "User Defined"},  // 103
    {"iT1001", "Cycle"},  // 104
    {"iT14n0", "Singlebeam"},  // 105
    {"iT16n0", "USBL"},  // 106
    {"iT17n0", "PRH Sensor"},  // 107
    {"iT52nn", "Observation"},  // 108
    {"iT54nn", "Observation"},  // 109
    {"iT55nn", "Quality"},  // 110
    {"iT56nn", "Corrections"},  // 111
    {"iT620n", "GNSS Position"},  // 112
    {"iT621n", "GNSS Position"},  // 113
    {"iT6303", "GNSS Data"},  // 114
    {"iT631x", "GNSS Ephemeris"},  // 115
    {"iT632x", "GNSS UTC Iono"},  // 116
    {"iT6330", "GNSS Meteo"},  // 117
    {"iT640n", "GNSS Data"},  // 118
    {"iT65nn", "DGPS Source"},  // 119
    {"iT67n0", "GNSS Height"},  // 120
    {"iT7010", "User Defined"},  // 121
    {"iC0001", "Comment"},  // 122
    {"iC0002", "Comment"},  // 123
    {"iC0003", "Comment"},  // 124
    {"iK1xxx", "Fix"},  // 125
    {"iK1001", "Cycle"},  // 126
    {"iK12n0", "Navigation"},  // 127
    {"iK16n0", "USBL"},  // 128
    {"iK55nn", "Quality"},  // 129
    {"iK621n", "GNSS Position"},  // 130
    {"iK631x", "GNSS Ephemeris"},  // 131
    {"iK632x", "GNSS UTC Iono"},  // 132
    {"iK6330", "GNSS Meteo"},  // 133
    {"iK65nn", "DGPS Source"},  // 134
    {"iK0001", "Survey Comment"},  // 135
    {"iK0002", "Line Comment"},  // 136
    {"iK0003", "Event Comment"},  // 137
    {"iH8000", "Closure"},  // 138
    {"iH0020", "UTC to GPS"},  // 139
    {"iH8100", "Corrections"},  // 140
    {"iH81n0", "Corrections"},  // 141
    {"iK5066", "Fixed Node"},  // 142
    {"iK8600", "P5/94"},  // 143
    {"iH85x0", "Multibeam"},  // 144
    {"iE8500", "Multibeam"},  // 145
    {"iE8600", "P5/94"},  // 146
    {"iK8700", "Gun Controller"},  // 147
    {"iE8700", "Gun Controller"},  // 148
    {"iK1002", "Heartbeat"},  // 149
    {"iT1002", "Heartbeat"},  // 150
    {"iK1003", "Version"},  // 151
    {"iE8800", "Manual Layback"},  // 152
    {"iH0021", "Survey Unit"},  // 153
    {"iH17x2", "PRH Sensor"},  // 154
    {"iK8900", "Side Scan Sonar"},  // 155
    {"iE8900", "Side Scan Sonar"},  // 156
    {"iK9000", "Raw Data"},  // 157
    {"iE9000", "Raw Data"},  // 158
    {"iK1004", "Last ID"},  // 159
    {"iK1466", "Chart Datum"},  // 160
    {"iK1005", "Last ID"},  // 161
    {"iK10x1", "Squat Model"},  // 162
    {"iK10x2", "Squat Model"},  // 163
    {"iH6266", "GNSS Position"},  // 164
    {"iE62nn", "GNSS Position"},  // 165
    {"iH021n", "Object"},  // 166
    {"iH022n", "Streamer"},  // 167
    {"iH023n", "Gun Array"},  // 168
    {"iH024n", "Towed Buoy"},  // 169
    {"iH91x1", "Multitransducer"},  // 170
    {"iH9102", "Multitransducer"},  // 171
    {"iE9101", "Multitransducer"},  // 172
    {"iH9201", "Side Scan Sonar"},  // 173
    {"iH920n", "Side Scan Sonar"},  // 174
    {"iE9201", "Side Scan Sonar"},  // 175
    {"iH0000", "Line Name"},  // 176
    {"iK8601", "Eventing OLD"},  // 177
    {"iE8601", "Eventing OLD"},  // 178
    {"iK1470", "Chart Datum"},  // 179
    {"iH5070", "Fixed Node"},  // 180
    {"iH6270", "GNSS Position"},  // 181
    {"iH10x0", "Reference Point"},  // 182
    {"iH14nn", "Singlebeam"},  // 183
    {"iK1471", "Chart Datum"},  // 184
    {"iK9300", "Target"},  // 185
    {"iE9300", "Target"},  // 186
    {"iK9400", "SVP"},  // 187
    {"iK0120", "Datum Shift"},  // 188
    {"iH8200", "Output"},  // 189
    {"iH14nx", "Singlebeam"},  // 190
    {"iH8500", "Multibeam"},  // 191
    {"iH9101", "Multitransducer"},  // 192
    {"iH1500", "Sound Velocity"},  // 193
    {"iH1501", "Sound Velocity"},  // 194
    {"iH16n1", "USBL System"},  // 195
    {"iH17x0", "PRH Sensor"},  // 196
    {"iH10n0", "Reference Point"},  // 197
    {"iK1472", "Chart Datum"},  // 198
    {"iH6272", "GNSS Position"},  // 199
    {"iH65nn", "DGPS Source"},  // 200
    {"iH51n0", "Variable Node"},  // 201
    {"iH16n0", "USBL System"},  // 202
    {"iK1474", "Chart Datum"},  // 203
    {"iH5000", "Fixed Node"},  // 204
    {"iH62nn", "GNSS Position"},  // 205
    {"iH0120", "Datum Shift"},  // 206
    {"iH9500", "Dredging"},  // 207
    {"iH9510", "Dredging"},  // 208
    {"iH9511", "Dredging"},  // 209
    {"iH951n", "Dredging"},  // 210
    {"iE9500", "Dredging"},  // 211
    {"iH9600", "Trigger"},  // 212
    {"iK10n1", "Squat Model"},  // 213
    {"iK10n2", "Squat Model"},  // 214
    {"iK1000", "Fix"},  // 215
    {"iE1000", "Fix"},  // 216
    {"iH9501", "Dredging"},  // 217
    {"iH17n0", "PRH Sensor"},  // 218
    {"iH1475", "Singlebeam"},  // 219
    {"iH8575", "Multibeam"},  // 220
    {"iH9175", "Multitransducer"},  // 221
    {"iE1475", "Singlebeam"},  // 222
    {"iE8575", "Multibeam"},  // 223
    {"iE9175", "Multitransducer"},  // 224
    {"iH9512", "Dredging"},  // 225
    {"iH1775", "PRH Sensor"},  // 226
    {"iE1775", "PRH Sensor"},  // 227
    {"iK0140", "Chart Datum"},  // 228
    {"iH025n", "Pipe Bundle"},  // 229
    {"iH4200", "Node Link"},  // 230
    {"iH9700", "Control"},  // 231
    {"iT1003", "Event"},  // 232
    {"iH0010", "Meta Data"},  // 233
    {"iH9800", "Raw Data"},  // 234
    {"iE9800", "Raw Data"},  // 235
    {"iH0141", "Local Grid"},  // 236
    {"iH0191", "Rectangular"},  // 237
    {"iK9001", "Raw Data"},  // 238
    {"iE9001", "Raw Data"},  // 239
    {"iK9002", "Water Column"},  // 240
    {"iK1006", "PPS"},  // 241
    {"iE1006", "PPS"},  // 242
    {"iK9003", "Snippets"},  // 243
    {"iH5900", "Simplified ATT"},  // 244
    {"iH59nn", "Full Harmonics ATT"},  // 245
    {"iH0121", "Datum Epoch"},  // 246
    {"iK0121", "Datum Epoch"},  // 247
    {"iH8400", "Multibeam"},  // 248
    {"iK1007", "PPS Timetag"},  // 249
    {"iE1007", "PPS Timetag"},  // 250
    {"iK1008", "PPS Pulse"},  // 251
    {"iE1008", "PPS Pulse"},  // 252
    {"iH9103", "Bending Model"},  // 253
    {"iK8602", "Eventing"},  // 254
    {"iE8602", "Eventing"},  // 255
    {"iK0300", "Driver Setting"},  // 256
    {"iK9004", "Sub Bottom Profiling"},  // 257
    {"iH6282", "GNSS Position"},  // 258
    {"iE6282", "GNSS Position"},  // 259
    {"iK1682", "USBL"},  // 260
    {"iE1682", "USBL"},  // 261
    {"iH9900", "ADCP"},  // 262
    {nullptr, nullptr},  // 263
    {"iH9520", "Dumping"},  // 264
    {"iK9005", "Sub Bottom Profiling"},  // 265
    {"iK9005n", "Sub Bottom Profiling"},  // 266
    {"iH021m", "Object"},  // 267
    {"iH021s", "Shape"},  // 268
    {"iH0400", "BLOB"},  // 269
    {"iH0401", "BLOB"},  // 270
    {"iK1009", "Last ID"},  // 271
    {"iH0110", "WKT1"},  // 272
    {"iH9910", "FLS"},  // 273
    {"iE8596", "Multibeam"},  // 274
    {"iE9196", "Multitransducer"},  // 275
}};

// Payload size in bytes. HdrSetups.cpp repeats some of these numbers as copy lengths (36 for type
// 128, 72 for 241 and 260, 80 for 249 and 251), so a change here has to be made there too.
std::int32_t SizeOf(int type) {
    switch (type) {
        case 135: case 136: case 137: return 1;
        case 74: return 3;
        case 125: case 126: case 132: case 133: case 139: case 143: case 147: case 149: case 155: case 157:
        case 177: case 187: case 215: case 272: return 4;
        case 129: case 131: case 151: return 8;
        case 67: case 127: case 130: case 134: case 142: case 154: case 231: case 269: return 12;
        case 33: case 141: case 160: return 16;
        case 36: case 75: case 159: case 161: return 20;
        case 81: case 163: case 185: case 266: return 24;
        case 24: case 48: case 50: case 55: case 60: return 28;
        case 53: case 162: case 171: case 179: case 189: case 194: case 213: case 271: return 32;
        case 57: case 128: return 36;
        case 37: case 42: case 46: case 140: case 173: case 188: case 247: return 40;
        case 64: return 44;
        case 51: case 153: case 214: case 253: return 48;
        case 174: case 202: return 52;
        case 3: case 5: case 6: case 7: case 8: return 53;
        case 1: case 4: case 10: case 18: case 38: case 54: case 62: case 184: case 201: return 56;
        case 2: case 43: return 60;
        case 12: case 17: case 68: case 210: return 64;
        case 13: case 14: case 21: case 22: case 34: case 66: case 73: case 164: case 195: case 198:
        case 241: case 248: case 260: case 264: return 72;
        case 47: return 75;
        case 56: case 69: case 79: case 82: case 267: return 76;
        case 9: case 16: case 23: case 29: case 30: case 31: case 32: case 44: case 45: case 49: case 52:
        case 58: case 61: case 70: case 80: case 249: case 251: return 80;
        case 11: case 15: case 39: case 41: case 71: case 72: case 77: return 84;
        case 19: case 181: case 182: case 206: case 229: case 238: case 240: case 246: case 254: return 88;
        case 40: case 63: case 144: case 257: case 265: return 96;
        case 59: case 138: return 100;
        case 20: case 65: case 76: case 78: case 170: case 197: case 199: case 237: return 104;
        case 183: case 273: return 108;
        case 35: case 200: case 208: case 212: case 230: case 262: return 112;
        case 176: case 196: return 120;
        case 180: return 128;
        case 193: return 136;
        case 256: return 152;
        case 192: return 160;
        case 234: case 236: return 176;
        case 191: return 180;
        case 190: return 184;
        case 217: return 200;
        case 243: return 208;
        case 218: return 248;
        case 209: return 296;
        case 226: return 312;
        // Covers the override flag at +68 and the eight-byte double at +72 that
        // GetSonarOverrideValue reads from a record 221.
        case 221: return 336;
        case 219: return 352;
        case 220: return 360;
        case 225: return 368;
        case 244: return 376;
        case 268: return 400;
        case 207: return 552;
        // The text of a 205 starts at +616, which leaves 664 - 616 = 48 bytes for it. In a 258 it
        // starts at +632 and has 712 - 632 = 80 bytes.
        case 205: return 664;
        case 204: return 688;
        case 258: return 712;
        case 203: return 1184;
        case 228: return 1192;
        case 233: return 1280;
        case 245: return 1608;
        case 270: return 2060;
        case 28: return 2864;
        case 27: return 2868;
        case 26: return 2872;
        case 25: return 2880;
        case 169: return 28064;
        case 168: return 28068;
        case 167: return 28072;
        case 166: return 28080;
        // 0 means that no size is listed, not that the payload is empty. Types 83 to 124 end up
        // here, as do numbers outside the table such as -1 or 276.
        default: return 0;
    }
}

// Key offsets by type. The lookups in HdrSetups.cpp use the same positions as literal numbers, for
// example +4 and +8 for types 219 and 226, so both places have to change together.
KeyOffsets KeysOf(int type) {
    switch (type) {
        case 12: case 13: case 30: case 31: case 32: case 33: case 66: case 67: case 69: case 72: case 126:
        case 138: case 143: case 147: case 155: case 157: case 173: case 177: case 185: case 187: case 189:
        case 193: case 194: case 197: case 207: case 213: case 214: case 229: case 256: case 268: case 269: return {0, -1, -1};
        case 39: case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61: case 127:
        case 129: case 188: case 195: case 202: case 206: case 230: case 246: case 247: case 248: case 270: return {0, 4, -1};
        // Three keys from the start of the payload; these types have no version word in front of
        // them.
        case 73: case 128: case 205: return {0, 4, 8};
        case 134: return {0, 8, -1};
        case 71: return {0, 16, -1};
        // The second key is not stored as such: KeyAt reads the int32 at +32 and adds 1, so a
        // stored 4 gives key 5.
        case 204: return {0, kKeyAt32Plus1, -1};
        case 68: case 77: case 131: case 171: case 201: case 208: case 209: case 210: case 212: case 220:
        case 221: case 225: case 231: case 238: case 240: case 243: case 249: case 251: case 253: case 254:
        case 257: case 262: case 264: case 265: case 273: return {4, -1, -1};
        case 70: case 174: case 219: case 226: case 234: case 241: case 266: return {4, 8, -1};
        // The same three keys as in a 128, moved back by the version word at +0.
        case 260: return {4, 8, 12};
        case 200: return {4, 20, -1};
        case 65: return {4, 44, -1};
        case 217: case 228: return {8, -1, -1};
        case 78: return {8, 12, -1};
        // The keys start at +8 because +0 holds the version and +4 the system id that the GNSS
        // finders write.
        case 258: return {8, 12, 16};
        // Keys need not be in ascending order of offset: here key 1 lies behind key 2.
        case 244: case 245: return {16, 8, -1};
        case 166: case 167: case 168: case 169: case 267: return {40, -1, -1};
        // A type without keys, or an unknown one, makes GetRecordKeys return -1 three times.
        default: return {-1, -1, -1};
    }
}

// Payload offset of the text that names a record, for the types named by their payload.
int NameOffsetOf(int type) {
    // These offsets serve GetRecordTypeName and are separate from those in LabelOffsetOf. The two
    // can differ for one type: 71 has its name at +4 but its label at +39.
    switch (type) {
        case 3: case 5: case 6: case 7: case 8: case 153: case 176: return 0;
        case 13: case 30: case 31: case 71: case 166: case 167: case 168: case 169: case 204: case 229:
        case 267: return 4;
        case 23: case 32: case 39: case 41: case 65: case 72: case 76: case 200: case 201: case 256: return 8;
        case 2: return 9;
        case 4: return 12;
        case 15: case 16: case 236: return 16;
        case 11: return 20;
        case 70: return 24;
        case 73: case 190: return 28;
        case 197: case 219: return 32;
        case 34: case 183: return 40;
        case 40: return 68;
        case 226: return 72;
        case 35: return 80;
        case 196: return 96;
        case 193: return 100;
        case 218: return 152;
        case 205: return 616;
        case 258: return 632;
        // Types without a text of their own are named from kTypes instead.
        default: return -1;
    }
}

std::string Unsupported(int type) { return "Unsupported (" + std::to_string(type) + ")"; }

// The range must be tested before the table is indexed. -1 and 276 fail on the range, 263 on its
// null identifier.
bool Known(int type) { return type >= 0 && type < static_cast<int>(kTypes.size()) && kTypes[type].identifier; }

// The text at `offset` of the payload, bounded by its end.
std::string_view PayloadText(const void* payload, std::size_t size, std::size_t offset) {
    // An offset at or behind the end gives empty text, which also keeps the subtraction below from
    // wrapping around.
    if (!payload || offset >= size) return {};
    return BoundedText(static_cast<const std::uint8_t*>(payload) + offset, size - offset);
}

// Reads an int32 only if all four bytes lie inside the payload; otherwise returns false and leaves
// `value` unchanged.
bool PayloadInt(const void* payload, std::size_t size, std::size_t offset, std::int32_t& value) {
    // The size is tested against 4 first because size - 4 is unsigned and would wrap to a huge
    // limit for a shorter payload. With 10 bytes, offset 6 is the last one accepted.
    if (!payload || size < 4 || offset > size - 4) return false;
    value = LoadLE<std::int32_t>(static_cast<const std::uint8_t*>(payload) + offset);
    return true;
}

// Turns one entry of KeyOffsets into a key value. The result -1 is ambiguous: it stands for a
// missing key, a payload that is too short, or a stored -1.
std::int32_t KeyAt(int offset, const void* payload, std::size_t size) {
    std::int32_t value = -1;
    // This marker is negative too, so it has to be tested before the general check for negative
    // offsets below.
    if (offset == kKeyAt32Plus1) {
        if (!PayloadInt(payload, size, 32, value)) return -1;
        // Adding in unsigned arithmetic avoids signed overflow: a stored 2147483647 wraps to the
        // lowest int32, and a stored -1 gives 0.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
    }
    if (offset < 0 || !PayloadInt(payload, size, static_cast<std::size_t>(offset), value)) return -1;
    return value;
}

// Payload offset of the label text, or -1 for types with another label.
int LabelOffsetOf(int type) {
    // A type listed here gets its label from the payload even if the text turns out empty, because
    // GetRecordLabel does not go on to its other sources.
    switch (type) {
        case 39: case 58: case 65: case 72: case 200: case 201: return 8;
        case 56: case 66: case 128: return 12;
        case 69: case 204: return 4;
        case 71: return 39;
        case 73: return 28;
        case 77: return 27;
        case 193: return 100;
        case 205: return 616;
        case 219: return 32;
        // In a 260 the text comes after the version, two device keys and the node number, which
        // fill the first 16 bytes; a 128 has no version word, so its text starts at +12.
        case 220: case 260: return 16;
        case 221: case 244: case 245: return 20;
        case 226: return 72;
        case 258: return 632;
        default: return -1;
    }
}

// Labels that do not depend on the payload. Null tells GetRecordLabel to try the next source, so a
// fixed label must not be null.
const char* FixedLabelOf(int type) {
    switch (type) {
        case 126: return "--- Cycle Record";
        case 149: return "--- Heartbeat";
        case 151: return "--- Version Info";
        case 159: return "--- Last Used ID's";
        case 161: return "--- Last Used ID's (extension)";
        case 271: return "--- Last Used ID's (extension 2)";
        case 215: return "--- Fix Info";
        case 241: return "--- PPS";
        case 195: case 202: return "-";
        default: return nullptr;
    }
}

// Both ends belong to the range.
bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

std::string GetRecordTypeName(int type, bool wantIdentifier, const void* payload, std::size_t payloadSize) {
    // Also protects the table access that follows. Type 263, for example, yields "Unsupported
    // (263)" whether the identifier or the name was asked for.
    if (!Known(type)) return Unsupported(type);
    const TypeEntry& entry = kTypes[static_cast<std::size_t>(type)];
    // The identifier comes from the table alone, so the payload may be omitted for this request.
    if (wantIdentifier) return entry.identifier;
    const int offset = NameOffsetOf(type);
    if (offset >= 0) {
        const std::string_view text = PayloadText(payload, payloadSize, static_cast<std::size_t>(offset));
        // Empty text does not count as a name; the generic name from the table is returned then,
        // as it is when no payload is given.
        if (!text.empty()) return std::string(text);
    }
    return entry.name;
}

std::int32_t GetRecordSize(int type) { return SizeOf(type); }

// Each output may be null if that key is not wanted. The payload itself may be null or short,
// which gives -1 for the keys that cannot be read.
void GetRecordKeys(int type, const void* payload, std::size_t payloadSize, std::int32_t* key1,
                   std::int32_t* key2, std::int32_t* key3) {
    const KeyOffsets keys = KeysOf(type);
    if (key1) *key1 = KeyAt(keys.key1, payload, payloadSize);
    if (key2) *key2 = KeyAt(keys.key2, payload, payloadSize);
    if (key3) *key3 = KeyAt(keys.key3, payload, payloadSize);
}

// Sources are tried in a fixed order: text in the payload, a fixed label, a numbered PPS label,
// and last the identifier of the type.
std::string GetRecordLabel(int type, const void* payload, std::size_t payloadSize) {
    const int offset = LabelOffsetOf(type);
    // Unlike GetRecordTypeName this has no fallback, so a record with a blank text field gets an
    // empty label.
    if (offset >= 0) return std::string(PayloadText(payload, payloadSize, static_cast<std::size_t>(offset)));
    if (const char* fixed = FixedLabelOf(type)) return fixed;
    if (type == 249 || type == 251) {
        std::string label = type == 249 ? "PPS timetag" : "PPS pulse";
        std::int32_t number = 0;
        // A record 249 with 3 at +4 becomes "PPS timetag 3". If the number cannot be read, the
        // label stays "PPS timetag" without a trailing space.
        if (PayloadInt(payload, payloadSize, 4, number)) label += " " + std::to_string(number);
        return label;
    }
    // An unknown type also ends here and gets the "Unsupported" text with its number.
    return GetRecordTypeName(type, true);
}

// The three group tests below share no type, so a record belongs to one group at most. Numbers
// outside the table simply give false.
bool IsGeodeticRecordType(int type) {
    switch (type) {
        case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
        case 23: case 139: case 153: case 188: case 206: case 228: case 236: case 237: case 246: case 247:
        case 272: return true;
        default: return false;
    }
}

// Membership goes by this list and not by the names in kTypes: type 74 is called "GNSS Strategy"
// there but belongs to the DGPS group.
bool IsGnssRecordType(int type) {
    switch (type) {
        case 71: case 73: case 78: case 130: case 164: case 181: case 199: case 205: case 258: return true;
        default: return false;
    }
}

// Types 131 to 133 count as DGPS here although kTypes names them as GNSS data, so the names cannot
// be used to extend this list.
bool IsDgpsRecordType(int type) {
    switch (type) {
        case 72: case 74: case 75: case 76: case 77: case 129: case 131: case 132: case 133: case 134:
        case 200: return true;
        default: return false;
    }
}

namespace {

// The split of a combined model code: the geoid code is the code itself when
// it is 0 or less, else its low 16 bits; the level code is 1000 (none) below
// 1000, the code itself below 2000, else its high 16 bits.
std::int32_t GeoidPart(std::int32_t code) { return code <= 0 ? code : static_cast<std::int32_t>(code & 0xFFFF); }
// Example: 72089603 is 1100 * 65536 + 3, so the level code is 1100 and GeoidPart gives 3. A plain
// 500 gives level 1000 and geoid 500, and 1500 gives 1500 for both.
std::int32_t LevelPart(std::int32_t code) {
    if (code < 1000) return 1000;
    if (code < 2000) return code;
    // The shift is done on the unsigned value and masked, so the result lies between 0 and 65535.
    // For codes from 2000 to 65535 it is 0.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(code) >> 16) & 0xFFFFu);
}

}  // namespace

// Fills a block from a first word, a combined model code and two values. The derived words start
// as copies of firstWord and are then replaced according to the geoid code, with -2 as marker
// where a model is in play.
void InitHeightReference(sHeightReference& block, std::int32_t firstWord, std::int32_t combinedModelCode,
                         double value1, double value2) {
    // Clears from byte 8 to the end. The first 8 bytes keep the caller's content except where a
    // field is assigned below, so the clearing has to come before the assignments.
    std::memset(reinterpret_cast<std::uint8_t*>(&block) + 8, 0, sizeof block - 8);
    block.firstWord = firstWord;
    block.derivedWord1 = firstWord;
    block.derivedWord2 = firstWord;
    block.geoidModelCode = GeoidPart(combinedModelCode);
    block.levelModelCode = LevelPart(combinedModelCode);
    block.value1 = value1;
    block.value2 = value2;
    const std::int32_t g = block.geoidModelCode;
    // A positive combined code can get here too: 72089600 has low bits 0 and level part 1100. That
    // is why the level code is reset to 1000 and value1 to zero; value2 is kept.
    if (g <= 0) {
        block.levelModelCode = 1000;
        block.value1 = 0.0;
        // The sum is formed in 64 bits because two int32 values can overflow 32. With firstWord 7
        // and geoid code -10 the sum is -3, and both derived words become 3.
        const std::int64_t sum = static_cast<std::int64_t>(firstWord) + g;
        const std::int64_t magnitude = sum < 0 ? -sum : sum;
        // The magnitude can exceed the int32 range, for example 2147483648 for the lowest
        // firstWord and code 0, so it is capped at 2147483647.
        const auto word = static_cast<std::int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
        block.derivedWord1 = word;
        block.derivedWord2 = word;
    } else if (g >= 2) {
        block.derivedWord1 = -2;
        // Only geoid code 1 is left at this point. With a level code above 1000, as in 72089601
        // (1100 and 1), just the second derived word is marked; otherwise both keep firstWord.
        block.derivedWord2 = -2;
    } else if (block.levelModelCode > 1000) {
        block.derivedWord2 = -2;
    }
}

// Gives the payload offsets of the three words of a height reference block that hold firstWord and
// its two derived words. For other record types it returns false and leaves the array unchanged.
bool GetEllipsoidIndexOffsets(int headerType, std::size_t (&offsets)[3]) {
    std::size_t block = 0;
    switch (headerType) {
        // The block starts at +32 in a 258 and at +16 in a 205, the same positions from which the
        // height reference lookups in HdrSetups.cpp copy it.
        case 204: case 258: block = 32; break;
        case 205: block = 16; break;
        default: return false;
    }
    // offsetof keeps these positions right if the fields of sHeightReference move; only the block
    // starts above are fixed numbers.
    offsets[0] = block + offsetof(sHeightReference, firstWord);
    offsets[1] = block + offsetof(sHeightReference, derivedWord1);
    offsets[2] = block + offsetof(sHeightReference, derivedWord2);
    return true;
}

// Classifies a block into one of three cases, numbered differently for type 204 than for the rest.
// The value 0 means the geoid case for a 204 but the plain case otherwise, so a result is only
// meaningful together with its header type.
std::int32_t GetHeightReferenceKind(const sHeightReference& block, int headerType) {
    const bool positionRecord = headerType == 204;
    // This test comes first, so a level model or a nonzero value1 outranks the geoid model. A
    // block with geoid code 3 and level code 1100 gives 5 for a 204 and 2 for others.
    if (block.value1 != 0.0 || InRange(block.levelModelCode, 1001, 1998)) return positionRecord ? 5 : 2;
    // Reached only with value1 at zero and no level code from 1001 to 1998. Geoid code 1 lies
    // outside the range and falls through to the plain case.
    if (InRange(block.geoidModelCode, 2, 998)) return positionRecord ? 0 : 1;
    return positionRecord ? 4 : 0;
}

// A stored -1 is reported as 0; other values, negative ones included, are passed on unchanged.
std::int32_t GetHeightReferenceFirstWord(const sHeightReference& block) {
    return block.firstWord == -1 ? 0 : block.firstWord;
}
