/*
 * Checks on real files that a copy takes effect in two steps: copy() gathers the bytes while the
 * target keeps its old content, and commit() then replaces the target. Each test works in a
 * temporary folder of its own, and listing that folder shows whether a temporary file was left
 * behind. Failures are expected to carry errno values, which tell a cancelled copy, a copy onto
 * itself and a missing path apart.
 */
#include "Platform/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

class FileCopyTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, just like one without bytes.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a leftover whose name starts with a dot would show. Sorting
    // by name allows comparison with a fixed list.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FileCopyTest, TheTargetIsReplacedOnlyByTheCommitAndKeepsTheSourcesPermissions)
{
    // 614417 bytes is an odd count, so the last piece is a partial one for any even buffer size.
    const QByteArray content(600 * 1024 + 17, 'x');
    write("program", content);
    QFile::setPermissions(path("program"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    write("target", "old edition");

    FileCopy copy(path("program"), path("target"));
    QList<int> percents;
    ASSERT_TRUE(copy.copy([&](qint64 total, qint64 done) {
        EXPECT_EQ(total, content.size());
        // The division truncates: 307200 of 614417 bytes gives 49, and 100 appears only once done
        // equals total.
        percents.append(int(done * 100 / total));
        return true;
    }));
    EXPECT_EQ(percents.first(), 0);
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(read("target"), "old edition") << "not before the commit";
    ASSERT_TRUE(copy.commit());
    EXPECT_EQ(read("target"), content);
    EXPECT_TRUE(QFile::permissions(path("target")) & QFileDevice::ExeOwner);
    EXPECT_EQ(entries(), QStringList({"program", "target"}));
}

TEST_F(FileCopyTest, ACancelledOrDiscardedCopyLeavesTheTargetAndNoTemporaryFile)
{
    write("source", QByteArray(1024 * 1024, 'y'));
    write("target", "kept");
    {
        FileCopy copy(path("source"), path("target"));
        // Goes on while nothing has been copied and cancels at the first report of progress.
        EXPECT_FALSE(copy.copy([](qint64, qint64 done) { return done == 0; }));
        EXPECT_EQ(copy.errorCode(), ECANCELED);
    }
    {
        FileCopy copy(path("source"), path("target"));
        EXPECT_TRUE(copy.copy());
    } // never committed
    EXPECT_EQ(read("target"), "kept");
    EXPECT_EQ(entries(), QStringList({"source", "target"}));
}

TEST_F(FileCopyTest, AFileIsNeverCopiedOntoItself)
{
    write("sound.wav", "riff");
    // The folder has to exist, or the system could not resolve sub/.. in the path below.
    ASSERT_TRUE(QDir().mkpath(path("sub")));
    // A hard link is a second name for the same file, so comparing paths, even cleaned ones,
    // cannot reveal it.
    ASSERT_EQ(
        ::link(QFile::encodeName(path("sound.wav")).constData(), QFile::encodeName(path("hardlink.wav")).constData()),
        0);
    for (const QString &target : {path("sound.wav"), path("sub/../sound.wav"), path("hardlink.wav")}) {
        FileCopy copy(path("sound.wav"), target);
        EXPECT_FALSE(copy.copy()) << target.toStdString();
        EXPECT_EQ(copy.errorCode(), EINVAL);
        EXPECT_EQ(copy.errorText(), "Source and target are the same file");
    }
    EXPECT_EQ(read("sound.wav"), "riff");
    EXPECT_TRUE(FileCopy::isSameFile(path("sound.wav"), path("hardlink.wav")));
}

TEST_F(FileCopyTest, FailuresCarryTheSystemsReason)
{
    FileCopy missing(path("nothing"), path("target"));
    EXPECT_FALSE(missing.copy());
    EXPECT_EQ(missing.errorCode(), ENOENT);
    EXPECT_FALSE(missing.errorText().isEmpty());

    write("empty", "");
    int calls = 0;
    FileCopy empty(path("empty"), path("missing folder/empty"));
    // The callback returns true each time, so the failure comes from the missing folder and not
    // from a cancel.
    EXPECT_FALSE(empty.copy([&](qint64, qint64) { return ++calls > 0; }));
    EXPECT_EQ(empty.errorCode(), ENOENT);

    FileCopy emptyOk(path("empty"), path("copy"));
    // An empty source reports 0 of 0, so a callback that works out percentages must be ready for a
    // zero total.
    EXPECT_TRUE(emptyOk.copy([&](qint64 total, qint64 done) {
        EXPECT_EQ(total, 0);
        EXPECT_EQ(done, 0);
        return true;
    }));
    EXPECT_TRUE(emptyOk.commit());
    EXPECT_EQ(read("copy"), "");
}
