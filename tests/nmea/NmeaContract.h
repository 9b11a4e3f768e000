#pragma once
// The sentence class contract as one parameterized test (each file of
// sentence classes instantiates NmeaContract with a table of its classes),
// tables of sentences against the values of their getters, and the checks of
// a written sentence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nmea/NmeaBase.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

namespace NmeaTest {

// Decodes body (framed with its checksum) into object and returns Decode's answer.
inline int DecodeInto(CNmeaBase& object, const std::string& body) {
    CNmea0183 sentence(true);
    sentence.SetSentence(Framed(body));
    return object.Decode(sentence);
}

struct ContractCase {
    const char* name;
    std::function<std::unique_ptr<CNmeaBase>()> make;
    const char* className;
    std::string full;          // every field present
    std::uint32_t fullFlags;
    std::string empty;         // every field empty
    int emptyResult;
    std::uint32_t emptyFlags = 0;  // bits that empty fields set (XDR's unit)
};

inline void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

inline std::string ContractCaseName(const ::testing::TestParamInfo<ContractCase>& info) {
    return std::string(info.param.name);
}

class NmeaContract : public ::testing::TestWithParam<ContractCase> {};

// A written sentence: no NUL byte inside, framed, of the given sentence id,
// and its checksum verifies. Returns it as read by the tokenizer.
inline CNmea0183 ExpectWrittenSentence(const std::string& text, std::int32_t id) {
    EXPECT_EQ(text.find('\0'), std::string::npos) << "a NUL byte inside the sentence";
    CNmea0183 sentence(true);
    EXPECT_EQ(sentence.SetSentence(text), id) << text;
    EXPECT_EQ(sentence.GetSentence(), text) << "the whole text is one sentence";
    EXPECT_TRUE(sentence.IsChecksumValid()) << text;
    return sentence;
}

// ---- tables of sentences --------------------------------------------------

// got holds exactly the values of expected; every other getter answers false.
inline void ExpectFields(const Fields& got, const Fields& expected) {
    for (const auto& [key, value] : expected) EXPECT_EQ(got.count(key), 1u) << "no getter " << key;
    for (const auto& [key, value] : got) {
        const auto it = expected.find(key);
        if (it == expected.end() || !it->second) {
            EXPECT_FALSE(value.has_value()) << key << " should be absent";
            continue;
        }
        if (!value) {
            ADD_FAILURE() << key << " should be present";
            continue;
        }
        const Field& want = *it->second;
        if (!want.isText && !value->isText) {
            EXPECT_NEAR(value->number, want.number, 1e-9 * std::max(1.0, std::fabs(want.number))) << key;
        } else {
            EXPECT_EQ(*value, want) << key;
        }
    }
}

// One sentence of a table: its body (framed with its checksum when decoded),
// Decode's answer, the presence bits and the values of the set bits.
struct Row {
    std::string body;
    std::uint32_t flags;
    Fields values;
    int result = 1;
};

template <class T>
void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        T object;
        EXPECT_EQ(DecodeInto(object, row.body), row.result);
        EXPECT_EQ(object.GetFieldFlags(), row.flags);
        ExpectFields(Read(object), row.values);
    }
}

}  // namespace NmeaTest
