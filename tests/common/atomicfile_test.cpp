/*
 * Checks that what is written through AtomicFile, AtomicFolder and writeFileAtomically reaches its
 * target as a whole at commit, or not at all. Each test works in a scratch folder of its own, and
 * listing() then shows whether a temporary entry was left beside the target. Pipes, devices and
 * standard output cannot be replaced by a rename, so they are expected to be written directly.
 * Cases that need a fatal signal, a resource limit or another standard output run in a forked
 * child, and the parent judges them by the wait status and the files left.
 */
#include "common/atomicfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using r206::AtomicFile;
using r206::FileWriteError;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "r206-atomic-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // dir_ can be set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The unnamed stream is closed at the end of the statement, so the text has reached the file
    // when put returns.
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    /// The names in the folder, sorted, separated by blanks.
    std::string listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        // A directory iterator promises no order. Sorting lets the tests compare the whole folder
        // with one fixed string, which is empty for an empty folder.
        std::sort(names.begin(), names.end());
        std::string all;
        for (const auto& n : names)
            all += (all.empty() ? "" : " ") + n;
        return all;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, NewContentAppearsOnlyAtCommit)
{
    const std::string target = file("out.pdf");
    put(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        AtomicFile f(target);
        f.write("new ");
        f.write("content");
        EXPECT_EQ(read(target), "old") << "the target changed before commit";
        // A rename works only within one file system, so a temporary file beside its target can
        // take the target's place in one step.
        EXPECT_EQ(fs::path(f.writePath()).parent_path(), dir_);
        // For process 4711 the name contains "out.pdf.tmp-4711-". The process id lets a later run
        // tell whether the writer is still alive.
        EXPECT_NE(f.writePath().find("out.pdf.tmp-" + std::to_string(::getpid()) + "-"), std::string::npos);
        f.commit();
    }
    EXPECT_EQ(read(target), "new content");
    // The mode of the replaced file must carry over to the new one, 0640 here, whatever mode the
    // temporary file was created with.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(listing(), "out.pdf");
}

TEST_F(AtomicFileTest, NewFileGetsTheUmaskPermissions)
{
    // 0666 without the bits of 027 is 0640. The umask holds for the whole process, so it is put
    // back before anything is checked.
    const mode_t old = ::umask(027);
    r206::writeFileAtomically(file("a.tsv"), "x");
    ::umask(old);
    EXPECT_EQ(fs::status(file("a.tsv")).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(AtomicFileTest, UncommittedWritesAreDiscarded)
{
    const std::string target = file("out.tsv");
    put(target, "old");
    {
        AtomicFile f(target);
        f.write("half");
    }
    {
        AtomicFile f(file("new.tsv"));
        f.write("half");
        f.discard();
        // A second discard, and the destructor after it, must find nothing left to do.
        f.discard();
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(listing(), "out.tsv");
}

TEST_F(AtomicFileTest, SymbolicLinksAreWrittenThrough)
{
    fs::create_directory(dir_ / "real");
    put(file("real/report.pdf"), "old");
    // Link targets are relative to the link's own folder. chain.pdf leads to link.pdf and from
    // there to real/report.pdf, while dangling.pdf names a file that the write has to create
    // inside real.
    fs::create_symlink("real/report.pdf", dir_ / "link.pdf");
    fs::create_symlink("link.pdf", dir_ / "chain.pdf");
    fs::create_symlink("real/missing.pdf", dir_ / "dangling.pdf");

    r206::writeFileAtomically(file("chain.pdf"), "through a chain");
    r206::writeFileAtomically(file("dangling.pdf"), "created");

    // Had the rename hit the link's own name, a plain file would now stand in place of the link
    // and the real file would still hold "old".
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain.pdf"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.pdf"));
    EXPECT_EQ(read(file("real/report.pdf")), "through a chain");
    EXPECT_EQ(read(file("real/missing.pdf")), "created");
    EXPECT_EQ(listing(), "chain.pdf dangling.pdf link.pdf real");
}

TEST_F(AtomicFileTest, FifoIsWrittenDirectly)
{
    const std::string fifo = file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader needs its own
    // thread. Its read ends when the last writer closes the pipe, and therefore the join comes
    // after the block that owns f.
    std::thread reader([&] { received = read(fifo); });
    {
        AtomicFile f(fifo);
        EXPECT_TRUE(f.isDirect());
        EXPECT_EQ(f.writePath(), fifo);
        f.write("through the pipe");
        f.commit();
    }
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(listing(), "pipe");
}

TEST_F(AtomicFileTest, DevicesAreWrittenDirectly)
{
    {
        AtomicFile f("/dev/null");
        EXPECT_TRUE(f.isDirect());
        f.write("nothing");
        f.commit();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    AtomicFile full("/dev/full");
    try {
        // /dev/full answers writes with ENOSPC. Even for a single byte the error must come out of
        // write itself, not wait for commit.
        full.write("x");
        FAIL() << "writing /dev/full succeeded";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.path(), "/dev/full");
        EXPECT_EQ(e.reason(), std::strerror(ENOSPC));
        EXPECT_EQ(std::string(e.what()), "Não foi possível gravar o arquivo \"/dev/full\": " + e.reason());
    }
}

TEST_F(AtomicFileTest, RefusedPaths)
{
    fs::create_directory(dir_ / "folder");
    // A link that points to itself never resolves; the system reports ELOOP.
    fs::create_symlink("loop", dir_ / "loop");
    // Read-only for everyone: refused also for root, whom the system lets write it.
    put(file("kept.pdf"), "kept");
    ::chmod(file("kept.pdf").c_str(), 0444);
    fs::create_symlink("kept.pdf", dir_ / "to-kept.pdf");
    // The usual Linux file systems allow 255 bytes in a name, so 300 are refused with
    // ENAMETOOLONG.
    const std::string tooLong = file(std::string(300, 'n'));
    // Each path stands with the reason expected for it: the system's own text where an errno
    // applies, and a Portuguese text for the empty name and for a folder.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "nenhum nome de arquivo informado"},         {file("folder"), "é uma pasta"},
        {file("kept.pdf"), std::strerror(EACCES)},        {file("to-kept.pdf"), std::strerror(EACCES)},
        {file("missing/out.pdf"), std::strerror(ENOENT)}, {file("loop"), std::strerror(ELOOP)},
        {tooLong, std::strerror(ENAMETOOLONG)},
    };
    for (const auto& [path, reason] : cases) {
        try {
            // The refusal must come from the constructor, before the caller has produced any
            // content.
            AtomicFile f(path);
            ADD_FAILURE() << path << " was accepted";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.reason(), reason) << path;
        }
    }
    // The refused attempts must leave no temporary entry, and the link and the read-only file must
    // still be there.
    EXPECT_EQ(listing(), "folder kept.pdf loop to-kept.pdf");
    EXPECT_EQ(read(file("kept.pdf")), "kept");
    // A folder of pages likewise.
    ::chmod(file("folder").c_str(), 0555);
    EXPECT_THROW(r206::AtomicFolder(file("folder")), FileWriteError);
    ::chmod(file("folder").c_str(), 0755);
    EXPECT_EQ(listing(), "folder kept.pdf loop to-kept.pdf");
}

TEST_F(AtomicFileTest, NameAtTheLengthLimitGetsAShorterTemporaryName)
{
    const std::string name(255, 'n');
    {
        AtomicFile f(file(name));
        // With 255 bytes the target's name leaves no room for a suffix. The temporary name has to
        // give up part of the original name so that it comes to 255 bytes again.
        EXPECT_EQ(fs::path(f.writePath()).filename().string().size(), 255u);
        f.write("long");
        f.commit();
    }
    EXPECT_EQ(read(file(name)), "long");
    EXPECT_EQ(listing(), name);
}

/// Runs `body` in a child process; returns its wait status.
template <typename Body> int inChild(Body body)
{
    const pid_t pid = ::fork();
    // The child leaves through _exit, which skips exit handlers and static destructors, so it
    // never runs the end of the test program it was copied from. A body that returns gives exit
    // status 0.
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(AtomicFileTest, FailedWriteRemovesTheTemporaryFile)
{
    const std::string target = file("big.pdf");
    put(target, "old");
    const int status = inChild([&] {
        // Passing the file size limit normally kills the process with SIGXFSZ. With the signal
        // ignored, the write fails with EFBIG instead. The 10000 bytes exceed the limit of 4096,
        // so the child ends with 7 for that reason, 8 for another one and 9 if write returned
        // normally.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // f lives inside the try block, so it is destroyed before the handler runs. That order
            // matters because _exit calls no destructors.
            AtomicFile f(target);
            f.write(std::string(10000, 'x'));
        } catch (const FileWriteError& e) {
            ::_exit(e.reason() == std::strerror(EFBIG) ? 7 : 8);
        }
        ::_exit(9);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(listing(), "big.pdf");
}

TEST_F(AtomicFileTest, InterruptRemovesTheTemporaryFile)
{
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string target = file("db");
        const int status = inChild([&] {
            AtomicFile f(target);
            f.write("partial");
            ::raise(signal);
            ::_exit(1);
        });
        // A fatal signal runs no destructors, so the temporary file has to be removed while the
        // signal is being handled. The process must still die of that same signal, so that its
        // parent sees an interrupt and not an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(listing(), "") << signal;
    }
}

TEST_F(AtomicFileTest, FolderReplacesTheOldSetAtCommit)
{
    const std::string pages = file("png");
    // Missing, empty, and holding files of an earlier, longer run.
    for (int old : {-1, 0, 3}) {
        fs::remove_all(pages);
        if (old >= 0)
            fs::create_directory(pages);
        // For -1 and 0 the loop does nothing. For 3 it leaves page-0001.png to page-0003.png, and
        // since the new set has only the first page, the other two must be gone after commit.
        for (int i = 1; i <= old; ++i)
            put(pages + "/page-000" + std::to_string(i) + ".png", "old");
        {
            r206::AtomicFolder folder(pages);
            // Callers create their files under writePath(); the folder's real name keeps showing
            // the old set until commit.
            put(folder.writePath() + "/page-0001.png", "new");
            if (old > 0) {
                EXPECT_EQ(read(pages + "/page-0001.png"), "old") << "changed before commit";
            }
            folder.commit();
        }
        EXPECT_EQ(read(pages + "/page-0001.png"), "new") << old;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(pages))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"page-0001.png"}) << old;
        EXPECT_EQ(listing(), "png") << old;
    }
}

TEST_F(AtomicFileTest, UncommittedFolderIsRemoved)
{
    fs::create_directory(file("png"));
    put(file("png/page-0001.png"), "old");
    {
        r206::AtomicFolder folder(file("png"));
        put(folder.writePath() + "/page-0001.png", "new");
    }
    EXPECT_EQ(read(file("png/page-0001.png")), "old");
    EXPECT_EQ(listing(), "png");
    // The same again with a process killed by SIGTERM: here a whole temporary folder with two
    // files in it has to go, not just one file.
    const int status = inChild([&] {
        r206::AtomicFolder folder(file("png"));
        put(folder.writePath() + "/page-0001.png", "new");
        put(folder.writePath() + "/page-0002.png", "new");
        ::raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(listing(), "png");
    put(file("plain"), "x");
    // An existing plain file is refused as the target of a folder, not replaced by one.
    EXPECT_THROW(r206::AtomicFolder(file("plain")), FileWriteError);
}

/// A process id that no process has now: a child that has ended and been waited for.
pid_t deadPid()
{
    // An ended child keeps its process id until it is waited for, so without the waitpid the id
    // would still seem to be in use.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(AtomicFileTest, TemporariesOfEndedRunsAreSweptOthersKept)
{
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(::getppid()); // the test's runner: alive
    const std::string mine = std::to_string(::getpid());
    // Each name stands with whether it must survive the write of r.pdf. An entry is removed only
    // if it has a name before the mark, the id of an ended process and exactly six letters or
    // digits after it; missing one of these is enough to keep it.
    const std::vector<std::pair<std::string, bool>> entries = {
        {"r.pdf.tmp-" + dead + "-aB3xYz", false},     // a killed run's file
        {"other.tsv.tmp-" + dead + "-000000", false}, // also of another output
        {"r.pdf.tmp-" + live + "-aB3xYz", true},      // a live run's
        {"r.pdf.tmp-" + mine + "-qqqqqq", true},      // this process's own
        {"r.pdf.tmp-aB3xYz", true},                   // no process id: not ours to judge
        {"r.pdf.tmp-" + dead + "-aB3xY", true},       // five letters: another pattern
        {"r.pdf.tmp-" + dead + "-aB3x.z", true},
        {"notes.txt", true},
        {".tmp-" + dead + "-aB3xYz", true}, // no name before the mark
    };
    for (const auto& [name, kept] : entries)
        put(file(name), "x");
    fs::create_directory(dir_ / ("png.tmp-" + dead + "-Zz9Zz9")); // a killed run's pages
    put(file("png.tmp-" + dead + "-Zz9Zz9/page-0001.png"), "x");
    std::vector<std::string> expected = {"r.pdf"};
    // Giving a file to another user takes root's rights, so this case runs only for root.
    if (::geteuid() == 0) {
        // Another user's file of an ended run: left alone.
        put(file("s.pdf.tmp-" + dead + "-other1"), "x");
        ASSERT_EQ(::chown(file("s.pdf.tmp-" + dead + "-other1").c_str(), 65534, 65534), 0);
        expected.push_back("s.pdf.tmp-" + dead + "-other1");
    }

    // One ordinary write sets off the sweep of its folder, which also covers leftovers of other
    // outputs and whole folders.
    r206::writeFileAtomically(file("r.pdf"), "new");

    for (const auto& [name, kept] : entries)
        if (kept)
            expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    std::string all;
    for (const auto& n : expected)
        all += (all.empty() ? "" : " ") + n;
    EXPECT_EQ(listing(), all);
}

/// Runs `body` in a child whose standard output is `fd`; returns the wait status.
template <typename Body> int withStandardOutput(int fd, Body body)
{
    // Descriptor 1 is replaced only in the child, so the test program's own output is not touched.
    return inChild([&] {
        ::dup2(fd, STDOUT_FILENO);
        body();
    });
}

TEST_F(AtomicFileTest, StandardOutputIsWrittenAsTheStreamItIs)
{
    // A pipe: before, /dev/stdout led to "pipe:[N]", a file name that does not exist.
    for (const std::string name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The short text fits into the pipe's buffer, so the child can finish before anyone reads.
        // The parent then closes its own writing end; otherwise its read would wait forever if the
        // child had written nothing.
        const int status = withStandardOutput(ends[1], [&] { r206::writeFileAtomically(name, "through " + name); });
        ::close(ends[1]);
        char buffer[256];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        ::close(ends[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "through " + name);
    }
    // A file the shell opened for appending (`>> f`): appended to, not replaced.
    put(file("log.tsv"), "old\n");
    // With O_APPEND each write goes to the end of the file, so the old line stays and the new one
    // follows it. A rename would put a new file under the name while the descriptor still pointed
    // to the old one.
    const int fd = ::open(file("log.tsv").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    withStandardOutput(fd, [] {
        r206::AtomicFile f("/dev/stdout");
        EXPECT_TRUE(f.isDirect());
        f.write("new\n");
        f.commit();
    });
    ::close(fd);
    EXPECT_EQ(read(file("log.tsv")), "old\nnew\n");
    EXPECT_EQ(listing(), "log.tsv");
    EXPECT_TRUE(r206::sameFile("-", "/dev/stdout"));
}

TEST_F(AtomicFileTest, SameFile)
{
    put(file("a"), "a");
    put(file("b"), "b");
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("a", dir_ / "link-a");
    fs::create_hard_link(dir_ / "a", dir_ / "hard-a");
    // The file "new" does not exist in this test, so this link dangles.
    fs::create_symlink("new", dir_ / "link-new");
    struct Case {
        std::string x, y;
        bool same;
    };
    // Existing files are the same when they lead to one file on disk, be it through a symbolic
    // link, a hard link or "sub/..". For files still to be created, the place where they would
    // appear counts. Two empty names are not the same file.
    for (const auto& c : std::vector<Case>{
             {file("a"), file("a"), true},
             {file("a"), file("link-a"), true},
             {file("a"), file("hard-a"), true},
             {file("a"), file("sub/../a"), true},
             {file("a"), file("b"), false},
             {file("new"), file("./sub/../new"), true},
             {file("new"), file("link-new"), true},
             {file("new"), file("other"), false},
             {file("a"), file("new"), false},
             {"", "", false},
         })
        EXPECT_EQ(r206::sameFile(c.x, c.y), c.same) << c.x << " / " << c.y;
}

} // namespace
