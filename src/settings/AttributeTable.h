#pragma once
// The six attributes in their fixed order R H S A C E: letter, bit of the
// attribute word and the policy that governs it. The walk, the restore, the
// switches and the dialog all take them from here.

#include <array>
#include <cstdint>

#include "OptionSet.h"
#include "platform/files/FileSystem.h"

struct AttributeInfo {
    char Letter;
    std::uint32_t Bit;
    AttributePolicy AttributesSet::*Policy;
};

inline constexpr std::array<AttributeInfo, 6> AttributeTable = {{
    {'R', fileattr::ReadOnly, &AttributesSet::ReadOnly},
    {'H', fileattr::Hidden, &AttributesSet::Hidden},
    {'S', fileattr::System, &AttributesSet::System},
    {'A', fileattr::Archive, &AttributesSet::Archive},
    {'C', fileattr::Compressed, &AttributesSet::Compressed},
    {'E', fileattr::Encrypted, &AttributesSet::Encrypted},
}};

// Every bit a list can carry.
inline constexpr std::uint32_t ListedAttributeBits = fileattr::ReadOnly | fileattr::Hidden | fileattr::System |
                                                     fileattr::Archive | fileattr::Compressed | fileattr::Encrypted;
