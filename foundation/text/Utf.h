#pragma once
// Conversions between the text encodings the process meets.
//
//   std::string     UTF-8 (or, where a name says so, Latin-1 / Windows-1252 bytes)
//   std::u16string  UTF-16, the "wide" text of the suite (wchar_t is 32-bit here)
//   std::u32string  UTF-32
//
// The "ANSI code page" of this port is Windows-1252.
//
// Malformed input raises Orv::utf_encoding_error; a character that the target
// cannot hold because of its value raises Orv::unicode_plane_error. Over-long
// UTF-8 forms are malformed. A decoded NUL character is dropped from the
// output of the UTF-8 decoders (callers rely on that).

#include <stdexcept>
#include <string>

namespace Orv {

class utf_encoding_error : public std::runtime_error {
public:
    utf_encoding_error() : std::runtime_error("invalid UTF encoding") {}
    utf_encoding_error(const utf_encoding_error&) = default;
    utf_encoding_error& operator=(const utf_encoding_error&) = default;
};

class unicode_plane_error : public std::runtime_error {
public:
    unicode_plane_error() : std::runtime_error("character value is outside the Unicode plane") {}
    unicode_plane_error(const unicode_plane_error&) = default;
    unicode_plane_error& operator=(const unicode_plane_error&) = default;
};

std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);
// Lenient: five- and six-byte forms and encoded surrogates decode as they are.
std::u32string utf8_to_utf32(const std::string& text);
std::u32string utf16_to_utf32(const std::u16string& text);
std::string utf32_to_utf8(const std::u32string& text);
std::u16string utf32_to_utf16(const std::u32string& text);

std::string latin1_to_utf8(const std::string& latin1);
// Throws utf_encoding_error also for a character above U+00FF.
std::string utf8_to_latin1(const std::string& text);

std::u16string cp1252_to_wide(const std::string& cp1252);
std::string cp1252_to_utf8(const std::string& cp1252);
// Characters without a Windows-1252 byte are left out.
std::string utf8_to_cp1252(const std::string& text);

// The active ANSI code page (Windows-1252); never throws.
std::u16string ansi_to_wide(const std::string& ansi);
std::string ansi_to_utf8(const std::string& ansi);

// False where utf8_to_utf16 would raise either UTF error.
bool is_valid_utf8(const std::string& text);

inline std::u16string utf8_to_wide(const std::string& text) { return utf8_to_utf16(text); }
inline std::string wide_to_utf8(const std::u16string& text) { return utf16_to_utf8(text); }

// Code point of a Windows-1252 byte (WHATWG index: the five unassigned bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D give the C1 controls of the same value).
char16_t cp1252_code_point(unsigned char byte);

}  // namespace Orv

// ANSI (Windows-1252) text <-> UTF-8 for the counted-string callers.
// Empty when the text is empty.
std::string AnsiToUtf8(const std::string& ansi);
// Malformed UTF-8 sequences and characters that Windows-1252 lacks become '?',
// the code page's replacement character.
std::string Utf8ToAnsi(const std::string& utf8);
// UTF-16 into the ANSI code page: a character it cannot hold (an unpaired
// surrogate included) becomes one '?'; NUL characters are dropped as by
// Utf8ToAnsi. Never throws.
std::string WideToAnsi(const std::u16string& wide);

// Code pages understood by AnsiToWide besides 0 (the ANSI code page).
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageWindows1252 = 1252;
inline constexpr unsigned kCodePageLatin1 = 28591;
inline constexpr unsigned kCodePageUtf8 = 65001;
// Empty for a code page not listed above.
std::u16string AnsiToWide(const std::string& text, unsigned codePage = kCodePageAnsi);
