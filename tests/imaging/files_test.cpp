// Picture types, encoders, loading, saving and conversion of picture files and resources.
#include "imaging_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace Gdiplus;

namespace {

// What can be written depends on the installed Qt image plugins, so expectations are taken from
// here instead of being fixed. The names are compared exactly and must be lower case.
bool CanWrite(const char* format) { return QImageWriter::supportedImageFormats().contains(format); }

std::wstring Wide(const QString& s) { return s.toStdWString(); }

// The numbers in use are 0 for bmp, 1 for jpg and jpeg, 2 for gif and 3 for tiff. Type 4 is both
// png and the answer for whatever is not recognised.
struct TypeCase {
    const char* name;
    int type;
};

class PictureTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PictureTypeTest, ByExtension)
{
    const TypeCase& c = GetParam();
    EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameA(c.name), c.type);
    EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameW(Wide(QString::fromUtf8(c.name)).c_str()), c.type);
}

// Case is ignored and just the last extension counts, so "x.bmp.png" is 4. A dot in a folder name
// is no extension: "dir.bmp/file" is 4 as well.
INSTANTIATE_TEST_SUITE_P(Names, PictureTypeTest,
                         ::testing::Values(TypeCase{"photo.JPG", 1}, TypeCase{"scan.tiff", 3}, TypeCase{"scan.tif", 4},
                                           TypeCase{"notes.txt", 4}, TypeCase{"a.bmp", 0}, TypeCase{"b.Jpeg", 1},
                                           TypeCase{"c.GIF", 2}, TypeCase{"d.png", 4}, TypeCase{"noext", 4},
                                           TypeCase{"dir.bmp/file", 4}, TypeCase{"", 4}, TypeCase{"x.bmp.png", 4},
                                           TypeCase{"图片.bmp", 0}));

TEST(PictureType, NullNameIsTheDefault) { EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameW(nullptr), 4); }

TEST(Encoders, FoundByMimeTypeWhenWritable)
{
    struct Case {
        const char* mime;
        const char* format;  // null: never installed
    };
    const Case cases[] = {{"image/bmp", "bmp"}, {"IMAGE/PNG", "png"}, {"image/Jpeg", "jpeg"}, {"image/tiff", "tiff"}, {"image/gif", "gif"}, {"image/x-none", nullptr}, {"", nullptr}, {"image/png ", nullptr}};
    for (const Case& c : cases) {
        Clsid a{}, w{};
        const int expected = c.format && CanWrite(c.format) ? 1 : 0;
        EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA(c.mime, &a), expected) << c.mime;
        EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(Wide(c.mime).c_str(), &w), expected) << c.mime;
        if (expected) {
            EXPECT_EQ(a, w);
        }
    }
    Clsid bmp{}, png{}, unknown{};
    ASSERT_EQ(Gdiplus_GetEncoderClsidByPictureType(0, &bmp), 1);
    ASSERT_EQ(Gdiplus_GetEncoderClsidByPictureType(4, &png), 1);
    ASSERT_EQ(Gdiplus_GetEncoderClsidByPictureType(99, &unknown), 1);
    EXPECT_EQ(unknown, bmp);
    EXPECT_FALSE(bmp == png);
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA(nullptr, &bmp), 0);
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("image/png", nullptr), 0);
}

class FileTest : public ::testing::Test {
protected:
    // The folder is created with the fixture, before this runs. A fatal failure here makes
    // GoogleTest skip the test body, so no test writes to a path that does not exist.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    std::wstring WPath(const QString& name) const { return Wide(Path(name)); }
    // Each test gets a fixture of its own and thus an empty folder, which is deleted with its
    // contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// The expected format is read only when a save can succeed, so the gif case leaves it at 0.
struct RoundTripCase {
    const char* file;
    const char* writer;  // null: no encoder, the save must fail
    bool exact;
    PixelFormat loaded;
};

// FileTest already derives from the GoogleTest base class, so just the parameter interface is
// added. TestWithParam would bring in that base a second time and make its members ambiguous.
class RoundTripTest : public FileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, SaveThenLoad)
{
    const RoundTripCase& c = GetParam();
    // All six pixels are opaque, so a format that loads without alpha can still return exactly the
    // same values.
    BitmapPtr picture = MakeArgb(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080});
    const std::wstring path = WPath(QString::fromUtf8(c.file));
    const bool writable = c.writer && CanWrite(c.writer);
    ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), path.c_str()), writable ? 1 : 0);
    if (!writable) {
        // A failed save leaves its error on the bitmap that was being saved and must not leave an
        // empty or partial file behind.
        EXPECT_NE(Gdiplus_BitmapLastError(picture.get()), Ok);
        EXPECT_FALSE(QFile::exists(Path(QString::fromUtf8(c.file))));
        return;
    }
    BitmapPtr loaded(Gdiplus_LoadBitmapFromFileW(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetWidth(), 3);
    EXPECT_EQ(loaded->GetHeight(), 2);
    EXPECT_EQ(loaded->GetPixelFormat(), c.loaded);
    // JPEG is lossy, so for it the check ends with size and pixel format.
    if (!c.exact) return;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(*loaded, x, y), PixelAt(*picture, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Types, RoundTripTest,
                         ::testing::Values(RoundTripCase{"a.bmp", "bmp", true, PixelFormat32bppRGB},
                                           RoundTripCase{"a.png", "png", true, PixelFormat32bppARGB},
                                           RoundTripCase{"a.jpg", "jpeg", false, PixelFormat32bppRGB},
                                           RoundTripCase{"a.tiff", "tiff", true, PixelFormat32bppARGB},
                                           RoundTripCase{"a.gif", nullptr, false, 0},
                                           RoundTripCase{"名字.png", "png", true, PixelFormat32bppARGB}));

TEST_F(FileTest, AlphaSurvivesPngAndTheFormatSaysSo)
{
    BitmapPtr picture = MakeArgb(2, 1, {0x80FF0000, 0x00000000});
    const std::string path = Path("alpha.png").toStdString();
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(picture.get(), path.c_str()), 1);
    BitmapPtr loaded(Gdiplus_LoadBitmapFromFileA(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPixelFormat(), PixelFormat32bppARGB);
    // Half transparent red must come back bit for bit, with its colour as well as its alpha. This
    // test also takes the narrow forms of both save and load through a real file.
    EXPECT_EQ(PixelAt(*loaded, 0, 0), 0x80FF0000u);
}

// By name, only "tiff" is TIFF: a ".tif" save is written as PNG, and loads back by content.
TEST_F(FileTest, TifNamesAreWrittenAsPng)
{
    BitmapPtr picture = MakeArgb(2, 1, {0xFF102030, 0x80FFFFFF});
    const std::wstring path = WPath("scan.tif");
    ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), path.c_str()), 1);
    QFile file(Path("scan.tif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // These are the eight bytes that open a PNG file. None of them is zero, so comparing them as a
    // C string covers the whole signature.
    EXPECT_TRUE(file.read(8).startsWith("\x89PNG\r\n\x1a\n"));
    BitmapPtr loaded(Gdiplus_LoadBitmapFromFileW(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(PixelAt(*loaded, 1, 0), 0x80FFFFFFu);
}

TEST_F(FileTest, LoadFailuresGiveNone)
{
    QFile garbage(Path("garbage.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a picture");
    garbage.close();
    QFile truncated(Path("truncated.png"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    QFile whole(QStringLiteral(HX_TEST_DATA_DIR "/picture.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // A PNG starts with 8 bytes of signature and 25 of header chunk, 33 in all. Cutting at 40
    // keeps the picture's size readable but loses its pixels, so the loader must fail later than
    // it does for the garbage file.
    truncated.write(whole.readAll().left(40));
    // Closing writes out what QFile still holds in its buffer; the loader opens the file by name
    // and would otherwise find less than was written.
    truncated.close();

    for (const QString& name : {QStringLiteral("missing.png"), QStringLiteral("garbage.png"),
                                QStringLiteral("truncated.png"), QString()}) {
        EXPECT_EQ(Gdiplus_LoadBitmapFromFileW(WPath(name).c_str()), nullptr) << name.toStdString();  // "" is the folder
    }
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileW(L""), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileW(nullptr), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(nullptr), nullptr);
    // The file name alone has 304 characters, more than the 255 bytes that common Linux file
    // systems allow.
    const std::string longPath = "/tmp/" + std::string(300, 'x') + ".png";
    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(longPath.c_str()), nullptr);
}

TEST_F(FileTest, FailedSaveReportsOnceAndKeepsTheOldFile)
{
    BitmapPtr picture = MakeArgb(1, 1, {0xFF00FF00});
    const std::wstring nowhere = WPath("no/such/folder/x.png");
    EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), nowhere.c_str()), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(picture.get()), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(picture.get()), 1);
    EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), nullptr), 0);
    EXPECT_EQ(Gdiplus_BitmapLastError(picture.get()), InvalidParameter);
    EXPECT_EQ(Gdiplus_SaveBitmapToFileW(nullptr, WPath("x.png").c_str()), 0);

    // A save that cannot encode leaves what was there untouched.
    const QString gif = Path("old.gif");
    QFile old(gif);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    if (!CanWrite("gif")) {
        EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), Wide(gif).c_str()), 0);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old content"));
    }
}

#if !defined(_WIN32)
// A picture saved over a symbolic link replaces what the link names and the link stays; a FIFO
// nobody reads is refused at once; a device is written into, never replaced by a file.
TEST_F(FileTest, SavesFollowLinksAndNeverReplaceDevices)
{
    BitmapPtr picture = MakeArgb(1, 1, {0xFF00FF00});
    const QString target = Path("real.png");
    ASSERT_TRUE(QFile::link(target, Path("link.png")));
    EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), Wide(Path("link.png")).c_str()), 1);
    EXPECT_TRUE(QFileInfo(Path("link.png")).isSymLink());
    ASSERT_TRUE(QFileInfo(target).isFile());
    BitmapPtr back(Gdiplus_LoadBitmapFromFileW(Wide(target).c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 1);

    const QByteArray fifo = Path("pipe.png").toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(Gdiplus_SaveBitmapToFileA(picture.get(), fifo.constData()), 0);
    EXPECT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), L"/dev/null"), 1);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists() && !QFileInfo(QStringLiteral("/dev/null")).isFile());
}
#endif

TEST(LoadBitmapFromData, DecodesACopyAndRejectsBadInput)
{
    QFile file(QStringLiteral(HX_TEST_DATA_DIR "/picture.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    BitmapPtr picture(Gdiplus_LoadBitmapFromData(bytes.constData(), static_cast<size_t>(bytes.size())));
    ASSERT_TRUE(picture);
    bytes.fill('\0');  // the bitmap must not depend on the caller's bytes
    EXPECT_EQ(picture->GetWidth(), 6);
    EXPECT_EQ(picture->GetHeight(), 4);
    // These corners tell the sides apart: red at the top left, blue at the top right and half
    // transparent green at the bottom right. A mirrored picture or swapped colour channels would
    // show up here.
    EXPECT_EQ(PixelAt(*picture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*picture, 5, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*picture, 5, 3), 0x8000FF00u);

    // The signature is right but no chunk follows, so recognising the type is not enough to get a
    // bitmap. The two calls after it give a length of 0 with valid bytes, and a length with no
    // bytes.
    const char junk[] = "\x89PNG\r\n\x1a\n but then nothing";
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(junk, sizeof junk), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(junk, 0), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(nullptr, 10), nullptr);
}

struct ResourceCase {
    const wchar_t* type;
    unsigned int id;
    int w, h, mode;
    int rw, rh;  // 0: none
};

class ResourceTest : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceTest, LoadsAndResizes)
{
    const ResourceCase& c = GetParam();
    BitmapPtr picture(Gdiplus_LoadBitmapFromResourceW(nullptr, c.type, c.id, c.w, c.h, c.mode, 0xFF000000));
    if (!c.rw) {
        // A result width of 0 in the table stands for no bitmap at all, not for an empty one.
        EXPECT_EQ(picture, nullptr);
        return;
    }
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), c.rw);
    EXPECT_EQ(picture->GetHeight(), c.rh);
}

// The stored picture is 6 x 4. A -1 for either side keeps that size and ignores the other side.
// Mode 1 keeps the proportions: in 12 x 12 the smaller factor is 12 / 6 = 2, giving 12 x 8. Mode 0
// stretches to exactly 3 x 3. A width of 0 gives nothing, and so does a type or id that matches no
// resource.
INSTANTIATE_TEST_SUITE_P(Cases, ResourceTest,
                         ::testing::Values(ResourceCase{L"PNG", 191, -1, 10, 0, 6, 4},
                                           ResourceCase{L"PNG", 191, 10, -1, 1, 6, 4},
                                           ResourceCase{L"PNG", 191, 12, 12, 1, 12, 8},
                                           ResourceCase{L"PNG", 191, 3, 3, 0, 3, 3},
                                           ResourceCase{L"PNG", 191, 0, 3, 0, 0, 0},
                                           ResourceCase{L"PNG", 0, -1, -1, 0, 0, 0},
                                           ResourceCase{L"PNG", 999, -1, -1, 0, 0, 0},
                                           ResourceCase{L"BMP", 191, -1, -1, 0, 0, 0},
                                           ResourceCase{L"", 191, -1, -1, 0, 0, 0},
                                           ResourceCase{nullptr, 191, -1, -1, 0, 0, 0}));

TEST(ResourceNarrow, SameAsWideAndRefusesIdsBelowOne)
{
    BitmapPtr picture(Gdiplus_LoadBitmapFromResourceA(nullptr, "PNG", 191, -1, -1, 0, 0));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 6);
    // The narrow form accepts a signed id. A negative one must be refused, neither stripped of its
    // sign to find 191 nor turned into a huge unsigned number.
    EXPECT_EQ(Gdiplus_LoadBitmapFromResourceA(nullptr, "PNG", -191, -1, -1, 0, 0), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromResourceA(nullptr, "PNG", 0, -1, -1, 0, 0), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromResourceA(nullptr, nullptr, 191, -1, -1, 0, 0), nullptr);
}

// Conversion writes into the current folder; each test runs in its own.
class ConvertTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        // The current folder belongs to the whole process, so it is remembered before the change
        // for TearDown to put back.
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        BitmapPtr picture = MakeArgb(4, 3, {0xFF336699});
        ASSERT_EQ(Gdiplus_SaveBitmapToFileW(picture.get(), WPath("source.png").c_str()), 1);
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time it is deleted.
    void TearDown() override { QDir::setCurrent(m_previous); }
    QString m_previous;
};

TEST_F(ConvertTest, WritesADatedTempFileOfTheType)
{
    struct Case {
        int type;
        const char* extension;
        const char* writer;
    };
    const Case cases[] = {{0, ".bmp", "bmp"}, {1, ".jpg", "jpeg"}, {2, ".gif", "gif"}, {3, ".tif", "tiff"}, {4, ".png", "png"}, {42, ".bmp", "bmp"}};
    const std::wstring source = WPath("source.png");
    for (const Case& c : cases) {
        wchar_t name[HX_IMAGING_MAX_PATH] = {};
        const int expected = CanWrite(c.writer) ? 1 : 0;
        ASSERT_EQ(Gdiplus_ConvertImageFormatW(source.c_str(), name, c.type), expected) << c.type;
        const QString made = QString::fromWCharArray(name);
        EXPECT_TRUE(made.startsWith(QStringLiteral("Temp_"))) << made.toStdString();
        EXPECT_TRUE(made.endsWith(QLatin1String(c.extension))) << made.toStdString();
        if (!expected) continue;
        BitmapPtr converted(Gdiplus_LoadBitmapFromFileW(Wide(QDir::current().filePath(made)).c_str()));
        ASSERT_TRUE(converted) << made.toStdString();
        EXPECT_EQ(converted->GetWidth(), 4);
        EXPECT_EQ(converted->GetHeight(), 3);
    }
}

TEST_F(ConvertTest, FailuresAndTheNarrowForm)
{
    wchar_t wideName[HX_IMAGING_MAX_PATH] = {};
    EXPECT_EQ(Gdiplus_ConvertImageFormatW(WPath("missing.png").c_str(), wideName, 0), 0);
    EXPECT_EQ(Gdiplus_ConvertImageFormatW(L"", wideName, 0), 0);
    EXPECT_EQ(Gdiplus_ConvertImageFormatW(nullptr, wideName, 0), 0);
    // The output buffer is required: with a good source but nowhere to put the name, the call must
    // fail.
    EXPECT_EQ(Gdiplus_ConvertImageFormatW(WPath("source.png").c_str(), nullptr, 0), 0);

    char name[HX_IMAGING_MAX_PATH] = {};
    ASSERT_EQ(Gdiplus_ConvertImageFormatA(Path("source.png").toStdString().c_str(), name, 0), 1);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the rest.
    EXPECT_EQ(std::string(name).rfind("Temp_", 0), 0u);
    EXPECT_TRUE(QFile::exists(QDir::current().filePath(QString::fromUtf8(name))));
    const std::string longPath = std::string(300, 'y') + ".png";
    EXPECT_EQ(Gdiplus_ConvertImageFormatA(longPath.c_str(), name, 0), 0);
}

}  // namespace
