#include "RcTexts.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/text/Cp932.h"

namespace {

const RcText* Find(int resource, int item) {
    for (std::size_t i = 0; i < RcTextCount; ++i)
        if (RcTextTable[i].Resource == resource && RcTextTable[i].Item == item) return &RcTextTable[i];
    return nullptr;
}

}  // namespace

bool HasRcString(int resource, int item) { return Find(resource, item) != nullptr; }

const AnsiString& RcString(int resource, int item) {
    const RcText* text = Find(resource, item);
    if (!text)
        throw std::logic_error("no text " + std::to_string(item) + " in resource " + std::to_string(resource));
    // The table's texts live as long as the program: converted once.
    return cp932detail::CachedLiteral(text->Utf8, std::strlen(text->Utf8) + 1);
}

std::vector<AnsiString> RcStrings(int resource, int first, int count) {
    std::vector<AnsiString> texts;
    for (int i = 0; i < count; ++i) texts.push_back(RcString(resource, first + i));
    return texts;
}
