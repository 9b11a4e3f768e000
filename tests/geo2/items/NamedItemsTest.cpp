/*
 * Checks the small building blocks that carry a name, an alias, an authority, a status or an
 * index. Table tests pin when two authorities are equal and which status values count as set. The
 * copy and move tests build a known item, transfer it and compare the target, and often the
 * source, field by field. A moved-from item is checked too: its strings are empty while its
 * authority code stays, and it can be assigned again.
 */
#include "geo2/items/NamedItems.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace Orv::geo2;

TEST(NamedItems, AuthorityEqualityIsByCodeAndExactName) {
    struct Case {
        authority a, b;
        bool equal;
    };
    // The rows pin the edges: -1 (no code) is not 0, letter case and a trailing blank in the name
    // both count, and a default authority equals one built from an empty name and -1.
    const Case cases[] = {
        {{"EPSG", -1}, {"EPSG", 0}, false},
        {{"EPSG", 4326}, {"EPSG", 4326}, true},
        {{"EPSG", 4326}, {"epsg", 4326}, false},
        {{"EPSG", 4326}, {"EPSG ", 4326}, false},
        {{}, {"", -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.name() + " " + std::to_string(c.a.code()) + " / " + c.b.name() + " " +
                     std::to_string(c.b.code()));
        EXPECT_EQ(c.a == c.b, c.equal);
        // The swapped comparison shows that equality does not depend on which side an authority
        // stands.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(NamedItems, DefaultAuthorityIsNone) {
    const authorized_alias_item alias_item("name", "alias");
    const authorized_status_item status_item("name");
    const authorized_index_item index_item;
    // The three items have different types, so the list needs the casts to a common base pointer;
    // the checks then read the authority through that base.
    for (const authorized_item* item :
         {static_cast<const authorized_item*>(&alias_item), static_cast<const authorized_item*>(&status_item),
          static_cast<const authorized_item*>(&index_item)}) {
        EXPECT_EQ(item->authority_name(), "");
        EXPECT_EQ(item->authority_code(), -1);
    }
    EXPECT_EQ(status_item.status(), status_none);
    // An index of -1 stands for no index, since 0 could be a real position.
    EXPECT_EQ(index_item.index(), -1);
    EXPECT_EQ(index_item.name(), "");
}

TEST(NamedItems, StatusTests) {
    struct Case {
        std::int32_t status;
        bool has_status, is_11;
    };
    // A status counts as set when it is above zero, so both 0 and -1 give false. The neighbours 1
    // and 12 show that the second test answers to exactly 11.
    const Case cases[] = {{0, false, false}, {-1, false, false}, {1, true, false}, {11, true, true}, {12, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        authorized_status_item item("datum");
        status_item<status_type_t>& base = item;  // through the virtual slots
        // Written through the base and read back through the derived item, so both must reach the
        // same stored value, also for numbers such as -1 that are cast into the enum.
        base.set_status(static_cast<status_type_t>(c.status));
        EXPECT_EQ(static_cast<std::int32_t>(item.status()), c.status);
        EXPECT_EQ(base.has_status(), c.has_status);
        EXPECT_EQ(base.is_status_11(), c.is_11);
    }
}

TEST(NamedItems, SettersStoreAsGiven) {
    authorized_alias_item item("WGS 84", "");
    item.set_authority(authority("EPSG", 4326));
    // Replaces the name alone: the code 4326 from the line before must survive.
    item.set_authority_name("ORV");
    EXPECT_EQ(item.item_authority(), authority("ORV", 4326));

    // An item is handed its own alias, so the argument may refer to the string being overwritten.
    // The text must survive, both when empty and when it holds the two UTF-8 bytes of the degree
    // sign.
    item.set_alias(item.alias());
    EXPECT_EQ(item.alias(), "");
    item.set_alias("\xC2\xB0");
    item.set_alias(item.alias());
    EXPECT_EQ(item.alias(), "\xC2\xB0");

    authorized_index_item index;
    index.set_index(7);
    EXPECT_EQ(index.index(), 7);
    // Puts the index back to the value a new item has; assign_index stores what it gets just as
    // set_index does.
    index.assign_index(-1);
    EXPECT_EQ(index.index(), -1);
}

// The known source for the copy and move blocks. Its fields are non-empty and its code is not -1,
// so a field left out of a transfer is noticed.
authorized_alias_item full_item() {
    authorized_alias_item item("degree", "\xC2\xB0");
    item.set_authority(authority("EPSG", 9102));
    return item;
}

// Used on targets and on moved-from sources alike, which is why the expected values are arguments
// rather than those of full_item.
void expect_item(const authorized_alias_item& item, const std::string& name, const std::string& alias,
                 const std::string& authority_name, std::int32_t code) {
    EXPECT_EQ(item.name(), name);
    EXPECT_EQ(item.alias(), alias);
    EXPECT_EQ(item.authority_name(), authority_name);
    EXPECT_EQ(item.authority_code(), code);
}

TEST(NamedItems, AuthorizedAliasItemCopyAndMove) {
    {
        SCOPED_TRACE("copy construction");
        const authorized_alias_item source = full_item();
        const authorized_alias_item copy(source);
        expect_item(copy, "degree", "\xC2\xB0", "EPSG", 9102);
        expect_item(source, "degree", "\xC2\xB0", "EPSG", 9102);
    }
    {
        SCOPED_TRACE("self-assignment");
        authorized_alias_item item = full_item();
        authorized_alias_item& same = item;
        // The reference names the same object, so this copy and the move below are
        // self-assignments. A move that cleared its source after taking the strings would leave
        // the item empty here.
        item = same;
        expect_item(item, "degree", "\xC2\xB0", "EPSG", 9102);
        item = std::move(same);
        expect_item(item, "degree", "\xC2\xB0", "EPSG", 9102);
    }
    {
        SCOPED_TRACE("copy assignment");
        authorized_alias_item target("meter", "m");
        const authorized_alias_item source = full_item();
        target = source;
        expect_item(target, "degree", "\xC2\xB0", "EPSG", 9102);
    }
    {
        SCOPED_TRACE("move assignment");
        authorized_alias_item target("meter", "m");
        authorized_alias_item source = full_item();
        // Longer than any small-string buffer, so the move hands over storage.
        source.set_name(std::string(64, 'n'));
        target = std::move(source);
        expect_item(target, std::string(64, 'n'), "\xC2\xB0", "EPSG", 9102);
        // After a move the three strings are empty, but the authority code is a plain number that
        // is copied and stays 9102.
        expect_item(source, "", "", "", 9102);  // NOLINT: the moved-from state is specified
        // A moved-from item must still accept a new value and be whole again.
        source = full_item();
        expect_item(source, "degree", "\xC2\xB0", "EPSG", 9102);
    }
    {
        SCOPED_TRACE("move construction");
        authorized_alias_item source = full_item();
        const authorized_alias_item target(std::move(source));
        expect_item(target, "degree", "\xC2\xB0", "EPSG", 9102);
        expect_item(source, "", "", "", 9102);  // NOLINT
    }
}

TEST(NamedItems, AuthorizedIndexItemCopyAndMove) {
    authorized_index_item source("WGS 84");
    source.set_index(3);
    source.set_authority(authority("EPSG", 6326));

    authorized_index_item copy;
    // Assigned rather than constructed, so the defaults (index -1, no authority) have to be
    // overwritten.
    copy = source;
    EXPECT_EQ(copy.name(), "WGS 84");
    EXPECT_EQ(copy.index(), 3);
    EXPECT_EQ(copy.item_authority(), authority("EPSG", 6326));

    authorized_index_item moved;
    moved = std::move(source);
    EXPECT_EQ(moved.name(), "WGS 84");
    EXPECT_EQ(moved.index(), 3);
    EXPECT_EQ(moved.item_authority(), authority("EPSG", 6326));
    EXPECT_EQ(source.name(), "");  // NOLINT
    EXPECT_EQ(source.authority_name(), "");
    // The same rule as for the alias item: the authority's name moves away and its code remains.
    EXPECT_EQ(source.authority_code(), 6326);
}

}  // namespace
