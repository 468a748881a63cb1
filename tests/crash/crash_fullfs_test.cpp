// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saving on a full disk: the program runs in a small tmpfs of its own, the
// disk fills, and a save must leave the old file whole and no new file
// behind. A tape that cannot be saved is reported; settings that cannot be
// written are not. A key's lines written in place into the page the tape
// file already has need no room and are saved. Needs the right to mount;
// skipped where it is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/unit/AppFixture.h"

namespace zq::test {
namespace {

enum class Fill { None, Space, SpaceAndInodes };
// AKey: one key, its lines within the file's last page; AKeyOnANewPage:
// one key whose lines begin a page the file does not have yet.
enum class Save { LargeTape, Tape, Settings, AKey, AKeyOnANewPage };

struct DiskCase {
  const char* name;
  Fill fill;
  Save save;
  bool saved = false;  // the save goes through all the same
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

// Few inodes, so that running out of them is quick.
constexpr const char* MountOptions = "size=4m,nr_inodes=64,mode=0700";

class FullDiskTest : public AppFixture, public ::testing::WithParamInterface<DiskCase> {
 protected:
  std::optional<test::TempFolder> folder;
  bool mounted = false;
  std::vector<std::string> fillers;
  std::string oldTape, oldIni;

  void SetUp() override {
    folder.emplace("zq-fullfs");
    dir = folder->Path();
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, MountOptions) != 0) {
      const int code = errno;
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(code);
    }
    mounted = true;
    std::string tape;
    for (int i = 1; i <= 200; ++i) tape += "         " + std::to_string(i) + " +\r\n";
    tape += "\r\n";
    WriteFile(LogPath(), tape);
    WriteFile(IniPath(), "[ZQ-Vudavu]\r\nPaikka=120,80,320,480\r\nFontSize=12\r\n");
    Start();
    ASSERT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
    oldTape = ReadFile(LogPath());
    oldIni = ReadFile(IniPath());
    ASSERT_EQ(oldTape, tape);
  }
  void TearDown() override {
    Stop();
    if (mounted && ::umount2(dir.c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << dir << ": " << std::strerror(errno);
      folder->Keep();  // never remove what may still be the mounted disk's contents
      return;
    }
    folder.reset();
  }

  // Creates empty files until the disk has no inode left.
  void FillInodes() {
    for (int n = 0;; ++n) {
      const std::string name = dir + "/inode-" + std::to_string(n);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) {
        ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
        return;
      }
      ::close(fd);
      fillers.push_back(name);
    }
  }
  // Writes one file until not a byte more fits; with inodes, none is left
  // either.
  void FillDisk(bool inodes) {
    const std::string name = dir + "/filler";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    fillers.push_back(name);
    if (inodes) FillInodes();
    const std::string block(1 << 16, 'x');
    for (size_t size = block.size(); size > 0; size /= 2) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    const int code = errno;
    ::close(fd);
    ASSERT_EQ(code, ENOSPC) << std::strerror(code);
  }
  void FreeDisk() {
    for (const std::string& name : fillers) ::unlink(name.c_str());
    fillers.clear();
  }

  std::vector<std::string> NewFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find(".new-") != std::string::npos) out.push_back(name);
    }
    return out;
  }

  void ChangeWhatIsSaved(Save save) {
    if (save == Save::LargeTape) {
      // About 6 MB: more than the whole disk.
      std::vector<std::string> lines(200000, std::string(28, '7') + " +");
      F->ListBox->Items.Assign(lines);
      F->ListBox->Items.Add("");
    } else if (save == Save::Tape) {
      // Some kilobytes more than the old tape: more than its own pages.
      for (int n = 0; n < 200; ++n) Type("1+");
    } else if (save == Save::AKeyOnANewPage) {
      // Saved with room: keys (14 bytes each) and shows (an empty line, 2
      // bytes), then a show and a key (17), until the file ends at a page's
      // end; a show then, and the key's lines, not saved yet, begin a page.
      auto size = [&] {
        F->DoDeactivate();
        return ReadFile(LogPath()).size();
      };
      Type("1+");
      size_t now = size();
      while ((4096 + 4079 - now % 4096) % 4096 >= 16) {
        Type("1+");
        now = size();
      }
      while (now % 4096 != 4079) {
        Play("{minimize}{tray:left}");
        now = size();
      }
      Play("{minimize}{tray:left}");
      Type("1+");
      ASSERT_EQ(size() % 4096, 0u);
      Play("{minimize}{tray:left}");
      ASSERT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
    }
    if (save == Save::AKey || save == Save::AKeyOnANewPage) Type("1+");
  }
  // Saves the way the window does: the tape on deactivation, the settings
  // on a resize.
  void DoSave(Save save, int width) {
    if (save == Save::Settings)
      F->UserResize(width, F->Height());
    else
      F->DoDeactivate();
  }
};

TEST_P(FullDiskTest, OldFileStaysWholeAndNoNewFileRemains) {
  const DiskCase& c = GetParam();
  const bool tape = c.save != Save::Settings;
  const std::string path = tape ? LogPath() : IniPath();

  ChangeWhatIsSaved(c.save);
  if (HasFatalFailure()) return;
  const std::string old = ReadFile(path);
  if (c.fill != Fill::None) FillDisk(c.fill == Fill::SpaceAndInodes);
  if (HasFatalFailure()) return;

  backend.boxes.clear();
  DoSave(c.save, F->Width() + 40);
  if (c.saved) {
    for (const auto& box : backend.boxes) ADD_FAILURE() << "a box: " << box.text;
    std::string expected;
    for (const std::string& line : Tape()) expected += line + "\r\n";
    EXPECT_TRUE(ReadFile(path) == expected) << "the tape file after the save in place";
    EXPECT_EQ(NewFiles(), std::vector<std::string>{});
    return;
  }
  if (tape) {
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].caption, "ZQ Vudavu");
    EXPECT_EQ(backend.boxes[0].text, "Cannot create file " + LogPath() + ".");
    EXPECT_EQ(backend.boxes[0].flags, MB_OK | MB_ICONHAND);
  } else if (c.fill == Fill::Space) {
    // Writing the lines failed: an input/output error, reported.
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "I/O error 28.");
  } else {
    // The new file could not even be made: the change is silently lost.
    for (const auto& box : backend.boxes) ADD_FAILURE() << "a box: " << box.text;
  }
  const std::string now = ReadFile(path);
  EXPECT_TRUE(now == old) << "the old file was " << old.size() << " bytes and is now "
                          << now.size();
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});

  // With room again the next save goes through.
  FreeDisk();
  if (c.save == Save::LargeTape) F->MnTyhjNauhaClick(nullptr);
  backend.boxes.clear();
  DoSave(c.save, F->Width() + 40);
  EXPECT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
  if (tape) {
    std::string expected;
    for (const std::string& line : Tape()) expected += line + "\r\n";
    EXPECT_TRUE(ReadFile(path) == expected) << "the tape file after the save with room";
  } else {
    EXPECT_NE(ReadFile(path), old);
  }
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

const DiskCase Cases[] = {
    {"LargeTape", Fill::None, Save::LargeTape},
    {"TapeNoSpace", Fill::Space, Save::Tape},
    {"TapeNoSpaceNoInode", Fill::SpaceAndInodes, Save::Tape},
    {"AKeyNoSpace", Fill::SpaceAndInodes, Save::AKey, true},
    {"AKeyOnANewPageNoSpace", Fill::SpaceAndInodes, Save::AKeyOnANewPage},
    {"SettingsNoSpace", Fill::Space, Save::Settings},
    {"SettingsNoSpaceNoInode", Fill::SpaceAndInodes, Save::Settings},
};
INSTANTIATE_TEST_SUITE_P(Disk, FullDiskTest, ::testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zq::test
