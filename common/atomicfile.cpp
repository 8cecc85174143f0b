#include "common/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h> // renameat2
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace r206 {

namespace {

// ---------------------------------------------------------------------------------------
// Temporary files removed when SIGINT or SIGTERM ends the process. The handler may only
// read what is complete: a slot is claimed (1), filled, then published (2).

constexpr int kSlots = 64;

struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 holds a temporary file, 3 a folder
    char path[PATH_MAX]{};
};

// Constant-initialised (zero pages in .bss): loading the library touches none of it.
constinit Slot g_slots[kSlots];

/// Removes a folder and the files in it with async-signal-safe calls only.
void removeFolderInSignal(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(struct dirent64) static char buffer[8192];
        for (ssize_t n; (n = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                const char* name = entry->d_name;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    ::unlinkat(fd, name, 0);
                at += entry->d_reclen;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

extern "C" void removeTemporariesAndDie(int signal)
{
    for (auto& slot : g_slots) {
        const int state = slot.state.load();
        if (state == 2)
            ::unlink(slot.path);
        else if (state == 3)
            removeFolderInSignal(slot.path);
    }
    // The handler was installed with SA_RESETHAND: the signal's default action follows.
    ::raise(signal);
}

void installSignalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0)
                continue;
            if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
                continue; // the program handles (or ignores) it itself
            struct sigaction action {};
            action.sa_handler = &removeTemporariesAndDie;
            sigemptyset(&action.sa_mask);
            sigaddset(&action.sa_mask, SIGINT);
            sigaddset(&action.sa_mask, SIGTERM);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

int registerTemporary(const std::string& path, bool folder = false)
{
    if (path.size() >= PATH_MAX)
        return -1;
    installSignalHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(folder ? 3 : 2);
            return i;
        }
    }
    return -1; // more files at once than slots: still removed on every other path
}

void unregisterTemporary(int& slot)
{
    if (slot >= 0)
        g_slots[slot].state.store(0);
    slot = -1;
}

// ---------------------------------------------------------------------------------------

std::string errnoText(int error)
{
    return std::strerror(error);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

/// `path` with every symbolic link of its last component followed; the result may not exist.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size())
            return current; // changed under us: let open() report it
        link.resize(static_cast<std::size_t>(n));
        current = !link.empty() && link[0] == '/' ? link : folderOf(current) + link;
    }
    throw FileWriteError(path, errnoText(ELOOP));
}

std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

} // namespace

FileWriteError::FileWriteError(std::string path, std::string reason)
    : Error("Cannot write " + path + ": " + reason), path_(std::move(path)), reason_(std::move(reason))
{
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path))
{
    if (path_.empty())
        throw FileWriteError(path_, "no file name given");
    target_ = resolveLinks(path_);

    struct stat st {};
    bool replacing = false;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileWriteError(path_, "it is a folder");
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                throw FileWriteError(path_, errnoText(errno));
            direct_ = true;
            writePath_ = target_;
            return;
        }
        if (!S_ISREG(st.st_mode))
            throw FileWriteError(path_, "it is not a regular file");
        replacing = true;
    } else if (errno != ENOENT) {
        throw FileWriteError(path_, errnoText(errno));
    }

    // NAME.tmp-XXXXXX in the same folder; a name at the file system's limit is shortened.
    const std::string folder = folderOf(target_);
    std::string base = target_.substr(folder.size());
    constexpr std::size_t kSuffix = 11; // ".tmp-XXXXXX"
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = nameMax > static_cast<long>(kSuffix) ? static_cast<std::size_t>(nameMax) : 255;
    if (base.size() + kSuffix > limit)
        base.resize(limit > kSuffix ? limit - kSuffix : 0);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        writePath_ = folder + base + ".tmp-" + randomSuffix();
        fd_ = ::open(writePath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            writePath_.clear();
            throw FileWriteError(path_, errnoText(error));
        }
    }
    slot_ = registerTemporary(writePath_);
    if (replacing && ::fchmod(fd_, st.st_mode & 07777) != 0)
        fail(errnoText(errno));
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::fail(const std::string& reason)
{
    discard();
    throw FileWriteError(path_, reason);
}

void AtomicFile::write(std::string_view bytes)
{
    if (fd_ < 0)
        throw FileWriteError(path_, "the file is closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errnoText(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFile::commit()
{
    if (fd_ < 0)
        throw FileWriteError(path_, "the file is closed");
    if (!direct_ && ::fsync(fd_) != 0)
        fail(errnoText(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        fail(errnoText(error));
    }
    if (direct_)
        return;
    if (::rename(writePath_.c_str(), target_.c_str()) != 0)
        fail(errnoText(errno));
    unregisterTemporary(slot_);
    writePath_.clear();
}

void AtomicFile::discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!direct_ && !writePath_.empty()) {
        ::unlink(writePath_.c_str());
        writePath_.clear();
    }
    unregisterTemporary(slot_);
}

AtomicFolder::AtomicFolder(std::string path) : path_(std::move(path))
{
    while (path_.size() > 1 && path_.back() == '/')
        path_.pop_back();
    if (path_.empty())
        throw FileWriteError(path_, "no folder name given");
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileWriteError(path_, "it is not a folder");
    } else if (errno != ENOENT) {
        throw FileWriteError(path_, errnoText(errno));
    }
    for (int attempt = 0;; ++attempt) {
        writePath_ = path_ + ".tmp-" + randomSuffix();
        if (::mkdir(writePath_.c_str(), 0777) == 0)
            break;
        if (errno != EEXIST || attempt > 100) {
            const int error = errno;
            writePath_.clear();
            throw FileWriteError(path_, errnoText(error));
        }
    }
    slot_ = registerTemporary(writePath_, true);
}

AtomicFolder::~AtomicFolder()
{
    discard();
}

void AtomicFolder::commit()
{
    if (writePath_.empty())
        throw FileWriteError(path_, "the folder is closed");
    const auto failWith = [&](int error) {
        discard();
        throw FileWriteError(path_, errnoText(error));
    };
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        ::chmod(writePath_.c_str(), st.st_mode & 07777);
    if (::rename(writePath_.c_str(), path_.c_str()) != 0) {
        if (errno != ENOTEMPTY && errno != EEXIST)
            failWith(errno);
        // The old folder holds files: swap in one step, then remove the old set.
        if (::renameat2(AT_FDCWD, writePath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0)
            failWith(errno);
        std::error_code ignored;
        std::filesystem::remove_all(writePath_, ignored);
    }
    unregisterTemporary(slot_);
    writePath_.clear();
}

void AtomicFolder::discard() noexcept
{
    if (!writePath_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(writePath_, ignored);
        writePath_.clear();
    }
    unregisterTemporary(slot_);
}

void writeFileAtomically(const std::string& path, std::string_view content)
{
    AtomicFile file(path);
    file.write(content);
    file.commit();
}

bool sameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat sa {}, sb {};
    const bool hasA = ::stat(a.c_str(), &sa) == 0;
    const bool hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA && hasB)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (hasA != hasB)
        return false;
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    const auto resolve = [](const std::string& p, std::error_code& ec) {
        std::string resolved;
        try {
            resolved = resolveLinks(p);
        } catch (const FileWriteError&) {
            resolved = p;
        }
        return fs::weakly_canonical(fs::absolute(resolved, ec), ec);
    };
    const fs::path ca = resolve(a, ea);
    const fs::path cb = resolve(b, eb);
    return !ea && !eb && ca == cb;
}

} // namespace r206
