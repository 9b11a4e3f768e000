/*
 * Checks that swap exchanges the whole state of two objects: the operation a builder has already
 * made, and the name, index and authority of an item.
 */
#include <gtest/gtest.h>

#include <memory>

#include "geo2/items/NamedItems.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;

class test_builder : public operation_builder {
public:
    void new_operation(std::unique_ptr<Orv::geo2::operation>& out) const override {
        out = std::make_unique<OrvTest::test_operation>();
    }
    std::int32_t operation_type() const override { return 1; }
};

TEST(Swap, BuilderExchangesTheHeldOperations) {
    test_builder a, b;
    // Makes a's operation now; b never makes one, so after the swap b must own this very object
    // and a must hold null.
    Orv::geo2::operation* held = a.operation();
    b.swap(a);
    EXPECT_EQ(b.cached_operation(), held);
    EXPECT_EQ(a.cached_operation(), nullptr);
}

TEST(Swap, AuthorizedIndexItemAllFourFields) {
    authorized_index_item a("WGS 84"), b("ED50");
    // The two items differ in each value set here, so one left out of the swap shows up.
    a.set_index(3);
    a.set_authority(authority("EPSG", 6326));
    b.set_index(7);
    b.set_authority(authority("ORV", 12));
    a.swap(b);
    EXPECT_EQ(a.name(), "ED50");
    EXPECT_EQ(a.index(), 7);
    EXPECT_EQ(a.item_authority(), authority("ORV", 12));
    EXPECT_EQ(b.name(), "WGS 84");
    EXPECT_EQ(b.index(), 3);
    EXPECT_EQ(b.item_authority(), authority("EPSG", 6326));
}

}  // namespace
