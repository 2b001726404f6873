#pragma once
// Compressed and encrypted are states of an NTFS object with operations of
// their own; an object is never both, so each step first undoes the other.
// A failed encryption call is told to the events, and the row goes on.

#include <cstdint>

#include "FileRestore.h"

// Decide from the C (E) policy, the row's letters and the first reading of
// the object, then bring the object into that state.
void RestoreCompression(FileSystem& files, RunEvents& events, const AnsiString& path, const ChangeAttributesInfo& info,
                        AttributePolicy policy);
void RestoreEncryption(FileSystem& files, RunEvents& events, const AnsiString& path, const ChangeAttributesInfo& info,
                       AttributePolicy policy);

// `word` is the first reading: the decision to act is made against it.
void SetCompressionState(FileSystem& files, RunEvents& events, const AnsiString& path, std::uint32_t word,
                         bool compressed);
void SetEncryptionState(FileSystem& files, RunEvents& events, const AnsiString& path, std::uint32_t word,
                        bool encrypted);

// The form the compression request opens: "\\?\" + path, "\\?\UNC\..." for
// a network path; relative and already prefixed paths stay as they are.
AnsiString LongPath(const AnsiString& path);
