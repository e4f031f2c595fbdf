// Whole-file replacement, as the score file and the bulletins are written: a
// reader finds the old file or the new one, and a write that fails leaves the
// old one as it was and no temporary behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "system/failure.h"
#include "system/files.h"

namespace sys {
namespace {

namespace fs = std::filesystem;

class AtomicWriteTest : public ::testing::Test {
 protected:
  AtomicWriteTest() {
    std::string pattern = (fs::temp_directory_path() / "quirdel-write-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    directory = pattern;
    path = directory / "QUIRDEL.SCR";
    std::ofstream(path, std::ios::binary) << kOld;
  }
  ~AtomicWriteTest() override { fs::remove_all(directory); }

  static std::string read(const fs::path& file) { return scripted::fileBytes(file); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // The error number that writing the file raises; 0 when none.
  static int errorNumberOfWriting(const fs::path& file) {
    try {
      writeFileAtomically(file.string(), "new\r\n");
    } catch (const Failure& failure) {
      return failure.errorNumber();
    }
    return 0;
  }

  static constexpr char kOld[] = "old contents\r\n";
  fs::path directory;
  fs::path path;
};

TEST_F(AtomicWriteTest, ReplacesTheFileAndKeepsItsMode) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  writeFileAtomically(path.string(), "new\r\n");
  EXPECT_EQ(read(path), "new\r\n");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), std::vector<std::string>{"QUIRDEL.SCR"});
}

TEST_F(AtomicWriteTest, MakesAMissingFileAndFindsNamesWithoutRegardToCase) {
  writeFileAtomically((directory / "QUIRDEL.BUL").string(), "bulletin");
  writeFileAtomically((directory / "quirdel.scr").string(), "score");
  EXPECT_EQ(read(directory / "QUIRDEL.BUL"), "bulletin");
  EXPECT_EQ(read(path), "score");
  EXPECT_EQ(names(), (std::vector<std::string>{"QUIRDEL.BUL", "QUIRDEL.SCR"}));
}

// A sysop's link into the BBS's own directory stays a link.
TEST_F(AtomicWriteTest, ALinkIsFollowed) {
  const fs::path link = directory / "LINKED.BUL";
  fs::create_symlink(path, link);
  writeFileAtomically(link.string(), "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(path), "through the link");
}

// The file cannot be replaced (a directory stands in its place): the
// temporary goes again and the error number is raised.
TEST_F(AtomicWriteTest, AFailedRenameLeavesNoTemporary) {
  const fs::path blocked = directory / "BLOCKED";
  fs::create_directories(blocked / "inside");
  try {
    writeFileAtomically(blocked.string(), "bytes");
    FAIL() << "a directory was replaced";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorNumber(), kErrorPathFileAccess);
  }
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(names(), (std::vector<std::string>{"BLOCKED", "QUIRDEL.SCR"}));
}

// A sysop makes the score file read-only to freeze the list: as under DOS,
// writing it fails with 70 and nothing is replaced. A mode without any write
// bit is read-only for root too (the tests run as root in CI); a FIFO or a
// device is never replaced by a file.
TEST_F(AtomicWriteTest, AFileThatMayNotBeWrittenIsNotReplaced) {
  const fs::path fifo = directory / "QUIRDEL.BUL";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                               fs::perms::owner_read, fs::perms::none}) {
    fs::permissions(path, mode);
    EXPECT_EQ(errorNumberOfWriting(path), kErrorPermissionDenied) << static_cast<int>(mode);
    EXPECT_EQ(fs::status(path).permissions(), mode);
  }
  EXPECT_EQ(errorNumberOfWriting(fifo), kErrorPermissionDenied);
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read(path), kOld);
  EXPECT_EQ(names(), (std::vector<std::string>{"QUIRDEL.BUL", "QUIRDEL.SCR"}));
}

// A file with a write bit that is not the door's user's to write (another
// user's 0644 score file in a directory every node may write) is not
// replaced either. Only root can run the door as another user here.
TEST_F(AtomicWriteTest, AnotherUsersFileIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(directory, fs::perms::all);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(errorNumberOfWriting(path));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kErrorPermissionDenied);
  EXPECT_EQ(read(path), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"QUIRDEL.SCR"});
}

TEST_F(AtomicWriteTest, AMissingDirectoryIsFileNotFound) {
  try {
    writeFileAtomically((directory / "NOWHERE" / "QUIRDEL.BUL").string(), "bytes");
    FAIL() << "a file was written into a missing directory";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorNumber(), kErrorFileNotFound);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"QUIRDEL.SCR"});
}

// The disk refuses more bytes halfway through the write (a file size limit
// stands in for a full disk): the old file is untouched. In a child process,
// so the limit stays there; it exits with the error number raised.
TEST_F(AtomicWriteTest, AWriteCutOffHalfwayLeavesTheOldFileWhole) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeFileAtomically(path.string(), std::string(100000, 'x'));
    } catch (const Failure& failure) {
      ::_exit(failure.errorNumber());
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 57) << "device I/O error";
  EXPECT_EQ(read(path), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"QUIRDEL.SCR"});
}

}  // namespace
}  // namespace sys
