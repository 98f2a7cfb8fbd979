// PNG files through GDI+'s codecs. Pixels come out premultiplied (GDI+ converts on LockBits).
#include <cstring>

#include "toolkit/gdiplus/GdipSession.h"

namespace toolkit::gdip {

namespace {

std::wstring WidePath(const std::string& utf8) {
    // The first call only counts characters. Length -1 makes the count include the terminating
    // null.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    // Drops the null that the conversion wrote. An empty UTF-8 path gives n = 1 and an empty
    // result, and callers treat that the same as a failed conversion.
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

// The buffer is sized in bytes, not structs, because GDI+ writes the codec records followed by
// their strings into it. Returns false when no PNG encoder is registered.
bool PngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].FormatID == Gdiplus::ImageFormatPNG) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

// The fields of picture are written only on success. On any failure they are left as they were.
bool LoadPngFile(const std::string& path, LoadedPicture& picture) {
    if (!Started()) return false;
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return false;
    // Read through a stream of our own copy: GDI+ would keep the file open while the bitmap lives.
    HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    // Rejects empty files and files of 1 GiB or more. This also keeps the size within the DWORD
    // that ReadFile takes.
    const bool sized = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30);
    // The memory is movable, as CreateStreamOnHGlobal expects.
    HGLOBAL memory = sized ? GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart)) : nullptr;
    bool read = false;
    if (memory != nullptr) {
        void* data = GlobalLock(memory);
        DWORD got = 0;
        // A short read counts as a failure.
        read = ReadFile(file, data, static_cast<DWORD>(size.QuadPart), &got, nullptr) && got == size.QuadPart;
        GlobalUnlock(memory);
    }
    // The file is closed on every path before decoding starts.
    CloseHandle(file);
    if (!read) {
        if (memory != nullptr) GlobalFree(memory);
        return false;
    }
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its final Release. Only when creating
    // the stream fails does this code free the memory itself.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
        GlobalFree(memory);
        return false;
    }
    bool loaded = false;
    {
        Gdiplus::Bitmap bitmap(stream);
        GUID format = {};
        // Files that GDI+ can decode but that are not PNG are rejected.
        if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.GetRawFormat(&format) == Gdiplus::Ok &&
            format == Gdiplus::ImageFormatPNG) {
            const int width = static_cast<int>(bitmap.GetWidth());
            const int height = static_cast<int>(bitmap.GetHeight());
            Gdiplus::BitmapData data = {};
            Gdiplus::Rect all(0, 0, width, height);
            // Locking in PARGB makes GDI+ convert the decoded pixels to premultiplied form.
            if (width > 0 && height > 0 &&
                bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) ==
                    Gdiplus::Ok) {
                picture.width = width;
                picture.height = height;
                picture.opaque = !Gdiplus::IsAlphaPixelFormat(bitmap.GetPixelFormat());
                picture.bits.reset(new std::uint32_t[static_cast<std::size_t>(width) * height]);
                // Rows are copied one by one because the locked rows are data.Stride bytes apart,
                // while picture rows are packed at width * 4 bytes.
                for (int y = 0; y < height; ++y) {
                    std::memcpy(
                        picture.bits.get() + static_cast<std::size_t>(y) * width,
                        static_cast<const BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                        static_cast<std::size_t>(width) * 4);
                }
                bitmap.UnlockBits(&data);
                loaded = true;
            }
        }
    }
    stream->Release();
    return loaded;
}

bool SavePngFile(const Pixels& pixels, const std::string& path) {
    CLSID encoder = {};
    if (!Started() || !PngEncoder(encoder)) return false;
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return false;
    // Saved from premultiplied pixels, so the file's colours are the straight ones.
    Pixels withAlpha = pixels;
    // The copy shares the caller's bits; only the flag changes, so WrapPixels picks PARGB and the
    // alpha channel is written.
    withAlpha.opaque = false;
    const auto bitmap = WrapPixels(withAlpha);
    if (!bitmap) return false;
    return bitmap->Save(wide.c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

}  // namespace toolkit::gdip
