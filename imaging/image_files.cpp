// Encoders, picture types, saving and format conversion of picture files.
#include "gdiplus_helpers.h"

#include "device/common/base_string.h"
#include "bitmap.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/safe_file_writer.h"
#include "image_codecs.h"
#include "imaging_internal.h"

#include <QBuffer>
#include <QImageWriter>

#include <cwchar>
#include <string>

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// Encodes in memory, then writes with the shared writer: a failed save never leaves a truncated
// picture in place of a good one, a new file follows the umask, a replaced one keeps its mode,
// and a symbolic link or a device the user names is followed or written through.
int SaveWithEncoder(Bitmap* bitmap, const QString& path, const Clsid& clsid)
{
    const EncoderInfo* encoder = InstalledEncoder(clsid);
    if (!encoder) {
        bitmap->SetStatus(UnknownImageFormat);
        return 0;
    }
    if (path.isEmpty()) {
        bitmap->SetStatus(Win32Error);
        return 0;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoder->writerFormat);
    if (!writer.write(bitmap->Image())) {
        bitmap->SetStatus(writer.error() == QImageWriter::DeviceError ? Win32Error : GenericError);
        return 0;
    }
    if (!ReplaceFileContent(hxpath::FromUtf8(path.toStdString()), bytes.constData(), static_cast<size_t>(bytes.size()))) {
        bitmap->SetStatus(Win32Error);
        return 0;
    }
    return 1;
}

// Copies text with its terminator into a buffer of HX_IMAGING_MAX_PATH characters.
template <typename Char>
bool CopyName(const std::basic_string<Char>& text, Char* out)
{
    // One place is kept for the terminator, so the longest name that fits has 259 characters.
    if (text.size() >= static_cast<size_t>(HX_IMAGING_MAX_PATH)) return false;
    text.copy(out, text.size());
    // basic_string::copy writes no terminator of its own.
    out[text.size()] = Char(0);
    return true;
}

}  // namespace

extern "C" {

int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, Clsid* clsid)
{
    if (!mimeType || !clsid) return 0;
    const EncoderInfo* encoder = InstalledEncoderByMime(FromWide(mimeType));
    if (!encoder) return 0;
    *clsid = encoder->clsid;
    return 1;
}

int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, Clsid* clsid)
{
    // A null clsid is left to the wide version, which refuses it.
    if (!mimeType) return 0;
    const std::wstring wide = Utf8ToWide(mimeType);
    return Gdiplus_GetEncoderClsidByFormatTypeW(wide.c_str(), clsid);
}

int Gdiplus_GetEncoderClsidByPictureType(int pictureType, Clsid* clsid)
{
    // Going through the MIME lookup adds the check that the format can be written. An unknown type
    // such as 9 becomes "image/bmp", while type 2 gives 0 when Qt has no GIF writer.
    const std::wstring mime = Utf8ToWide(EncoderForPictureType(pictureType).mimeType);
    return Gdiplus_GetEncoderClsidByFormatTypeW(mime.c_str(), clsid);
}

int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* fileName) { return PictureTypeOfName(FromWide(fileName)); }

int Gdiplus_GetPictureTypeByFileNameA(const char* fileName)
{
    // A null name counts as one without an extension and gives type 4.
    return PictureTypeOfName(fileName ? QString::fromUtf8(fileName) : QString());
}

int Gdiplus_SaveBitmapToFileW(Bitmap* bitmap, const wchar_t* path)
{
    if (!bitmap) return 0;
    if (!path || !*path || !bitmap->HasPixels()) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    Clsid clsid{};
    // The extension alone picks the format: "a.jpg" is written as JPEG and plain "a" as PNG. An
    // extension whose format has no writer fails here, before the target is touched.
    if (!Gdiplus_GetEncoderClsidByPictureType(Gdiplus_GetPictureTypeByFileNameW(path), &clsid)) {
        bitmap->SetStatus(UnknownImageFormat);
        return 0;
    }
    return SaveWithEncoder(bitmap, FromWide(path), clsid);
}

int Gdiplus_SaveBitmapToFileA(Bitmap* bitmap, const char* path)
{
    if (!bitmap) return 0;
    std::wstring wide;
    // A path that cannot be converted is recorded on the bitmap, so the caller finds the reason
    // there as with the wide version.
    if (!NarrowPathToWide(path, wide)) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    return Gdiplus_SaveBitmapToFileW(bitmap, wide.c_str());
}

int Gdiplus_ConvertImageFormatW(const wchar_t* srcPath, wchar_t* outName, int pictureType)
{
    if (!srcPath || !*srcPath || !outName) return 0;
    // Emptied first, so a failure before the name is made leaves an empty string and not old
    // contents.
    outName[0] = L'\0';
    const EncoderInfo& encoder = EncoderForPictureType(pictureType);
    const std::wstring extension = std::wstring(L".") + encoder.extension;
    CBaseStringW name;
    GetFileNameByDateW(name, extension.c_str(), L"Temp_", L"", 0, 1, 0);
    // From here on outName holds the name even if a later step fails, so only the return value
    // tells whether a file was written.
    if (name.IsEmpty() || !CopyName(name.str(), outName)) return 0;
    Clsid clsid{};
    // Checked before loading, so an unwritable type costs no decoding.
    if (!Gdiplus_GetEncoderClsidByPictureType(pictureType, &clsid)) return 0;
    Bitmap* bitmap = Gdiplus_LoadBitmapFromFileW(srcPath);
    if (!bitmap) return 0;
    const int saved = SaveWithEncoder(bitmap, FromWide(outName), clsid);
    // The status set by a failed save goes with the bitmap; the caller sees just the 0.
    delete bitmap;
    return saved;
}

int Gdiplus_ConvertImageFormatA(const char* srcPath, char* outName, int pictureType)
{
    std::wstring source;
    if (!outName || !NarrowPathToWide(srcPath, source)) return 0;
    outName[0] = '\0';
    wchar_t wideName[HX_IMAGING_MAX_PATH] = {};
    const int converted = Gdiplus_ConvertImageFormatW(source.c_str(), wideName, pictureType);
    // The length is checked again because a name can take more characters in UTF-8 than in wide
    // form. It is copied even when the conversion failed, as the wide version does.
    if (wideName[0] && !CopyName(WideToUtf8(wideName), outName)) return 0;
    return converted;
}

}  // extern "C"
