// Differential test against pynmea2, an independent NMEA parser: generated
// GGA, GLL, GNS, GST, RMC, ZDA, DBT, DPT, HDG, HDM, HDT, MWD, MWV, ROT, VBW,
// VHW, VTG, TLL, TTM, TXT, XDR, RDID and "$PTNL,GGK" sentences with random and empty fields
// must decode to the same values, and the presence bits must match the empty
// fields. The HDT, ROT and XDR writers' sentences go through both parsers as
// well. The sentences stay inside the domain where both parsers agree; the
// rules where ours differ on purpose are tested on their own below.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGLL.h"
#include "nmea/NmeaGNS.h"
#include "nmea/NmeaGST.h"
#include "nmea/NmeaRMC.h"
#include "nmea/NmeaZDA.h"
// The receiver readers before the contract, whose templates look them up.
#include "tests/nmea/NmeaReceiverReaders.h"
#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/support/MissingFixture.h"
#include "tests/nmea/NmeaTestUtil.h"

namespace {

using Values = NmeaTest::Fields;

// One generated sentence: its text and which values it carries.
struct Generated {
    std::string sentence;
    std::string kind;
    std::map<std::string, bool> present;
    std::set<std::string> ignored;  // values where the two parsers differ on purpose
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    Generated Gga() {
        Begin("GGA");
        Time("time");
        LatLon();
        Field("quality", Printf("%d", Int(0, 8)));
        Field("satellites", Printf("%02d", Int(0, 24)));
        Field("hdop", Printf("%.1f", Real(0.5, 9.9)));
        Field("altitude", Printf("%.2f", Real(-100.0, 3000.0)));
        Unit("altitude");
        Field("separation", Printf("%.1f", Real(-100.0, 100.0)));
        Unit("separation");
        Field("age", Printf("%.1f", Real(0.0, 30.0)));
        Field("station", Printf("%04d", Int(0, 1023)));
        return End();
    }

    Generated Gll() {
        Begin("GLL");
        LatLon();
        Time("time");
        Field("status", Pick("AV"));
        Field("mode", Pick("ADEMNS"));
        return End();
    }

    Generated Gns() {
        Begin("GNS");
        Time("time");
        LatLon();
        std::string modes;
        for (int i = Int(1, 4); i > 0; --i) modes += Pick("NADPRFEMS");
        const bool hasModes = Field("", modes);
        for (const char* slot : {"mode0", "mode1", "mode2"}) m_out.present[slot] = hasModes;
        Field("satellites", Printf("%02d", Int(0, 40)));
        Field("hdop", Printf("%.1f", Real(0.5, 9.9)));
        Field("altitude", Printf("%.1f", Real(-100.0, 3000.0)));
        Field("separation", Printf("%.1f", Real(-100.0, 100.0)));
        Field("age", Printf("%.1f", Real(0.0, 30.0)));
        Field("station", Printf("%04d", Int(0, 1023)));
        Field("navstatus", Pick("SCUV"));
        return End();
    }

    Generated Gst() {
        Begin("GST");
        Time("time", /*mayBeEmpty=*/false);
        Field("rms", Printf("%.3f", Real(0.0, 10.0)), /*mayBeEmpty=*/false);
        for (const char* key : {"major", "minor"}) Field(key, Printf("%.3f", Real(0.0, 10.0)));
        Field("orientation", Printf("%.1f", Real(0.0, 359.9)));
        for (const char* key : {"latsigma", "lonsigma", "altsigma"}) Field(key, Printf("%.3f", Real(0.0, 10.0)));
        return End();
    }

    Generated Rmc() {
        Begin("RMC");
        Time("time");
        Field("status", Pick("AV"));
        LatLon();
        Field("speed", Printf("%.1f", Real(0.0, 40.0)));
        Field("course", Printf("%.1f", Real(0.0, 359.9)));
        // Two-digit years 69 to 80 are read differently by the reference.
        int yy = Int(0, 68 + 19);
        if (yy > 68) yy += 12;
        Field("date", Printf("%02d%02d%02d", Int(1, 28), Int(1, 12), yy));
        const bool variation = Field("variation", Printf("%.1f", Real(0.0, 30.0)));
        m_fields.push_back(variation ? Pick("EW") : "");
        Field("mode", Pick("ADN"));
        return End();
    }

    Generated Zda() {
        Begin("ZDA");
        Time("time");
        Field("day", Printf("%02d", Int(1, 31)));
        Field("month", Printf("%02d", Int(1, 12)));
        Field("year", Printf("%04d", Int(1980, 2099)));
        const int zone = Int(-13, 13);
        Field("zonehours", Int(0, 1) ? Printf("%d", zone) : Printf("%+03d", zone));
        Field("zoneminutes", Printf("%02d", Int(0, 59)));
        return End();
    }


    // ---- heading, depth, speed and wind ----
    Generated Dbt() {
        Begin("DBT", "SD");
        const double metres = Real(0.5, 500.0);
        Pair("feet", Printf("%.1f", metres * 3.28084), "f");
        Pair("metres", Printf("%.2f", metres), "M");
        Pair("fathoms", Printf("%.1f", metres / 1.8288), "F");
        return End();
    }

    Generated Dpt() {
        Begin("DPT", "SD");
        Field("depth", Printf("%.2f", Real(0.5, 500.0)));
        Field("offset", Printf("%.1f", Real(-5.0, 5.0)));
        Field("range", Printf("%d", Int(10, 1000)));
        return End();
    }

    Generated Hdt() {
        Begin("HDT", OneOf({"GP", "HE", "IN"}));
        Pair("heading", Printf("%.*f", Int(0, 3), Real(0.0, 359.9)), "T");
        return End();
    }

    Generated Hdm() {
        Begin("HDM", "HC");
        Pair("heading", Printf("%.1f", Real(0.0, 359.9)), "M");
        return End();
    }

    Generated Hdg() {
        Begin("HDG", "HC");
        Field("heading", Printf("%.1f", Real(0.0, 359.9)));
        for (const char* key : {"deviation", "variation"}) {
            const bool present = Field(key, Printf("%.1f", Real(0.0, 20.0)));
            m_fields.push_back(present || Int(0, 1) ? Pick("EW") : "");
        }
        return End();
    }

    Generated Rot() {
        Begin("ROT", "TI");
        const double rate = Real(-300.0, 300.0);
        Field("rate", Int(0, 1) ? Printf("%+.1f", rate) : Printf("%.2f", rate));
        Field("status", Pick("AV"));
        return End();
    }

    Generated Mwd() {
        Begin("MWD", "WI");
        Pair("dirtrue", Printf("%.1f", Real(0.0, 359.9)), "T");
        Pair("dirmag", Printf("%.1f", Real(0.0, 359.9)), "M");
        const double knots = Real(0.0, 60.0);
        Pair("knots", Printf("%.1f", knots), "N");
        Pair("mps", Printf("%.1f", knots * 0.5144), "M");
        return End();
    }

    Generated Mwv() {
        Begin("MWV", "WI");
        Field("angle", Printf("%.1f", Real(0.0, 359.9)));
        Field("reference", Pick("RT"));
        Field("speed", Printf("%.1f", Real(0.0, 60.0)));
        Field("units", Pick("KMN"));
        Field("status", Pick("AV"));
        return End();
    }

    Generated Vbw() {
        Begin("VBW", "VM");
        Field("waterlon", Printf("%.2f", Real(-5.0, 25.0)));
        Field("watertrans", Printf("%.2f", Real(-3.0, 3.0)));
        Field("waterstatus", Pick("AV"));
        Field("groundlon", Printf("%.2f", Real(-5.0, 25.0)));
        Field("groundtrans", Printf("%.2f", Real(-3.0, 3.0)));
        Field("groundstatus", Pick("AV"));
        return End();
    }

    Generated Vhw() {
        Begin("VHW", "VW");
        Pair("headtrue", Printf("%.1f", Real(0.0, 359.9)), "T");
        Pair("headmag", Printf("%.1f", Real(0.0, 359.9)), "M");
        const double knots = Real(0.0, 30.0);
        Pair("knots", Printf("%.2f", knots), "N");
        Pair("kmh", Printf("%.2f", knots * 1.852), "K");
        return End();
    }

    Generated Vtg() {
        Begin("VTG", OneOf({"GP", "GN", "GL"}));
        Pair("coursetrue", Printf("%.1f", Real(0.0, 359.9)), "T");
        Pair("coursemag", Printf("%.1f", Real(0.0, 359.9)), "M");
        const double knots = Real(0.0, 30.0);
        Pair("knots", Printf("%.3f", knots), "N");
        Pair("kmh", Printf("%.3f", knots * 1.852), "K");
        Field("mode", Pick("ADEN"));
        return End();
    }

    // ---- targets ----
    Generated Tll() {
        Begin("TLL", "RA");
        Field("target", Printf("%02d", Int(0, 99)));
        LatLon();
        Field("name", Name(15));
        Time("time");
        Field("status", Pick("LQT"));
        Field("reference", "R");
        return End();
    }

    Generated Ttm() {
        Begin("TTM", "RA");
        Field("target", Printf("%02d", Int(0, 99)));
        Field("distance", Printf("%.2f", Real(0.0, 24.0)));
        Field("bearing", Printf("%.1f", Real(0.0, 359.9)));
        Field("bearingunits", Pick("TR"));
        Field("speed", Printf("%.1f", Real(0.0, 40.0)));
        Field("course", Printf("%.1f", Real(0.0, 359.9)));
        Field("courseunits", Pick("TR"));
        Field("cpadistance", Printf("%.2f", Real(0.0, 24.0)));
        Field("cpatime", Printf("%.1f", Real(-60.0, 60.0)));
        Field("speedunits", Pick("KNS"));
        Field("name", Name(20));
        Field("status", Pick("LQT"));
        Field("reference", "R");
        Time("time");
        Field("acquisition", Pick("AM"));
        return End();
    }

    // ---- text, transducer and attitude report ----
    Generated Txt() {
        Begin("TXT", "GP");
        const int count = Int(1, 9);
        Field("count", Printf("%02d", count));
        Field("number", Printf("%02d", Int(1, count)));
        Field("text", Int(0, 1) ? Printf("%02d", Int(0, 99)) : Name(12));
        m_fields.push_back(Name(30));  // a fourth field that ours does not read
        return End();
    }

    Generated Xdr() {
        Begin("XDR", OneOf({"II", "YX", "WI"}));
        Field("type", Pick("ACDGHPTU"));
        Field("value", Printf("%.*f", Int(0, 3), Real(-1000.0, 1000.0)));
        // An empty unit reads as unit 0 here and as none there.
        Field("unit", Pick("BCDHMPV"), /*mayBeEmpty=*/false);
        Field("name", Name(10));
        if (Int(0, 1)) {  // a second measurement, not read
            for (const std::string& f : {Pick("CP"), Printf("%.1f", Real(0.0, 50.0)), Pick("CB"), Name(6)}) {
                m_fields.push_back(f);
            }
        }
        return End();
    }

    Generated Rdid() {
        Begin("RDID", "$PRDID");
        for (const char* key : {"pitch", "roll", "heading"}) {
            Field(key, Printf("%.2f", key[0] == 'h' ? Real(0.0, 359.99) : Real(-45.0, 45.0)));
        }
        return End();
    }

    // ---- receiver position: GGK ----
    // The "$PTNL,GGK" form, the one the reference reads. The date is month,
    // day, two-digit year; the reference takes it as day, month, year, so
    // the first pair stays a valid day. Years 69 to 80 are read differently
    // by the reference (tested on their own), and the height always has its
    // "EHT" prefix (the reference keeps the field as text).
    Generated Ggk() {
        Begin("GGK", "$PTNL,GGK");
        Time("time");
        int yy = Int(0, 68 + 19);
        if (yy > 68) yy += 12;
        Field("date", Printf("%02d%02d%02d", Int(1, 28), Int(1, 12), yy));
        LatLon();
        Field("quality", Printf("%d", Int(0, 5)));
        Field("satellites", Printf("%02d", Int(0, 24)));
        Field("dop", Printf("%.1f", Real(0.5, 9.9)));
        Field("height", "EHT" + Printf("%.3f", Real(-50.0, 3000.0)));
        Unit("height");
        return End();
    }
    // ---- end GGK ----

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    std::string Pick(const char* set) { return std::string(1, set[Int(0, static_cast<int>(std::strlen(set)) - 1)]); }
    bool Empty() { return Int(0, 4) == 0; }  // one field in five

    void Begin(const char* code) {
        static const char* const kTalkers[] = {"GP", "GN", "GL", "GA"};
        m_out = Generated{};
        m_out.kind = code;
        m_fields.assign(1, std::string("$") + kTalkers[Int(0, 3)] + code);
    }

    // A sentence of a given talker, or (a head with its '$') of no talker.
    void Begin(const char* code, const std::string& talker) {
        m_out = Generated{};
        m_out.kind = code;
        m_fields.assign(1, talker[0] == '$' ? talker : "$" + talker + code);
    }

    std::string OneOf(std::initializer_list<const char*> talkers) {
        return *(talkers.begin() + Int(0, static_cast<int>(talkers.size()) - 1));
    }

    // A value and its unit letter. The letter is always there after a value
    // (the reference ignores it); after an empty value it may be missing.
    void Pair(const std::string& key, const std::string& value, const char* letter) {
        const bool present = Field(key, value);
        m_fields.push_back(present || Int(0, 1) ? letter : "");
    }

    // A name of 1 to max characters: letters, digits, blanks and a few signs.
    std::string Name(int max) {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -._/#";
        std::string name;
        for (int n = Int(1, max); n > 0; --n) name += kChars[Int(0, static_cast<int>(sizeof kChars) - 2)];
        return name;
    }

    // Adds a field, empty one time in five; returns whether it has text.
    bool Field(const std::string& key, const std::string& text, bool mayBeEmpty = true) {
        const bool present = !(mayBeEmpty && Empty());
        m_fields.push_back(present ? text : "");
        if (!key.empty()) m_out.present[key] = present;
        return present;
    }

    // The unit letter after a value: 'M', or empty with an empty value.
    void Unit(const std::string& key) { m_fields.push_back(m_out.present[key] || Int(0, 1) ? "M" : ""); }

    void Time(const char* key, bool mayBeEmpty = true) {
        std::string text = Printf("%02d%02d%02d", Int(0, 23), Int(0, 59), Int(0, 59));
        const int decimals = Int(0, 3);
        if (decimals > 0) text += "." + Printf("%0*d", decimals, Int(0, static_cast<int>(std::pow(10, decimals)) - 1));
        Field(key, text, mayBeEmpty);
    }

    // Latitude and longitude, each with its hemisphere; an empty value has an
    // empty hemisphere (the reference reads a value without one as 0).
    void LatLon() {
        for (int axis = 0; axis < 2; ++axis) {
            const bool lat = axis == 0;
            const int decimals = Int(1, 7);
            std::string fraction;
            for (int i = 0; i < decimals; ++i) fraction += static_cast<char>('0' + Int(0, 9));
            const std::string text = Printf(lat ? "%02d%02d." : "%03d%02d.", Int(0, lat ? 89 : 179), Int(0, 59)) + fraction;
            const bool present = Field(lat ? "lat" : "lon", text);
            m_fields.push_back(present ? Pick(lat ? "NS" : "EW") : "");
        }
    }

    Generated End() {
        std::string body;
        for (std::size_t i = 0; i < m_fields.size(); ++i) body += (i ? "," : "") + m_fields[i];
        m_out.sentence = NmeaTest::Framed(body);
        return m_out;
    }

    std::mt19937 m_rng;
    Generated m_out;
    std::vector<std::string> m_fields;
};

// ---- our side -----------------------------------------------------------------

// The values are taken by reference so that they are read after the getter
// (the order in which arguments are evaluated is not fixed).
std::optional<double> Time(bool ok, const int& h, const int& m, const double& s) {
    if (!ok) return std::nullopt;
    return h * 3600.0 + m * 60.0 + s;
}

template <class T>
std::optional<double> Value(bool ok, const T& v) {
    if (!ok) return std::nullopt;
    return static_cast<double>(v);
}

template <class T>
Values DecodeWith(CNmea0183& s) {
    T x;
    const int result = x.Decode(s);
    // RDID answers its presence bits, the others 1.
    const int expected = std::is_same_v<T, CNmeaRDID> ? static_cast<int>(x.GetFieldFlags()) : 1;
    EXPECT_EQ(result, expected);
    return NmeaTest::Read(x);
}

Values DecodeOurs(const std::string& kind, CNmea0183& s) {
    static const std::map<std::string, Values (*)(CNmea0183&)> kReaders = {
        {"DBT", DecodeWith<CNmeaDBT>}, {"DPT", DecodeWith<CNmeaDPT>}, {"HDG", DecodeWith<CNmeaHDG>},
        {"HDM", DecodeWith<CNmeaHDM>}, {"HDT", DecodeWith<CNmeaHDT>}, {"MWD", DecodeWith<CNmeaMWD>},
        {"MWV", DecodeWith<CNmeaMWV>}, {"ROT", DecodeWith<CNmeaROT>}, {"VBW", DecodeWith<CNmeaVBW>},
        {"VHW", DecodeWith<CNmeaVHW>}, {"VTG", DecodeWith<CNmeaVTG>}, {"TLL", DecodeWith<CNmeaTLL>},
        {"TTM", DecodeWith<CNmeaTTM>}, {"TXT", DecodeWith<CNmeaTXT>}, {"XDR", DecodeWith<CNmeaXDR>},
        {"RDID", DecodeWith<CNmeaRDID>},
    };
    if (const auto reader = kReaders.find(kind); reader != kReaders.end()) return reader->second(s);
    if (kind == "GGK") return DecodeWith<CNmeaGGK>(s);  // receiver position
    Values v;
    int h = 0, m = 0, i = 0;
    double sec = 0, d = 0;
    char c = 0;
    if (kind == "GGA") {
        CNmeaGGA x;
        EXPECT_EQ(x.Decode(s), 1);
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["lat"] = Value(x.GetLatitude(d), d);
        v["lon"] = Value(x.GetLongitude(d), d);
        v["quality"] = Value(x.GetQuality(i), i);
        v["satellites"] = Value(x.GetSatellites(i), i);
        v["hdop"] = Value(x.GetHdop(d), d);
        v["altitude"] = Value(x.GetAltitude(d), d);
        v["separation"] = Value(x.GetGeoidSeparation(d), d);
        v["age"] = Value(x.GetDifferentialAge(d), d);
        v["station"] = Value(x.GetStationId(i), i);
    } else if (kind == "GLL") {
        CNmeaGLL x;
        EXPECT_EQ(x.Decode(s), 1);
        v["lat"] = Value(x.GetLatitude(d), d);
        v["lon"] = Value(x.GetLongitude(d), d);
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["status"] = Value(x.GetStatus(c), c);
        v["mode"] = Value(x.GetMode(c), c);
    } else if (kind == "GNS") {
        CNmeaGNS x;
        EXPECT_EQ(x.Decode(s), 1);
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["lat"] = Value(x.GetLatitude(d), d);
        v["lon"] = Value(x.GetLongitude(d), d);
        for (int slot = 0; slot < 3; ++slot) v["mode" + std::to_string(slot)] = Value(x.GetMode(slot, i), i);
        v["satellites"] = Value(x.GetSatellites(i), i);
        v["hdop"] = Value(x.GetHdop(d), d);
        v["altitude"] = Value(x.GetAltitude(d), d);
        v["separation"] = Value(x.GetGeoidSeparation(d), d);
        v["age"] = Value(x.GetDifferentialAge(d), d);
        v["station"] = Value(x.GetStationId(i), i);
        v["navstatus"] = Value(x.GetNavStatus(i), i);
    } else if (kind == "GST") {
        CNmeaGST x;
        EXPECT_EQ(x.Decode(s), 1);
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["rms"] = Value(x.GetRangeRms(d), d);
        v["major"] = Value(x.GetSemiMajorSigma(d), d);
        v["minor"] = Value(x.GetSemiMinorSigma(d), d);
        v["orientation"] = Value(x.GetSemiMajorOrientation(d), d);
        v["latsigma"] = Value(x.GetLatitudeSigma(d), d);
        v["lonsigma"] = Value(x.GetLongitudeSigma(d), d);
        v["altsigma"] = Value(x.GetAltitudeSigma(d), d);
    } else if (kind == "RMC") {
        CNmeaRMC x;
        EXPECT_EQ(x.Decode(s), 1);
        int day = 0, month = 0, year = 0;
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["status"] = Value(x.GetStatus(c), c);
        v["lat"] = Value(x.GetLatitude(d), d);
        v["lon"] = Value(x.GetLongitude(d), d);
        v["speed"] = Value(x.GetSpeed(d), d);
        v["course"] = Value(x.GetCourse(d), d);
        const bool date = x.GetDate(day, month, year);
        v["date"] = Value(date, year * 10000 + month * 100 + day);
        v["variation"] = Value(x.GetMagneticVariation(d), d);
        v["mode"] = Value(x.GetMode(c), c);
    } else if (kind == "ZDA") {
        CNmeaZDA x;
        EXPECT_EQ(x.Decode(s), 1);
        v["time"] = Time(x.GetTime(h, m, sec), h, m, sec);
        v["day"] = Value(x.GetDay(i), i);
        v["month"] = Value(x.GetMonth(i), i);
        v["year"] = Value(x.GetYear(i), i);
        v["zonehours"] = Value(x.GetZoneHours(i), i);
        v["zoneminutes"] = Value(x.GetZoneMinutes(i), i);
    }
    return v;
}

// ---- the reference side ---------------------------------------------------------

// A Python with pynmea2, or empty.
std::string FindPython() {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("ORV_PYTHON")) candidates.emplace_back(env);
    candidates.emplace_back("python3");
    candidates.emplace_back("/usr/bin/python3");
    for (const std::string& python : candidates) {
        if (python.empty() || python.find('\'') != std::string::npos) continue;
        const std::string probe = "'" + python + "' -c 'import pynmea2' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return {};
}

Values ParseLine(const std::string& line) {
    Values v;
    std::istringstream in(line);
    std::string pair;
    while (in >> pair) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
        if (key == "error") {
            ADD_FAILURE() << "pynmea2 rejected the sentence: " << value;
            continue;
        }
        if (value == "none") {
            v[key] = std::nullopt;
        } else if (value[0] == 's') {
            // A text, as the hexadecimal codes of its bytes.
            std::string text;
            for (std::size_t i = 1; i + 1 < value.size(); i += 2) {
                text += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
            }
            v[key] = NmeaTest::Field(text);
        } else {
            v[key] = NmeaTest::Field(std::strtod(value.c_str(), nullptr));
        }
    }
    return v;
}

double Tolerance(const std::string& key) {
    // The reference keeps the seconds of a time as whole microseconds.
    return key == "time" ? 2e-6 : 1e-9;
}

constexpr int kNewKindSamples = 60;

// The writers' sentences join the batch: for every generated HDT, ROT and
// XDR, the sentence our class writes after decoding it, carrying the same
// fields (the writers write every value; HDT writes its letter). Then the
// sentences of objects never decoded and an XDR with an empty unit, which
// ours reads back as unit 0 and the reference as none.
void AddWrittenSentences(std::vector<Generated>& sentences) {
    const std::size_t generated = sentences.size();
    for (std::size_t n = 0; n < generated; ++n) {
        const Generated& g = sentences[n];
        CNmea0183 sentence(true);
        sentence.SetSentence(g.sentence);
        Generated written = g;
        if (g.kind == "HDT") {
            CNmeaHDT hdt;
            hdt.Decode(sentence);
            written.sentence = hdt.Format("HE");
            written.present["heading"] = true;
        } else if (g.kind == "ROT") {
            CNmeaROT rot;
            rot.Decode(sentence);
            written.sentence = rot.Format("TI", n % 2 == 0);
            written.present["rate"] = true;
        } else if (g.kind == "XDR") {
            CNmeaXDR xdr;
            xdr.Decode(sentence);
            written.sentence = xdr.Format("YX");
            written.present["value"] = true;
        } else {
            continue;
        }
        sentences.push_back(written);
    }

    Generated rot;
    rot.kind = "ROT";
    rot.sentence = CNmeaROT().Format("TI", true);
    rot.present = {{"rate", true}, {"status", false}};
    sentences.push_back(rot);

    Generated xdr;
    xdr.kind = "XDR";
    CNmea0183 emptyUnit(true);
    emptyUnit.SetSentence(NmeaTest::Framed("$YXXDR,C,19.52,,TEMP"));
    CNmeaXDR decoded;
    decoded.Decode(emptyUnit);
    xdr.sentence = decoded.Format("YX");
    xdr.present = {{"type", true}, {"value", true}, {"unit", true}, {"name", true}};
    xdr.ignored = {"unit"};
    sentences.push_back(xdr);
}

TEST(NmeaReference, GeneratedSentencesAgreeWithPynmea2) {
    const std::string python = FindPython();
    if (python.empty()) return OrvTest::SkipOrFailUnderCi("no python3 with pynmea2 (Debian package python3-nmea2)");

    Generator generator(20240519u);
    std::vector<Generated> sentences;
    for (int i = 0; i < 150; ++i) {
        sentences.push_back(generator.Gga());
        sentences.push_back(generator.Gll());
        sentences.push_back(generator.Gns());
        sentences.push_back(generator.Gst());
        sentences.push_back(generator.Rmc());
        sentences.push_back(generator.Zda());
    }
    for (int i = 0; i < kNewKindSamples; ++i) {
        for (Generated (Generator::*kind)() : {&Generator::Dbt, &Generator::Dpt, &Generator::Hdg, &Generator::Hdm,
                                               &Generator::Hdt, &Generator::Mwd, &Generator::Mwv, &Generator::Rot,
                                               &Generator::Vbw, &Generator::Vhw, &Generator::Vtg, &Generator::Tll,
                                               &Generator::Ttm, &Generator::Txt, &Generator::Xdr, &Generator::Rdid}) {
            sentences.push_back((generator.*kind)());
        }
    }
    AddWrittenSentences(sentences);
    // ---- receiver position: GGK ----
    constexpr int kGgkSamples = 300;
    for (int i = 0; i < kGgkSamples; ++i) sentences.push_back(generator.Ggk());
    // ---- end GGK ----

    const std::string templ = std::filesystem::temp_directory_path().string() + "/orv_nmea_reference_XXXXXX";
    std::vector<char> dirBuffer(templ.begin(), templ.end());
    dirBuffer.push_back('\0');
    const char* dir = ::mkdtemp(dirBuffer.data());
    ASSERT_NE(dir, nullptr) << templ;
    const std::filesystem::path folder(dir);
    const std::filesystem::path input = folder / "in.txt", output = folder / "out.txt";
    {
        std::ofstream out(input, std::ios::binary);
        for (const Generated& g : sentences) out << g.sentence;  // each ends with CR LF
    }
    const bool haveTimeout = std::system("command -v timeout >/dev/null 2>&1") == 0;
    const std::string command = std::string(haveTimeout ? "timeout 120 " : "") + "'" + python + "' '" +
                                ORV_NMEA_REFERENCE_SCRIPT + "' '" + input.string() + "' '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(lines.size(), sentences.size());

    std::map<std::string, int> compared, comparedKeys;
    for (std::size_t n = 0; n < sentences.size(); ++n) {
        const Generated& g = sentences[n];
        SCOPED_TRACE(g.sentence);
        CNmea0183 sentence(true);
        sentence.SetSentence(g.sentence);
        ASSERT_TRUE(sentence.IsChecksumValid());
        const Values ours = DecodeOurs(g.kind, sentence);
        const Values theirs = ParseLine(lines[n]);
        ASSERT_EQ(ours.size(), g.present.size());
        for (const auto& [key, present] : g.present) {
            ASSERT_EQ(ours.count(key), 1u) << key;
            ASSERT_EQ(theirs.count(key), 1u) << key;
            const auto& a = ours.at(key);
            const auto& b = theirs.at(key);
            EXPECT_EQ(a.has_value(), present) << key << ": our presence bit";
            if (g.ignored.count(key)) continue;
            EXPECT_EQ(b.has_value(), present) << key << ": the reference";
            if (a && b) {
                if (!a->isText && !b->isText) {
                    EXPECT_NEAR(a->number, b->number, Tolerance(key)) << key;
                } else {
                    EXPECT_EQ(*a, *b) << key;
                }
                ++compared[g.kind];
                ++comparedKeys[g.kind + "." + key];
            }
        }
    }
    for (const char* kind : {"GGA", "GLL", "GNS", "GST", "RMC", "ZDA"}) {
        EXPECT_GT(compared[kind], 300) << kind << ": values compared";
    }
    // Every value of the newer kinds was compared in most of its sentences.
    const std::set<std::string> oldKinds = {"GGA", "GLL", "GNS", "GST", "RMC", "ZDA"};
    std::set<std::string> keys;
    for (const Generated& g : sentences) {
        if (oldKinds.count(g.kind)) continue;
        for (const auto& entry : g.present) keys.insert(g.kind + "." + entry.first);
    }
    EXPECT_EQ(keys.size(), 69u + 8u) << "every getter of the sixteen kinds and GGK";
    for (const std::string& key : keys) EXPECT_GE(comparedKeys[key], kNewKindSamples / 2) << key;
    // ---- receiver position: GGK ----
    EXPECT_GT(compared["GGK"], kGgkSamples * 4) << "GGK values compared";
    // ---- end GGK ----
}

// ---- where our rules differ from the reference ----------------------------------

using NmeaTest::DecodeInto;

// ---- receiver position: GGK ----
TEST(NmeaReferenceDifferences, GgkYearsUpTo80AreThisCentury) {
    // The reference pivots two-digit years at 69 (69 is 1969); ours at 80.
    for (int yy = 69; yy <= 81; ++yy) {
        CNmeaGGK ggk;
        ASSERT_EQ(DecodeInto(ggk, Printf("$PTNL,GGK,102939.00,0519%02d,5000.97,N,00827.62,E,5,09,1.9,EHT150.790,M", yy)),
                  1);
        int day = 0, month = 0, year = 0;
        ASSERT_TRUE(ggk.GetDate(day, month, year));
        EXPECT_EQ(year, yy <= 80 ? 2000 + yy : 1900 + yy);
        EXPECT_EQ(day, 19);
        EXPECT_EQ(month, 5);
    }
}

TEST(NmeaReferenceDifferences, GgkHeightNeedsItsPrefixAndUnit) {
    // The reference keeps the height field as text, prefix and all, and
    // ignores the unit; ours reads the number after "EHT" when the unit is 'M'.
    struct Case {
        const char* height;
        bool present;
    };
    const Case cases[] = {{"EHT150.790,M", true}, {"150.790,M", false}, {"EHT,M", false},
                          {"EHT150.790,", false}, {"Eht150.790,M", false}, {"EHT 150.790,M", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CNmeaGGK ggk;
        ASSERT_EQ(DecodeInto(ggk, std::string("$PTNL,GGK,102939.00,051910,5000.97,N,00827.62,E,5,09,1.9,") + c.height), 1);
        double height = 0;
        EXPECT_EQ(ggk.GetHeight(height), c.present);
        if (c.present) {
            EXPECT_DOUBLE_EQ(height, 150.79);
        }
    }
}
// ---- end GGK ----

TEST(NmeaReferenceDifferences, RmcYearsUpTo80AreThisCentury) {
    // The reference pivots two-digit years at 69 (69 is 1969); ours at 80.
    for (int yy = 69; yy <= 80; ++yy) {
        CNmeaRMC rmc;
        ASSERT_EQ(DecodeInto(rmc, Printf("$GPRMC,123519,A,4807.038,N,01131.000,E,1.0,2.0,0101%02d,,,A", yy)), 1);
        int day = 0, month = 0, year = 0;
        ASSERT_TRUE(rmc.GetDate(day, month, year));
        EXPECT_EQ(year, 2000 + yy);
    }
}

TEST(NmeaReferenceDifferences, TimeNeedsSixCharacters) {
    // The reference reads "12345" as 12:34:05.
    CNmeaZDA zda;
    ASSERT_EQ(DecodeInto(zda, "$GPZDA,12345,04,07,2002,00,00"), 1);
    int h = 0, m = 0;
    double s = 0;
    EXPECT_FALSE(zda.GetTime(h, m, s));
    CNmeaGLL gll;
    ASSERT_EQ(DecodeInto(gll, "$GPGLL,4916.45,N,12311.12,W,22544,A,A"), 1);
    EXPECT_FALSE(gll.GetTime(h, m, s));
    ASSERT_EQ(DecodeInto(gll, "$GPGLL,4916.45,N,12311.12,W,225444,A,A"), 1);
    EXPECT_TRUE(gll.GetTime(h, m, s));
}

TEST(NmeaReferenceDifferences, AltitudeUnitMustBeM) {
    // The reference ignores the unit fields.
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,f,46.9,,,"), 1);
    double v = 0;
    EXPECT_FALSE(gga.GetAltitude(v));
    EXPECT_FALSE(gga.GetGeoidSeparation(v));
}

TEST(NmeaReferenceDifferences, GstWithEmptyRmsAnswersZero) {
    // The reference reads the other six values.
    CNmeaGST gst;
    EXPECT_EQ(DecodeInto(gst, "$GPGST,172814.0,,0.023,0.020,273.6,0.023,0.020,0.031"), 0);
    double v = 0;
    EXPECT_FALSE(gst.GetSemiMajorSigma(v));
    EXPECT_FALSE(gst.GetAltitudeSigma(v));
}

TEST(NmeaReferenceDifferences, HemisphereLetters) {
    // The reference answers 0 for a latitude without 'N' or 'S' and ignores
    // lower-case letters; ours takes a missing letter as north and east and
    // turns 's' and 'w' as well.
    CNmeaGLL gll;
    ASSERT_EQ(DecodeInto(gll, "$GPGLL,4916.45,,12311.12,w,225444,A,A"), 1);
    double lat = 0, lon = 0;
    ASSERT_TRUE(gll.GetLatitude(lat));
    ASSERT_TRUE(gll.GetLongitude(lon));
    EXPECT_NEAR(lat, 49 + 16.45 / 60, 1e-12);
    EXPECT_NEAR(lon, -(123 + 11.12 / 60), 1e-12);
}

TEST(NmeaReferenceDifferences, UnitLettersAreCaseSensitive) {
    // The reference ignores the unit fields; ours takes a value only with its
    // exact letter. (The MWV conversions, the TTM code check, RDID without a
    // checksum test and XDR's empty unit are tested with their classes.)
    struct Case {
        std::unique_ptr<CNmeaBase> object;
        const char* body;
        std::uint32_t flags;
    };
    Case cases[] = {
        {std::make_unique<CNmeaDBT>(), "$SDDBT,12.3,F,3.75,m,2.05,f", 0x0},
        {std::make_unique<CNmeaHDT>(), "$GPHDT,274.07,t", 0x0},
        {std::make_unique<CNmeaHDM>(), "$HCHDM,238.5,m", 0x0},
        {std::make_unique<CNmeaMWD>(), "$WIMWD,270.0,t,265.5,m,12.4,n,6.4,m", 0x0},
        {std::make_unique<CNmeaVHW>(), "$VWVHW,090.0,t,085.0,m,6.5,n,12.0,k", 0x0},
        {std::make_unique<CNmeaVTG>(), "$GPVTG,054.7,t,034.4,m,005.5,n,010.2,k,A", CNmeaVTG::kMode},
        {std::make_unique<CNmeaTID>(), "$SPTID,012,15122026,123456,1.234,m,0,12.6,v,1013.2,hpa", 0x17},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(DecodeInto(*c.object, c.body), 1);
        EXPECT_EQ(c.object->GetFieldFlags(), c.flags);
    }
}

}  // namespace
