/*
 * Holds one NMEA 0183 sentence as text, works out its talker and sentence ids and hands out its
 * fields by position. The SetSentence overloads end in the pointer-and-count one, which resets the
 * object, cuts the text, stores where the fields end and then identifies the talker before the
 * sentence, because the talker decides where the sentence code starts. NextField and the checksum
 * test work on the stored text. m_fieldsEnd is an index into m_text, so the two must change
 * together. The static helpers touch no object state; they write checksums and positions and
 * translate quality, mode and status codes.
 */
#include "nmea/Nmea0183.h"

#include <cstdio>
#include <limits>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/text/Checksum.h"
#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmea0183, Orv::Nmea::ObjectRoot)

namespace {

constexpr std::size_t kNpos = std::string::npos;

// Only ASCII letters change, whatever the locale; bytes from 0x80 upwards pass through as they
// are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Needs from <= to <= text.size(): the unsigned difference given to reserve would wrap around
// otherwise.
std::string UpperCopy(const std::string& text, std::size_t from, std::size_t to) {
    std::string out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) out.push_back(Upper(text[i]));
    return out;
}

// Indices are handed out as int; a text too long for that has no fields.
bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(std::numeric_limits<int>::max()); }

}  // namespace

// Keys must be upper case, because IdentifyTalker folds the text before the lookup. Id 39 has no
// row: it is given by the '$P' rule. Id 44 has the row "SP" but is also given to two-digit
// talkers.
const std::map<std::string, std::int32_t>& CNmea0183::TalkerTable() {
    static const std::map<std::string, std::int32_t> table{
        {"AG", 1},  {"AP", 2},  {"CD", 3},  {"CR", 4},  {"CS", 5},  {"CT", 6},  {"CV", 7},
        {"CX", 8},  {"DE", 9},  {"DF", 10}, {"EC", 11}, {"EP", 12}, {"ER", 13}, {"GN", 14},
        {"GL", 14}, {"GA", 14}, {"GP", 15}, {"HC", 16}, {"HE", 17}, {"HN", 18}, {"II", 19},
        {"IN", 20}, {"LA", 21}, {"LC", 22}, {"OM", 23}, {"RA", 24}, {"SD", 25}, {"SN", 26},
        {"SS", 27}, {"TI", 28}, {"TR", 29}, {"VD", 30}, {"VM", 31}, {"VW", 32}, {"WI", 33},
        {"YX", 34}, {"ZA", 35}, {"ZC", 36}, {"ZQ", 37}, {"ZV", 38}, {"DG", 40}, {"GQ", 41},
        {"VN", 42}, {"PT", 43}, {"SP", 44},
    };
    return table;
}

// The keys are what stands between the talker and the first comma, so a proprietary sentence is
// listed without its 'P': "$PTPSR," is looked up as "TPSR". Id 1015 has no row because
// IdentifySentence assigns it by prefix.
const std::map<std::string, std::int32_t>& CNmea0183::SentenceTable() {
    static const std::map<std::string, std::int32_t> table{
        {"AIS", 2},     {"DBT", 3},     {"DPT", 4},     {"DTM", 5},     {"GGA", 6},
        {"GLL", 7},     {"GST", 8},     {"HDT", 9},     {"HDG", 10},    {"HDM", 11},
        {"MWD", 12},    {"MWV", 13},    {"OSD", 14},    {"RMC", 15},    {"ROT", 16},
        {"SNU", 17},    {"TLL", 18},    {"TTM", 19},    {"VBW", 20},    {"VHW", 21},
        {"VTG", 22},    {"ZDA", 23},    {"SVI", 24},    {"DBS", 25},    {"GNS", 26},
        {"TMQ", 1001},  {"TID", 1002},  {"DAS", 1003},  {"LRKA", 1004}, {"LRKR", 1005},
        {"PPU", 1006},  {"RDID", 1007}, {"SXRAD", 1008}, {"AUX", 1009}, {"ADX", 1010},
        {"ADN", 1011},  {"TPSR", 1012}, {"SAT", 1013},  {"XDR", 1014},  {"YCM", 1016},
        {"GGK", 1017},  {"NDR", 1018},  {"RRT", 1019},
    };
    return table;
}

CNmea0183::CNmea0183(bool checkChecksum) : m_checkChecksum(checkChecksum) {}

CNmea0183::CNmea0183(const CNmea0183& other)
    : ObjectRoot(other),
      m_talkerId(other.m_talkerId),
      m_sentenceId(other.m_sentenceId),
      m_aisMessageType(other.m_aisMessageType),
      m_stationNumber(other.m_stationNumber),
      m_text(other.m_text),
      m_fieldsEnd(other.m_fieldsEnd),
      m_checkChecksum(other.m_checkChecksum) {}

CNmea0183& CNmea0183::operator=(const CNmea0183& other) {
    if (this != &other) {
        m_text = other.m_text;
        // Goes with the copied text: NextField trusts this index without searching again.
        m_fieldsEnd = other.m_fieldsEnd;
        m_talkerId = other.m_talkerId;
        m_sentenceId = other.m_sentenceId;
        m_aisMessageType = other.m_aisMessageType;
        m_stationNumber = other.m_stationNumber;
        m_checkChecksum = other.m_checkChecksum;
    }
    return *this;
}

CNmea0183::~CNmea0183() { Reset(); }

void CNmea0183::Reset() {
    m_text.clear();
    m_fieldsEnd = kNpos;
    m_talkerId = 0;
    m_sentenceId = 0;
    m_aisMessageType = -1;
    m_stationNumber = -1;
}

std::int32_t CNmea0183::SetSentence(const std::string& text) { return SetSentence(text.data(), text.size()); }

std::int32_t CNmea0183::SetSentence(const char* text) {
    // Constructing a std::string from a null pointer is undefined, so null takes the empty path
    // here.
    if (text == nullptr) return SetSentence(nullptr, 0);
    return SetSentence(std::string(text));
}

std::int32_t CNmea0183::SetSentence(const CByteArray& bytes) {
    return SetSentence(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::int32_t CNmea0183::SetSentence(const char* data, std::size_t count) {
    // Comes before the input test, so that null or empty input leaves an empty object with id 0
    // and not the previous sentence.
    Reset();
    if (data == nullptr || count == 0) return m_sentenceId;
    // Only the part from the last '$' on counts: a sentence that follows
    // another one, or noise, replaces what came before it.
    const std::string_view all(data, count);
    const std::size_t dollar = all.rfind('$');
    // A text without '$' is kept whole. The frame test then fails and the ids stay unknown, but
    // GetSentence still returns the text.
    if (dollar != kNpos && dollar > 0) m_text.assign(all.substr(dollar));
    else m_text.assign(all);
    // Found once: every NextField call needs it, and a search per call would
    // make a walk over the fields cost fields x length.
    m_fieldsEnd = m_text.find_first_of("*\n");
    // Must follow the m_fieldsEnd assignment, since identifying an AIS sentence calls NextField.
    return Identify();
}

std::int32_t CNmea0183::Identify() {
    if (IsFrameValid() && FitsInt(m_text.size())) {
        IdentifyTalker();
        IdentifySentence();
    }
    return m_sentenceId;
}

bool CNmea0183::IsFrameValid() const {
    const std::size_t n = m_text.size();
    // The length test comes first: it keeps n - 2 from wrapping and makes the fixed positions 1
    // and 2 read by IdentifyTalker valid.
    return n >= 8 && m_text[0] == '$' && m_text[n - 2] == '\r' && m_text[n - 1] == '\n';
}

void CNmea0183::IdentifyTalker() {
    const std::size_t comma = m_text.find(',');
    // The comma position is two more than the length of the code after "$P": "$PADN," has its
    // comma at 5 and the three-character code "ADN". With the comma elsewhere the text falls
    // through to the table, where "PT" is an ordinary talker.
    if (m_text[1] == 'P' && (comma == 5 || comma == 6 || comma == 7)) {
        m_talkerId = NMEA_TALKER_PROPRIETARY;
        return;
    }
    const std::string talker = UpperCopy(m_text, 1, 3);
    const auto& table = TalkerTable();
    const auto it = table.find(talker);
    if (it != table.end()) {
        m_talkerId = it->second;
        if (m_talkerId == NMEA_TALKER_STATION && comma != kNpos) {
            const std::size_t second = m_text.find(',', comma + 1);
            // The number must be closed by a second comma; without one the station number stays at
            // -1.
            if (second != kNpos) {
                const char* p = m_text.data() + comma + 1;
                const char* end = m_text.data() + second;
                std::int32_t value = 0;
                if (!Orv::Nmea::Scan::Int(p, end, value)) value = 0;
                const std::string_view digits(m_text.data() + comma + 1, second - comma - 1);
                // Zero also stands for a failed scan, so station 0 is accepted only from the exact
                // text "0". An empty field gives -1.
                m_stationNumber = (value == 0 && digits != "0") ? -1 : value;
            }
        }
        return;
    }
    // Reached only when the table has no match. "$12HDT," gives talker id 44 and station 1 * 10 +
    // 2 = 12.
    if (IsDigit(m_text[1]) && IsDigit(m_text[2])) {
        m_talkerId = NMEA_TALKER_STATION;
        m_stationNumber = (m_text[1] - '0') * 10 + (m_text[2] - '0');
    }
}

void CNmea0183::IdentifySentence() {
    // Where the sentence code begins: "$PADN," is read from 2 as "ADN", "$GPGGA," from 3 as "GGA".
    // A "PT" talker has its code looked up from position 6.
    const std::size_t start = m_talkerId == NMEA_TALKER_PROPRIETARY ? 2 : (m_talkerId == NMEA_TALKER_PT ? 6 : 3);
    const std::size_t comma = m_text.find(',', start);
    // The search began at start, so a comma found here is never before it and UpperCopy gets a
    // valid range. Without a comma the prefix rules below are not tried either.
    if (comma == kNpos) return;
    const auto& table = SentenceTable();
    const auto it = table.find(UpperCopy(m_text, start, comma));
    if (it != table.end()) {
        m_sentenceId = it->second;
        if (m_sentenceId == NMEA_SENTENCE_AIS) {
            int s = 0, e = 0;
            // An empty or missing first field leaves the message type at -1.
            if (NextField(0, s, e) > 0) {
                const char* p = m_text.data() + s + 1;
                std::uint32_t type = 0;
                if (Orv::Nmea::Scan::Hex(p, m_text.data() + m_text.size(), type)) {
                    m_aisMessageType = static_cast<std::int32_t>(type);
                }
            }
        }
        return;
    }
    // These rules run only after the table lookup has failed. "$ADQ1," arrives here because "AD"
    // is no listed talker and "Q1" no listed sentence. Both compare the raw text, so they are
    // case-sensitive, unlike the table.
    if (m_talkerId == NMEA_TALKER_UNKNOWN && m_text.size() > 12 && m_text.compare(1, 5, "ADQ1,") == 0) {
        m_sentenceId = NMEA_SENTENCE_ADQ1;
    } else if (m_talkerId == NMEA_TALKER_PT && m_text.find("PTPSR") != kNpos) {
        m_sentenceId = NMEA_SENTENCE_TPSR;
    }
}

bool CNmea0183::IsChecksumValid() const {
    if (!m_checkChecksum) return true;
    const std::size_t star = m_text.rfind('*');
    if (star == kNpos) return true;
    const char* p = m_text.data() + star + 1;
    std::uint32_t given = 0;
    // A star without readable digits counts as 00, so it passes only if the exclusive-or is zero
    // as well.
    if (!Orv::Nmea::Scan::Hex(p, m_text.data() + m_text.size(), given)) given = 0;
    // Bytes are taken unsigned, as the foundation's checksum does: a sentence
    // with bytes from 0x80 upwards verifies against its two digits. The
    // exclusive-or of the bytes after the first up to the star, in place.
    std::uint32_t actual = 0;
    // For "$AB*03" the loop combines 0x41 and 0x42 into 0x03, which equals the given value.
    for (std::size_t i = 1; i < star; ++i) actual ^= static_cast<unsigned char>(m_text[i]);
    return given == actual;
}

// To walk the fields, start with index 0 and pass each returned end as the next index. In
// "$GPHDT,12.5,T*" index 0 gives start 6, end 11 and length 4; index 11 then gives start 11, end
// 13 and length 1. As an empty field also returns 0, a walk must test start for -1 to find the
// end.
std::int32_t CNmea0183::NextField(int index, int& start, int& end) const {
    start = -1;
    end = -1;
    const std::size_t n = m_text.size();
    if (index < 0 || !FitsInt(n) || static_cast<std::size_t>(index) >= n) return 0;
    // The first '*' (or LF) ends the fields: a comma after it opens no field,
    // so a field never closes before it opens.
    const std::size_t stop = m_fieldsEnd;
    const std::size_t first = m_text.find(',', static_cast<std::size_t>(index));
    // A comma that is the last character has nothing after it to close a field.
    if (first == kNpos || first == n - 1 || (stop != kNpos && first > stop)) return 0;
    std::size_t close = m_text.find(',', first + 1);
    // The last field has no comma of its own before the stop, so the stop closes it. With neither,
    // the field is unterminated and counts as missing.
    if (close == kNpos || close > stop) {
        close = stop;
        if (close == kNpos) return 0;
    }
    start = static_cast<int>(first);
    end = static_cast<int>(close);
    return end - start - 1;
}

bool CNmea0183::IsSentenceType(std::string_view code) const {
    const std::size_t comma = m_text.find(',');
    // Keeps comma - code.size() from wrapping. For "$GPGGA," the comma is at 6, so "GGA" is
    // compared with the three characters from 3.
    if (comma == kNpos || comma < code.size()) return false;
    return std::string_view(m_text).substr(comma - code.size(), code.size()) == code;
}

char CNmea0183::GetCharAt(int index) const {
    if (m_text.empty()) return 0;
    if (index < 0) return m_text.back();
    if (static_cast<std::size_t>(index) >= m_text.size()) return 0;
    return m_text[static_cast<std::size_t>(index)];
}

// ---- sentence text helpers ----------------------------------------------

void CNmea0183::AppendChecksum(std::string& sentence) {
    // Computed before the star is added, so that the star and the line end stay out of the
    // checksum.
    const std::string hex = ComputeChecksum(sentence, 1, 0);
    sentence.reserve(sentence.size() + hex.size() + 3);
    sentence += '*';
    sentence += hex;
    sentence += "\r\n";
}

namespace {

// Writes degrees and decimal minutes with fixed widths, so 12 degrees 5 minutes 30 seconds becomes
// "1205.500000," as a latitude and "01205.500000," as a longitude, followed by the hemisphere
// letter.
std::string FormatDegrees(double degrees, bool latitude) {
    int deg = 0, min = 0;
    double sec = 0.0;
    char hemi = 'N';
    SplitDegreesDms(degrees, latitude, deg, min, sec, hemi);
    // The minutes are formed in single precision, as the sentences have
    // always been written.
    // (Seconds beyond a minute only come from degrees too large for an int;
    // they are capped so that the narrowing stays defined.)
    if (sec > 60.0) sec = 60.0;
    float minutes = static_cast<float>(sec) / 60.0f + static_cast<float>(min);
    // Seconds of 60, or rounding to single precision, can bring the minutes to 60, which is no
    // valid minute value. 59 minutes and 60 seconds become the next degree and 0 minutes.
    if (minutes >= 60.0f) {
        if (deg < std::numeric_limits<int>::max()) ++deg;
        minutes = 0.0f;
    }
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, latitude ? "%02d%09.6f,%c" : "%03d%09.6f,%c",
                                     deg % 360, static_cast<double>(minutes), hemi);
    // snprintf returns the length it wanted to write, which may exceed the buffer, so the copy is
    // limited to what fits.
    if (length <= 0) return std::string();
    return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer ? static_cast<std::size_t>(length)
                                                                                 : sizeof buffer - 1);
}

}  // namespace

std::string CNmea0183::FormatLatitude(double degrees) { return FormatDegrees(degrees, true); }

std::string CNmea0183::FormatLongitude(double degrees) { return FormatDegrees(degrees, false); }

const char* CNmea0183::GetQualityName(int quality) {
    switch (quality) {
        case 0: return "Fix not available or invalid";
        case 1: return "GPS, SPS Mode, fix valid";
        case 2: return "Differential, GPS SPS Mode, fix valid";
        case 3: return "GPS, PPS Mode, fix valid";
        case 4: return "RTK, fixed integers";
        case 5: return "RTK, floating integers";
        case 6: return "Estimated (dead reckoning) mode";
        case 7: return "Manual input mode";
        case 8: return "Simulator mode";
        default: return "Unknown quality indicator";
    }
}

int CNmea0183::ModeFromChar(char mode) {
    switch (mode) {
        case 'A': return 1;
        case 'D': return 2;
        case 'P': return 3;
        case 'R': return 4;
        case 'F': return 5;
        case 'E': return 6;
        case 'M': return 7;
        case 'S': return 8;
        default: return 0;
    }
}

// The position in kChars is the quality number, so the string must stay in step with ModeFromChar.
// Index 4 is 'R', and ModeFromChar('R') is 4.
char CNmea0183::CharFromMode(int quality) {
    static const char kChars[] = "NADPRFEMS";
    return (quality >= 1 && quality <= 8) ? kChars[quality] : 'N';
}

// An unlisted letter maps to 0 and so gets the text for no fix, not the one for an unknown
// quality.
const char* CNmea0183::GetModeName(char mode) { return GetQualityName(ModeFromChar(mode)); }

// Each case names the qualities that beat first. Comparing 2 with 5 gives 2, 5 with 3 gives 1, and
// 6 with 0 gives -1 because neither is in 1 to 5.
int CNmea0183::CompareModes(int first, int second) {
    const auto valid = [](int q) { return q >= 1 && q <= 5; };
    if (first == second) return valid(first) ? 0 : -1;
    switch (first) {
        case 4: return 1;
        case 5: return second == 4 ? 2 : 1;
        case 3: return (second == 4 || second == 5) ? 2 : 1;
        case 2: return (second >= 3 && second <= 5) ? 2 : 1;
        case 1: return (second >= 2 && second <= 5) ? 2 : 1;
        default: return valid(second) ? 2 : -1;
    }
}

// Unlisted letters become 3, which CharFromNavStatus writes as 'V', so such a letter does not
// survive a round trip.
int CNmea0183::NavStatusFromChar(char status) {
    switch (status) {
        case 'S': return 0;
        case 'C': return 1;
        case 'U': return 2;
        default: return 3;
    }
}

char CNmea0183::CharFromNavStatus(int status) {
    switch (status) {
        case 0: return 'S';
        case 1: return 'C';
        case 2: return 'U';
        default: return 'V';
    }
}
