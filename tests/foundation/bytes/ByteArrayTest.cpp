/*
 * Checks byte-array containers, their search, split and hex routines, the free helper functions
 * and two queues against small literal arrays. The bytes() helper builds most inputs, and the
 * searches run through tables whose rows pair arguments with an expected index. The split and hex
 * tests reuse one output object over several calls, so they also show that each call replaces the
 * earlier result. The last test runs a producer thread against the test thread over the locking
 * queue and checks the order of arrival.
 */
#include "foundation/bytes/ByteArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

// Takes ints so that callers can write plain literals; the cast keeps only the low eight bits of
// each.
CByteArrayEx bytes(std::initializer_list<int> values)
{
    CByteArrayEx out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

}  // namespace

TEST(ByteArrayEx, ConstructionAndCapacity)
{
    const std::uint8_t raw[] = {1, 2, 3};
    const CByteArrayEx a(raw, 3);
    EXPECT_EQ(a, bytes({1, 2, 3}));
    // The capacity must match the length exactly, with no spare room.
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(CByteArrayEx("AB"), bytes({0x41, 0x42}));
    // The explicit length of 3 carries the zero in the middle through; a plain C string would end
    // there.
    EXPECT_EQ(CByteArrayEx(std::string("A\0B", 3)), bytes({0x41, 0, 0x42}));
    EXPECT_TRUE(CByteArrayEx(static_cast<const char*>(nullptr)).empty());

    // Created with 100 elements and cut to 3, so the assignment below has to fit the capacity to
    // the content and not to the source's earlier size.
    CByteArray big(100);
    big.resize(3);
    CByteArrayEx b;
    b = big;
    EXPECT_EQ(b.capacity(), 3u);
    EXPECT_NE(b, a);
    b.Set(raw, 3);
    EXPECT_EQ(b, a);
    // Append returns the new total length, not the number of bytes added: 3 + 0 = 3, then 3 + 2 =
    // 5.
    EXPECT_EQ(b.Append(raw, 0), 3u);
    EXPECT_EQ(b.Append(raw, 2), 5u);
    EXPECT_EQ(b, bytes({1, 2, 3, 1, 2}));
    // A null source empties the array even with a length of 4. SetByteArray, tested further down,
    // leaves its target alone in that case.
    b.Set(nullptr, 4);
    EXPECT_TRUE(b.empty());
    b.resize(2);
    EXPECT_EQ(b, bytes({0, 0}));  // growth zero-fills
}

TEST(ByteArrayEx, FindTable)
{
    const CByteArrayEx a = bytes({0x41, 0x0D, 0x0A, 0x41, 0x0D, 0x0A});
    // The byte is an int so that a failure message prints a number; a std::uint8_t would be
    // streamed as a character.
    struct Case { int byte; CByteArrayEx::Index start; bool reverse; CByteArrayEx::Index expected; };
    // 0x41 stands at 0 and 3, and 0x0A at 2 and 5. In a reverse search a start of 0 means from the
    // end, hence 5 for 0x0A. A start of 6, one past the last byte, and a negative start both find
    // nothing.
    const Case cases[] = {
        {0x41, 0, false, 0}, {0x41, 1, false, 3}, {0x41, 4, false, -1}, {0x0A, 0, true, 5},
        {0x41, 5, true, 3},  {0x41, 6, true, -1},  {0x41, -1, false, -1}, {0x42, 0, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.Find(static_cast<std::uint8_t>(c.byte), c.start, c.reverse), c.expected)
            << c.byte << " from " << c.start << (c.reverse ? " reverse" : "");
    EXPECT_EQ(CByteArrayEx().Find(0, 0, false), -1);

    // The start itself is searched: index 2 holds 0x0A and matches at once. From 3 the search
    // passes 0x41 and stops at the 0x0D at 4.
    EXPECT_EQ(a.FindOneOf(bytes({0x0A, 0x0D}), 2), 2);
    EXPECT_EQ(a.FindOneOf(bytes({0x0A, 0x0D}), 3), 4);
    EXPECT_EQ(a.FindOneOf(bytes({0x55}), 0), -1);
    EXPECT_EQ(a.FindOneOf(CByteArray{}, 0), -1);
    EXPECT_EQ(a.FindOneOf(bytes({0x41}), 6), -1);
}

TEST(ByteArrayEx, FindSequenceTable)
{
    const CByteArrayEx crlf = bytes({0x0D, 0x0A});
    struct Case { CByteArrayEx hay; CByteArrayEx seq; CByteArrayEx::Index start, span; bool reverse; CByteArrayEx::Index expected; };
    // A forward search returns the index of the last byte of the sequence, a reverse one that of
    // its first: for 41 0D 0A they give 2 and 1. In the third row 0x42 matches at index 0, but no
    // byte lies before it to match 0x41. A span of 3 passes over the pair ending at 1 and takes
    // the one ending at 4.
    const Case cases[] = {
        {bytes({0x41, 0x0D, 0x0A}), crlf, 0, -1, false, 2},
        {bytes({0x41, 0x0D, 0x0A}), crlf, 0, -1, true, 1},
        {bytes({0x42, 0x00}), bytes({0x41, 0x42}), 0, -1, true, -1},
        {bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A}), crlf, 0, 3, false, 4},  // the first is too near
        {bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A}), crlf, 0, 0, false, 1},
        {bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A}), crlf, 0, 9, false, -1},
        {bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A}), crlf, 4, -1, true, 3},
        {bytes({0x0D, 0x0A, 0x41, 0x0D}), crlf, 2, -1, false, -1},      // partial at the end
        {bytes({0x0D}), crlf, 0, -1, false, -1},
        {bytes({0x0D, 0x0A}), crlf, 2, -1, false, -1},
        {bytes({0x0D, 0x0A}), CByteArrayEx(), 0, -1, false, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.hay.FindSequence(c.seq, c.start, c.span, c.reverse), c.expected) << "case " << i;
    }
}

TEST(ByteArrayEx, SplitTable)
{
    CByteArrayExArray out;
    // The result is the number of pieces. The leading comma and the doubled one would enclose
    // empty pieces, which are dropped, so two remain.
    EXPECT_EQ(out.Split(bytes({0x2C, 0x41, 0x2C, 0x2C, 0x42}), std::uint8_t{0x2C}), 2);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41}), bytes({0x42})}));

    // An empty source gives -1 and clears the output, whereas a source made of separators alone,
    // further down, gives 0.
    EXPECT_EQ(out.Split(CByteArrayEx(), std::uint8_t{0x2C}), -1);
    EXPECT_TRUE(out.empty());

    EXPECT_EQ(out.Split(bytes({0x41, 0x42}), std::uint8_t{0x2C}), 1);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41, 0x42})}));

    // Here the second argument is a set: either byte cuts on its own. The three-argument form
    // below treats it as one sequence that must match in order.
    EXPECT_EQ(out.Split(bytes({0x41, 0x3B, 0x42, 0x2C, 0x43, 0x2C}), bytes({0x2C, 0x3B})), 3);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41}), bytes({0x42}), bytes({0x43})}));
    EXPECT_EQ(out.Split(bytes({0x41}), CByteArray{}), -1);
    EXPECT_EQ(out.Split(bytes({0x2C, 0x2C}), bytes({0x2C})), 0);

    const CByteArrayEx crlf = bytes({0x0D, 0x0A});
    EXPECT_EQ(out.Split(bytes({0x41, 0x0D, 0x0A, 0x42}), crlf, 0), 2);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41}), bytes({0x42})}));

    EXPECT_EQ(out.Split(bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A, 0x0D, 0x0A, 0x42, 0x0D, 0x0A}), crlf, -1), 2);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41}), bytes({0x42})}));

    // With a minimum span, a separator too near the previous one does not cut,
    // and the short remainder before the closing separator is kept.
    EXPECT_EQ(out.Split(bytes({0x41, 0x0D, 0x0A, 0x42, 0x43, 0x44, 0x45, 0x0D, 0x0A, 0x46}), crlf, 4), 2);
    EXPECT_EQ(out, (CByteArrayExArray{bytes({0x41, 0x0D, 0x0A, 0x42, 0x43, 0x44, 0x45}), bytes({0x46})}));

    EXPECT_EQ(out.Split(bytes({0x41}), CByteArray{}, 0), -1);
}

TEST(ByteArrayEx, HexText)
{
    std::string out = "old";
    // With 0 bytes per line the digits run on without spaces or a line break.
    bytes({0x01, 0xAB}).ToHexString(out, 0, false);
    EXPECT_EQ(out, "01AB");
    CByteArrayEx().ToHexString(out, 8, true);
    EXPECT_EQ(out, "");

    CByteArrayEx twelve;
    // Multiples of 17 give 0x00, 0x11 up to 0xBB, so each byte shows its own index twice.
    for (int i = 0; i < 12; ++i) twelve.push_back(static_cast<std::uint8_t>(i * 17));
    twelve.ToHexString(out, 8, true);
    // Each line starts with its offset in decimal and then in hex. The short last line is not
    // padded, and a space stays before each line break.
    EXPECT_EQ(out,
              " 0 00: 00 11 22 33 44 55 66 77 \n"
              " 8 08: 88 99 AA BB \n");
    twelve.ToHexString(out, 8, false);
    EXPECT_EQ(out, "00 11 22 33 44 55 66 77 \n88 99 AA BB \n");
    // The offset columns widen with the length: two places for 12 bytes, three for 100. The second
    // line starts at 64, which is 040 in hex.
    CByteArrayEx(std::string(100, 'A')).ToHexString(out, 64, true);
    EXPECT_EQ(out.substr(0, 9), "  0 000: ");
    EXPECT_EQ(out.substr(out.find('\n') + 1, 9), " 64 040: ");

    CByteArrayEx a;
    // Digits of either case are read. The pair Z1 becomes 0x00 as a whole, although its second
    // digit is valid.
    a.FromHexString("0aFfZ1");
    EXPECT_EQ(a, bytes({0x0A, 0xFF, 0x00}));
    // A last digit without a partner is dropped.
    a.FromHexString("123");
    EXPECT_EQ(a, bytes({0x12}));
    a.FromHexString("");
    EXPECT_TRUE(a.empty());
}

TEST(ByteArrayHelpers, FreeFunctions)
{
    CByteArray dst{9};
    const char raw[] = "xyz";
    EXPECT_EQ(SetByteArray(dst, nullptr, 3), 0u);
    EXPECT_EQ(dst, CByteArray{9});
    EXPECT_EQ(SetByteArray(dst, raw, 2), 2u);
    EXPECT_EQ(dst, (CByteArray{'x', 'y'}));
    EXPECT_EQ(AppendToByteArray(dst, nullptr, 5), 2u);
    EXPECT_EQ(AppendToByteArray(dst, raw, 0), 2u);
    // Without a length the text is taken up to its terminator, which is not copied: 2 + 2 = 4.
    EXPECT_EQ(AppendToByteArray(dst, "ab"), 4u);
    EXPECT_EQ(dst, (CByteArray{'x', 'y', 'a', 'b'}));
    ReverseByteArray(dst);
    EXPECT_EQ(dst, (CByteArray{'b', 'a', 'y', 'x'}));
    char buf[] = "abc";
    ReverseByteArray(buf, 3);
    EXPECT_STREQ(buf, "cba");
    ReverseByteArray(nullptr, 3);
    ReverseByteArray(buf, 0);
    EXPECT_STREQ(buf, "cba");
    CByteArray copy;
    EXPECT_EQ(CopyByteArray(copy, dst), 4u);
    EXPECT_EQ(copy, dst);
    CDWordArray dw;
    // Returns 1 for two elements, so unlike CopyByteArray the result is not a count.
    EXPECT_EQ(CopyDWordArray(dw, CDWordArray{1, 2}), 1);
    EXPECT_EQ(dw, (CDWordArray{1, 2}));
}

TEST(ByteArrayHelpers, DeepCopies)
{
    double values[2] = {1.5, 2.5};
    // The keys are invented addresses that serve only for lookup and must not be dereferenced.
    const CMapPtrToPtr src{{reinterpret_cast<void*>(1), &values[0]}, {reinterpret_cast<void*>(2), &values[1]}};
    CMapPtrToPtr dst;
    EXPECT_EQ(CopyPtrMapDeep(dst, src, 0), 0);
    EXPECT_TRUE(dst.empty());
    EXPECT_EQ(CopyPtrMapDeep(dst, src, sizeof(double)), 1);
    ASSERT_EQ(dst.size(), 2u);
    for (auto& [key, value] : dst) {
        EXPECT_NE(value, src.at(key));
        EXPECT_EQ(std::memcmp(value, src.at(key), sizeof(double)), 0);
        // Each copy is owned by the caller and is freed as an array of bytes, whatever type it
        // holds.
        delete[] static_cast<std::uint8_t*>(value);
    }

    const CPtrArray arr{&values[1], nullptr};
    // Starts longer than the source, so a size of 2 afterwards shows that the old entries were
    // replaced.
    CPtrArray out{nullptr, nullptr, nullptr};
    EXPECT_EQ(CopyPtrArrayDeep(out, arr, 0), 0);
    EXPECT_EQ(CopyPtrArrayDeep(out, arr, sizeof(double)), 1);
    ASSERT_EQ(out.size(), 2u);
    // A null entry stays null, so only out[0] has memory to free.
    EXPECT_EQ(out[1], nullptr);
    double v = 0;
    std::memcpy(&v, out[0], sizeof v);
    EXPECT_EQ(v, 2.5);
    delete[] static_cast<std::uint8_t*>(out[0]);
}

TEST(ByteArrayFifo, OrderAndEmptyRemoval)
{
    CByteArrayFifo fifo;
    EXPECT_THROW(fifo.RemoveHead(), std::invalid_argument);
    EXPECT_THROW(fifo.RemoveTail(), std::invalid_argument);
    fifo.AddTail(bytes({2}));
    fifo.AddTail(bytes({3}));
    fifo.AddHead(bytes({1}));
    EXPECT_EQ(fifo.GetCount(), 3u);
    EXPECT_EQ(fifo.RemoveHead(), bytes({1}));
    EXPECT_EQ(fifo.RemoveTail(), bytes({3}));
    EXPECT_EQ(fifo.RemoveHead(), bytes({2}));
    EXPECT_TRUE(fifo.IsEmpty());

    CByteArrayFifoSync sync;
    EXPECT_THROW(sync.RemoveHead(), std::invalid_argument);
    // The lock was released by the failed removal: another thread can use it.
    auto other = std::async(std::launch::async, [&] { return *sync.AddTail(bytes({7})); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other.get(), bytes({7}));
    sync.Lock();
    EXPECT_EQ(sync.GetCount(), 1u);
    sync.AddHead(bytes({6}));  // recursive, like a critical section
    sync.Unlock();
    EXPECT_EQ(sync.RemoveHead(), bytes({6}));
    EXPECT_EQ(sync.RemoveTail(), bytes({7}));
}

TEST(ByteArrayFifo, SyncProducerAndConsumer)
{
    CByteArrayFifoSync fifo;
    constexpr int kCount = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            CByteArrayEx item;
            item.resize(4);
            std::memcpy(item.data(), &i, 4);
            fifo.AddTail(item);
        }
    });
    int expected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (expected < kCount && std::chrono::steady_clock::now() < deadline) {
        // The check and the removal take the lock separately. That works because this thread alone
        // removes items: a queue seen as filled cannot become empty in between. With a second
        // consumer RemoveHead could throw.
        fifo.Lock();
        const bool empty = fifo.IsEmpty();
        fifo.Unlock();
        if (empty) {
            std::this_thread::yield();
            continue;
        }
        const CByteArrayEx item = fifo.RemoveHead();
        ASSERT_EQ(item.size(), 4u);
        int value = -1;
        std::memcpy(&value, item.data(), 4);
        // Comparing with a running counter catches lost, repeated and reordered items alike.
        ASSERT_EQ(value, expected);
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, kCount);
    EXPECT_TRUE(fifo.IsEmpty());
}
