/*
 * Builds the exceptions with their Japanese messages, converted by Sjis and filled in by
 * FormatOne. The functions return the exception, and the caller has to throw it.
 */
#include "Errors.h"

#include "Cp932.h"

EConvertError MakeConvertError(const AnsiString& text) {
    return EConvertError(FormatOne(Sjis("'%s' は整数ではありません"), text));
}

EFOpenError MakeOpenError(const AnsiString& path) {
    return EFOpenError(FormatOne(Sjis("ファイル %s は開けません"), path));
}

EFCreateError MakeCreateError(const AnsiString& path) {
    return EFCreateError(FormatOne(Sjis("ファイル %s を作成できません"), path));
}

EWriteError MakeWriteError() { return EWriteError(Sjis("ストリームへの書き込みエラー")); }

EListError MakeListIndexError(long long index) {
    return EListError(FormatOne(Sjis("リストのインデックスが範囲を超えています (%d)"), IntToStr(index)));
}

// The reason is appended after formatting, so a "%s" in it stays plain text.
EFCreateError MakeCreateError(const AnsiString& path, const AnsiString& reason) {
    return EFCreateError(MakeCreateError(path).Message + " (" + reason + ")");
}

EWriteError MakeWriteError(const AnsiString& path, const AnsiString& reason) {
    return EWriteError(MakeWriteError().Message + ": " + path + " (" + reason + ")");
}

// Returns the base class, so a handler for EFOpenError or EWriteError does not catch it.
Exception MakeChangedWhileReadError(const AnsiString& path) {
    return Exception(FormatOne(Sjis("ファイル %s は読み込み中に変更されました"), path));
}
