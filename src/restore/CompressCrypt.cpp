#include "CompressCrypt.h"

#include <string>

#include "platform/files/FileSystem.h"
#include "platform/ui/Forms.h"

namespace {

constexpr std::uint16_t CompressionFormatNone = 0;
constexpr std::uint16_t CompressionFormatDefault = 1;

bool Wanted(AttributePolicy policy, const ChangeAttributesInfo& info, char letter, std::uint32_t bit) {
    switch (policy) {
    case RestoreFromList: return HasAttributeLetter(info.ListAttributes, letter);
    case Unchanged: return (info.FileAttributes & bit) != 0;
    case AllOn: return true;
    default: return false;
    }
}

void ShowCryptError(std::uint32_t error) {
    Application->MessageBox("Error No.: " + std::to_string(error), Application->Title, mb::Ok);
}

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

void SetCompressionState(const AnsiString& path, std::uint32_t word, bool compressed) {
    if (compressed) {
        SetEncryptionState(path, word, false);
        if (!(word & fileattr::Compressed)) Files().SetCompression(LongPath(path), CompressionFormatDefault);
    } else if (word & fileattr::Compressed) {
        Files().SetCompression(LongPath(path), CompressionFormatNone);
    }
}

void SetEncryptionState(const AnsiString& path, std::uint32_t word, bool encrypted) {
    std::uint32_t error = 0;
    if (encrypted) {
        if (word & fileattr::Encrypted) return;
        SetCompressionState(path, word, false);
        if (Files().Encrypt(path, error) == CryptOutcome::Failed) ShowCryptError(error);
    } else {
        if (!(word & fileattr::Encrypted)) return;
        if (Files().Decrypt(path, error) == CryptOutcome::Failed) ShowCryptError(error);
    }
}

void RestoreCompression(const AnsiString& path, const ChangeAttributesInfo& info, AttributePolicy policy) {
    SetCompressionState(path, info.FileAttributes, Wanted(policy, info, 'C', fileattr::Compressed));
}

void RestoreEncryption(const AnsiString& path, const ChangeAttributesInfo& info, AttributePolicy policy) {
    SetEncryptionState(path, info.FileAttributes, Wanted(policy, info, 'E', fileattr::Encrypted));
}
