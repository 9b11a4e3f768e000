#pragma once
// Look-ups over plain lists of header record copies (CHdrSubList): the
// first element whose int32 key fields match, or null. An element too short
// for a key field never matches; no list gives null. "Number" keys of 10000
// or more are taken modulo 10000; a key marked "or -1" matches any value
// when it is -1. Each comes for a list that may be changed through the
// result and for a read-only list (pass a typed null for "no list").

#include <cstdint>

class CHdrSubList;

// +0 = k
std::uint8_t* FindById(std::int32_t k, CHdrSubList* list);
const std::uint8_t* FindById(std::int32_t k, const CHdrSubList* list);
// +0 = k1, +4 = k2
std::uint8_t* FindByIdPair(std::int32_t k1, std::int32_t k2, CHdrSubList* list);
const std::uint8_t* FindByIdPair(std::int32_t k1, std::int32_t k2, const CHdrSubList* list);
// +0 = k1, +4 = k2, +8 = number or -1
std::uint8_t* FindByIdPairAndNumber(std::int32_t k1, std::int32_t k2, std::int32_t n, CHdrSubList* list);
const std::uint8_t* FindByIdPairAndNumber(std::int32_t k1, std::int32_t k2, std::int32_t n, const CHdrSubList* list);
// +4 = k1, +8 = k2, +12 = number or -1 (the USBL records, type 260)
std::uint8_t* FindByIdPairAndNumberAt4(std::int32_t k1, std::int32_t k2, std::int32_t n, CHdrSubList* list);
const std::uint8_t* FindByIdPairAndNumberAt4(std::int32_t k1, std::int32_t k2, std::int32_t n,
                                             const CHdrSubList* list);
// +4 = k; none for k <= 0
std::uint8_t* FindByKeyAt4(std::int32_t k, CHdrSubList* list);
const std::uint8_t* FindByKeyAt4(std::int32_t k, const CHdrSubList* list);
// +4 = k1, +8 = k2; none for k1 <= 0
std::uint8_t* FindByKeyPairAt4(std::int32_t k1, std::int32_t k2, CHdrSubList* list);
const std::uint8_t* FindByKeyPairAt4(std::int32_t k1, std::int32_t k2, const CHdrSubList* list);
// +12 = k1, +8 = k2 or -1; none for k1 <= 0
std::uint8_t* FindByKeyAt12(std::int32_t k1, std::int32_t k2, CHdrSubList* list);
const std::uint8_t* FindByKeyAt12(std::int32_t k1, std::int32_t k2, const CHdrSubList* list);
// +0 = k; none for k outside 1..9999
std::uint8_t* FindByNumber(std::int32_t k, CHdrSubList* list);
const std::uint8_t* FindByNumber(std::int32_t k, const CHdrSubList* list);
// +8 = k; none for k = 0
std::uint8_t* FindByKeyAt8(std::int32_t k, CHdrSubList* list);
const std::uint8_t* FindByKeyAt8(std::int32_t k, const CHdrSubList* list);
// +8 = k1, +4 = k2
std::uint8_t* FindByKeyPairAt8(std::int32_t k1, std::int32_t k2, CHdrSubList* list);
const std::uint8_t* FindByKeyPairAt8(std::int32_t k1, std::int32_t k2, const CHdrSubList* list);
