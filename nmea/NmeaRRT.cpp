/*
 * Converts a route report between sentence text and members, holding the kind and states as small
 * integer codes. Decode and Format share the same letter tables, so a code in a table's range
 * survives a round trip. Texts pass through one cutting helper whether they come from a sentence
 * or a setter.
 */
#include "nmea/NmeaRRT.h"

#include <utility>

#include "foundation/text/StringUtils.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaRRT, CNmeaBase)

namespace {

// substr clamps the count, so a shorter or empty text is copied whole. The result owns its
// characters and does not depend on the source view.
std::string Cut(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

// The letters of a code, by value from 1 on; 0 (and any other value) is none.
constexpr std::string_view kKinds = "AQ";
constexpr std::string_view kFirstStates = "AE";
// Position is meaning here: reordering the letters would change the codes callers see, so a new
// letter belongs at the end.
constexpr std::string_view kSecondStates = "AVPN";

// 'P' stands at index 2 of "AVPN" and gives 3. The search is case-sensitive, so 'p' gives 0.
std::int32_t CodeOf(char letter, std::string_view letters) {
    const auto at = letters.find(letter);
    return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

// The inverse of CodeOf. The range test guards the index, since Set stores codes unchecked.
std::string LetterOf(std::int32_t code, std::string_view letters, const char* none) {
    if (code < 1 || code > static_cast<std::int32_t>(letters.size())) return none;
    return std::string(1, letters[static_cast<std::size_t>(code - 1)]);
}

}  // namespace

// A failed checksum returns before any member is touched, so the previous report stays complete.
int CNmeaRRT::Decode(CNmea0183& sentence) {
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    char letter = 0;
    f.First();
    // A letter outside the table does overwrite the member, with 0; that differs from an empty
    // field.
    if (f.ReadChar(letter)) m_messageKind = CodeOf(letter, kKinds);
    f.Next();
    if (f.Present()) m_firstText = Cut(f.Text(), kFirstTextWidth);
    f.Next();
    if (f.Present()) m_secondText = Cut(f.Text(), kSecondTextWidth);
    f.Next();
    if (f.Present()) m_thirdText = Cut(f.Text(), kThirdTextWidth);
    f.Next();
    if (f.ReadChar(letter)) m_firstState = CodeOf(letter, kFirstStates);
    f.Next();
    if (f.ReadChar(letter)) m_secondState = CodeOf(letter, kSecondStates);
    return 1;
}

std::string CNmeaRRT::Format(const std::string& talker) const {
    // Kind 0 is written 'M', which Decode turns back into 0 because "AQ" does not hold it.
    const std::string kind = LetterOf(m_messageKind, kKinds, "M");
    const std::string firstState = LetterOf(m_firstState, kFirstStates, "");
    const std::string secondState = LetterOf(m_secondState, kSecondStates, "");
    std::string text = Orv::printf_to_string("$%sRRT,%s,%s,%s,%s,%s,%s", talker.c_str(), kind.c_str(),
                                             m_firstText.c_str(), m_secondText.c_str(), m_thirdText.c_str(),
                                             firstState.c_str(), secondState.c_str());
    CNmea0183::AppendChecksum(text);
    return text;
}

void CNmeaRRT::SetFirstText(std::string_view text) { m_firstText = Cut(text, kFirstTextWidth); }
void CNmeaRRT::SetSecondText(std::string_view text) { m_secondText = Cut(text, kSecondTextWidth); }
void CNmeaRRT::SetThirdText(std::string_view text) { m_thirdText = Cut(text, kThirdTextWidth); }

void CNmeaRRT::Set(std::int32_t messageKind, std::string_view firstText, std::string_view secondText,
                   std::string_view thirdText, std::int32_t firstState, std::int32_t secondState) {
    // The texts are cut before any is stored: they may view this object's own.
    std::string first = Cut(firstText, kFirstTextWidth);
    std::string second = Cut(secondText, kSecondTextWidth);
    std::string third = Cut(thirdText, kThirdTextWidth);
    // Codes are kept as given: a kind of 7 is returned as 7 by its getter but written 'M'.
    m_messageKind = messageKind;
    m_firstText = std::move(first);
    m_secondText = std::move(second);
    m_thirdText = std::move(third);
    m_firstState = firstState;
    m_secondState = secondState;
}
