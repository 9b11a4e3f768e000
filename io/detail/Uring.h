#pragma once
// A small io_uring of one thread, through the kernel's own interface: a
// submission queue, a completion queue and rings of buffers the kernel
// receives into. Made, used and dropped by one thread only (the kernel is
// told so, and refuses any other).

#include <linux/io_uring.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

namespace Orv::IO::Provider::Network::detail {

class Uring {
public:
    // A ring of `entries` submissions, on the calling thread; nullptr where
    // the system has no io_uring with what this one needs (Linux 6.0 on:
    // multishot recvmsg, rings of buffers, cancelling by descriptor).
    // `deferred`: the kernel does a request's work only when this thread
    // enters or waits (Linux 6.1 on), so that what arrives while it waits
    // for more completions than there are sockets leaves it asleep.
    static std::unique_ptr<Uring> Open(unsigned entries, bool deferred);
    ~Uring();
    Uring(const Uring&) = delete;
    Uring& operator=(const Uring&) = delete;

    // A cleared submission to fill, queued for the next Enter; never null
    // (a full queue is handed to the kernel first).
    io_uring_sqe& Next();
    // Hands over what was queued and waits for `wait` completions at least
    // (0: none), or for `timeout` where one is given. Returns 0, -ETIME when
    // the timeout passed, or a negative errno.
    int Enter(unsigned wait, const timespec* timeout = nullptr);
    // Hands over what was queued and does the work the kernel deferred to
    // this thread, without waiting.
    int Run();
    // A deferred ring has work waiting for this thread's next call.
    bool WorkWaiting() const;
    // The kernel knows the request `opcode` (asked of the kernel, once).
    bool Supports(unsigned opcode) const;
    // Calls f(const io_uring_cqe&) for each completion there, oldest first.
    template <typename F>
    void Harvest(F&& f);

    // Buffers the kernel takes in turn for a request of group `group`.
    class BufferRing {
    public:
        ~BufferRing();
        BufferRing(const BufferRing&) = delete;
        BufferRing& operator=(const BufferRing&) = delete;

        // Queued for the kernel at the next Publish. At most Entries() are
        // out at one time.
        void Add(void* address, std::size_t length, uint16_t id);
        void Publish();
        unsigned Entries() const { return m_entries; }
        uint16_t Group() const { return m_group; }

    private:
        friend class Uring;
        BufferRing(Uring& ring, uint16_t group, unsigned entries, io_uring_buf* memory);
        Uring& m_ring;
        uint16_t m_group;
        unsigned m_entries;
        io_uring_buf* m_memory;
        uint16_t m_tail = 0;
    };
    // At least `entries` buffers (rounded up to a power of two); nullptr with
    // errno set where the kernel refuses it.
    std::unique_ptr<BufferRing> MakeBufferRing(uint16_t group, unsigned entries);

private:
    Uring() = default;
    const io_uring_cqe* Peek(unsigned& head) const;
    void Advance(unsigned head);

    int m_fd = -1;
    void* m_rings = nullptr;
    std::size_t m_ringsBytes = 0;
    io_uring_sqe* m_sqes = nullptr;
    std::size_t m_sqesBytes = 0;

    unsigned* m_sqHead = nullptr;
    unsigned* m_sqTail = nullptr;
    unsigned m_sqMask = 0;
    unsigned m_sqEntries = 0;
    unsigned* m_sqArray = nullptr;
    unsigned* m_sqFlags = nullptr;
    unsigned m_queued = 0;  // filled since the last Enter
    bool m_deferred = false;

    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned m_cqMask = 0;
    io_uring_cqe* m_cqes = nullptr;
};

template <typename F>
void Uring::Harvest(F&& f)
{
    unsigned head = 0;
    while (const io_uring_cqe* cqe = Peek(head)) {
        f(*cqe);
        Advance(head + 1);
    }
}

}  // namespace Orv::IO::Provider::Network::detail
