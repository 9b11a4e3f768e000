#include "io/detail/Uring.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace Orv::IO::Provider::Network::detail {

namespace {

// Room for every completion of a pass: each buffer of every ring may come
// back before the thread looks (the kernel keeps any beyond, none lost).
constexpr unsigned kCompletionEntries = 4096;

int Setup(unsigned entries, io_uring_params& params)
{
    return static_cast<int>(::syscall(__NR_io_uring_setup, entries, &params));
}

int EnterCall(int fd, unsigned submit, unsigned wait, unsigned flags, const timespec* timeout)
{
    if (timeout == nullptr)
        return static_cast<int>(::syscall(__NR_io_uring_enter, fd, submit, wait, flags, nullptr, 0));
    __kernel_timespec ts{};
    ts.tv_sec = timeout->tv_sec;
    ts.tv_nsec = timeout->tv_nsec;
    io_uring_getevents_arg argument{};
    argument.ts = reinterpret_cast<std::uintptr_t>(&ts);
    return static_cast<int>(::syscall(__NR_io_uring_enter, fd, submit, wait, flags | IORING_ENTER_EXT_ARG,
                                      &argument, sizeof argument));
}

int Register(int fd, unsigned opcode, void* argument, unsigned count)
{
    return static_cast<int>(::syscall(__NR_io_uring_register, fd, opcode, argument, count));
}

unsigned Load(const unsigned* p)
{
    return std::atomic_ref<const unsigned>(*p).load(std::memory_order_acquire);
}

void Store(unsigned* p, unsigned value)
{
    std::atomic_ref<unsigned>(*p).store(value, std::memory_order_release);
}

unsigned char* At(void* base, std::size_t offset)
{
    return static_cast<unsigned char*>(base) + offset;
}

}  // namespace

std::unique_ptr<Uring> Uring::Open(unsigned entries, bool deferred)
{
    io_uring_params params{};
    // One thread submits and waits. The kernel finishes a receive at that
    // thread's next call or in its wait, never by interrupting it, and the
    // completions that came meanwhile are read from the queue with no call.
    // Deferred, only the thread's own calls and waits do that work, and a
    // wait is woken only once enough is there to make up what it waits for.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_CQSIZE |
                   (deferred ? IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG : IORING_SETUP_COOP_TASKRUN);
    params.cq_entries = kCompletionEntries;
    const int fd = Setup(entries, params);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Uring> ring(new Uring);
    ring->m_fd = fd;
    ring->m_deferred = deferred;
    if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0 || (params.features & IORING_FEAT_NODROP) == 0)
        return nullptr;

    ring->m_ringsBytes = std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                               params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    void* rings = ::mmap(nullptr, ring->m_ringsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                         IORING_OFF_SQ_RING);
    if (rings == MAP_FAILED)
        return nullptr;
    ring->m_rings = rings;
    ring->m_sqesBytes = params.sq_entries * sizeof(io_uring_sqe);
    void* sqes = ::mmap(nullptr, ring->m_sqesBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                        IORING_OFF_SQES);
    if (sqes == MAP_FAILED)
        return nullptr;
    ring->m_sqes = static_cast<io_uring_sqe*>(sqes);

    ring->m_sqHead = reinterpret_cast<unsigned*>(At(rings, params.sq_off.head));
    ring->m_sqTail = reinterpret_cast<unsigned*>(At(rings, params.sq_off.tail));
    ring->m_sqMask = *reinterpret_cast<unsigned*>(At(rings, params.sq_off.ring_mask));
    ring->m_sqEntries = params.sq_entries;
    ring->m_sqArray = reinterpret_cast<unsigned*>(At(rings, params.sq_off.array));
    ring->m_sqFlags = reinterpret_cast<unsigned*>(At(rings, params.sq_off.flags));
    ring->m_cqHead = reinterpret_cast<unsigned*>(At(rings, params.cq_off.head));
    ring->m_cqTail = reinterpret_cast<unsigned*>(At(rings, params.cq_off.tail));
    ring->m_cqMask = *reinterpret_cast<unsigned*>(At(rings, params.cq_off.ring_mask));
    ring->m_cqes = reinterpret_cast<io_uring_cqe*>(At(rings, params.cq_off.cqes));
    return ring;
}

Uring::~Uring()
{
    if (m_sqes != nullptr)
        ::munmap(m_sqes, m_sqesBytes);
    if (m_rings != nullptr)
        ::munmap(m_rings, m_ringsBytes);
    if (m_fd >= 0)
        ::close(m_fd);
}

io_uring_sqe& Uring::Next()
{
    // Only this thread moves the tail; the kernel moves the head as it takes.
    // The kernel reads submissions only in this thread's Enter (there is no
    // polling thread), so the tail may count this one before it is filled.
    unsigned tail = *m_sqTail;
    if (tail - Load(m_sqHead) >= m_sqEntries) {
        Enter(0);
        tail = *m_sqTail;
    }
    const unsigned index = tail & m_sqMask;
    io_uring_sqe& sqe = m_sqes[index];
    std::memset(&sqe, 0, sizeof sqe);
    m_sqArray[index] = index;
    Store(m_sqTail, tail + 1);
    ++m_queued;
    return sqe;
}

int Uring::Enter(unsigned wait, const timespec* timeout)
{
    for (;;) {
        const unsigned submit = m_queued;
        const int result =
            EnterCall(m_fd, submit, wait, wait > 0 || timeout != nullptr ? IORING_ENTER_GETEVENTS : 0u, timeout);
        if (result >= 0) {
            m_queued -= std::min(m_queued, static_cast<unsigned>(result));
            return 0;
        }
        if (errno == ETIME)
            return -ETIME;  // nothing was there to submit: the call reports the wait's end
        if (errno != EINTR)
            return -errno;
        if (wait > 0 || timeout != nullptr)
            return 0;  // a signal: the caller looks at what is there
    }
}

int Uring::Run()
{
    for (;;) {
        const int result = EnterCall(m_fd, m_queued, 0, IORING_ENTER_GETEVENTS, nullptr);
        if (result >= 0) {
            m_queued -= std::min(m_queued, static_cast<unsigned>(result));
            return 0;
        }
        if (errno != EINTR)
            return -errno;
    }
}

bool Uring::WorkWaiting() const
{
    return m_deferred && (std::atomic_ref<const unsigned>(*m_sqFlags).load(std::memory_order_acquire) &
                          IORING_SQ_TASKRUN) != 0;
}

bool Uring::Supports(unsigned opcode) const
{
    constexpr unsigned kOps = 256;
    const std::size_t bytes = sizeof(io_uring_probe) + kOps * sizeof(io_uring_probe_op);
    auto* probe = static_cast<io_uring_probe*>(::operator new(bytes));
    std::memset(probe, 0, bytes);
    const bool known = Register(m_fd, IORING_REGISTER_PROBE, probe, kOps) == 0 && opcode <= probe->last_op &&
                       (probe->ops[opcode].flags & IO_URING_OP_SUPPORTED) != 0;
    ::operator delete(probe);
    return known;
}

const io_uring_cqe* Uring::Peek(unsigned& head) const
{
    head = *m_cqHead;
    if (head == Load(m_cqTail))
        return nullptr;
    return &m_cqes[head & m_cqMask];
}

void Uring::Advance(unsigned head)
{
    Store(m_cqHead, head);
}

std::unique_ptr<Uring::BufferRing> Uring::MakeBufferRing(uint16_t group, unsigned entries)
{
    unsigned size = 1;
    while (size < entries)
        size *= 2;
    const std::size_t bytes = size * sizeof(io_uring_buf);
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    io_uring_buf_reg reg{};
    reg.ring_addr = reinterpret_cast<std::uintptr_t>(memory);
    reg.ring_entries = size;
    reg.bgid = group;
    if (Register(m_fd, IORING_REGISTER_PBUF_RING, &reg, 1) != 0) {
        const int error = errno;
        ::munmap(memory, bytes);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<BufferRing>(new BufferRing(*this, group, size, static_cast<io_uring_buf*>(memory)));
}

Uring::BufferRing::BufferRing(Uring& ring, uint16_t group, unsigned entries, io_uring_buf* memory)
    : m_ring(ring), m_group(group), m_entries(entries), m_memory(memory)
{
}

Uring::BufferRing::~BufferRing()
{
    io_uring_buf_reg reg{};
    reg.bgid = m_group;
    Register(m_ring.m_fd, IORING_UNREGISTER_PBUF_RING, &reg, 1);
    ::munmap(m_memory, m_entries * sizeof(io_uring_buf));
}

void Uring::BufferRing::Add(void* address, std::size_t length, uint16_t id)
{
    // Written past the tail the kernel sees, so only Publish hands it over.
    io_uring_buf& buffer = m_memory[m_tail & (m_entries - 1)];
    buffer.addr = reinterpret_cast<std::uintptr_t>(address);
    buffer.len = static_cast<uint32_t>(length);
    buffer.bid = id;
    ++m_tail;
}

void Uring::BufferRing::Publish()
{
    // The ring's tail is the first entry's last field (the kernel's layout).
    std::atomic_ref<uint16_t>(m_memory[0].resv).store(m_tail, std::memory_order_release);
}

}  // namespace Orv::IO::Provider::Network::detail
