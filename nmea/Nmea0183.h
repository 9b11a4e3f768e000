#pragma once
// CNmea0183: one NMEA 0183 sentence as text, and the only way the system looks
// into a sentence. SetSentence cuts the text to its last '$', checks the frame
// ('$' first, CR LF last, at least 8 characters) and identifies the talker and
// the sentence from two fixed tables; IsChecksumValid verifies the '*hh'
// suffix on request; NextField finds the fields one after another.
//
// The static helpers below are what the sentence classes use to write
// sentences (checksum suffix, latitude and longitude text) and to name GNSS
// fix qualities and mode characters.
//
// The two tables are built once, on first use, and only read afterwards, so
// any thread may identify sentences; one CNmea0183 object belongs to one
// thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "foundation/bytes/ByteArray.h"
#include "nmea/NmeaRuntimeClass.h"

// Talker ids given by rule rather than by the talker table.
enum NmeaTalkerId : std::int32_t {
    NMEA_TALKER_UNKNOWN = 0,
    NMEA_TALKER_GNSS = 14,         // "GN", "GL" and "GA"
    NMEA_TALKER_GPS = 15,          // "GP"
    NMEA_TALKER_PROPRIETARY = 39,  // '$P' and a code of three to five characters
    NMEA_TALKER_PT = 43,           // "PT" outside the proprietary rule
    NMEA_TALKER_STATION = 44,      // "SP", or two decimal digits: see GetStationNumber
};

// Sentence ids of the sentence table (0 = unknown).
enum NmeaSentenceId : std::int32_t {
    NMEA_SENTENCE_UNKNOWN = 0,
    NMEA_SENTENCE_AIS = 2,
    NMEA_SENTENCE_DBT = 3,
    NMEA_SENTENCE_DPT = 4,
    NMEA_SENTENCE_DTM = 5,
    NMEA_SENTENCE_GGA = 6,
    NMEA_SENTENCE_GLL = 7,
    NMEA_SENTENCE_GST = 8,
    NMEA_SENTENCE_HDT = 9,
    NMEA_SENTENCE_HDG = 10,
    NMEA_SENTENCE_HDM = 11,
    NMEA_SENTENCE_MWD = 12,
    NMEA_SENTENCE_MWV = 13,
    NMEA_SENTENCE_OSD = 14,
    NMEA_SENTENCE_RMC = 15,
    NMEA_SENTENCE_ROT = 16,
    NMEA_SENTENCE_SNU = 17,
    NMEA_SENTENCE_TLL = 18,
    NMEA_SENTENCE_TTM = 19,
    NMEA_SENTENCE_VBW = 20,
    NMEA_SENTENCE_VHW = 21,
    NMEA_SENTENCE_VTG = 22,
    NMEA_SENTENCE_ZDA = 23,
    NMEA_SENTENCE_SVI = 24,
    NMEA_SENTENCE_DBS = 25,
    NMEA_SENTENCE_GNS = 26,
    NMEA_SENTENCE_TMQ = 1001,
    NMEA_SENTENCE_TID = 1002,
    NMEA_SENTENCE_DAS = 1003,
    NMEA_SENTENCE_LRKA = 1004,
    NMEA_SENTENCE_LRKR = 1005,
    NMEA_SENTENCE_PPU = 1006,
    NMEA_SENTENCE_RDID = 1007,
    NMEA_SENTENCE_SXRAD = 1008,
    NMEA_SENTENCE_AUX = 1009,
    NMEA_SENTENCE_ADX = 1010,
    NMEA_SENTENCE_ADN = 1011,
    NMEA_SENTENCE_TPSR = 1012,
    NMEA_SENTENCE_SAT = 1013,
    NMEA_SENTENCE_XDR = 1014,
    NMEA_SENTENCE_ADQ1 = 1015,     // by rule: a sentence that begins with "$ADQ1,"
    NMEA_SENTENCE_YCM = 1016,
    NMEA_SENTENCE_GGK = 1017,
    NMEA_SENTENCE_NDR = 1018,
    NMEA_SENTENCE_RRT = 1019,
};

class CNmea0183 : public Orv::Nmea::ObjectRoot {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmea0183)
public:
    // checkChecksum false makes IsChecksumValid always answer true.
    explicit CNmea0183(bool checkChecksum);
    CNmea0183(const CNmea0183& other);
    // Copies the other object's text, ids and checksum check.
    virtual CNmea0183& operator=(const CNmea0183& other);
    ~CNmea0183() override;

    // Resets, takes the text from its last '$' on and, when the frame holds,
    // identifies talker and sentence. Returns the sentence id (0 for a bad
    // frame or an unknown sentence). The checksum is not checked here.
    std::int32_t SetSentence(const std::string& text);
    std::int32_t SetSentence(const char* text);                     // zero-terminated; null = empty
    std::int32_t SetSentence(const char* data, std::size_t count);  // count bytes; null = empty
    std::int32_t SetSentence(const CByteArray& bytes);               // the bytes as text

    // True when checking is off, when the text has no '*', or when the
    // hexadecimal number after the last '*' equals the exclusive-or of the
    // bytes between the '$' and that '*'.
    bool IsChecksumValid() const;

    // The field after the first comma at or after index: start is that comma,
    // end the next comma (or, for the last field, the first '*' or LF of the
    // text). The first '*' or LF ends the fields: no field lies after it.
    // Returns end - start - 1, never negative, so an empty field gives 0 with
    // start and end set (end > start >= index); a missing field gives 0 with
    // both -1.
    std::int32_t NextField(int index, int& start, int& end) const;

    // The characters just before the first comma equal code (case-sensitive).
    bool IsSentenceType(std::string_view code) const;
    // The frame rule of SetSentence on the current text.
    bool IsFrameValid() const;
    // The character at index; 0 past the end or for an empty text; a negative
    // index gives the last character.
    char GetCharAt(int index) const;
    // Empties the text and sets the ids back; the checksum check stays.
    void Reset();

    std::int32_t GetTalkerId() const { return m_talkerId; }
    std::int32_t GetSentenceId() const { return m_sentenceId; }
    // Message type of an AIS sentence (its first field, hexadecimal); -1 when none.
    std::int32_t GetAisMessageType() const { return m_aisMessageType; }
    // Number that goes with talker id 44; -1 when none.
    std::int32_t GetStationNumber() const { return m_stationNumber; }
    bool GetCheckChecksum() const { return m_checkChecksum; }
    const std::string& GetSentence() const { return m_text; }
    int GetLength() const { return static_cast<int>(m_text.size()); }

    // ---- sentence text helpers -------------------------------------------
    // Replaces sentence by sentence + "*" + the two-digit exclusive-or of its
    // bytes after index 0 + CR LF.
    static void AppendChecksum(std::string& sentence);
    // "ddmm.mmmmmm,H" and "dddmm.mmmmmm,H"; minutes that come to 60 carry.
    static std::string FormatLatitude(double degrees);
    static std::string FormatLongitude(double degrees);

    static const char* GetQualityName(int quality);
    static int ModeFromChar(char mode);
    static char CharFromMode(int quality);
    static const char* GetModeName(char mode);
    // 1: first is better, 2: second is better, 0: equal and valid, -1: neither
    // valid. Valid qualities are 1 to 5, ranked 4, 5, 3, 2, 1.
    static int CompareModes(int first, int second);
    static int NavStatusFromChar(char status);
    static char CharFromNavStatus(int status);

    // The talker and sentence tables (upper-case text to id).
    static const std::map<std::string, std::int32_t>& TalkerTable();
    static const std::map<std::string, std::int32_t>& SentenceTable();

private:
    std::int32_t Identify();
    void IdentifyTalker();
    void IdentifySentence();

    std::int32_t m_talkerId = 0;
    std::int32_t m_sentenceId = 0;
    std::int32_t m_aisMessageType = -1;
    std::int32_t m_stationNumber = -1;
    std::string m_text;
    // The first '*' or LF of the text, where the fields end (npos: none).
    std::size_t m_fieldsEnd = std::string::npos;
    bool m_checkChecksum = true;
};
