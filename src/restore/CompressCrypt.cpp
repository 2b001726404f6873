#include "CompressCrypt.h"

#include <string>

#include "platform/files/FileSystem.h"

namespace {

constexpr std::uint16_t CompressionFormatNone = 0;
constexpr std::uint16_t CompressionFormatDefault = 1;

// "C:\..." or "\\server\...": the only names "\\?\" can carry. "\x" (the
// current drive's root), "C:x" and "x" depend on the current folder.
bool IsFullyQualified(const AnsiString& path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

}  // namespace

AnsiString LongPath(const AnsiString& path) {
    if (path.compare(0, 4, "\\\\?\\") == 0) return path;
    // "\\?\" turns off the platform's resolving of relative names; such a
    // path sent that way would never open, so it is sent as it is.
    if (!IsFullyQualified(path)) return path;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return "\\\\?\\UNC" + path.substr(1);
    return "\\\\?\\" + path;
}

void SetCompressionState(FileSystem& files, RunEvents& events, const AnsiString& path, std::uint32_t word,
                         bool compressed) {
    if (compressed) {
        SetEncryptionState(files, events, path, word, false);
        if (!(word & fileattr::Compressed)) files.SetCompression(LongPath(path), CompressionFormatDefault);
    } else if (word & fileattr::Compressed) {
        files.SetCompression(LongPath(path), CompressionFormatNone);
    }
}

void SetEncryptionState(FileSystem& files, RunEvents& events, const AnsiString& path, std::uint32_t word,
                        bool encrypted) {
    std::uint32_t error = 0;
    if (encrypted) {
        if (word & fileattr::Encrypted) return;
        SetCompressionState(files, events, path, word, false);
        if (files.Encrypt(path, error) == CryptOutcome::Failed) events.CryptFailed(error);
    } else {
        if (!(word & fileattr::Encrypted)) return;
        if (files.Decrypt(path, error) == CryptOutcome::Failed) events.CryptFailed(error);
    }
}

void RestoreCompression(FileSystem& files, RunEvents& events, const AnsiString& path, const ChangeAttributesInfo& info,
                        AttributePolicy policy) {
    SetCompressionState(files, events, path, info.FileAttributes, WantedOn(policy, info, 'C', fileattr::Compressed));
}

void RestoreEncryption(FileSystem& files, RunEvents& events, const AnsiString& path, const ChangeAttributesInfo& info,
                       AttributePolicy policy) {
    SetEncryptionState(files, events, path, info.FileAttributes, WantedOn(policy, info, 'E', fileattr::Encrypted));
}
