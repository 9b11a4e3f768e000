/*
 * Bundles the settings of a search into a small value that can be built, changed and compared at
 * compile time. Three of the words are bit sets that callers fill and query through masks; the
 * fourth is only carried along. Setters change the object itself, while the With functions leave
 * it alone and return a changed copy, so one base value can serve several searches. A default
 * object has every bit clear and so selects no pass.
 */
#pragma once
// Which passes a search over the node links runs and which link directions
// and references it accepts: four words, passed and copied by value.

#include <cstdint>

class LinkSearchOptions {
public:
    static constexpr std::uint32_t kFirstPass = 0x1;
    static constexpr std::uint32_t kFurtherPass = 0x2;
    static constexpr std::uint32_t kSecondPass = 0x4;
    // Shares its value with kFurtherPass but belongs to the accept word, so the two must not be
    // swapped between words.
    static constexpr std::uint32_t kAcceptWithoutCheck = 0x2;

    constexpr LinkSearchOptions() = default;
    constexpr LinkSearchOptions(std::uint32_t passFlags, std::uint32_t directionMask, std::uint32_t acceptFlags,
                                std::uint32_t reserved)
        : passFlags_(passFlags), directionMask_(directionMask), acceptFlags_(acceptFlags), reserved_(reserved) {}

    constexpr std::uint32_t PassFlags() const { return passFlags_; }
    constexpr std::uint32_t DirectionMask() const { return directionMask_; }
    constexpr std::uint32_t AcceptFlags() const { return acceptFlags_; }
    constexpr std::uint32_t Reserved() const { return reserved_; }
    constexpr void SetPassFlags(std::uint32_t v) { passFlags_ = v; }
    constexpr void SetDirectionMask(std::uint32_t v) { directionMask_ = v; }
    constexpr void SetAcceptFlags(std::uint32_t v) { acceptFlags_ = v; }
    constexpr void SetReserved(std::uint32_t v) { reserved_ = v; }

    // Copies with one word replaced.
    constexpr LinkSearchOptions WithPassFlags(std::uint32_t v) const { return {v, directionMask_, acceptFlags_, reserved_}; }
    constexpr LinkSearchOptions WithDirectionMask(std::uint32_t v) const { return {passFlags_, v, acceptFlags_, reserved_}; }
    constexpr LinkSearchOptions WithAcceptFlags(std::uint32_t v) const { return {passFlags_, directionMask_, v, reserved_}; }
    constexpr LinkSearchOptions WithReserved(std::uint32_t v) const { return {passFlags_, directionMask_, acceptFlags_, v}; }

    // Touches only its own bit: pass flags 0x3 become 0x7 when switched on and 0x3 again when
    // switched off.
    constexpr void SetSecondPass(bool on) { passFlags_ = on ? passFlags_ | kSecondPass : passFlags_ & ~kSecondPass; }
    constexpr void SetAcceptWithoutCheck(bool on) {
        acceptFlags_ = on ? acceptFlags_ | kAcceptWithoutCheck : acceptFlags_ & ~kAcceptWithoutCheck;
    }

    // Every bit of the mask must be set: flags 0x1 fail against mask 0x5. A mask of 0 is always
    // met.
    constexpr bool HasAllPassFlags(std::uint32_t mask) const { return (passFlags_ & mask) == mask; }
    constexpr bool HasAllDirections(std::uint32_t mask) const { return (directionMask_ & mask) == mask; }
    constexpr bool FirstPass() const { return (passFlags_ & kFirstPass) != 0; }
    constexpr bool FurtherPass() const { return (passFlags_ & kFurtherPass) != 0; }
    constexpr bool SecondPass() const { return (passFlags_ & kSecondPass) != 0; }
    constexpr bool AcceptWithoutCheck() const { return (acceptFlags_ & kAcceptWithoutCheck) != 0; }

    // Compares all four words, so two objects that differ only in the reserved word are unequal.
    constexpr bool operator==(const LinkSearchOptions&) const = default;

private:
    std::uint32_t passFlags_ = 0;
    std::uint32_t directionMask_ = 0;
    std::uint32_t acceptFlags_ = 0;
    std::uint32_t reserved_ = 0;
};
static_assert(sizeof(LinkSearchOptions) == 16, "link search options are four words");
