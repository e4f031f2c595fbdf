// The file layer as the door needs it on Linux: DOS-style paths resolved
// without regard to case, errno turned into the door's error numbers, and
// whole-file locks shared between processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "system/failure.h"
#include "system/file_lock.h"
#include "system/files.h"

namespace sys {
namespace {

constexpr std::size_t kAnySize = 1 << 20;

// The error number `operation` raises; 0 when it raises none.
template <typename Operation>
int errorNumberOf(Operation&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.errorNumber();
  }
  return 0;
}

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
    EXPECT_EQ(readWholeFile(c.path, kAnySize), c.contents) << c.path;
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
      readWholeFile(c.path, kAnySize);
      ADD_FAILURE() << "no failure for " << c.path;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.errorNumber(), c.errorNumber) << c.path;
    }
  }
  EXPECT_FALSE(fileCanBeOpened(""));
  EXPECT_FALSE(fileCanBeOpened(base + "/BBS/NODE3/NOPE.SYS"));
}

// The door looks for a file and reads it at once: the read takes the file
// that the look opened. Any other file operation in between drops it, and
// the read opens the file that is there then (a sysop's new copy, renamed
// over the old one meanwhile).
TEST_F(Files, AReadRightAfterALookReadsTheFileTheLookFound) {
  const std::filesystem::path node = root / "Bbs" / "Node3";
  const std::string checked = (node / "DOOR.SYS").string();
  const std::string other = (node / "Chain.Txt").string();
  const struct {
    const char* between;
    void (*operation)(const std::string& checked, const std::string& other);
    const char* read;
  } cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, "upper"},
      {"a read of another file",
       [](const std::string&, const std::string& other) { readWholeFile(other, kAnySize); }, "new"},
      {"a look at another file",
       [](const std::string&, const std::string& other) { fileCanBeOpened(other); }, "new"},
      {"an append to another file",
       [](const std::string&, const std::string& other) { appendToFile(other, "+"); }, "new"},
      {"a lock taken",
       [](const std::string& checked, const std::string&) {
         const auto lock = WholeFileLock::acquire(checked + ".LCK", std::chrono::milliseconds(100));
         ASSERT_TRUE(lock.has_value());
       },
       "new"},
  };
  for (const auto& c : cases) {
    write(node / "DOOR.SYS", "upper");
    ASSERT_TRUE(fileCanBeOpened(checked)) << c.between;
    c.operation(checked, other);
    write(node / "NEW.SYS", "new");
    std::filesystem::rename(node / "NEW.SYS", node / "DOOR.SYS");
    EXPECT_EQ(readWholeFile(checked, kAnySize), c.read) << c.between;
    EXPECT_EQ(readWholeFile(checked, kAnySize), "new") << c.between;
  }
  write(node / "DOOR.SYS", "upper");
  ASSERT_TRUE(fileCanBeOpened(checked));
  writeFileAtomically(checked, "written");
  EXPECT_EQ(FileForReading(checked).read(0, kAnySize), "written");
}

TEST_F(Files, AppendCreatesTheFileInTheCaseFreeDirectory) {
  const std::string log = root.string() + "/BBS/NODE3/BRONDEX.ERR";
  appendToFile(log, "one\r\n");
  appendToFile(log, "two\r\n");
  EXPECT_EQ(readWholeFile(root.string() + "/Bbs/Node3/BRONDEX.ERR", kAnySize), "one\r\ntwo\r\n");
}

// A FIFO would hold the door in open(2) until a writer came, and a link to
// a device such as /dev/zero would be read until memory ran out. Each is
// there to be opened, but reading it raises what a file that may not be
// read raises; nothing waits.
TEST_F(Files, OnlyARegularFileIsReadAndNothingWaits) {
  const std::filesystem::path node = root / "Bbs" / "Node3";
  ASSERT_EQ(::mkfifo((node / "FIFO.SYS").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", node / "ZERO.TXT");
  for (const char* name : {"FIFO.SYS", "ZERO.TXT", "fifo.sys"}) {
    const std::string path = (node / name).string();
    EXPECT_TRUE(fileCanBeOpened(path)) << name;
    EXPECT_EQ(errorNumberOf([&] { readWholeFile(path, kAnySize); }), kErrorPermissionDenied)
        << name;
  }
}

// A longer file gives its first bytes, never more than asked for.
TEST_F(Files, AReadTakesAtMostItsLimit) {
  const std::string path = (root / "Bbs" / "Node3" / "door.sys").string();
  EXPECT_EQ(readWholeFile(path, 3), "low");
  EXPECT_EQ(readWholeFile(path, 5), "lower");
  EXPECT_EQ(readWholeFile(path, 6), "lower");
  EXPECT_EQ(readWholeFile(path, 0), "");
  const std::filesystem::path big = root / "BIG.TXT";
  write(big, std::string(100000, 'x'));
  EXPECT_EQ(readWholeFile(big.string(), 8193), std::string(8193, 'x'));
}

// The read is sized from the file, but a file's size may tell less than it
// holds: /proc's files are regular and say 0 bytes. Such a file is read to
// its end all the same, and still no further than the limit.
TEST_F(Files, AFileLongerThanItsSizeIsReadToItsEnd) {
  const std::string path = "/proc/self/cmdline";
  std::ifstream in(path, std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(expected.size(), 3u);
  EXPECT_EQ(readWholeFile(path, kAnySize), expected);
  EXPECT_EQ(readWholeFile(path, 3), expected.substr(0, 3));
}

// A part of a file: as much as is there from the offset, nothing past the
// end; and the file as it was opened, though a new one is renamed over it.
TEST_F(Files, APartOfAFileIsReadAsTheFileWasOpened) {
  const std::filesystem::path path = root / "RECORDS.DAT";
  write(path, "first second third");
  const FileForReading file(path.string());
  write(root / "NEW.DAT", "other");
  std::filesystem::rename(root / "NEW.DAT", path);
  struct Case {
    std::size_t offset;
    std::size_t count;
    std::string_view bytes;
  };
  constexpr Case kCases[] = {
      {0, 5, "first"}, {6, 6, "second"}, {13, 99, "third"}, {18, 1, ""}, {40, 3, ""},
  };
  EXPECT_EQ(file.size(), 18u);
  for (const Case& c : kCases) {
    EXPECT_EQ(file.read(c.offset, c.count), c.bytes) << c.offset << "+" << c.count;
  }
  EXPECT_EQ(errorNumberOf([&] { FileForReading((root / "MISSING.DAT").string()); }),
            errorNumberOf([&] { readWholeFile((root / "MISSING.DAT").string(), kAnySize); }));
}

// The error log is not written through a link: one at BRONDEX.ERR made the
// door append outside its directory, a dangling one create its target.
TEST_F(Files, AppendFollowsNoLink) {
  const std::filesystem::path outside = root / "OUTSIDE";
  write(outside, "kept\r\n");
  const std::filesystem::path linked = root / "Bbs" / "BRONDEX.ERR";
  const std::filesystem::path dangling = root / "Bbs" / "Node3" / "BRONDEX.ERR";
  std::filesystem::create_symlink(outside, linked);
  std::filesystem::create_symlink(root / "CREATED", dangling);
  EXPECT_EQ(errorNumberOf([&] { appendToFile(linked.string(), "line\r\n"); }),
            kErrorPermissionDenied);
  EXPECT_EQ(errorNumberOf([&] { appendToFile(dangling.string(), "line\r\n"); }),
            kErrorPermissionDenied);
  EXPECT_EQ(readWholeFile(outside.string(), kAnySize), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(root / "CREATED"));
  EXPECT_TRUE(std::filesystem::is_symlink(linked));
}

// A new directory with its files: made with its missing parents, or taken
// when it is there and empty; never written over, and cleared again when a
// file cannot be made.
TEST_F(Files, NewDirectoryGetsItsFilesWithTheirModes) {
  const mode_t previous = ::umask(022);
  const std::filesystem::path door = root / "doors" / "quirdel";
  createNewDirectory(door.string(), {{.name = "A.TXT", .bytes = "one\r\n"},
                                     {.name = "run.sh", .bytes = "#!/bin/sh\n", .executable = true}});
  std::filesystem::create_directory(root / "empty");
  createNewDirectory((root / "empty").string() + "/", {{.name = "B.TXT", .bytes = "two"}});
  ::umask(previous);
  EXPECT_EQ(readWholeFile((door / "A.TXT").string(), kAnySize), "one\r\n");
  EXPECT_EQ(readWholeFile((door / "run.sh").string(), kAnySize), "#!/bin/sh\n");
  EXPECT_EQ(readWholeFile((root / "empty" / "B.TXT").string(), kAnySize), "two");
  struct stat info {};
  ASSERT_EQ(::stat((door / "A.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((door / "run.sh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(Files, NewDirectoryNeverWritesOverAnything) {
  const std::filesystem::path full = root / "full";
  std::filesystem::create_directory(full);
  write(full / "OTHER.TXT", "theirs");
  const std::filesystem::path linked = root / "linked";
  std::filesystem::create_directory(linked);
  std::filesystem::create_symlink(root / "CREATED", linked / "A.TXT");
  write(root / "plain", "a file");
  for (const std::filesystem::path& path : {full, linked, root / "plain"}) {
    EXPECT_EQ(errorNumberOf([&] { createNewDirectory(path.string(), {{.name = "A.TXT", .bytes = "x"}}); }),
              kErrorFileAlreadyExists)
        << path;
  }
  EXPECT_EQ(readWholeFile((full / "OTHER.TXT").string(), kAnySize), "theirs");
  EXPECT_FALSE(std::filesystem::exists(full / "A.TXT"));
  EXPECT_FALSE(std::filesystem::exists(root / "CREATED"));
  EXPECT_EQ(readWholeFile((root / "plain").string(), kAnySize), "a file");
}

TEST_F(Files, NewDirectoryIsClearedWhenAFileCannotBeMade) {
  // The second A.TXT finds the first in its place.
  const std::vector<NewFile> files = {{.name = "A.TXT", .bytes = "1"}, {.name = "B.TXT", .bytes = "2"},
                                      {.name = "A.TXT", .bytes = "3"}};
  const std::filesystem::path made = root / "made";
  EXPECT_EQ(errorNumberOf([&] { createNewDirectory(made.string(), files); }), kErrorFileAlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(made));
  const std::filesystem::path empty = root / "empty";
  std::filesystem::create_directory(empty);
  EXPECT_EQ(errorNumberOf([&] { createNewDirectory(empty.string(), files); }), kErrorFileAlreadyExists);
  EXPECT_TRUE(std::filesystem::is_empty(empty));
  write(root / "plain", "a file");
  EXPECT_EQ(errorNumberOf([&] { createNewDirectory((root / "plain" / "x").string(), files); }),
            kErrorPathNotFound);
}

TEST(ErrnoNumbers, TellingNumbers) {
  const struct {
    int errnoValue;
    int errorNumber;
  } cases[] = {{ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EROFS, 70}, {ENOSPC, 61},
               {EMFILE, 67}, {ENAMETOOLONG, 64}, {EISDIR, 75}, {ENOMEM, 7}, {EIO, 57},
               {ELOOP, 70}, {EEXIST, 58}};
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

// The lock file in place is a link (one dangling made the door create its
// target) or a FIFO: refused with 70, nothing created, nothing waited for.
TEST_F(Files, AWholeFileLockFollowsNoLinkAndTakesOnlyARegularFile) {
  using namespace std::chrono_literals;
  const std::filesystem::path outside = root / "OUTSIDE";
  write(outside, "");
  std::filesystem::create_symlink(root / "CREATED", root / "DANGLING.LCK");
  std::filesystem::create_symlink(outside, root / "LINKED.LCK");
  ASSERT_EQ(::mkfifo((root / "FIFO.LCK").c_str(), 0600), 0);
  for (const char* name : {"DANGLING.LCK", "LINKED.LCK", "FIFO.LCK"}) {
    EXPECT_EQ(errorNumberOf([&] { (void)WholeFileLock::acquire((root / name).string(), 0ms); }),
              kErrorPermissionDenied)
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "CREATED"));
}

// Whoever can open the lock file can hold a lock on it and keep every node
// from saving: the door makes it 0660 whatever the umask, and takes from a
// lock file of its own what it gave others.
TEST_F(Files, TheLockFileIsForTheDoorsUserAndGroupOnly) {
  using namespace std::chrono_literals;
  const auto modeOf = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  };
  const std::filesystem::path made = root / "MADE.LCK";
  const mode_t umaskBefore = ::umask(0077);
  EXPECT_TRUE(WholeFileLock::acquire(made.string(), 0ms).has_value());
  ::umask(umaskBefore);
  EXPECT_EQ(modeOf(made), 0660u);

  const std::filesystem::path old = root / "OLD.LCK";
  write(old, "");
  ASSERT_EQ(::chmod(old.c_str(), 0644), 0);
  EXPECT_TRUE(WholeFileLock::acquire(old.string(), 0ms).has_value());
  EXPECT_EQ(modeOf(old), 0640u);

  // Another user cannot open it, so cannot lock it (only root can show it).
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);  // the directory itself stops no one
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
    std::_Exit(::open(made.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user opened the lock file";
}

}  // namespace
}  // namespace sys
