#pragma once
// The titles of a list's header line: written by list creation, recognised
// by list reading. Code page 932 bytes, compared byte for byte.

#include "platform/text/AnsiText.h"
#include "settings/OptionSet.h"

namespace listformat {

const AnsiString& NameTitle();              // "ファイル名"
const AnsiString& FullPathTitle();          // "ファイル名（フルパス）", what absolute lists carry
const AnsiString& AbsolutePathTitle();      // "ファイル名（絶対パス）", read as a full path too
const AnsiString& RelativePathTitle();      // "ファイル名（相対パス）"
const AnsiString& TimeTitle();              // "更新日時"
const AnsiString& AttributesTitle();        // "属性"

// The header line (without CR LF) of a list of this kind; Automatic gives
// the absolute one.
const AnsiString& HeaderLine(ListKind kind);

}  // namespace listformat
