// Executables that link the imaging library export every imaging function by its plain name.
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {
    "Gdiplus_Init",
    "Gdiplus_DeInit",
    "Gdiplus_GetEncoderClsidByFormatTypeW",
    "Gdiplus_GetEncoderClsidByFormatTypeA",
    "Gdiplus_GetEncoderClsidByPictureType",
    "Gdiplus_GetPictureTypeByFileNameW",
    "Gdiplus_GetPictureTypeByFileNameA",
    "Gdiplus_ConvertImageFormatW",
    "Gdiplus_ConvertImageFormatA",
    "Gdiplus_CreateBitmap",
    "Gdiplus_CreateColorBmp",
    "Gdiplus_CopyBitmap",
    "Gdiplus_ModifyBitmapFormat",
    "Gdiplus_GetHBitmap",
    "Gdiplus_GetBitmapBuffer",
    "Gdiplus_StretchBitmap",
    "Gdiplus_ResizeBitmap",
    "Gdiplus_DisposeBitmapByMode",
    "Gdiplus_GetBitmapFromBitmap",
    "Gdiplus_GetBitmapFromBitmapByRect",
    "Gdiplus_Gray",
    "Gdiplus_GetStringFormat",
    "Gdiplus_DrawText",
    "Gdiplus_CalcFontSize",
    "Gdiplus_DrawBitmap",
    "Gdiplus_DrawAlphaBitmap",
    "Gdiplus_FillRect",
    "Gdiplus_FillRect2",
    "Gdiplus_FillPolygon",
    "Gdiplus_DrawRect",
    "Gdiplus_LoadBitmapFromImageBits",
    "Gdiplus_LoadBitmapFromData",
    "Gdiplus_LoadBitmapFromResourceW",
    "Gdiplus_LoadBitmapFromResourceA",
    "Gdiplus_LoadBitmapFromFileW",
    "Gdiplus_LoadBitmapFromFileA",
    "Gdiplus_SaveBitmapToFileW",
    "Gdiplus_SaveBitmapToFileA",
    "Gdiplus_CreateRgnFromBitmap",
    "Gdiplus_SetBitmapAlpha",
    "Gdiplus_BitmapOK",
    "Gdiplus_BitmapLastError",
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The path is handed to nm as it is.
struct Executable {
    std::string name;
    QString path;
};

// GoogleTest finds this by argument type and uses it to describe a parameter; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const Executable& e, std::ostream* os) { *os << e.name << " " << e.path.toStdString(); }

// "name=path|name=path" as the build passes them.
std::vector<Executable> ExportingExecutables()
{
    std::vector<Executable> list;
    for (const QString& item : QStringLiteral(HX_EXPORTING_EXECUTABLES).split('|', Qt::SkipEmptyParts)) {
        // The split is at the first equals sign, so a path may contain more of them:
        // "probe=/b/x=1/probe" gives the path "/b/x=1/probe". A path with a vertical bar would be
        // torn apart earlier.
        const qsizetype eq = item.indexOf('=');
        list.push_back({item.left(eq).toStdString(), item.mid(eq + 1)});
    }
    return list;
}

class ExportsTest : public ::testing::TestWithParam<Executable> {};

TEST_P(ExportsTest, AllImagingFunctionsAreInTheDynamicSymbolTable)
{
    // Ties the list to the count checked at the end. With 42 different names all found and exactly
    // 42 exported, there is no room for an extra one.
    ASSERT_EQ(std::size(kNames), 42u);
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), GetParam().path});
    // This is also false when nm could not be started or is still running after 60 seconds. The
    // exit code means something only once the process has finished.
    ASSERT_TRUE(nm.waitForFinished(60000)) << "nm did not run";
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QSet<QString> exported;
    QSet<QString> decorated;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // A line such as "0000000000001139 T Gdiplus_Init" has the name last and the kind just
        // before it. Counting from the end does not depend on the address being there.
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() < 2) continue;
        const QString& name = fields.last();
        const QString& kind = fields.at(fields.size() - 2);
        // T marks a global symbol in the code section. A C++ name such as "_Z12Gdiplus_Initv"
        // contains the prefix without starting with it and so counts as decorated, as does a plain
        // name of another kind.
        if (name.startsWith(QLatin1String("Gdiplus_")) && kind == QLatin1String("T")) exported.insert(name);
        else if (name.contains(QLatin1String("Gdiplus_"))) decorated.insert(name);
    }
    for (const char* name : kNames) EXPECT_TRUE(exported.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(exported.size(), 42) << "exactly the imaging functions";
    EXPECT_TRUE(decorated.isEmpty()) << decorated.values().join(' ').toStdString();
}

// The probe calls nothing: it proves that linking the library plainly brings every function.
INSTANTIATE_TEST_SUITE_P(Executables, ExportsTest, ::testing::ValuesIn(ExportingExecutables()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
