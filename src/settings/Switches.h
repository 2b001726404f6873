#pragma once
// Parsers of the command-line switches that follow the list file.

#include <cstdint>
#include <vector>

#include "OptionSet.h"
#include "platform/text/CommandLine.h"

// "/name" anywhere after the first "/", compared ignoring case; trailing
// characters are ignored (/quiet counts as "q").
bool MatchFlagSwitch(const AnsiString& arg, const AnsiString& name);
// "/name" + value at the very start of the argument; value may be empty.
bool ParseTextSwitch(const AnsiString& arg, const AnsiString& name, AnsiString& target);
// "/name" + old>new or new<old; a separator that is the value's last
// character does not count.
bool ParseConversionSwitch(const AnsiString& arg, const AnsiString& name, AnsiString& source,
                           AnsiString& replacement);
bool ParsePolicySwitch(const AnsiString& arg, const AnsiString& name, AttributesSet& attributes,
                       AttributePolicy policy);
// target = number - offset; throws EConvertError for a value that is not a
// whole number (target unchanged).
bool ParseColumnSwitch(const AnsiString& arg, const AnsiString& name, std::int32_t& target, std::int32_t offset);

// Applies one argument (index 2 or later) to `options`, trying the switch
// forms in their fixed order: the eleven of the restore, then "v" (verify)
// and "u:" (undo list).
void ApplySwitch(const AnsiString& arg, OptionSet& options);

// Where command-line argument `index` (1: the list file) carries paths, as
// ranges of its UTF-16 text: all of the list file; of the switches, what
// follows "/b:" and "/u:", and the two sides of a "/c:" conversion, split
// where ParseConversionSwitch splits it. Only ASCII names and separators
// decide, and code page 932 has them at the same characters, so these are
// the paths ApplySwitch takes from the converted argument.
std::vector<TextRange> PathRangesOfArgument(int index, std::u16string_view argument);
