// The file layer as the door needs it on Linux: DOS-style paths resolved
// without regard to case, errno turned into the door's error numbers, and
// whole-file locks shared between processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "system/failure.h"
#include "system/file_lock.h"
#include "system/files.h"

namespace sys {
namespace {

class Files : public ::testing::Test {
 protected:
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quirdel-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "Bbs" / "Node3");
    write(root / "Bbs" / "Node3" / "door.sys", "lower");
    write(root / "Bbs" / "Node3" / "DOOR.SYS", "upper");
    write(root / "Bbs" / "Node3" / "Chain.Txt", "mixed");
  }
  ~Files() override { std::filesystem::remove_all(root); }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path root;
};

TEST_F(Files, NamesResolveWithoutRegardToCaseAnExactMatchFirst) {
  const std::string base = root.string();
  struct Case {
    std::string path;
    std::string contents;
  };
  const Case cases[] = {
      {base + "/Bbs/Node3/door.sys", "lower"},   // exact
      {base + "/BBS/NODE3/DOOR.SYS", "upper"},   // exact last part after case-free directories
      {base + "/bbs/node3/CHAIN.TXT", "mixed"},  // case-free all the way
      {base + "\\BBS\\NODE3\\CHAIN.TXT", "mixed"},  // DOS separators
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readWholeFile(c.path), c.contents) << c.path;
    EXPECT_TRUE(fileCanBeOpened(c.path)) << c.path;
  }
}

TEST_F(Files, MissingFilesRaiseTheirErrorNumbers) {
  const std::string base = root.string();
  const struct {
    std::string path;
    int errorNumber;
  } cases[] = {
      {base + "/BBS/NODE3/NOPE.SYS", kErrorFileNotFound},
      {base + "/BBS/NODE3/CHAIN.TXT/INSIDE", kErrorPathNotFound},
      {base + "/BBS", kErrorPathFileAccess},
  };
  for (const auto& c : cases) {
    try {
      readWholeFile(c.path);
      ADD_FAILURE() << "no failure for " << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorNumber(), c.errorNumber) << c.path;
    }
  }
  EXPECT_FALSE(fileCanBeOpened(""));
  EXPECT_FALSE(fileCanBeOpened(base + "/BBS/NODE3/NOPE.SYS"));
}

TEST_F(Files, AppendCreatesTheFileInTheCaseFreeDirectory) {
  const std::string log = root.string() + "/BBS/NODE3/BRONDEX.ERR";
  appendToFile(log, "one\r\n");
  appendToFile(log, "two\r\n");
  EXPECT_EQ(readWholeFile(root.string() + "/Bbs/Node3/BRONDEX.ERR"), "one\r\ntwo\r\n");
}

TEST(ErrnoNumbers, TellingNumbers) {
  const struct {
    int errnoValue;
    int errorNumber;
  } cases[] = {{ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EROFS, 70}, {ENOSPC, 61},
               {EMFILE, 67}, {ENAMETOOLONG, 64}, {EISDIR, 75}, {ENOMEM, 7}, {EIO, 57}};
  for (const auto& c : cases) EXPECT_EQ(errorNumberForErrno(c.errnoValue), c.errorNumber) << c.errnoValue;
}

TEST_F(Files, WholeFileLockWaitsForAnotherProcess) {
  using namespace std::chrono_literals;
  const std::string path = (root / "QUIRDEL.LCK").string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    auto lock = WholeFileLock::acquire(path, 0ms);
    char byte = lock ? 1 : 0;
    [[maybe_unused]] auto ignored = ::write(ready[1], &byte, 1);
    std::this_thread::sleep_for(400ms);
    std::_Exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 1);
  EXPECT_FALSE(WholeFileLock::acquire(path, 50ms).has_value());
  EXPECT_TRUE(WholeFileLock::acquire(path, 5000ms).has_value());
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace sys
