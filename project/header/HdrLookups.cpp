/*
 * Finds header records, and copies of them, by comparing little-endian key fields at fixed byte
 * offsets. The CHdrList look-ups scan the live entries in list order, pass by records shorter than
 * their type's size, and hand out a pointer into the entry's own payload, so the bytes stay
 * writable although the methods are const. The free functions scan a CHdrSubList of byte vectors
 * instead, where a match proves only that the compared fields lie inside the element. In both
 * families a field outside the record counts as no match, and some look-ups reduce the number they
 * are given before comparing.
 */
#include "project/header/HdrLookups.h"

#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/RecordDictionary.h"

#include <optional>
#include <vector>

using Orv::Project::LoadLE;

namespace {

// Record types of the look-ups.
constexpr std::int32_t kObject = 166;
constexpr std::int32_t kStreamer = 167;
constexpr std::int32_t kGunArray = 168;
constexpr std::int32_t kTowedBuoy = 169;
constexpr std::int32_t kObjectBase = 267;
constexpr std::int32_t kShape = 268;
constexpr std::int32_t kPipeBundle = 229;
constexpr std::int32_t kVariableNode = 201;
constexpr std::int32_t kObservation = 65;
constexpr std::int32_t kObservationSetup = 68;
constexpr std::int32_t kSimplifiedAtt = 244;
constexpr std::int32_t kFullHarmonicsAtt = 245;
constexpr std::int32_t kOldGnssPosition = 73;
constexpr std::int32_t kGnssPosition = 205;
constexpr std::int32_t kGnss = 258;
constexpr std::int32_t kNodeLink = 230;
constexpr std::int32_t kGnssSystem = 71;
constexpr std::int32_t kDredging = 207;
constexpr std::int32_t kDredging208 = 208;
constexpr std::int32_t kDredging209 = 209;
constexpr std::int32_t kDredgingKeyed = 210;
constexpr std::int32_t kDredging217 = 217;
constexpr std::int32_t kDredging225 = 225;
constexpr std::int32_t kDumping = 264;
constexpr std::int32_t kControl = 231;
constexpr std::int32_t kWaterColumn = 240;
constexpr std::int32_t kSnippets = 243;
constexpr std::int32_t kMultibeam = 220;
constexpr std::int32_t kAdcp = 262;
constexpr std::int32_t kFls = 273;
constexpr std::int32_t kRawData = 234;
constexpr std::int32_t kSinglebeam = 219;

constexpr std::size_t kDredgingKeyedCopySize = 64;

// Keeps the last four decimal digits of anything from 10000 up: 12345 gives 2345 and 10000 gives
// 0, while 9999 stays. Negative values pass unchanged, so -1 still works as a wildcard after the
// reduction.
std::int32_t ReduceNumber(std::int32_t n) { return n >= 10000 ? n % 10000 : n; }

using namespace Orv::Project::HdrScan;

// +key = id, or the first of the type for a negative id.
std::uint8_t* ByIdOrFirst(const CHdrList& list, std::int32_t type, std::size_t keyOffset, std::int32_t id) {
    // A negative id is never compared with the key field, so a record that stores a negative key
    // can be reached only by being the first whole one of its type.
    if (id < 0) return PayloadOf(FirstOfType(list, type));
    return PayloadOf(FirstEntry(list, type, [&](const sHdrEntry& e) { return KeyIs(e, keyOffset, id); }));
}

// Unlike ByIdOrFirst, a negative key has no special meaning here and must be stored in the record
// to match.
std::uint8_t* ByKey(const CHdrList& list, std::int32_t type, std::size_t keyOffset, std::int32_t key) {
    return PayloadOf(FirstEntry(list, type, [&](const sHdrEntry& e) { return KeyIs(e, keyOffset, key); }));
}

// Returns the entry rather than its payload, because callers also need the event offset kept
// beside the payload.
sHdrEntry* EntryByKey(const CHdrList& list, std::int32_t type, std::size_t keyOffset, std::int32_t key) {
    return FirstEntry(list, type, [&](const sHdrEntry& e) { return KeyIs(e, keyOffset, key); });
}

// The key must match exactly; only the sub key takes -1 as "any", in which case the first record
// with the key wins.
std::uint8_t* ByKeyAndSub(const CHdrList& list, std::int32_t type, std::size_t keyOffset, std::int32_t key,
                          std::size_t subOffset, std::int32_t sub) {
    return PayloadOf(FirstEntry(list, type, [&](const sHdrEntry& e) {
        return KeyIs(e, keyOffset, key) && KeyIsOrAny(e, subOffset, sub);
    }));
}

// Two int32 of another record, read inside its `size` bytes.
std::optional<std::pair<std::int32_t, std::int32_t>> KeysOf(const void* record, std::size_t size,
                                                            std::size_t offset) {
    // Both integers must fit: with offset 68 the record needs at least 76 bytes, with offset 4 at
    // least 12. The size is the caller's word for how much of the record is readable.
    if (!record || size < offset + 8) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(record) + offset;
    return std::make_pair(LoadLE<std::int32_t>(p), LoadLE<std::int32_t>(p + 4));
}

// The pair is sought at +4 and +8 whatever offset KeysOf read it from. Absent keys end the search
// before any record is looked at.
std::uint8_t* ByPairAt4(const CHdrList& list, std::int32_t type,
                        const std::optional<std::pair<std::int32_t, std::int32_t>>& keys) {
    if (!keys) return nullptr;
    return PayloadOf(FirstEntry(list, type, [&](const sHdrEntry& e) {
        return KeyIs(e, 4, keys->first) && KeyIs(e, 8, keys->second);
    }));
}

// ---- elements of a list of copies ----

using Element = std::vector<std::uint8_t>;

// Counterpart of the HdrScan reader for byte vectors. These overloads hide the HdrScan ones of the
// same name for later code inside this unnamed namespace, so helpers that compare sHdrEntry fields
// have to stand above this point.
std::optional<std::int32_t> IntAt(const Element& e, std::size_t offset) {
    // The size is tested first because it is unsigned and size - 4 would wrap for a shorter
    // element. For 10 bytes, offset 6 is the last one accepted.
    if (e.size() < 4 || offset > e.size() - 4) return std::nullopt;
    return LoadLE<std::int32_t>(e.data() + offset);
}

// An empty optional never equals a value, so a field outside the element fails the comparison even
// when 0 is wanted.
bool KeyIs(const Element& e, std::size_t offset, std::int32_t want) { return IntAt(e, offset) == want; }
bool KeyIsOrAny(const Element& e, std::size_t offset, std::int32_t want) {
    return want == -1 || KeyIs(e, offset, want);
}

// The result points at the start of the matching element, not at the key. No size test against the
// record type is made, so callers must check the length before reading beyond the matched fields.
template <typename Match>
const std::uint8_t* FirstElement(const CHdrSubList* list, Match&& match) {
    if (!list) return nullptr;
    for (std::size_t i = 0; i < list->GetCount(); ++i) {
        const Element& e = list->GetAt(i);
        if (match(e)) return e.data();
    }
    return nullptr;
}

// The same element of a list the caller may change.
std::uint8_t* Mutable(const std::uint8_t* p) { return const_cast<std::uint8_t*>(p); }

}  // namespace

// ---- CHdrList: look-ups ----

std::uint8_t* CHdrList::FindObjectRecord(std::int32_t id) const { return ByIdOrFirst(*this, kObject, 40, id); }
std::uint8_t* CHdrList::FindObjectBaseRecord(std::int32_t id) const { return ByIdOrFirst(*this, kObjectBase, 40, id); }

// A negative id drops n from the search as well: FindShapeRecord(-1, 5) gives the first shape
// whatever its second key is.
std::uint8_t* CHdrList::FindShapeRecord(std::int32_t id, std::int32_t n) const {
    if (id < 0) return PayloadOf(FirstOfType(*this, kShape));
    return PayloadOf(FirstEntry(*this, kShape, [&](const sHdrEntry& e) { return KeyIs(e, 0, id) && KeyIs(e, 4, n); }));
}

std::uint8_t* CHdrList::FindStreamerRecord(std::int32_t id) const { return ByIdOrFirst(*this, kStreamer, 40, id); }
std::uint8_t* CHdrList::FindGunArrayRecord(std::int32_t id) const { return ByIdOrFirst(*this, kGunArray, 40, id); }
std::uint8_t* CHdrList::FindTowedBuoyRecord(std::int32_t id) const { return ByIdOrFirst(*this, kTowedBuoy, 40, id); }
// The id of this type lies at +0, not at +40 as in the object and towed equipment look-ups.
std::uint8_t* CHdrList::FindPipeBundleRecord(std::int32_t id) const { return ByIdOrFirst(*this, kPipeBundle, 0, id); }

// The offsets are compared exactly, without tolerance, so callers must pass the very values
// stored; a NaN never matches. The reference number is compared as given, without reduction.
std::uint8_t* CHdrList::FindNodeRecordByOffsets(std::int32_t ref, float x, float y, float z) const {
    return PayloadOf(FirstEntry(*this, kVariableNode, [&](const sHdrEntry& e) {
        return KeyIs(e, 28, ref) && FloatAt(e, 32) == x && FloatAt(e, 36) == y && FloatAt(e, 40) == z;
    }));
}

// Only the argument is reduced, not the stored field: 10007 finds the record that holds 7.
std::uint8_t* CHdrList::FindNodeRecord(std::int32_t number) const {
    return ByKey(*this, kVariableNode, 4, ReduceNumber(number));
}

std::uint8_t* CHdrList::FindObservationRecord(std::int32_t id) const { return ByKey(*this, kObservation, 4, id); }
std::uint8_t* CHdrList::FindObservationSetupRecord(std::int32_t id) const {
    return ByKey(*this, kObservationSetup, 4, id);
}

// The sub key lies before the main key in these records, at +8 against +12.
std::uint8_t* CHdrList::FindSimplifiedAttRecord(std::int32_t key, std::int32_t sub) const {
    return ByKeyAndSub(*this, kSimplifiedAtt, 12, key, 8, sub);
}
std::uint8_t* CHdrList::FindFullHarmonicsAttRecord(std::int32_t key, std::int32_t sub) const {
    return ByKeyAndSub(*this, kFullHarmonicsAtt, 12, key, 8, sub);
}
// The reduction applies to the number alone; sub is compared as passed unless it is -1.
std::uint8_t* CHdrList::FindOldGnssPositionRecord(std::int32_t number, std::int32_t sub) const {
    return ByKeyAndSub(*this, kOldGnssPosition, 4, ReduceNumber(number), 8, sub);
}
std::uint8_t* CHdrList::FindGnssPositionRecord(std::int32_t number, std::int32_t sub) const {
    return ByKeyAndSub(*this, kGnssPosition, 4, ReduceNumber(number), 8, sub);
}
// Same search as for the position records, but with the two keys at +12 and +16.
std::uint8_t* CHdrList::FindGnssRecord(std::int32_t number, std::int32_t sub) const {
    return ByKeyAndSub(*this, kGnss, 12, ReduceNumber(number), 16, sub);
}

// Finds the k-th link that has the node at either end, counting from 1; -1 asks for the first.
// With links (3,7), (5,3), (9,4) and (3,8), node 3 and k = 2 give (5,3).
std::uint8_t* CHdrList::FindNodeLinkRecord(std::int32_t node, int k) const {
    if (k != -1 && k < 1) return nullptr;
    const std::int32_t number = ReduceNumber(node);
    int seen = 0;
    return PayloadOf(FirstEntry(*this, kNodeLink, [&](const sHdrEntry& e) {
        // Links of other nodes must leave before the counter is touched, otherwise k would count
        // every link. A link with the node at both ends counts once.
        if (!KeyIs(e, 0, number) && !KeyIs(e, 4, number)) return false;
        return k == -1 || ++seen == k;
    }));
}

std::uint8_t* CHdrList::FindGnssSystemRecord(std::int32_t id) const { return ByKey(*this, kGnssSystem, 0, id); }

// An exact id wins. Failing that, the record with alt at +16 is taken, and the loop runs to the
// end because the last such record counts, not the first.
std::uint8_t* CHdrList::FindGnssSystemOrDefault(std::int32_t id, std::int32_t alt) const {
    if (std::uint8_t* p = FindGnssSystemRecord(id)) return p;
    sHdrEntry* last = nullptr;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        sHdrEntry* e = GetAt(i);
        if (e->type == kGnssSystem && Whole(*e) && KeyIs(*e, 16, alt)) last = e;
    }
    return PayloadOf(last);
}

// An id of -1 gives the first whole record; other negative ids are compared literally.
std::uint8_t* CHdrList::FindDredgingRecord(std::int32_t id) const {
    return PayloadOf(FirstEntry(*this, kDredging, [&](const sHdrEntry& e) { return KeyIsOrAny(e, 0, id); }));
}

std::uint8_t* CHdrList::FindFirstDredgingRecord() const { return PayloadOf(FirstOfType(*this, kDredging)); }

// Picks the record with the greatest signed value at +44. The strict comparison keeps the earlier
// record on a tie: values 5, 9, 9 give the second record.
std::uint8_t* CHdrList::FindLatestDredgingRecord() const {
    sHdrEntry* best = nullptr;
    std::int32_t bestValue = 0;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        sHdrEntry* e = GetAt(i);
        if (e->type != kDredging || !Whole(*e)) continue;
        const auto value = IntAt(*e, 44);
        if (!value) continue;
        // The test for no best yet lets the first value in even when it is negative; the initial 0
        // never takes part in a comparison.
        if (!best || *value > bestValue) {
            best = e;
            bestValue = *value;
        }
    }
    return PayloadOf(best);
}

std::uint8_t* CHdrList::FindDredgingRecord208(std::int32_t id) const { return ByKey(*this, kDredging208, 4, id); }
std::uint8_t* CHdrList::FindDredgingRecord209(std::int32_t id) const { return ByKey(*this, kDredging209, 4, id); }
// The arguments run against the layout: a is compared at +8 and b at +4.
std::uint8_t* CHdrList::FindDredgingRecord217(std::int32_t a, std::int32_t b) const {
    return PayloadOf(
        FirstEntry(*this, kDredging217, [&](const sHdrEntry& e) { return KeyIs(e, 8, a) && KeyIs(e, 4, b); }));
}
std::uint8_t* CHdrList::FindDredgingRecord225(std::int32_t id) const { return ByKey(*this, kDredging225, 4, id); }
std::uint8_t* CHdrList::FindDumpingRecord(std::int32_t id) const { return ByKey(*this, kDumping, 4, id); }
std::uint8_t* CHdrList::FindControlRecord(std::int32_t id) const { return ByKey(*this, kControl, 4, id); }

// The event offset is written only when a record is found, so the caller's variable keeps its old
// value otherwise. A null eventOffset is allowed.
std::uint8_t* CHdrList::FindWaterColumnRecord(std::int32_t id, std::int32_t* eventOffset) const {
    return PayloadAndEventOffset(EntryByKey(*this, kWaterColumn, 4, id), eventOffset);
}
std::uint8_t* CHdrList::FindSnippetsRecord(std::int32_t id, std::int32_t* eventOffset) const {
    return PayloadAndEventOffset(EntryByKey(*this, kSnippets, 4, id), eventOffset);
}
std::uint8_t* CHdrList::FindMultibeamRecord(std::int32_t id, std::int32_t* eventOffset) const {
    return PayloadAndEventOffset(EntryByKey(*this, kMultibeam, 4, id), eventOffset);
}
std::uint8_t* CHdrList::FindAdcpRecord(std::int32_t id, std::int32_t* eventOffset) const {
    return PayloadAndEventOffset(EntryByKey(*this, kAdcp, 4, id), eventOffset);
}
std::uint8_t* CHdrList::FindRecord273(std::int32_t id, std::int32_t* eventOffset) const {
    return PayloadAndEventOffset(EntryByKey(*this, kFls, 4, id), eventOffset);
}

// The given record refers to its raw data through the pair at +68 and +72, which is matched
// against +4 and +8 of the raw data records.
std::uint8_t* CHdrList::FindRawDataRecordFor(const void* record, std::size_t size) const {
    return ByPairAt4(*this, kRawData, KeysOf(record, size, 68));
}
// Here the given record holds the pair at the same offsets as the raw data records, +4 and +8.
std::uint8_t* CHdrList::FindRawDataRecordLike(const void* record, std::size_t size) const {
    return ByPairAt4(*this, kRawData, KeysOf(record, size, 4));
}
std::uint8_t* CHdrList::FindSinglebeamRecordLike(const void* record, std::size_t size) const {
    return ByPairAt4(*this, kSinglebeam, KeysOf(record, size, 4));
}

// Gives the node at the other end of the k-th link, or -1 when there is none. For node 10003, link
// (3,7) gives 7 and link (5,3) gives 5. Raising k from 1 walks the neighbours in list order.
std::int32_t CHdrList::GetLinkedNode(std::int32_t node, int k) const {
    const std::uint8_t* link = FindNodeLinkRecord(node, k);
    if (!link) return -1;
    // A found link is a whole record, so both numbers are inside it.
    const auto from = LoadLE<std::int32_t>(link);
    const auto to = LoadLE<std::int32_t>(link + 4);
    // The stored ends hold reduced numbers, so the node must be reduced again before the
    // comparison; otherwise 10003 on link (3,7) would give 3, the node itself.
    return from == ReduceNumber(node) ? to : from;
}

// Bit 1 of which tests the end at +0 and bit 2 the end at +4, so 3 accepts either and 0 finds
// nothing. The lambda is generic because a link may be a copied element or a live entry.
bool CHdrList::IsNodeLinked(std::int32_t node, int which, const CHdrSubList* links) const {
    const std::int32_t number = ReduceNumber(node);
    auto linked = [&](const auto& link) {
        return ((which & 1) && KeyIs(link, 0, number)) || ((which & 2) && KeyIs(link, 4, number));
    };
    // A list that is passed replaces the own records entirely; even an empty one gives false
    // without falling back to them.
    if (links) return FirstElement(links, linked) != nullptr;
    // The own Node Link records are read in place rather than through
    // copies, which would pad a short record with zeros that read as links.
    return FirstEntry(*this, kNodeLink, linked) != nullptr;
}

// Replaces the contents of list with copies of the type 210 records whose +4 equals id, in their
// original order. No match leaves the list empty.
void CHdrList::CollectDredgingRecords210(std::int32_t id, CHdrSubList& list) const {
    CHdrSubList all(kDredgingKeyed, *this, kDredgingKeyedCopySize);
    list.RemoveAll();
    for (std::size_t i = 0; i < all.GetCount(); ++i) {
        // Elements can be moved out because the temporary list is dropped on return; the key is
        // tested before the move empties the element.
        if (KeyIs(all.GetAt(i), 4, id)) list.AddTail(std::move(all.GetAt(i)));
    }
}

// ---- lists of copies ----

const std::uint8_t* FindById(std::int32_t k, const CHdrSubList* list) {
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 0, k); });
}
// The cast selects the read-only overload; without it this function would call itself without end.
// Removing const from the result is allowed since the caller's list is not const. The other pairs
// below work the same way.
std::uint8_t* FindById(std::int32_t k, CHdrSubList* list) {
    return Mutable(FindById(k, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByIdPair(std::int32_t k1, std::int32_t k2, const CHdrSubList* list) {
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 0, k1) && KeyIs(e, 4, k2); });
}
std::uint8_t* FindByIdPair(std::int32_t k1, std::int32_t k2, CHdrSubList* list) {
    return Mutable(FindByIdPair(k1, k2, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByIdPairAndNumber(std::int32_t k1, std::int32_t k2, std::int32_t n, const CHdrSubList* list) {
    // Reduced once, ahead of the scan. An n of 10000 becomes 0 and so seeks a stored 0, while -1
    // stays the wildcard.
    const std::int32_t number = ReduceNumber(n);
    return FirstElement(list, [&](const Element& e) {
        return KeyIs(e, 0, k1) && KeyIs(e, 4, k2) && KeyIsOrAny(e, 8, number);
    });
}
std::uint8_t* FindByIdPairAndNumber(std::int32_t k1, std::int32_t k2, std::int32_t n, CHdrSubList* list) {
    return Mutable(FindByIdPairAndNumber(k1, k2, n, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByIdPairAndNumberAt4(std::int32_t k1, std::int32_t k2, std::int32_t n,
                                             const CHdrSubList* list) {
    const std::int32_t number = ReduceNumber(n);
    return FirstElement(list, [&](const Element& e) {
        return KeyIs(e, 4, k1) && KeyIs(e, 8, k2) && KeyIsOrAny(e, 12, number);
    });
}
std::uint8_t* FindByIdPairAndNumberAt4(std::int32_t k1, std::int32_t k2, std::int32_t n, CHdrSubList* list) {
    return Mutable(FindByIdPairAndNumberAt4(k1, k2, n, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByKeyAt4(std::int32_t k, const CHdrSubList* list) {
    // Refusing these keys up front keeps an element with a zero key field from being found by a
    // zero key.
    if (k <= 0) return nullptr;
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 4, k); });
}
std::uint8_t* FindByKeyAt4(std::int32_t k, CHdrSubList* list) {
    return Mutable(FindByKeyAt4(k, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByKeyPairAt4(std::int32_t k1, std::int32_t k2, const CHdrSubList* list) {
    // Only k1 is restricted; k2 may be zero or negative and must then match exactly.
    if (k1 <= 0) return nullptr;
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 4, k1) && KeyIs(e, 8, k2); });
}
std::uint8_t* FindByKeyPairAt4(std::int32_t k1, std::int32_t k2, CHdrSubList* list) {
    return Mutable(FindByKeyPairAt4(k1, k2, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByKeyAt12(std::int32_t k1, std::int32_t k2, const CHdrSubList* list) {
    if (k1 <= 0) return nullptr;
    // The wildcard applies to k2 alone, so -1 there gives the first element with k1 at +12.
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 12, k1) && KeyIsOrAny(e, 8, k2); });
}
std::uint8_t* FindByKeyAt12(std::int32_t k1, std::int32_t k2, CHdrSubList* list) {
    return Mutable(FindByKeyAt12(k1, k2, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByNumber(std::int32_t k, const CHdrSubList* list) {
    // The number is not reduced here: 10005 gives null, not the element numbered 5.
    if (k < 1 || k > 9999) return nullptr;
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 0, k); });
}
std::uint8_t* FindByNumber(std::int32_t k, CHdrSubList* list) {
    return Mutable(FindByNumber(k, static_cast<const CHdrSubList*>(list)));
}

const std::uint8_t* FindByKeyAt8(std::int32_t k, const CHdrSubList* list) {
    // Negative keys are allowed here, unlike in the look-ups at +4 and +12.
    if (k == 0) return nullptr;
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 8, k); });
}
std::uint8_t* FindByKeyAt8(std::int32_t k, CHdrSubList* list) {
    return Mutable(FindByKeyAt8(k, static_cast<const CHdrSubList*>(list)));
}

// The first argument belongs to the later field. Neither key is restricted, so zeros and -1 are
// compared as plain values.
const std::uint8_t* FindByKeyPairAt8(std::int32_t k1, std::int32_t k2, const CHdrSubList* list) {
    return FirstElement(list, [&](const Element& e) { return KeyIs(e, 8, k1) && KeyIs(e, 4, k2); });
}
std::uint8_t* FindByKeyPairAt8(std::int32_t k1, std::int32_t k2, CHdrSubList* list) {
    return Mutable(FindByKeyPairAt8(k1, k2, static_cast<const CHdrSubList*>(list)));
}
