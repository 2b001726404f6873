#pragma once
// Exceptions that carry the message a user sees. They are caught where
// the program's creation step and command handlers end, and shown in the
// standard error box (TApplication::ShowException).

#include <exception>

#include "AnsiText.h"

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;  // code page 932
};

// "'%s' は整数ではありません"
class EConvertError : public Exception { using Exception::Exception; };
// "ファイル %s は開けません"
class EFOpenError : public Exception { using Exception::Exception; };
// "ファイル %s を作成できません"
class EFCreateError : public Exception { using Exception::Exception; };
// "ストリームへの書き込みエラー"
class EWriteError : public Exception { using Exception::Exception; };
// "リストのインデックスが範囲を超えています (%d)"
class EListError : public Exception { using Exception::Exception; };

EConvertError MakeConvertError(const AnsiString& text);
EFOpenError MakeOpenError(const AnsiString& path);
EFCreateError MakeCreateError(const AnsiString& path);
EWriteError MakeWriteError();
EListError MakeListIndexError(long long index);
