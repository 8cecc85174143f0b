#pragma once
// Writing an output file so that nobody ever sees it half-written.
//
//   r206::AtomicFile file("out/r206.pdf"); // throws r206::FileWriteError
//   file.write(bytes);                     // or write to file.descriptor(),
//                                          // or let a library open file.writePath()
//   file.commit();                         // only now does out/r206.pdf change
//
// What the path names decides how it is written:
// - "-", /dev/stdout, /dev/stderr, /dev/fd/N: the process's own stream, written as it is
//   (a pipe, a terminal, a file the shell opened, also for appending with `>>`); commit()
//   only closes our copy of the descriptor.
// - nothing yet, or a regular file: the bytes go to a temporary file in the same folder
//   ("NAME.tmp-PID-XXXXXX", PID the process's id); commit() flushes it to disk and renames
//   it over NAME in one step, so a reader sees the old file or the complete new one. The new
//   file keeps the permissions of the file it replaces (a new file: 0666 less the umask). A
//   file without write permission (for this user, or for anyone: also root) is refused.
//   The first time a process writes into a folder, the temporaries there that killed runs
//   left (their process gone, the file this user's) are removed: sweepTemporaries().
// - a symbolic link (also a chain of them, also one whose target does not exist yet): the
//   link is kept and its final target is written as above.
// - a FIFO or a character or block device (a pipe, /dev/null, a tape): written directly,
//   opened for writing without truncation; commit() only closes it.
// - a folder, a socket or a dangling link loop: refused with a FileWriteError.
// Until commit() succeeds, the temporary file is removed by discard(), by the destructor, on
// every failure, and when SIGINT or SIGTERM ends the process (after removing it the signal's
// default action runs; a handler the program installed itself is left in place).
//
// Refusing an output that is the input, or another output of the same run, is a check of
// the command that names them: sameFile() answers it, refusedOutputs() (common/
// outputcheck.h) makes the whole check.
//
// One AtomicFile is used by one thread; different files may be written from different
// threads.

#include "common/errors.h"

#include <string>
#include <string_view>

namespace r206 {

/// A file that could not be written. what() is `Não foi possível gravar o arquivo "PATH":
/// REASON` (`a pasta` for a folder): the system's words, then why — the operating system's
/// own error text when it is the one that refused.
class FileWriteError : public Error {
public:
    FileWriteError(std::string path, std::string reason, bool folder = false);
    const std::string& path() const noexcept { return path_; }
    /// Why, without the path ("No space left on device").
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

class AtomicFile {
public:
    /// Opens `path` for writing as described above; throws FileWriteError.
    explicit AtomicFile(std::string path);
    /// Discards what was written unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// The path as given.
    const std::string& path() const noexcept { return path_; }
    /// The file that changes at commit(): the path with its symbolic links followed.
    const std::string& target() const noexcept { return target_; }
    /// Where the bytes go until commit(): the temporary file, or the FIFO/device itself. A
    /// library that writes by file name (SQLite, a spreadsheet writer) opens this path.
    const std::string& writePath() const noexcept { return writePath_; }
    /// The open descriptor of writePath() (-1 after commit() or discard()); it stays owned
    /// by this object: a QFile or FILE* over it must not close it.
    int descriptor() const noexcept { return fd_; }
    /// True when the path is a FIFO or a device, written without a temporary file.
    bool isDirect() const noexcept { return direct_; }

    /// Writes all of `bytes` at the descriptor's position; throws FileWriteError (and
    /// discards) on failure.
    void write(std::string_view bytes);
    /// Makes the new content visible: flushes to disk, closes, and renames the temporary
    /// file over the target. Throws FileWriteError (and discards) on failure.
    void commit();
    /// Drops what was written: closes and removes the temporary file. Safe to call twice.
    void discard() noexcept;

private:
    [[noreturn]] void fail(const std::string& reason);

    std::string path_;
    std::string target_; // the file that changes: path_ with symbolic links resolved
    std::string writePath_;
    int fd_ = -1;
    int slot_ = -1; // entry in the list of temporary files removed on a signal
    bool direct_ = false;
};

/// A folder of files written as one: filled under a temporary name beside `path`
/// ("NAME.tmp-PID-XXXXXX", created empty) and put in the place of `path` at commit(). A missing
/// or empty folder at `path` is replaced by a rename; a folder with files is exchanged with
/// the new one in one step (renameat2 RENAME_EXCHANGE) and its old files are then removed,
/// so a reader sees the old set or the new one, never a mix. Whether an existing folder may
/// be replaced is the caller's decision. Until commit() succeeds the temporary folder and
/// its files are removed by discard(), the destructor, and SIGINT or SIGTERM.
class AtomicFolder {
public:
    explicit AtomicFolder(std::string path); // throws FileWriteError
    ~AtomicFolder();
    AtomicFolder(const AtomicFolder&) = delete;
    AtomicFolder& operator=(const AtomicFolder&) = delete;

    const std::string& path() const noexcept { return path_; }
    /// The temporary folder to write the files into.
    const std::string& writePath() const noexcept { return writePath_; }
    /// Puts the new folder in place; throws FileWriteError (and discards) on failure.
    void commit();
    /// Removes the temporary folder with its files. Safe to call twice.
    void discard() noexcept;

private:
    std::string path_;
    std::string writePath_;
    int slot_ = -1;
};

/// Removes from `folder` the temporary files and folders ("NAME.tmp-PID-XXXXXX") whose
/// process no longer exists, when they belong to this user; a live process's (also another
/// user's) and any other name are left alone. Returns how many were removed.
int sweepTemporaries(const std::string& folder);

/// Writes `content` to `path` through an AtomicFile.
void writeFileAtomically(const std::string& path, std::string_view content);

/// True when `a` and `b` name the same file: the same inode once symbolic links are followed
/// ("-" and the other stream names as what their descriptor is connected to),
/// or, when one of them does not exist yet, the same absolute path with links, "." and ".."
/// resolved. An empty path is the same as nothing.
bool sameFile(const std::string& a, const std::string& b);

} // namespace r206
