#pragma once
// Between the engine's code page 932 paths and Linux's UTF-8 names, through
// iconv "CP932". Unlike the text helpers, nothing is ever substituted: a
// byte or character that has no exact counterpart makes the conversion
// fail, because a substituted "?" or a best-fit "\" would name another file.

#include <iconv.h>

#include <string>

#include "platform/files/UniqueHandle.h"
#include "platform/text/AnsiText.h"

struct IconvTraits {
    using Handle = iconv_t;
    static Handle invalid() { return reinterpret_cast<iconv_t>(-1); }
    static void close(Handle h) { iconv_close(h); }
};

class NativeNames {
public:
    // Throws std::runtime_error when the C library has no CP932 converter.
    NativeNames();

    // The Linux path of a path from a list: every "\" that is a character of
    // its own becomes "/" (a 0x5C trail byte, as in 表, stays part of its
    // character), then the bytes are converted to UTF-8. "\srv\data\a.txt"
    // is /srv/data/a.txt, "a\b.txt" is relative to the current folder.
    // False, with the reason in `why`, for a path that cannot name anything
    // here: empty, with a drive ("D:\x", "C:a"), a UNC or device path
    // ("\\srv\share", "\\?\C:\x"), a zero byte, or bytes that are no code
    // page 932 text.
    bool ToNativePath(const AnsiString& path, std::string& native, AnsiString& why);

    // The code page 932 name of a directory entry named `name` on disk.
    // False when there is none that names exactly this entry again (é has
    // no code page 932 form; U+301C and ¥ have one that reads back as
    // U+FF5E and "\"; the name is not UTF-8), or when the name holds a
    // "\", a double quote or a control character, which a list's path or
    // row cannot carry.
    bool ToListName(const std::string& name, AnsiString& out);

private:
    bool Convert(iconv_t cd, const std::string& in, std::string& out);

    Unique<IconvTraits> toUtf8_;
    Unique<IconvTraits> toCp932_;
};
