#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/ProgramFiles.h"
#include "platform/Files.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFilesFolderOfPath, Examples) {
  struct Row {
    std::string path;
    char delim;
    std::string out;
  } const kRows[] = {
      {"tape.exe", '\\', ".\\"},
      {"", '\\', ".\\"},
      {"C:\\A\\\\\\b.exe", '\\', "C:\\A\\"},
      {"\\x", '\\', "\\"},
      {"\\\\x", '\\', "\\"},
      {"D:\\Apps\\Tape\\tape.exe", '\\', "D:\\Apps\\Tape\\"},
      {"D:\\Apps\\", '\\', "D:\\Apps\\"},
      {"a/b/c", '\\', ".\\"},  // a forward slash is ordinary there
      {"/opt/zq/zq-vudavu", '/', "/opt/zq/"},
      {"/zq", '/', "/"},
      {"zq", '/', "./"},
      {"a\\b", '/', "./"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(FolderOfPath(r.path, r.delim), r.out);
  }
}

TEST(ProgramFilesBareFileName, Examples) {
  struct Row {
    std::string path;
    char delim;
    std::string out;
  } const kRows[] = {
      {"D:\\Apps\\Tape\\tape.exe", '\\', "tape"},
      {"noext", '\\', "noext"},
      {".hidden", '\\', ""},
      {"C:\\dir.old\\file", '\\', "file"},
      {"my.tape.exe", '\\', "my.tape"},
      {"C:\\dir\\", '\\', ""},
      {"", '\\', ""},
      {"/opt/zq.d/zq-vudavu", '/', "zq-vudavu"},
      {"/opt/zq/tape.bin", '/', "tape"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(BareFileName(r.path, r.delim), r.out);
  }
}

// A fresh, empty current folder for the test; the old folder and the
// executable path come back afterwards.
class ProgramFilesInTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    oldExe_ = files::ExecutablePath();
    std::string pattern = (fs::temp_directory_path() / "zq-progfiles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    files::SetExecutablePath(oldExe_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void MakeFile(const std::string& name) { std::ofstream(name) << "x"; }
  static void MakeFolder(const std::string& name) { fs::create_directory(name); }

  fs::path oldCwd_;
  std::string oldExe_;
  fs::path dir_;
};

// The names carry backslashes, so on this file system each one is a single
// entry of the current folder.
TEST_F(ProgramFilesInTempFolder, ProgramFileNameRulesWithBackslashes) {
  files::SetExecutablePath("D:\\Apps\\Tape\\tape.exe");
  MakeFile("C:\\Work\\my.cfg");
  MakeFile("my.cfg");
  MakeFolder("E:\\Conf");
  MakeFile("both.file");
  MakeFolder("both.folder");

  struct Row {
    std::string name, out;
  } const kRows[] = {
      {"", "D:\\Apps\\Tape\\tape.ini"},
      {".log", "D:\\Apps\\Tape\\tape.log"},
      {".ini", "D:\\Apps\\Tape\\tape.ini"},
      {"C:\\Work\\my.cfg", "C:\\Work\\my.cfg"},
      {"my.cfg", "my.cfg"},
      {"other.cfg", "D:\\Apps\\Tape\\other.cfg"},
      {"E:\\Conf", "E:\\Conf\\tape.ini"},
      {"E:\\Conf\\", "E:\\Conf\\\\tape.ini"},
      {"E:\\New\\x.ini", "D:\\Apps\\Tape\\E:\\New\\x.ini"},
      {".\\sub\\x.ini", "D:\\Apps\\Tape\\tape.\\sub\\x.ini"},
      {"both.*", "both.*"},  // a file and a folder match: the file wins
      {"E:\\Con?", "E:\\Con?\\tape.ini"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ProgramFileName(r.name, '\\'), r.out);
  }
  EXPECT_EQ(ProgramFolder('\\'), "D:\\Apps\\Tape\\");
}

TEST_F(ProgramFilesInTempFolder, ExistenceTests) {
  MakeFile("tape.log");
  MakeFolder("conf");
  MakeFolder("conf/inner");
  MakeFile("conf/a.ini");
  MakeFolder("onlyfolders");
  MakeFolder("onlyfolders/x1");
  MakeFolder("onlyfolders/x2");
  const std::string abs = (dir_ / "tape.log").string();

  struct Row {
    std::string name;
    bool file, folder;
  } const kRows[] = {
      {"tape.log", true, false},
      {abs, true, false},
      {"TAPE.LOG", false, false},  // names are case-sensitive here
      {"missing", false, false},
      {"", false, false},
      {"conf", false, true},
      {"conf/", false, false},  // a name ending in the separator is never found
      {"tape.*", true, false},
      {"*.log", true, false},
      {"t?pe.l[o]g", true, false},
      {"conf/*", true, false},  // a file among the matches
      {"onlyfolders/x*", false, true},
      {"conf/../tape.log", true, false},
      {"missing/*", false, false},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FileFound(r.name), r.file);
    EXPECT_EQ(FolderFound(r.name), r.folder);
  }
}

TEST_F(ProgramFilesInTempFolder, ProgramFileNameOnRealPaths) {
  MakeFolder("bin");
  MakeFolder("conf");
  MakeFile("here.ini");
  const std::string bin = (dir_ / "bin").string();
  files::SetExecutablePath(bin + "/zq-vudavu");

  EXPECT_EQ(ProgramFolder(), bin + "/");
  EXPECT_EQ(ProgramFileName(".log"), bin + "/zq-vudavu.log");
  EXPECT_EQ(ProgramFileName(""), bin + "/zq-vudavu.ini");
  EXPECT_EQ(ProgramFileName("here.ini"), "here.ini");
  EXPECT_EQ(ProgramFileName("conf"), "conf/zq-vudavu.ini");
  EXPECT_EQ(ProgramFileName("conf/"), "conf//zq-vudavu.ini");
  EXPECT_EQ(ProgramFileName("later.ini"), bin + "/later.ini");

  // No state: the same name resolves anew once the file exists.
  MakeFile(bin + "/zq-vudavu.log");
  MakeFile("later.ini");
  EXPECT_EQ(ProgramFileName("later.ini"), "later.ini");
  EXPECT_EQ(ProgramFileName(bin + "/zq-vudavu.log"), bin + "/zq-vudavu.log");
}

TEST_F(ProgramFilesInTempFolder, IniFileNameIsFixedAtStartAndClearedAtEnd) {
  files::SetExecutablePath("/opt/zq/zq-vudavu");
  StartProgramFiles();
  EXPECT_EQ(IniFileName, "/opt/zq/zq-vudavu.ini");
  files::SetExecutablePath("/elsewhere/other");
  EXPECT_EQ(IniFileName, "/opt/zq/zq-vudavu.ini");
  EndProgramFiles();
  EXPECT_EQ(IniFileName, "");
}

}  // namespace
}  // namespace zq
