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

namespace bench {

// Counted from every thread (the runs' workers allocate too), without a
// lock: a lock, or asking the heap a block's size, beside the heap's own
// lock made many workers under Wine spin in its critical-section waits.
struct HeapCount {
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> peak{0};
};

inline HeapCount& Heap() {
    static HeapCount count;
    return count;
}

// Each block carries the bytes asked for in a header of its own, as large
// as malloc's alignment.
constexpr std::size_t BlockHeader = alignof(std::max_align_t);

inline void CountBlock(std::size_t bytes) {
    HeapCount& h = Heap();
    const std::size_t live = h.live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = h.peak.load(std::memory_order_relaxed);
    while (live > peak && !h.peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// Bytes held now; the high-water mark starts again from here.
inline std::size_t StartHeapPeak() {
    const std::size_t live = Heap().live.load();
    Heap().peak.store(live);
    return live;
}
inline std::size_t HeapPeak() { return Heap().peak.load(); }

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
    auto* p = static_cast<unsigned char*>(std::malloc(bench::BlockHeader + n));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    bench::CountBlock(n);
    return p + bench::BlockHeader;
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
void operator delete(void* p) noexcept {
    if (!p) return;
    // By address: the compiler cannot know that p lies past a header.
    auto* block = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(p) - bench::BlockHeader);
    std::size_t n;
    std::memcpy(&n, block, sizeof n);
    bench::Heap().live.fetch_sub(n, std::memory_order_relaxed);
    std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
