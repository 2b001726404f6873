#pragma once
// One RAII owner for every kind of OS handle; each kind is a one-line
// traits struct (INVALID_HANDLE_VALUE cannot be a template argument under
// GCC, so the invalid value lives in the traits).

#include <utility>

template <class Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;
    Unique() = default;
    explicit Unique(Handle h) : h_(h) {}
    ~Unique() { reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& o) noexcept : h_(o.release()) {}
    Unique& operator=(Unique&& o) noexcept {
        reset(o.release());
        return *this;
    }
    void reset(Handle h = Traits::invalid()) {
        if (h_ != Traits::invalid()) Traits::close(h_);
        h_ = h;
    }
    Handle release() { return std::exchange(h_, Traits::invalid()); }
    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::invalid(); }

private:
    Handle h_ = Traits::invalid();
};
