/*
 * Converts each distinct literal once and hands out references into a shared map guarded by a
 * mutex.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "Cp932.h"

const AnsiString& cp932detail::CachedLiteral(const char* utf8, std::size_t capacity) {
    const std::string_view text(utf8, static_cast<std::size_t>(std::find(utf8, utf8 + capacity, '\0') - utf8));
    static std::mutex lock;
    // A map's elements never move, so the references handed out stay valid.
    static std::map<std::string, AnsiString, std::less<>> cache;
    // Held through lookup, conversion and insertion, so threads asking for the same new text
    // convert it once.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(std::string(text), Utf8ToCp932(std::string(text))).first;
    return it->second;
}
