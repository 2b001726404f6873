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
// The same texts with the file and the system's reason after them, for the
// writes whose failure a user has to act on (a full disk, a lost share).
EFCreateError MakeCreateError(const AnsiString& path, const AnsiString& reason);
EWriteError MakeWriteError(const AnsiString& path, const AnsiString& reason);
// A file that changed while it was read in pieces: what was read is no
// longer one state of it.
Exception MakeChangedWhileReadError(const AnsiString& path);
EListError MakeListIndexError(long long index);
