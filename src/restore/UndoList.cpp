#include "UndoList.h"

#include <thread>

#include "engine/ListFormat.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "settings/AttributeTable.h"

namespace {

// The name is taken: nothing may be written over an undo list, whose rows
// may be the only way back of an earlier run.
EUndoRefused TakenError(const AnsiString& path) {
    return EUndoRefused(EUndoRefused::Reason::Taken, FormatOne(Sjis("取り消しリスト %s は既に存在します。取り消しリストは置き換えません。別の名前を指定してください"), path));
}

}  // namespace

std::size_t UndoList::IdentityHash::operator()(const ObjectIdentity& id) const {
    std::uint64_t h = id.Volume * 0x9E3779B97F4A7C15ull;
    h ^= id.File[0] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= id.File[1] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

UndoList::UndoList(FileSystem& files, const AnsiString& path, const AnsiString& listFile) {
    // An empty name would mean a restore without its way back, which the
    // user did not ask for.
    if (path.empty()) throw EFCreateError(Sjis("取り消しリストの名前が空です"));
    // Every path of the list is full (rows as well), so that it leads back
    // from wherever it is restored.
    path_ = files.FullPath(path);
    const std::size_t cut = LastDelimiter("\\:", path_);  // one-based; 0: the current folder
    if (cut == path_.size()) throw MakeCreateError(path_);  // names a folder, not a file
    if (cut > 1 && path_[cut - 1] == '\\') {
        // "C:\x" lies in "C:\"; "C:\d\x" in "C:\d".
        const AnsiString folder = path_.substr(0, (cut >= 2 && path_[cut - 2] == ':') ? cut : cut - 1);
        const std::uint32_t attributes = files.GetAttributes(folder);
        if (attributes == fileattr::Invalid || !(attributes & fileattr::Directory))
            throw MakeCreateError(path_, Sjis("フォルダがありません"));
    }
    const std::uint32_t existing = files.GetAttributes(path_);
    if (existing != fileattr::Invalid) {
        if (existing & fileattr::Directory) throw MakeCreateError(path_);
        ObjectIdentity undoId, listId;
        if (files.Identify(path_, undoId) && files.Identify(listFile, listId) && undoId == listId)
            throw EUndoRefused(EUndoRefused::Reason::IsTheList,
                               FormatOne(Sjis("取り消しリスト %s は復元するリストそのものです"), path_));
        throw TakenError(path_);
    }
    file_ = files.CreateNewFile(path_);
    if (!file_) throw TakenError(path_);  // made by someone else a moment ago
    file_->Append(listformat::HeaderLine(ListKind::Absolute) + "\r\n");
}

UndoList::Pending UndoList::Add(FileSystem& files, const AnsiString& path, std::uint32_t word,
                                const Identity* identity) {
    Identity id;
    if (identity) id = *identity;
    else id.Known = files.Identify(path, id.Id);
    {
        // An object with its row needs nothing more, not even its full path.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (id.Known && seen_.count(id.Id)) return Pending();
    }
    const AnsiString full = files.FullPath(path);
    // Another worker's open row ends within microseconds on a local disk
    // (its append and its object's first change): looked at for a while
    // before sleeping, as a sleep and a wake-up cost more than that row.
    for (int look = 0; look < OpenLooks && openNow_.load(std::memory_order_relaxed); ++look)
        std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !open_; });
    if (id.Known ? !seen_.insert(id.Id).second : !seenPaths_.insert(full).second) return Pending();
    const std::size_t cut = LastDelimiter("\\", full);
    row_.assign(1, '"');
    row_.append(full, cut, AnsiString::npos);
    row_ += "\",\"";
    row_ += full;
    row_ += "\",,";
    for (const AttributeInfo& a : AttributeTable)
        if (word & a.Bit) row_ += a.Letter;
    row_ += "\r\n";
    openIdentity_ = id;
    openPath_ = full;
    openStart_ = file_->Size();
    open_ = true;
    openNow_ = true;
    // The open row is this thread's alone until it ends: no other Add
    // appends meanwhile, so the file is written outside the lock.
    lock.unlock();
    try {
        file_->Append(row_);
    } catch (...) {
        lock.lock();
        WithdrawOpen();
        lock.unlock();
        released_.notify_all();
        throw;
    }
    ++rows_;
    return Pending(this);
}

void UndoList::WithdrawOpen() {
    if (openIdentity_.Known) seen_.erase(openIdentity_.Id);
    else seenPaths_.erase(openPath_);
    open_ = false;
    openNow_ = false;
    if (file_->Size() == openStart_) return;  // the row never got there
    try {
        file_->CutTo(openStart_);
        --rows_;
    } catch (const Exception&) {
        // The row stays: it gives the object the attributes it still has,
        // which harms nothing, where stopping the run here would.
    }
}

void UndoList::Pending::Withdraw() {
    if (!list_) return;
    {
        const std::lock_guard<std::mutex> lock(list_->mutex_);
        list_->WithdrawOpen();
    }
    list_->released_.notify_all();
    list_ = nullptr;
}

void UndoList::Pending::Release() {
    if (!list_) return;
    {
        const std::lock_guard<std::mutex> lock(list_->mutex_);
        list_->open_ = false;
        list_->openNow_ = false;
    }
    list_->released_.notify_all();
    list_ = nullptr;
}

void UndoList::Close() { file_->Close(); }
