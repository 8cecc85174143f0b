#include "common/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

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

/// The descriptor a stream name stands for: "-" and /dev/stdout are 1, /dev/stderr 2,
/// /dev/fd/N and /proc/self/fd/N are N; -1 for any other path.
int streamDescriptor(const std::string& path)
{
    if (path == "-" || path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (path.size() > n && path.size() <= n + 6 && path.compare(0, n, prefix) == 0
            && path.find_first_not_of("0123456789", n) == std::string::npos)
            return std::stoi(path.substr(n));
    }
    return -1;
}

/// The temporaries of this process are NAME.tmp-PID-XXXXXX: the process id lets a later run
/// tell a file left by a killed one (its process gone) from one a live run is writing.
std::string temporaryMark()
{
    return ".tmp-" + std::to_string(::getpid()) + "-";
}

/// The process id in a temporary's name "NAME.tmp-PID-XXXXXX" (six letters or digits), or 0
/// when the name is not one of ours.
pid_t temporaryOwner(const std::string& name)
{
    if (name.size() < 7 + 6)
        return 0;
    const std::size_t dash = name.size() - 7;
    if (name[dash] != '-')
        return 0;
    for (std::size_t i = dash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return 0;
    const std::size_t mark = name.rfind(".tmp-", dash);
    if (mark == std::string::npos || mark == 0 || mark + 5 >= dash || dash - (mark + 5) > 10)
        return 0;
    long long pid = 0;
    for (std::size_t i = mark + 5; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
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

FileWriteError::FileWriteError(std::string path, std::string reason, bool folder)
    : Error(std::string(folder ? "Não foi possível gravar a pasta \"" : "Não foi possível gravar o arquivo \"") + path
            + "\": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason))
{
}

namespace {

/// Sweeps a folder the first time this process writes there (a folder of pages is written
/// file by file: it is not listed again for each one).
void sweepOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(folder.empty() ? "." : folder).second)
            return;
    }
    sweepTemporaries(folder);
}

} // namespace

int sweepTemporaries(const std::string& folder)
{
    const std::string dir = folder.empty() ? "." : folder;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing)
        return 0;
    int removed = 0;
    const uid_t me = ::geteuid();
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const pid_t owner = temporaryOwner(name);
        if (owner == 0 || owner == ::getpid())
            continue;
        // Alive (also when it is another user's process, EPERM): never touched.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me)
            continue;
        const std::string path = (folder.empty() ? std::string() : folder.back() == '/' ? folder : folder + "/") + name;
        if (S_ISREG(st.st_mode)) {
            if (::unlink(path.c_str()) == 0)
                ++removed;
        } else if (S_ISDIR(st.st_mode)) {
            std::error_code ignored;
            if (std::filesystem::remove_all(path, ignored) > 0 && !ignored)
                ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path))
{
    if (path_.empty())
        throw FileWriteError(path_, "nenhum nome de arquivo informado");
    // Standard output (and the other descriptors by name): the stream as it is, whatever it
    // is connected to; a shell's `>> FILE` keeps appending.
    if (const int stream = streamDescriptor(path_); stream >= 0) {
        fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0)
            throw FileWriteError(path_, errnoText(errno));
        direct_ = true;
        target_ = path_;
        writePath_ = "/dev/fd/" + std::to_string(fd_);
        return;
    }
    target_ = resolveLinks(path_);

    struct stat st {};
    bool replacing = false;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileWriteError(path_, "é uma pasta");
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                throw FileWriteError(path_, errnoText(errno));
            direct_ = true;
            writePath_ = target_;
            return;
        }
        if (!S_ISREG(st.st_mode))
            throw FileWriteError(path_, "não é um arquivo comum");
        // A file its owner made read-only is left alone, by every output and also for a user
        // (root) whom the system would let write it.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            throw FileWriteError(path_, errnoText(errno));
        if ((st.st_mode & 0222) == 0)
            throw FileWriteError(path_, errnoText(EACCES));
        replacing = true;
    } else if (errno != ENOENT) {
        throw FileWriteError(path_, errnoText(errno));
    }

    // NAME.tmp-PID-XXXXXX in the same folder; a name at the file system's limit is
    // shortened. Temporaries that killed runs left there go first.
    const std::string folder = folderOf(target_);
    sweepOnce(folder);
    std::string base = target_.substr(folder.size());
    const std::string mark = temporaryMark();
    const std::size_t kSuffix = mark.size() + 6; // ".tmp-PID-XXXXXX"
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = nameMax > static_cast<long>(kSuffix) ? static_cast<std::size_t>(nameMax) : 255;
    if (base.size() + kSuffix > limit)
        base.resize(limit > kSuffix ? limit - kSuffix : 0);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        writePath_ = folder + base + mark + randomSuffix();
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
        throw FileWriteError(path_, "o arquivo já foi fechado");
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
        throw FileWriteError(path_, "o arquivo já foi fechado");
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
        throw FileWriteError(path_, "nenhum nome de pasta informado", true);
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileWriteError(path_, "não é uma pasta", true);
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0)
            throw FileWriteError(path_, errnoText(errno), true);
        if ((st.st_mode & 0222) == 0)
            throw FileWriteError(path_, errnoText(EACCES), true);
    } else if (errno != ENOENT) {
        throw FileWriteError(path_, errnoText(errno), true);
    }
    sweepOnce(folderOf(path_));
    for (int attempt = 0;; ++attempt) {
        writePath_ = path_ + temporaryMark() + randomSuffix();
        if (::mkdir(writePath_.c_str(), 0777) == 0)
            break;
        if (errno != EEXIST || attempt > 100) {
            const int error = errno;
            writePath_.clear();
            throw FileWriteError(path_, errnoText(error), true);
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
        throw FileWriteError(path_, "a pasta já foi fechada", true);
    const auto failWith = [&](int error) {
        discard();
        throw FileWriteError(path_, errnoText(error), true);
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
    // A stream name is what its descriptor is connected to.
    const auto named = [](const std::string& p) {
        const int stream = streamDescriptor(p);
        return stream >= 0 ? "/proc/self/fd/" + std::to_string(stream) : p;
    };
    if (named(a) != a || named(b) != b)
        return sameFile(named(a), named(b));
    struct stat sa = {};
    struct stat sb = {};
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
