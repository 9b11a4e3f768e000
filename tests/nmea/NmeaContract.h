#pragma once
// The sentence class contract as one parameterized test: each file of
// sentence classes instantiates NmeaContract with a table of its classes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "nmea/NmeaBase.h"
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

}  // namespace NmeaTest
