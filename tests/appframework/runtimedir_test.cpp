// The private run-time folder Qt wants, chosen quietly before Qt starts.

#include "appframework/runtimedir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace r206::app;

namespace {

// Each test starts with XDG_RUNTIME_DIR unset and TMPDIR pointing at its own QTemporaryDir, so
// whatever ensureRuntimeDirectory creates disappears with the fixture. Both variables belong to
// the whole process, which is why they are saved first and put back afterwards.
class RuntimeDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        if (const char* v = std::getenv("XDG_RUNTIME_DIR"))
            savedXdg_ = v, hadXdg_ = true;
        if (const char* v = std::getenv("TMPDIR"))
            savedTmp_ = v, hadTmp_ = true;
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", tmp_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        // A variable that was not set before is unset again. Leaving it as an empty string would
        // be another state, since getenv would then no longer return null.
        hadXdg_ ? setenv("XDG_RUNTIME_DIR", savedXdg_.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        hadTmp_ ? setenv("TMPDIR", savedTmp_.c_str(), 1) : unsetenv("TMPDIR");
    }

    static unsigned mode(const std::string& path)
    {
        // A failed stat gives 0, which matches no mode expected here.
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    QTemporaryDir tmp_;
    std::string savedXdg_, savedTmp_;
    bool hadXdg_ = false, hadTmp_ = false;
};

TEST_F(RuntimeDirectory, UnsetGetsAPrivateFolderOfTheTemporaryArea)
{
    const std::string folder = ensureRuntimeDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(tmp_.path().toStdString()));
    EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("runtime-", 0), 0u);
    EXPECT_EQ(mode(folder), 0700u);
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder);
    EXPECT_EQ(ensureRuntimeDirectory(), folder) << "set once, kept";
}

TEST_F(RuntimeDirectory, AFolderOthersCanReadIsNotTaken)
{
    const std::string first = ensureRuntimeDirectory();
    ASSERT_FALSE(first.empty());
    // 0755 lets group and others read the folder. With the variable unset as well, the second call
    // has to choose again instead of returning the value kept by the first.
    ASSERT_EQ(chmod(first.c_str(), 0755), 0);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string second = ensureRuntimeDirectory();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(mode(second), 0700u);
}

TEST_F(RuntimeDirectory, ASetFolderIsLeftAlone)
{
    // The test does not create this folder; the value must come back just as it was set.
    setenv("XDG_RUNTIME_DIR", "/run/user/4711", 1);
    EXPECT_EQ(ensureRuntimeDirectory(), "/run/user/4711");
}

} // namespace
