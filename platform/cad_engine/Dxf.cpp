/*
 * Converts between a list of DxfEntity and ASCII DXF text. WriteDxf appends code and value lines
 * through the Pair overloads; ReadDxf walks such pairs with a Reader, which checks a value against
 * the kind of its code before it is used. Reading runs one pair ahead: ReadEntity and
 * ReadHeavyPolyline start on their entity's "0" pair and, on success, leave the reader on the "0"
 * pair that follows. A failure is kept in the Reader with its line number and copied to the caller
 * by ReadDxf.
 */
#include "platform/cad_engine/Dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Orv::Platform::CadEngine {
namespace {

// The other Pair overloads and TextPair end here. The value is appended as it stands, so it must
// hold no line break: the reader would take the rest for the next group code.
void Pair(std::string& out, int code, std::string_view value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

// A text value on one line: a line break inside would end the pair early,
// and a carriage return at its end would read as part of the line break.
void TextPair(std::string& out, int code, std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    // NextLine strips one carriage return at a line's end, so "A\r" would otherwise come back as
    // "A".
    if (!text.empty() && text.back() == '\r') text.back() = ' ';
    Pair(out, code, std::string_view(text));
}

// std::to_chars gives the shortest decimal form that from_chars turns back into the same double,
// whatever the locale, so coordinates survive a write and a read. That form fits in 32 bytes.
void Pair(std::string& out, int code, double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Pair(out, code, std::string_view(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0));
}

void Pair(std::string& out, int code, int value) { Pair(out, code, std::string_view(std::to_string(value))); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Parses the whole text or gives nothing. from_chars takes neither leading blanks nor a plus sign,
// hence the trimming: " +12 " gives 12, while "12mm" and "0x10" (parsing stops at the x) are
// refused because end falls short. Numbers out of T's range are refused through ec.
template <typename T>
std::optional<T> Number(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars accepts "inf" and "nan" for floating types, so they are turned away here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

enum class ValueKind { kText, kReal, kInt, kNone };

// The kind of a code's value in DXF's ranges; kNone for a code outside them.
ValueKind KindOf(int code) {
    // Decides which check Next applies: 8 is text, 10 a real, 62 an integer. A code in a gap, such
    // as 200, ends as kNone and makes Next refuse the file, even inside a section that is passed
    // over.
    if ((code >= 0 && code <= 9) || (code >= 100 && code <= 109) || (code >= 300 && code <= 369) ||
        (code >= 390 && code <= 399) || (code >= 410 && code <= 419) || (code >= 430 && code <= 439) ||
        (code >= 470 && code <= 481) || code == 999 || (code >= 1000 && code <= 1009))
        return ValueKind::kText;
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return ValueKind::kReal;
    if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 299) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429) ||
        (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071))
        return ValueKind::kInt;
    return ValueKind::kNone;
}

// A cursor over the file's text. rest and value are views into the caller's buffer, which must
// outlive the reader; what an entity keeps is copied into its own strings.
struct Reader {
    std::string_view rest;
    std::size_t line = 0;
    int code = 0;
    std::string_view value;
    // real and integer are set only by a pair of their kind and otherwise keep an older number, so
    // test code before using them.
    double real = 0;
    long long integer = 0;
    std::string error;

    bool Fail(const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    // A last line without a break still counts, and a break at the very end opens no further line:
    // "0\nEOF" and "0\nEOF\n" both give two lines.
    bool NextLine(std::string_view& out) {
        if (rest.empty()) return false;
        const auto nl = rest.find('\n');
        out = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        ++line;
        return true;
    }
    // The next pair, checked; false at the end of the file or on an error.
    bool Next() {
        std::string_view codeText;
        if (!NextLine(codeText)) return Fail("the file ends before EOF");
        const auto c = Number<int>(codeText);
        if (!c) return Fail("group code \"" + std::string(Trim(codeText).substr(0, 20)) + "\" is not a number");
        code = *c;
        const ValueKind kind = KindOf(code);
        if (kind == ValueKind::kNone) return Fail("unknown group code " + std::to_string(code));
        // An empty value line passes here and is a valid text; for the numeric kinds Number
        // refuses it below.
        if (!NextLine(value)) return Fail("group code " + std::to_string(code) + " has no value");
        if (kind == ValueKind::kReal) {
            const auto v = Number<double>(value);
            if (!v) return Fail("group code " + std::to_string(code) + " needs a number");
            real = *v;
        } else if (kind == ValueKind::kInt) {
            const auto v = Number<long long>(value);
            if (!v) return Fail("group code " + std::to_string(code) + " needs an integer");
            integer = *v;
        }
        return true;
    }
};

// A POLYLINE of 3-D vertices: its head, a VERTEX entity per vertex and
// SEQEND. r holds the head's "0" pair; read to the "0" after SEQEND.
bool ReadHeavyPolyline(Reader& r, DxfEntity& e) {
    e.kind = DxfEntity::kPolyline;
    for (;;) {
        if (!r.Next()) return false;
        if (r.code == 0) break;
        if (r.code == 8) e.layer = std::string(Trim(r.value));
        if (r.code == 62) {
            if (r.integer < 0 || r.integer > 256) return r.Fail("colour number out of range");
            e.colour = static_cast<int>(r.integer);
        }
        if (r.code == 70) {
            // The mask is 80. WriteDxf's 8 and 9 pass it, and 9 & 1 marks the closed one; 17 & 80
            // is 16, so 17 is refused.
            if ((r.integer & (16 | 64)) != 0) return r.Fail("POLYLINE meshes are not read");
            e.closed = (r.integer & 1) != 0;
        }
    }
    // The loop above stopped on a "0" pair, so r.value names the entity after the head; the same
    // holds after each vertex.
    while (Trim(r.value) == "VERTEX") {
        // Made anew for each vertex, so one without code 30 gets height 0, not the height of the
        // vertex before it.
        std::array<double, 3> v{};
        bool haveX = false, haveY = false;
        for (;;) {
            if (!r.Next()) return false;
            if (r.code == 0) break;
            if (r.code == 10) v[0] = r.real, haveX = true;
            if (r.code == 20) {
                if (!haveX) return r.Fail("y before x");
                v[1] = r.real, haveY = true;
            }
            if (r.code == 30) v[2] = r.real;
        }
        // haveY implies haveX, since a y before its x was refused above.
        if (!haveY) return r.Fail("VERTEX without a position");
        e.points.push_back(v);
    }
    if (Trim(r.value) != "SEQEND") return r.Fail("POLYLINE without SEQEND");
    // SEQEND can carry pairs of its own, such as the layer WriteDxf gives it; they are passed over
    // up to the "0" the caller expects.
    for (;;) {
        if (!r.Next()) return false;
        if (r.code == 0) break;
    }
    if (e.points.size() < 2) return r.Fail("POLYLINE of fewer than two vertices");
    return true;
}

// Gathers values in locals as the pairs come and checks that they are complete once the next "0"
// is reached. A POLYLINE is handed over at once, because its vertices are entities of their own.
bool ReadEntity(Reader& r, DxfEntity& e, bool& more) {
    // r holds the entity's "0" pair; read to the next "0".
    const std::string type(Trim(r.value));
    if (type == "POLYLINE") {
        more = true;
        return ReadHeavyPolyline(r, e);
    }
    if (type == "POINT") e.kind = DxfEntity::kPoint;
    else if (type == "LINE") e.kind = DxfEntity::kLine;
    else if (type == "LWPOLYLINE") e.kind = DxfEntity::kPolyline;
    else if (type == "TEXT") e.kind = DxfEntity::kText;
    else return r.Fail("entity " + type.substr(0, 40) + " is not read");
    std::array<double, 3> start{}, end{};
    bool haveX = false, haveY = false, haveEndX = false, haveEndY = false;
    // -1 means no code 90 yet, which also lets a second one be detected.
    long long count = -1;
    double elevation = 0;
    std::vector<std::array<double, 2>> vertices;
    // True between a vertex's x and its y. Codes 10, 20, 10, 20 give two vertices; 10, 10 fails at
    // the second x, and a last 10 without its 20 fails after the loop.
    bool pendingX = false;
    for (;;) {
        if (!r.Next()) return false;
        if (r.code == 0) break;
        switch (r.code) {
        case 8:
            e.layer = std::string(Trim(r.value));
            break;
        case 62:
            if (r.integer < 0 || r.integer > 256) return r.Fail("colour number out of range");
            e.colour = static_cast<int>(r.integer);
            break;
        case 10:
            if (e.kind == DxfEntity::kPolyline) {
                if (pendingX) return r.Fail("vertex without y");
                vertices.push_back({r.real, 0});
                pendingX = true;
            } else {
                start[0] = r.real, haveX = true;
            }
            break;
        case 20:
            if (e.kind == DxfEntity::kPolyline) {
                if (!pendingX) return r.Fail("y without vertex x");
                vertices.back()[1] = r.real;
                pendingX = false;
            } else {
                if (!haveX) return r.Fail("y before x");
                start[1] = r.real, haveY = true;
            }
            break;
        case 30:
            start[2] = r.real;
            break;
        case 11:
            // Codes 11, 21 and 31 are the far end in a LINE alone; a TEXT may use them for its
            // alignment point, which is ignored.
            if (e.kind == DxfEntity::kLine) end[0] = r.real, haveEndX = true;
            break;
        case 21:
            if (e.kind == DxfEntity::kLine) {
                if (!haveEndX) return r.Fail("end y before end x");
                end[1] = r.real, haveEndY = true;
            }
            break;
        case 31:
            if (e.kind == DxfEntity::kLine) end[2] = r.real;
            break;
        case 38:
            // Held back until the end, because it applies to all vertices and may come after them.
            elevation = r.real;
            break;
        case 40:
            // The test on the kind matters: in an LWPOLYLINE code 40 is a width.
            if (e.kind == DxfEntity::kText) e.height = r.real;
            break;
        case 1:
            // Not trimmed, unlike the layer name: blanks at the ends belong to the text.
            if (e.kind == DxfEntity::kText) e.text = std::string(r.value);
            break;
        case 70:
            if (e.kind == DxfEntity::kPolyline) e.closed = (r.integer & 1) != 0;
            break;
        case 90:
            if (e.kind == DxfEntity::kPolyline) {
                if (r.integer < 0 || count >= 0) return r.Fail("vertex count repeated or negative");
                count = r.integer;
            }
            break;
        default:
            break;  // handles, subclass markers, line types and widths: not kept
        }
    }
    more = true;
    switch (e.kind) {
    case DxfEntity::kPoint:
    case DxfEntity::kText:
        if (!haveX || !haveY) return r.Fail(type + " without a position");
        e.points = {start};
        break;
    case DxfEntity::kLine:
        if (!haveX || !haveY || !haveEndX || !haveEndY) return r.Fail("LINE without both ends");
        e.points = {start, end};
        break;
    case DxfEntity::kPolyline:
        if (pendingX) return r.Fail("vertex without y");
        if (count < 0) return r.Fail("LWPOLYLINE without a vertex count");
        // count is not negative here, so the cast keeps its value. Comparing after the loop lets
        // code 90 stand before or after the vertices, and no memory is reserved from the claimed
        // number.
        if (static_cast<std::size_t>(count) != vertices.size())
            return r.Fail("LWPOLYLINE claims " + std::to_string(count) + " vertices and has " +
                          std::to_string(vertices.size()));
        if (vertices.size() < 2) return r.Fail("LWPOLYLINE of fewer than two vertices");
        for (const auto& v : vertices) e.points.push_back({v[0], v[1], elevation});
        break;
    }
    return true;
}

}  // namespace

std::string WriteDxf(const std::vector<DxfEntity>& entities) {
    std::string out;
    Pair(out, 0, "SECTION");
    Pair(out, 2, "ENTITIES");
    for (const auto& e : entities) {
        // Indexed by DxfEntity::Kind, so the order must follow the enum.
        static constexpr const char* kNames[] = {"POINT", "LINE", "LWPOLYLINE", "TEXT"};
        // A polyline whose heights differ goes out as a 3-D POLYLINE, one
        // VERTEX per point: LWPOLYLINE has one elevation for all.
        const bool heavy = e.kind == DxfEntity::kPolyline &&
                           std::any_of(e.points.begin(), e.points.end(),
                                       [&](const auto& p) { return p[2] != e.points.front()[2]; });
        // Heights 5, 5, 5 give an LWPOLYLINE with elevation 5; heights 5, 5, 6 give a POLYLINE.
        // Without points any_of is false and front() is not reached.
        Pair(out, 0, heavy ? "POLYLINE" : kNames[e.kind]);
        TextPair(out, 8, e.layer);
        Pair(out, 62, e.colour);
        if (heavy) {
            Pair(out, 66, 1);
            Pair(out, 10, 0.0), Pair(out, 20, 0.0), Pair(out, 30, 0.0);
            Pair(out, 70, 8 | (e.closed ? 1 : 0));
            for (const auto& p : e.points) {
                Pair(out, 0, "VERTEX");
                TextPair(out, 8, e.layer);
                Pair(out, 10, p[0]), Pair(out, 20, p[1]), Pair(out, 30, p[2]);
                Pair(out, 70, 32);
            }
            // Ends the vertex list; ReadHeavyPolyline refuses a POLYLINE without it.
            Pair(out, 0, "SEQEND");
            TextPair(out, 8, e.layer);
            continue;
        }
        if (e.kind == DxfEntity::kPolyline) {
            // The cast selects the int overload; a std::size_t would be ambiguous between int and
            // double.
            Pair(out, 90, static_cast<int>(e.points.size()));
            Pair(out, 70, e.closed ? 1 : 0);
            // front() must not be called on an empty vector, hence the 0.0.
            Pair(out, 38, e.points.empty() ? 0.0 : e.points.front()[2]);
            for (const auto& p : e.points) Pair(out, 10, p[0]), Pair(out, 20, p[1]);
            continue;
        }
        if (e.points.empty()) continue;
        Pair(out, 10, e.points[0][0]), Pair(out, 20, e.points[0][1]), Pair(out, 30, e.points[0][2]);
        if (e.kind == DxfEntity::kLine && e.points.size() > 1)
            Pair(out, 11, e.points[1][0]), Pair(out, 21, e.points[1][1]), Pair(out, 31, e.points[1][2]);
        if (e.kind == DxfEntity::kText) {
            Pair(out, 40, e.height);
            TextPair(out, 1, e.text);
        }
    }
    Pair(out, 0, "ENDSEC");
    Pair(out, 0, "EOF");
    return out;
}

bool ReadDxf(std::string_view file, std::vector<DxfEntity>& entities, std::string& error) {
    Reader r;
    r.rest = file;
    // Filled here and moved out at EOF, so a refused file leaves the caller's list as it was, and
    // a good one replaces its contents.
    std::vector<DxfEntity> read;
    auto fail = [&] {
        error = r.error;
        return false;
    };
    if (!r.Next()) return fail();
    for (;;) {
        // At the top of each turn r holds the file's first pair or the one after an ENDSEC. Lines
        // after EOF are not looked at.
        if (r.code != 0) {
            r.Fail("expected a group code 0");
            return fail();
        }
        const std::string_view word = Trim(r.value);
        if (word == "EOF") break;
        if (word != "SECTION") {
            r.Fail("expected SECTION");
            return fail();
        }
        if (!r.Next()) return fail();
        if (r.code != 2) {
            r.Fail("a section without a name");
            return fail();
        }
        // Worked out now because the next call to Next replaces r.value.
        const bool isEntities = Trim(r.value) == "ENTITIES";
        if (!r.Next()) return fail();
        // Code 0 is required as well as the word, so a text value "ENDSEC" does not close the
        // section.
        while (!(r.code == 0 && Trim(r.value) == "ENDSEC")) {
            if (isEntities) {
                if (r.code != 0) {
                    r.Fail("expected an entity");
                    return fail();
                }
                DxfEntity e;
                bool more = false;
                // On success r is already on the next "0" pair, which the while condition tests;
                // another Next here would lose an entity.
                if (!ReadEntity(r, e, more)) return fail();
                read.push_back(std::move(e));
            } else if (!r.Next()) {
                return fail();
            }
        }
        if (!r.Next()) return fail();
    }
    entities = std::move(read);
    return true;
}

}  // namespace Orv::Platform::CadEngine
