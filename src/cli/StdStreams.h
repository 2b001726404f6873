#pragma once
// "-" as a list: stdin for `restore -` and `verify -`, stdout for
// `record -o -`. The file services are wrapped only for such a run; every
// other path goes to the real services unchanged.

#include <string>

#include "Terminal.h"
#include "platform/files/FileSystem.h"

// The name the file services see for "-" (never a path of the user's,
// which the command line always makes absolute).
inline const char* const StdStreamPath = "-";

class StdStreamFiles : public FileSystem {
public:
    StdStreamFiles(FileSystem& files, Terminal& terminal) : files_(files), terminal_(terminal) {}

    // stdin is read whole at the first opening and kept: a run reads its
    // list more than once (its rows counted, checked, then run).
    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override;
    // stdout takes the bytes as they come; there is nothing to put in place.
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override;

    std::uint32_t GetAttributes(const AnsiString& path) override { return files_.GetAttributes(path); }
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override { return files_.SetAttributes(path, word); }
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override {
        return files_.SetCompression(longPath, format);
    }
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override { return files_.Encrypt(path, error); }
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override { return files_.Decrypt(path, error); }
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override {
        return files_.FindFirst(pattern, first);
    }
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override { return files_.CreateNewFile(path); }
    bool Identify(const AnsiString& path, ObjectIdentity& identity) override { return files_.Identify(path, identity); }
    AnsiString FullPath(const AnsiString& path) override { return files_.FullPath(path); }
    std::uint64_t VolumeOf(const AnsiString& path) override { return files_.VolumeOf(path); }
    // A worker's rows name objects, never "-": the inner services serve it.
    std::unique_ptr<FileSystem> NewWorker() override { return files_.NewWorker(); }
    void Prepare(const AnsiString& path, const std::atomic<bool>& stop) override { files_.Prepare(path, stop); }
    bool RoundTrips(const AnsiString& path) override { return files_.RoundTrips(path); }
    bool CallsOverlap(const AnsiString& path) override { return files_.CallsOverlap(path); }
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override {
        return files_.ToLocalCalendar(utcFileTime, out);
    }
    AnsiString LastFailure() const override { return files_.LastFailure(); }
    int LastFailureCode() const override { return code_ != 0 ? code_ : files_.LastFailureCode(); }
    AnsiString LastFailureReason() const override { return code_ != 0 ? AnsiString() : files_.LastFailureReason(); }
    void ClearFailure() override {
        code_ = 0;
        files_.ClearFailure();
    }

private:
    FileSystem& files_;
    Terminal& terminal_;
    bool read_ = false;
    std::string input_;
    int code_ = 0;  // of stdin that could not be read
};
