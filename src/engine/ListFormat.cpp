/*
 * Builds the comma-separated header row of a file list from its column titles. Both header lines
 * are function-local statics, joined once on first use, so callers get a reference that stays
 * valid until the program's static objects are destroyed.
 */
#include "ListFormat.h"

#include "platform/text/Cp932.h"

namespace listformat {

const AnsiString& NameTitle() { return Sjis("ファイル名"); }
const AnsiString& FullPathTitle() { return Sjis("ファイル名（フルパス）"); }
const AnsiString& AbsolutePathTitle() { return Sjis("ファイル名（絶対パス）"); }
const AnsiString& RelativePathTitle() { return Sjis("ファイル名（相対パス）"); }
const AnsiString& TimeTitle() { return Sjis("更新日時"); }
const AnsiString& AttributesTitle() { return Sjis("属性"); }

const AnsiString& HeaderLine(ListKind kind) {
    static const AnsiString relative =
        NameTitle() + "," + RelativePathTitle() + "," + TimeTitle() + "," + AttributesTitle();
    static const AnsiString absolute = NameTitle() + "," + FullPathTitle() + "," + TimeTitle() + "," + AttributesTitle();
    return kind == ListKind::Relative ? relative : absolute;
}

}  // namespace listformat
