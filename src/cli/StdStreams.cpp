/*
 * Routes the path "-" to the process's own streams and other paths to the wrapped file services.
 * Reading pulls stdin through the terminal into one buffer that the readers share, each with its
 * own position. Writing hands appended bytes straight to the terminal, and putting in place
 * flushes them.
 */
#include "StdStreams.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Errors.h"

namespace {

class HeldReadingFile : public ReadingFile {
public:
    explicit HeldReadingFile(const std::string& bytes) : bytes_(bytes) {}
    std::size_t Read(char* into, std::size_t room) override {
        // at_ never passes the size, so this cannot wrap: with 10 bytes, at_ 8 and room 4, it
        // gives 2, then 0 at the end.
        const std::size_t n = std::min(room, bytes_.size() - at_);
        std::memcpy(into, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    void Rewind() override { at_ = 0; }

private:
    // Refers to the input_ of StdStreamFiles, which must outlive this reader.
    const std::string& bytes_;
    std::size_t at_ = 0;
};

class StdoutFile : public PendingFile {
public:
    explicit StdoutFile(Terminal& terminal) : terminal_(terminal) {}
    std::uint64_t Size() const override { return size_; }
    void Append(std::string_view bytes) override {
        terminal_.OutBytes(bytes);
        size_ += bytes.size();
    }
    // What stdout took stays taken; only a list's writer cuts, and it does
    // so after a failed piece, when the run ends anyway.
    void CutTo(std::uint64_t size) override { size_ = std::min(size_, size); }
    // Append reports no failure, so a refused write surfaces here as an exception.
    void PutInPlace() override {
        if (!terminal_.FlushOutBytes()) throw MakeWriteError();
    }

private:
    Terminal& terminal_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<ReadingFile> StdStreamFiles::OpenForReading(const AnsiString& path) {
    if (path != StdStreamPath) return files_.OpenForReading(path);
    if (!read_) {
        read_ = true;
        code_ = terminal_.ReadStdin(input_);
    }
    if (code_ != 0) throw MakeOpenError(path);
    return std::make_unique<HeldReadingFile>(input_);
}

std::unique_ptr<PendingFile> StdStreamFiles::BeginFile(const AnsiString& path) {
    if (path != StdStreamPath) return files_.BeginFile(path);
    return std::make_unique<StdoutFile>(terminal_);
}
