// The host's file system as the tracker sees it: drive letters and DOS-style names,
// sorted listings, atomic saves, read-only files even for root, and files that are
// not plain files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/dos_path.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using platform::DirectoryEntry;
using platform::FileWriter;

TEST(DosPaths, NamesMapOntoDrivesAndTheCurrentDirectory) {
  // The drives are made up, so the mapping is tested on strings alone. The root of D lies inside
  // that of C, which gives some host paths two possible DOS names.
  const platform::PathContext context{{{'C', "/"}, {'D', "/mnt/d"}}, "/home/me/music"};
  struct Case {
    std::string name;
    std::string host;
    bool at_root;
  };
  // Dots are worked out on the name itself: from /home/me/music, ..\other\.\a.hsc goes up to
  // /home/me, enters other and drops the single dot. A drive letter without a backslash, as in
  // C:tunes, starts at the drive's root and not at the current directory.
  const Case cases[] = {
      {"C:\\MUSIC\\SONG.HSC", "/MUSIC/SONG.HSC", false},
      {"c:\\srv\\Music\\new", "/srv/Music/new", false},  // case kept, drive letter either case
      {"C:", "/", true},
      {"C:\\", "/", true},
      {"C:tunes", "/tunes", false},
      {"C:\\a\\..\\..\\b", "/b", false},  // .. stops at the root
      {"D:\\x\\y.hsc", "/mnt/d/x/y.hsc", false},
      {"D:\\..\\..", "/mnt/d", true},  // and never leaves its drive
      {"\\x\\y", "/x/y", false},
      {"/x/y", "/x/y", false},
      {"song.hsc", "/home/me/music/song.hsc", false},
      {"sub/Song.Hsc", "/home/me/music/sub/Song.Hsc", false},
      {"..\\other\\.\\a.hsc", "/home/me/other/a.hsc", false},
  };
  for (const Case& c : cases) {
    std::string host;
    bool at_root = false;
    EXPECT_EQ(platform::HostPathOf(context, c.name, host, &at_root), 0) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(at_root, c.at_root) << c.name;
  }
  std::string host;
  EXPECT_EQ(platform::HostPathOf(context, "Z:\\x", host), platform::kDeviceUnavailable)
      << "no such drive";
  EXPECT_EQ(platform::HostPathOf(context, "", host), platform::kBadFileName);
  // The length is given because a string made from the literal alone would end at the zero byte
  // and be a plain "a".
  EXPECT_EQ(platform::HostPathOf(context, std::string("a\0b", 3), host), platform::kBadFileName);

  EXPECT_EQ(platform::DosPathOf(context.drives, "/srv/music/new"), "C:\\srv\\music\\new");
  EXPECT_EQ(platform::DosPathOf(context.drives, "/"), "C:");
  // Both drives cover this path. The deeper root wins, so the answer is D:\x and not C:\mnt\d\x.
  EXPECT_EQ(platform::DosPathOf(context.drives, "/mnt/d/x"), "D:\\x");
  EXPECT_EQ(platform::DosPathOf(context.drives, "/a\\b"), "") << "a DOS name cannot say it";
}

TEST(HostFiles, DrivesAndCurrentDirectoryComeFromTheStartDirectory) {
  // The test does not create this directory, so the drive and directory names have to follow from
  // the path handed in.
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), "/srv/music/new");
  EXPECT_EQ(files.Drives(), std::vector<char>{'C'});
  EXPECT_EQ(files.CurrentDrive(), 'C');
  EXPECT_EQ(files.CurrentDirectory('C'), "C:\\srv\\music\\new");
  EXPECT_EQ(files.CurrentDirectory('D'), "");
  platform::HostFileSystem at_root(platform::HostFileSystem::DefaultDrives(), "/");
  // The root is named without a trailing backslash, so code that appends a backslash and a name
  // gets a single separator.
  EXPECT_EQ(at_root.CurrentDirectory('C'), "C:");
}

TEST(HostFiles, ListingIsSortedKeepsCaseAndOpensEveryEntryByItsFullName) {
  TempDir dir;
  const std::string long_name = "a rather long Song name.hsc";
  // On the host a backslash is an ordinary character, so x\y.hsc is one file name here. The
  // c_str() gives all the elements of the braced list one type, which the loop needs.
  for (const std::string name : {"b.hsc", "A.HSC", "c.Dfm", "x\\y.hsc", long_name.c_str()})
    dir.Write(name, {1, 2, 3});
  std::filesystem::create_directory(dir.File("sub"));
  // The link must be listed as a directory, so the listing has to look at what a link points to.
  std::filesystem::create_directory_symlink(dir.File("sub"), dir.File("link"));

  platform::HostFileSystem files;
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(files.ListDirectory(dir.Dos(), entries), 0);
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& entry : entries) seen.emplace_back(entry.name, entry.is_directory);
  // The order is that of the bytes, with the parent first. Capital A (65) comes before small a
  // (97); ignoring case, the blank in the long name would sort before the dot of A.HSC and swap
  // the two.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"..", true},     {"A.HSC", false}, {long_name, false}, {"b.hsc", false},
      {"c.Dfm", false}, {"link", true},   {"sub", true}};
  EXPECT_EQ(seen, expected) << "a name holding a backslash is not listed: no DOS name reaches it";

  for (const auto& entry : entries) {
    if (entry.is_directory) continue;
    Bytes contents;
    EXPECT_EQ(files.ReadFile(dir.Dos(entry.name), 100, contents), 0) << entry.name;
    EXPECT_EQ(contents, (Bytes{1, 2, 3})) << entry.name;
  }
  // The list from the call before is passed in again. One entry afterwards means that a listing
  // replaces the contents and does not add to them.
  ASSERT_EQ(files.ListDirectory(dir.Dos("sub"), entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "..");
  EXPECT_EQ(files.ListDirectory(dir.Dos("missing"), entries), platform::kPathNotFound);
}

TEST(HostFiles, ARootListsNoParent) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("tunes"));
  // Drive C is the scratch directory itself. It has a parent on the host, but as the root of a
  // drive it must not offer one.
  platform::HostFileSystem files({{'C', dir.path()}}, dir.path());
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(files.ListDirectory("C:", entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "tunes");
  // The first .. leads from tunes back to the root and the second has nowhere to go.
  ASSERT_EQ(files.ListDirectory("C:\\tunes\\..\\..", entries), 0);
  EXPECT_EQ(entries.size(), 1u) << "above the root is the root";

  platform::HostFileSystem whole;
  ASSERT_EQ(whole.ListDirectory("C:", entries), 0);
  // What lies in the machine's own root is unknown to the test, so it checks nothing but the
  // missing parent entry.
  for (const auto& entry : entries) EXPECT_NE(entry.name, "..");
}

TEST(HostFiles, ReadingIsBoundedAndRefusesWhatIsNotAPlainFile) {
  TempDir dir;
  dir.Write("big.hsc", Bytes(100, 7));
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a reader that simply opened it would hang this test.
  ASSERT_EQ(mkfifo(dir.File("pipe.hsc").c_str(), 0644), 0);
  platform::HostFileSystem files;
  Bytes contents;
  // A file longer than the limit is no error: the first 10 of the 100 bytes arrive and the call
  // reports success.
  EXPECT_EQ(files.ReadFile(dir.Dos("big.hsc"), 10, contents), 0);
  EXPECT_EQ(contents, Bytes(10, 7));
  EXPECT_EQ(files.ReadFile(dir.Dos("pipe.hsc"), 10, contents), platform::kPathFileAccessError)
      << "a named pipe must not hang the tracker";
  EXPECT_EQ(files.ReadFile(dir.Dos(), 10, contents), platform::kPathFileAccessError);
  EXPECT_EQ(files.ReadFile(dir.Dos("none.hsc"), 10, contents), platform::kFileNotFound);
  // The buffer held ten bytes after the first read, so a failed read has to leave it empty and not
  // with old contents.
  EXPECT_TRUE(contents.empty());
}

// Hands over the characters without a terminating zero, so "new" makes a file of three bytes.
platform::ErrorNumber WriteAll(FileWriter& writer, const std::string& text) {
  return writer.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(HostFiles, AWriterReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  dir.Write("song.hsc", {'o', 'l', 'd'});
  // These permissions differ from what new files commonly get, so the check after the save can
  // tell kept ones from defaults.
  chmod(dir.File("song.hsc").c_str(), 0640);
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  // The identity is noted before any writing. A save puts a new file under the name, so the value
  // has to be another one afterwards.
  const uint64_t identity = files.Status("song.hsc").identity;
  {
    std::unique_ptr<FileWriter> writer;
    ASSERT_EQ(files.CreateWriter("song.hsc", writer), 0);
    ASSERT_EQ(WriteAll(*writer, "half"), 0);
    // The bytes are already written at this point, yet the target is unchanged. The writer then
    // goes out of scope without a Commit, which abandons the save.
    EXPECT_EQ(dir.Read("song.hsc"), (Bytes{'o', 'l', 'd'}));
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.hsc"})
      << "an abandoned save leaves nothing behind";
  EXPECT_EQ(dir.Read("song.hsc"), (Bytes{'o', 'l', 'd'}));

  std::unique_ptr<FileWriter> writer;
  ASSERT_EQ(files.CreateWriter("song.hsc", writer), 0);
  ASSERT_EQ(WriteAll(*writer, "new"), 0);
  ASSERT_EQ(writer->Commit(), 0);
  EXPECT_EQ(dir.Read("song.hsc"), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.hsc"});
  struct stat info {};
  stat(dir.File("song.hsc").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
  EXPECT_NE(files.Status("song.hsc").identity, identity);
  EXPECT_EQ(files.Status("song.hsc").size_bytes, 3u);
}

TEST(HostFiles, WritingThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  dir.Write("real.hsc", {'o'});
  std::filesystem::create_symlink(dir.File("real.hsc"), dir.File("link.hsc"));
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  std::unique_ptr<FileWriter> writer;
  // The writer has to follow the link. Putting the new file at the name given would turn the link
  // into a plain file and leave real.hsc with its old contents.
  ASSERT_EQ(files.CreateWriter("link.hsc", writer), 0);
  ASSERT_EQ(WriteAll(*writer, "n"), 0);
  ASSERT_EQ(writer->Commit(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.hsc")));
  EXPECT_EQ(dir.Read("real.hsc"), Bytes{'n'});
}

TEST(HostFiles, AReadOnlyFileIsKeptEvenForRoot) {
  TempDir dir;
  dir.Write("song.hsc", {'o'});
  // Permission bits do not stop root from writing on the host, so the refusal has to come from
  // looking at the mode and not from a failing system call.
  chmod(dir.File("song.hsc").c_str(), 0444);
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  EXPECT_TRUE(files.IsReadOnly("song.hsc")) << "running as uid " << getuid();
  std::unique_ptr<FileWriter> writer;
  // Creating the writer and filling it succeed even for a read-only target; the refusal comes at
  // Commit, and a caller must check that result.
  ASSERT_EQ(files.CreateWriter("song.hsc", writer), 0);
  ASSERT_EQ(WriteAll(*writer, "n"), 0);
  EXPECT_EQ(writer->Commit(), platform::kPermissionDenied);
  EXPECT_EQ(files.Delete("song.hsc"), platform::kPermissionDenied);
  // The writer is released before the directory is looked at, so anything it failed to remove
  // would show in the names.
  writer.reset();
  EXPECT_EQ(dir.Read("song.hsc"), Bytes{'o'});
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.hsc"});
}

TEST(HostFiles, NamesThatCannotBeWrittenAreRefusedAtOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  std::unique_ptr<FileWriter> writer;
  // These refusals come when the writer is asked for, before a byte is written.
  EXPECT_EQ(files.CreateWriter("missing\\song.hsc", writer), platform::kPathNotFound);
  EXPECT_EQ(files.CreateWriter("sub", writer), platform::kPathFileAccessError);
  EXPECT_EQ(files.CreateWriter("Q:\\song.hsc", writer), platform::kDeviceUnavailable);
  // After three refusals the pointer is still empty, so it never holds a writer for a target that
  // was turned down.
  EXPECT_FALSE(writer);
  EXPECT_EQ(files.Delete("none.hsc"), platform::kFileNotFound);
}

}  // namespace
}  // namespace wavelorn::testing
