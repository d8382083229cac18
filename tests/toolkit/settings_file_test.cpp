/*
 * Tests INIDAT, which reads a key from a section of zel.ini beside the program or, when given a
 * value, rewrites it, together with RewriteSettingsKey underneath. The fixture points the program
 * path at a fresh folder, and Settings writes the file's bytes as given. Reads take the first
 * matching line; a rewrite changes every matching line in every matching section and normalises
 * the whole file. The POSIX tests show that a rewrite keeps owner, group, mode and symlink, needs
 * the right to write, and never leaves a partial file or its temporary zel.ini.~in.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/system/system_info.h"
#include "tests/support/temp_folder.h"
#include "toolkit/settings_file.h"

namespace {

using testing_support::TempFolder;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetProgramPath(folder.System() + "\\ZEL.EXE"); }
  void TearDown() override { platform::SetProgramPath(""); }
  void Settings(const std::string& content) { folder.Write("zel.ini", content); }
  TempFolder folder;
};

struct ReadCase {
  const char* line;
  const char* key;
  const char* expected;
};

TEST_F(SettingsFileTest, ReadsTheLineThatBeginsWithTheKey) {
  // The key matches as a line prefix, and exactly one character after it is dropped. So CODEX=1
  // gives "=1" for CODE, "DATUM = 01.01.04" keeps "= 01.01.04", and "DATEN= C:\DATA" keeps its
  // leading space. A bare key gives empty, and blanks or tabs around the line are trimmed.
  const ReadCase cases[] = {
      {"CODE=abc", "CODE", "abc"},
      {"CODEX=1", "CODE", "=1"},
      {"DATUM = 01.01.04", "DATUM", "= 01.01.04"},
      {"DATEN= C:\\DATA", "DATEN", " C:\\DATA"},
      {"NAME", "NAME", ""},
      {"  NAME=indented  ", "NAME", "indented"},
      {"\tNAME=tab\t", "NAME", "tab"},
  };
  for (const ReadCase& c : cases) {
    // The line stands alone in [S], after an empty line and before [T], so nothing from [T] can be
    // read.
    Settings("\r\n[S]\r\n" + std::string(c.line) + "\r\n[T]\r\n");
    EXPECT_EQ(kvt::INIDAT("S", c.key), c.expected) << c.line;
  }
}

TEST_F(SettingsFileTest, SectionsOpenOnlyOnTheirExactName) {
  // A header matches only on the exact name, with the same case and no blanks inside the brackets,
  // though text after the closing bracket is allowed. A key before any header belongs to no
  // section.
  Settings("KEY=outside\r\n[email]\r\nKEY=lower\r\n[ EMAIL ]\r\nKEY=blanks\r\n"
           "[EMAIL] mail settings\r\nKEY=right\r\n[OTHER]\r\nKEY=other\r\n");
  EXPECT_EQ(kvt::INIDAT("EMAIL", "KEY"), "right");
  EXPECT_EQ(kvt::INIDAT("OTHER", "KEY"), "other");
  // An unknown section or key reads as empty.
  EXPECT_EQ(kvt::INIDAT("NONE", "KEY"), "");
  EXPECT_EQ(kvt::INIDAT("EMAIL", "MISSING"), "");
}

TEST_F(SettingsFileTest, TheFirstOfTwoLinesIsReadAndBothAreRewritten) {
  Settings("[S]\nK=1\nK=2\n[T]\nK=3\n[S]\nK=4");
  EXPECT_EQ(kvt::INIDAT("S", "K"), "1");
  kvt::INIDAT("S", "K", "new");
  // The rewrite also reaches the second [S], and every line, including the last one that had no
  // line end, ends in CR LF.
  EXPECT_EQ(folder.Read("zel.ini"), "[S]\r\nK=new\r\nK=new\r\n[T]\r\nK=3\r\n[S]\r\nK=new\r\n");
}

TEST_F(SettingsFileTest, BareLineFeedsReadLikeCrLf) {
  Settings("[EXPORT]\nDATEN=C:\\WAWI\nDATUM=01.01.04\n");
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATEN"), "C:\\WAWI");
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATUM"), "01.01.04");
}

TEST_F(SettingsFileTest, MissingFileReadsEmptyAndIsNotCreatedByARewrite) {
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATEN"), "");
  // Rewriting without a file leaves no file.
  kvt::INIDAT("EXPORT", "DATUM", "15.12.26");
  EXPECT_FALSE(folder.Exists("zel.ini"));
}

TEST_F(SettingsFileTest, RewriteOfAnAbsentKeyOnlyNormalisesTheFile) {
  Settings("  ; remark\r\n[EXPORT]\r\n   DATEN=X  \n[FIRMA]\r\nNAME=Muster");
  kvt::INIDAT("EXPORT", "DATUM", "15.12.26");
  // Blanks around lines are dropped, bare LF becomes CR LF and the remark is kept; DATUM is not
  // added.
  EXPECT_EQ(folder.Read("zel.ini"), "; remark\r\n[EXPORT]\r\nDATEN=X\r\n[FIRMA]\r\nNAME=Muster\r\n");
}

TEST_F(SettingsFileTest, LongLinesAreNeitherWrappedNorCutAndSurviveARewrite) {
  // A value of 135 characters after 60 filler lines shows that neither line length nor file length
  // cuts anything.
  const std::string root = "\\\\SERVER\\" + std::string(120, 'A') + "\\DATEN";
  std::string filler;
  for (int i = 0; i < 60; ++i) filler += "REM" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
  Settings("[X]\r\n" + filler + "[EXPORT]\r\nDATEN=" + root + "\r\nDATUM=01.01.04\r\n");
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATEN"), root);
  kvt::INIDAT("EXPORT", "DATUM", "15.12.26");
  EXPECT_EQ(folder.Read("zel.ini"),
            "[X]\r\n" + filler + "[EXPORT]\r\nDATEN=" + root + "\r\nDATUM=15.12.26\r\n");
}

TEST_F(SettingsFileTest, ReadOnlySettingsReadNormally) {
  Settings("[FIRMA]\r\nNAME=Muster\r\n");
  // Read-only rights do not hinder reading.
  ASSERT_EQ(::chmod(folder.File("zel.ini").c_str(), 0444), 0);
  EXPECT_EQ(kvt::INIDAT("FIRMA", "NAME"), "Muster");
}

TEST_F(SettingsFileTest, RewriteKeepsTheFileRights) {
  Settings("[EXPORT]\r\nDATUM=\r\n");
  ASSERT_EQ(::chmod(folder.File("zel.ini").c_str(), 0600), 0);
  kvt::INIDAT("EXPORT", "DATUM", "15.12.26");
  struct stat st;
  ASSERT_EQ(::stat(folder.File("zel.ini").c_str(), &st), 0);
  // The mode set before the rewrite is still there afterwards.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATUM"), "15.12.26");
}

// The rewrite as another user does it: the call runs in a child process that has taken that
// user's identity (root's own tests cannot show what the rights keep from other users). The
// child's exit code, -1 when it did not end normally.
int RewriteAs(uid_t uid, gid_t gid, const std::string& file) {
  // In the child, supplementary groups go first, then the group IDs, then the user IDs. Once the
  // user IDs are changed, the group could no longer be changed. A failure exits with 3 so the test
  // sees a nonzero code.
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      ::_exit(3);
    }
    // _exit ends the child without running the exit handlers or destructors it inherited.
    kvt::RewriteSettingsKey(file, "EXPORT", "DATUM", "15.12.26");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Who may write the settings file decides whether it is rewritten; whoever rewrites it, it stays
// its owner's, in its group, with its rights.
TEST_F(SettingsFileTest, ARewriteKeepsOwnerGroupAndRightsAndNeedsTheRightToWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t user = nobody->pw_uid;
  const gid_t group = nobody->pw_gid;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t ownerGroup;
    mode_t mode;
    uid_t rewriter;
    gid_t rewriterGroup;
    bool rewritten;
  };
  // Case one shows that a user without write right leaves root's file unchanged. Case three gets
  // its write right from ownership even though the group is root's. Case four shows that a rewrite
  // by root leaves the file with its owner.
  const Case cases[] = {
      {"root's read-only file, the user rewrites", 0, 0, 0444, user, group, false},
      {"root's file that all may write, the user rewrites", 0, 0, 0666, user, group, true},
      {"the user's file in root's group, the user rewrites", user, 0, 0664, user, group, true},
      {"the user's file, root rewrites", user, group, 0640, 0, 0, true},
  };
  // The folder is open to everyone: the user could put a file of its own in the file's place.
  ASSERT_EQ(::chmod(folder.Native().c_str(), 0777), 0);
  const std::string before = "[EXPORT]\r\nDATUM=01.01.04\r\n";
  for (const Case& c : cases) {
    Settings(before);
    const std::string file = folder.File("zel.ini");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.ownerGroup), 0) << c.what;
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << c.what;
    // The child exits with 0 whether or not the rewrite happened, so the content is what tells.
    ASSERT_EQ(RewriteAs(c.rewriter, c.rewriterGroup, folder.System() + "\\zel.ini"), 0) << c.what;
    EXPECT_EQ(folder.Read("zel.ini"), c.rewritten ? "[EXPORT]\r\nDATUM=15.12.26\r\n" : before)
        << c.what;
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    EXPECT_EQ(st.st_gid, c.ownerGroup) << c.what;
    // The 07777 mask also compares the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    EXPECT_FALSE(folder.Exists("zel.ini.~in")) << c.what;
  }
}

// A settings file that is a link to a shared one: the shared file takes the new value and the
// link stays a link.
TEST_F(SettingsFileTest, ARewriteOfALinkRewritesTheFileItNames) {
  ASSERT_EQ(::mkdir(folder.File("shared").c_str(), 0755), 0);
  folder.Write("shared/zel.ini", "[EXPORT]\r\nDATUM=01.01.04\r\n");
  ASSERT_EQ(::chmod(folder.File("shared/zel.ini").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("shared/zel.ini", folder.File("zel.ini").c_str()), 0);

  kvt::INIDAT("EXPORT", "DATUM", "15.12.26");

  char target[64] = {};
  // readlink does not end the text with a zero byte, so the zeroed buffer and the size minus one
  // make it a C string. 14 is the length of "shared/zel.ini".
  ASSERT_EQ(::readlink(folder.File("zel.ini").c_str(), target, sizeof target - 1), 14);
  EXPECT_STREQ(target, "shared/zel.ini");
  EXPECT_EQ(folder.Read("shared/zel.ini"), "[EXPORT]\r\nDATUM=15.12.26\r\n");
  EXPECT_EQ(kvt::INIDAT("EXPORT", "DATUM"), "15.12.26");
  struct stat st;
  ASSERT_EQ(::stat(folder.File("shared/zel.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(folder.Exists("zel.ini.~in"));
  // No temporary remains, neither beside the link nor beside its target.
  EXPECT_FALSE(folder.Exists("shared/zel.ini.~in"));
}

// A rewrite killed at any moment leaves the old file or the new one, never a part of either.
TEST_F(SettingsFileTest, AKilledRewriteLeavesAWholeFile) {
  // About 2000 lines of roughly 60 bytes, around 120 KB, make a rewrite long enough for the kill
  // to land in the middle of it.
  std::string body = "[EXPORT]\r\nDATUM=01.01.04\r\n";
  for (int i = 0; i < 2000; ++i) body += "LINE" + std::to_string(i) + "=" + std::string(50, 'v') + "\r\n";
  Settings(body);
  std::string after = body;
  // Both versions have the same length, so only the content tells them apart.
  after.replace(after.find("01.01.04"), 8, "15.12.26");
  // The kill delay grows from 1 ms by 0.7 ms per attempt, up to 14.3 ms, so the kills land at
  // different points of the rewrites.
  for (int attempt = 0; attempt < 20; ++attempt) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child alternates the two values until it is killed and never returns to the test.
      for (;;) {
        kvt::INIDAT("EXPORT", "DATUM", "15.12.26");
        kvt::INIDAT("EXPORT", "DATUM", "01.01.04");
      }
    }
    ::usleep(static_cast<useconds_t>(1000 + attempt * 700));
    ::kill(child, SIGKILL);
    // The child is reaped before reading, so no write is still under way.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = folder.Read("zel.ini");
    // Anything other than one whole version means the kill left a torn file.
    ASSERT_TRUE(now == body || now == after) << "attempt " << attempt << ": " << now.size() << " bytes";
  }
}

}  // namespace
