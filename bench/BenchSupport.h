#pragma once
// Shared by the benchmark programs: best-of timing, a count of the bytes
// the program holds on the C++ heap, with its high-water mark, and the
// process's resident size with its own high-water mark (Linux).
//
// Include from the one source file of a program: it replaces the global
// operator new and delete of that program.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

namespace bench {

// Counted from every thread (the runs' workers allocate too), without a
// lock and without asking the heap a block's size on every new and delete
// (_msize, under the heap's own lock: under Wine, whose critical-section
// waits spin, 15 workers then spent seconds spinning). A block counts the
// bytes asked for; a delete is told them (sized deallocation), and only
// one that is not asks the heap.
struct HeapCount {
    std::atomic<std::ptrdiff_t> live{0};
    std::atomic<std::ptrdiff_t> peak{0};
};

inline HeapCount& Heap() {
    static HeapCount count;
    return count;
}

inline void CountBlock(std::ptrdiff_t bytes) {
    HeapCount& h = Heap();
    const std::ptrdiff_t live = h.live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::ptrdiff_t peak = h.peak.load(std::memory_order_relaxed);
    while (live > peak && !h.peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

inline std::size_t BlockBytes(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

// Bytes held now; the high-water mark starts again from here.
inline std::size_t StartHeapPeak() {
    const std::ptrdiff_t live = std::max<std::ptrdiff_t>(0, Heap().live.load());
    Heap().peak.store(live);
    return static_cast<std::size_t>(live);
}
inline std::size_t HeapPeak() { return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, Heap().peak.load())); }

// A "VmRSS:" or "VmHWM:" field of /proc/self/status in bytes; 0 where there
// is none (not Linux).
inline std::size_t StatusBytes(const char* field) {
    std::size_t kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::strtoull(line + std::strlen(field), nullptr, 10);
        std::fclose(status);
    }
    return kb * 1024;
}

// Resident bytes now; the resident high-water mark starts again from here
// (writing 5 to clear_refs resets it). False in `reset` when it could not
// be reset: RssPeak() then counts from the program's start.
inline std::size_t StartRssPeak(bool* reset = nullptr) {
    bool done = false;
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        done = std::fputs("5", refs) >= 0;
        done = std::fclose(refs) == 0 && done;
    }
    if (reset) *reset = done;
    return StatusBytes("VmRSS:");
}
inline std::size_t RssPeak() { return StatusBytes("VmHWM:"); }

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of `runs` runs of `work`, in seconds.
template <class F>
double BestSeconds(int runs, F&& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

}  // namespace bench

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    bench::CountBlock(static_cast<std::ptrdiff_t>(n));
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, std::size_t n) noexcept {
    if (!p) return;
    bench::Heap().live.fetch_sub(static_cast<std::ptrdiff_t>(n), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p, std::size_t n) noexcept { operator delete(p, n); }
// Rare (an array of trivial elements, a buffer of the library's own): the
// heap's size of the block, at most its alignment more than was asked.
void operator delete(void* p) noexcept {
    if (p) operator delete(p, bench::BlockBytes(p));
}
void operator delete[](void* p) noexcept { operator delete(p); }
