// The choosers against a stand-in `zenity` on PATH that records its arguments and prints what
// the test tells it to.
#include "platform/process/chooser.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace {

using sorvella::platform::chooseFile;
using sorvella::platform::chooseFiles;
using sorvella::platform::chooseFolder;
using sorvella::platform::ChooserError;
using sorvella::platform::chooseSaveFile;
using sorvella::test::await;
using sorvella::test::TempDir;

// Writes each argument NUL-terminated, so any character (a line feed too) survives.
constexpr char kStandIn[] = R"sh(#!/bin/sh
: > "$STANDIN_ARGS"
for a in "$@"; do printf '%s\0' "$a" >> "$STANDIN_ARGS"; done
cat "$STANDIN_OUTPUT"
echo "some gtk warning" >&2
exit "$(cat "$STANDIN_EXIT")"
)sh";

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = qgetenv("PATH");
    const QString bin = tmp_.mkdir("bin");
    const QString script = tmp_.writeFile("bin/zenity", kStandIn);
    // Without the execute bit the PATH lookup would pass the script over.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath_);
    qputenv("STANDIN_ARGS", QFile::encodeName(tmp_.filePath("args")));
    qputenv("STANDIN_OUTPUT", QFile::encodeName(tmp_.filePath("output")));
    qputenv("STANDIN_EXIT", QFile::encodeName(tmp_.filePath("exit")));
    // Creates the output and exit files, so the script finds both even in a test that sets no
    // answer.
    answer("");
  }
  void TearDown() override {
    qputenv("PATH", savedPath_);
    qunsetenv("STANDIN_ARGS");
    qunsetenv("STANDIN_OUTPUT");
    qunsetenv("STANDIN_EXIT");
  }

  // What the stand-in prints on its standard output, and its exit code.
  void answer(const QByteArray& output, int exitCode = 0) {
    tmp_.writeFile("output", output);
    tmp_.writeFile("exit", QByteArray::number(exitCode));
  }
  // The arguments the stand-in was started with; nothing when it never ran.
  std::optional<QStringList> arguments() const {
    // The script creates this file as its first step, so a file that cannot be opened means it was
    // not started.
    QFile file(tmp_.filePath("args"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList out;
    QByteArray all = file.readAll();
    // Each argument ends in a NUL, so splitting "a\0b\0" as it stands would give a third, empty
    // argument.
    if (all.endsWith('\0')) all.chop(1);
    // Splitting an empty array would give one empty string instead of no arguments.
    if (all.isEmpty()) return out;
    for (const QByteArray& a : all.split('\0')) out << QString::fromUtf8(a);
    return out;
  }
  void hidePath(const QString& only) { qputenv("PATH", QFile::encodeName(only)); }

  TempDir tmp_;
  QByteArray savedPath_;
};

// Titles and names a shell would have read as something else.
const QString kNasty = QStringLiteral("-rf --directory \"it's\" $(touch pwned) `id`; a|b *.* é");

TEST_F(ChooserTest, FolderChooserPassesEveryValueUnchanged) {
  answer("/music/It's \"q\" $(x) -rf\n");
  EXPECT_EQ(await(chooseFolder(kNasty)), QStringLiteral("/music/It's \"q\" $(x) -rf"));
  EXPECT_EQ(arguments(), (QStringList{"--file-selection", "--directory", "--title=" + kNasty}));
  // Had a shell expanded the title, its touch command would have left this file in the current
  // folder.
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
}

TEST_F(ChooserTest, FolderChooserWithEmptyTitle) {
  answer("/music\n");
  EXPECT_EQ(await(chooseFolder()), QStringLiteral("/music"));
  EXPECT_EQ(arguments(), (QStringList{"--file-selection", "--directory", "--title="}));
}

// A path may itself end in a line feed, so just one is taken off: "/a\n\n" gives "/a\n". Output
// with nothing left after that counts as no choice, even with exit code 0.
TEST_F(ChooserTest, OnlyTheFinalLineFeedIsRemoved) {
  const struct {
    QByteArray output;
    std::optional<QString> expected;
  } cases[] = {
      {"/a b/c\n", "/a b/c"},
      {"/a/c", "/a/c"},
      {"/a\n\n", "/a\n"},
      {" /lead and trail \n", " /lead and trail "},
      {"/Caf\xc3\xa9/\xc3\xa9t\xc3\xa9\n", QStringLiteral("/Café/été")},
      {"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    answer(c.output);
    EXPECT_EQ(await(chooseFolder()), c.expected) << c.output.toStdString();
  }
}

// Exit code 1 decides alone: the path printed along with it is ignored by all four choosers.
TEST_F(ChooserTest, CancelGivesNothing) {
  answer("/not/this\n", 1);
  EXPECT_EQ(await(chooseFolder()), std::nullopt);
  EXPECT_EQ(await(chooseFile({"m3u"})), std::nullopt);
  EXPECT_EQ(await(chooseFiles({"jpg"})), std::nullopt);
  EXPECT_EQ(await(chooseSaveFile("Save", "x.m3u")), std::nullopt);
}

// An exit code other than 0 and 1 raises an error that carries both the code and what the program
// wrote to its error output.
TEST_F(ChooserTest, FailureIsAnErrorNotACancel) {
  answer("", 5);
  try {
    await(chooseFolder());
    FAIL() << "no error";
  } catch (const ChooserError& e) {
    EXPECT_NE(std::string(e.what()).find("exit code 5"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("some gtk warning"), std::string::npos) << e.what();
  }
}

// A program that cannot be started must not look like a cancel, which would give an empty result.
TEST_F(ChooserTest, MissingZenityIsAnError) {
  hidePath(tmp_.mkdir("empty"));
  EXPECT_THROW(await(chooseFolder()), ChooserError);
  EXPECT_THROW(await(chooseSaveFile("Save", "x.m3u")), ChooserError);
}

// Each letter becomes a pair of both cases and digits stay as they are, so m3u8 turns into
// *.[mM]3[uU]8. The part before the bar is the label, with the extensions as they were given.
TEST_F(ChooserTest, FileChooserFiltersByExtensionInAnyCase) {
  answer("/pics/a.JPG\n");
  EXPECT_EQ(await(chooseFile({"jpg", "jpeg", "png"})), QStringLiteral("/pics/a.JPG"));
  EXPECT_EQ(arguments(),
            (QStringList{"--file-selection", "--title=",
                         "--file-filter=jpg, jpeg, png | *.[jJ][pP][gG] *.[jJ][pP][eE][gG] "
                         "*.[pP][nN][gG]"}));

  // The script empties its args file at each start, so the next check sees the arguments of this
  // run alone.
  answer("/lists/a.m3u8\n");
  EXPECT_EQ(await(chooseFile({"m3u", "m3u8"}, kNasty)), QStringLiteral("/lists/a.m3u8"));
  EXPECT_EQ(arguments(), (QStringList{"--file-selection", "--title=" + kNasty,
                                      "--file-filter=m3u, m3u8 | *.[mM]3[uU] *.[mM]3[uU]8"}));

  // With no extensions the filter argument is left out altogether.
  answer("/any/file\n");
  EXPECT_EQ(await(chooseFile({})), QStringLiteral("/any/file"));
  EXPECT_EQ(arguments(), (QStringList{"--file-selection", "--title="}));
}

// A space separates patterns and a bar separates the label from them, so "jpg *" would add a
// pattern that matches any file. One bad extension refuses the whole list, even after a good one.
TEST_F(ChooserTest, ExtensionThatWouldChangeTheFilterIsRefused) {
  for (const QString& bad : {QStringLiteral("jpg *"), QStringLiteral("a|b"), QStringLiteral("*"),
                             QStringLiteral(""), QStringLiteral(".png")}) {
    EXPECT_THROW(await(chooseFile({"png", bad})), std::invalid_argument) << bad.toStdString();
    EXPECT_THROW(await(chooseFiles({bad})), std::invalid_argument) << bad.toStdString();
  }
  EXPECT_EQ(arguments(), std::nullopt);  // never ran
}

// The separator is two slashes and each path starts with one, so a boundary shows up as three:
// "/a/x.jpg///b/..." splits into "/a/x.jpg" and "/b/...". A line feed could not separate them,
// since a file name may hold one, as the second case shows.
TEST_F(ChooserTest, SeveralFiles) {
  const struct {
    QByteArray output;
    std::optional<QStringList> expected;
  } cases[] = {
      {"/a/x.jpg///b/it's \"y\" $(z).png\n", QStringList{"/a/x.jpg", "/b/it's \"y\" $(z).png"}},
      {"/a/line\nbreak.jpg///b.jpg///c -d.jpg\n",
       QStringList{"/a/line\nbreak.jpg", "/b.jpg", "/c -d.jpg"}},
      {"/only.jpg\n", QStringList{"/only.jpg"}},
      {"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    answer(c.output);
    EXPECT_EQ(await(chooseFiles({"jpg"})), c.expected) << c.output.toStdString();
  }
  const QStringList args = arguments().value();
  EXPECT_TRUE(args.contains("--multiple"));
  EXPECT_TRUE(args.contains("--separator=//"));
}

TEST_F(ChooserTest, SaveDialogWithPromptAndProposedName) {
  // The proposed name starts with a dash and holds a slash; it is passed on unchanged behind
  // --filename=, so it cannot be read as an option.
  const QString name = QStringLiteral("-n $(rm x) \"AC/DC\" it's.m3u");
  answer("/home/me/Best of.m3u\n");
  EXPECT_EQ(await(chooseSaveFile("Please select an output file:", name)),
            QStringLiteral("/home/me/Best of.m3u"));
  EXPECT_EQ(arguments(),
            (QStringList{"--file-selection", "--save", "--confirm-overwrite",
                         "--title=Please select an output file:", "--filename=" + name}));
}

}  // namespace
