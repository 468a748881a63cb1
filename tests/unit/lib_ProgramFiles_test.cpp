// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lib/ProgramFiles.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Checks where the program's files live: how paths are split, how a name is resolved against the
// program's folder, and which folders take the data and the settings. The first two tests handle
// paths as plain text; the others run in a fresh temporary current folder, since existing entries
// and the executable path decide the result. ProgramFileName resolves anew at each call, whereas
// StartProgramFiles fixes what IniFileName and DataFolderName return until EndProgramFiles clears
// it. Permissions, variables and the executable path must therefore be in place before the start
// call.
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
    // A run of delimiters before the name shrinks to one, so the folder part ends in a single
    // delimiter. Without a delimiter in the path the answer is the current folder, written as a
    // point and the delimiter.
    EXPECT_EQ(FolderOfPath(r.path, r.delim), r.out);
  }
}

// The extension is looked for after the last delimiter, so the point in dir.old does not count.
// Just the last point cuts: my.tape.exe gives my.tape, and .hidden gives an empty name.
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
    folder_.emplace("zq-progfiles");
    dir_ = folder_->Path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The order matters: the process leaves the temporary folder before reset removes it. The
    // executable path is put back because it would otherwise stay set for later tests.
    fs::current_path(oldCwd_);
    files::SetExecutablePath(oldExe_);
    folder_.reset();
  }
  static void MakeFile(const std::string& name) { std::ofstream(name) << "x"; }
  static void MakeFolder(const std::string& name) { fs::create_directory(name); }

  fs::path oldCwd_;
  std::string oldExe_;
  std::optional<test::TempFolder> folder_;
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
      // A pattern is only a name: nothing of these names exists.
      {"both.*", "D:\\Apps\\Tape\\both.*"},
      {"E:\\Con?", "D:\\Apps\\Tape\\E:\\Con?"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    // An empty name gives the program's own name with .ini. A name beginning with a point is
    // joined to the program's name as an extension, even .\sub\x.ini. An existing file is returned
    // as given, and an existing folder gets a delimiter, the program's name and .ini. Another name
    // is put behind the program's folder, even one with a drive, such as E:\New\x.ini.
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
      {"conf/../tape.log", true, false},
      // Names, not patterns: these would match entries of other names.
      {"tape.*", false, false},
      {"*.log", false, false},
      {"t?pe.l[o]g", false, false},
      {"conf/*", false, false},
      {"onlyfolders/x*", false, false},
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
  // FolderFound says no to conf/, yet the name resolves as a folder here. The separator at the end
  // is thus set aside for the lookup but kept in the result, hence the doubled one.
  EXPECT_EQ(ProgramFileName("conf/"), "conf//zq-vudavu.ini");
  EXPECT_EQ(ProgramFileName("later.ini"), bin + "/later.ini");

  // No state: the same name resolves anew once the file exists.
  MakeFile(bin + "/zq-vudavu.log");
  MakeFile("later.ini");
  EXPECT_EQ(ProgramFileName("later.ini"), "later.ini");
  EXPECT_EQ(ProgramFileName(bin + "/zq-vudavu.log"), bin + "/zq-vudavu.log");
}

TEST_F(ProgramFilesInTempFolder, IniFileNameIsFixedAtStartAndClearedAtEnd) {
  const std::string exe = (dir_ / "zq-vudavu").string();
  files::SetExecutablePath(exe);
  StartProgramFiles();
  // The temporary folder is writable, so the settings and the data stay beside the program and do
  // not go to the user's folders.
  EXPECT_EQ(IniFileName(), exe + ".ini");
  EXPECT_EQ(DataFolderName(), dir_.string() + "/");
  files::SetExecutablePath("/elsewhere/other");
  EXPECT_EQ(IniFileName(), exe + ".ini");
  EndProgramFiles();
  EXPECT_EQ(IniFileName(), "");
  EXPECT_EQ(DataFolderName(), "");
}

// Names made of every character a pattern would read, each the name of a
// folder that holds a file, beside folders the patterns would match instead.
TEST_F(ProgramFilesInTempFolder, PatternCharactersAreOrdinaryCharacters) {
  const std::string names[] = {
      "Laskin [vanha]",
      "a*",
      "a?",
      "[",
      "]",
      "[ab]",
      "x[!a]",
      "*",
      "?",
      "{a,b}",
      "~",
      "\\*",
      "  kaksi  v\xC3\xA4li\xC3\xA4  ",
      "ty\xC3\xB6kansio \xC3\xA4\xC3\xB6",
  };
  // Targets for a pattern reading: a* and a? would match ab, [ab] would match a or b, x[!a] would
  // match xb, and Laskin [vanha] would match Laskin v. They hold the file too, so a wrong match
  // would show as a file found.
  for (const std::string decoy : {"a", "ab", "a1", "b", "xb", "Laskin v"}) {
    MakeFolder(decoy);
    MakeFile(decoy + "/zq-vudavu.log");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string abs = (dir_ / name).string();
    // The folder of this name does not exist yet, so finding it here would mean that the name was
    // read as a pattern and matched a decoy.
    ASSERT_FALSE(FolderFound(name)) << "made before its turn";
    EXPECT_FALSE(FileFound(name + "/zq-vudavu.log"));
    MakeFolder(name);
    EXPECT_TRUE(FolderFound(name));
    EXPECT_TRUE(FolderFound(abs));
    EXPECT_FALSE(FileFound(abs + "/zq-vudavu.log"));
    MakeFile(abs + "/zq-vudavu.log");
    EXPECT_TRUE(FileFound(abs + "/zq-vudavu.log"));
    EXPECT_FALSE(FolderFound(abs + "/zq-vudavu.log"));
    files::SetExecutablePath(abs + "/zq-vudavu");
    EXPECT_EQ(ProgramFileName(abs + "/zq-vudavu.log"), abs + "/zq-vudavu.log");
    // Takes the folder away before the next name, which read as a pattern, such as *, could
    // otherwise match it.
    fs::remove_all(abs);
  }
}

// Where the tape and the settings go, by whether the user may create files
// beside the program. As an ordinary user: root may create files anywhere.
TEST_F(ProgramFilesInTempFolder, FilesLiveBesideTheProgramOrInTheUsersFolders) {
  const std::string top = dir_.string();
  struct Case {
    const char* name;
    // Decides for files that do not exist yet. A file already there that the user may write keeps
    // its place even in a read-only folder, since writing to it needs no write right to the
    // folder.
    bool folderWritable;
    const char* tapeThere;  // "": none; "rw" or "r": a tape of that access
    const char* iniThere;   // the same for the settings
    const char* dataHome;   // nullptr: unset; below the test's folder when absolute
    const char* configHome;
    std::string data, config;  // expected below the test's folder; "": beside the program
  };
  // The tape and the settings are decided apart, so a read-only folder holding just the user's
  // tape still sends the settings to the configuration folder. An unset, empty or relative
  // variable falls back to .local/share or .config under HOME. Separators at the end of a variable
  // are dropped: /xdg/data// gives /xdg/data/zq-vudavu/.
  const Case cases[] = {
      {"a folder of one's own", true, "", "", "/xdg/data", "/xdg/config", "", ""},
      {"a folder of one's own with its files", true, "rw", "rw", nullptr, nullptr, "", ""},
      {"a system folder", false, "", "", "/xdg/data", "/xdg/config", "/xdg/data/zq-vudavu/",
       "/xdg/config/zq-vudavu/"},
      {"a system folder, variables unset", false, "", "", nullptr, nullptr,
       "/home/.local/share/zq-vudavu/", "/home/.config/zq-vudavu/"},
      {"a system folder, variables empty", false, "", "", "", "", "/home/.local/share/zq-vudavu/",
       "/home/.config/zq-vudavu/"},
      {"a system folder, relative variables", false, "", "", "rel/data", "rel/config",
       "/home/.local/share/zq-vudavu/", "/home/.config/zq-vudavu/"},
      {"a system folder, trailing separators", false, "", "", "/xdg/data//", "/xdg/config/",
       "/xdg/data/zq-vudavu/", "/xdg/config/zq-vudavu/"},
      {"a read-only folder holding the user's files", false, "rw", "rw", "/xdg/data", "/xdg/config",
       "", ""},
      {"a read-only folder holding the user's tape", false, "rw", "", "/xdg/data", "/xdg/config",
       "", "/xdg/config/zq-vudavu/"},
      {"a read-only folder holding the user's settings", false, "", "rw", "/xdg/data",
       "/xdg/config", "/xdg/data/zq-vudavu/", ""},
      {"a read-only folder holding files not the user's", false, "r", "r", "/xdg/data",
       "/xdg/config", "/xdg/data/zq-vudavu/", "/xdg/config/zq-vudavu/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bin = top + "/bin";
    // The cases share these paths, so a folder or file left by an earlier case would change what
    // the next one chooses.
    fs::remove_all(top + "/xdg");
    fs::remove_all(top + "/home");
    fs::remove_all(bin);
    MakeFolder(bin);
    MakeFolder(top + "/home");
    if (*c.tapeThere != '\0') MakeFile(bin + "/zq-vudavu.log");
    if (*c.iniThere != '\0') MakeFile(bin + "/zq-vudavu.ini");
    // Null removes the variable. A value with a leading slash is moved below the test's folder,
    // while rel/data or an empty text goes in as it stands, so that the relative and empty cases
    // stay what they are.
    auto variable = [&](const char* name, const char* value) {
      if (value == nullptr)
        ::unsetenv(name);
      else
        ::setenv(name, value[0] == '/' ? (top + value).c_str() : value, 1);
    };
    test::RunUnprivileged(top, [&] {
      ::setenv("HOME", (top + "/home").c_str(), 1);
      variable("XDG_DATA_HOME", c.dataHome);
      variable("XDG_CONFIG_HOME", c.configHome);
      for (const auto& [there, name] :
           {std::pair{c.tapeThere, "/zq-vudavu.log"}, std::pair{c.iniThere, "/zq-vudavu.ini"}}) {
        if (std::string(there) == "r") {
          // Mode 0444 takes away the right to write, so this file no longer holds its place beside
          // the program and the user's folder is expected instead.
          ASSERT_EQ(::chmod((bin + name).c_str(), 0444), 0);
        }
      }
      if (!c.folderWritable) {
        // Mode 0555 still lets the user enter and list the folder but not create entries in it.
        ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
      }
      files::SetExecutablePath(bin + "/zq-vudavu");
      StartProgramFiles();
      const std::string data = c.data.empty() ? bin + "/" : top + c.data;
      const std::string config = c.config.empty() ? bin + "/" : top + c.config;
      EXPECT_EQ(DataFolderName(), data);
      EXPECT_EQ(IniFileName(), config + "zq-vudavu.ini");
      // The user's folders are made at the start, private to the user.
      for (const std::string& folder : {data, config}) {
        if (folder != bin + "/") {
          struct stat st {};
          ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
          EXPECT_TRUE(S_ISDIR(st.st_mode));
          // Exactly 0700 is asked for: a folder made with mode 0777 under the common umask of 022
          // would come out as 0755 and fail.
          EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
        }
      }
      EndProgramFiles();
      ::chmod(bin.c_str(), 0755);
    });
  }
}

}  // namespace
}  // namespace zq
