// PNG files through libpng's memory reader, composed onto black and written bottom row first.
#include "ImageDib.h"

#include <png.h>

#include <cstring>

BITMAPINFOHEADER* ReadPng(const unsigned char* data, size_t size)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return nullptr;
    BITMAPINFOHEADER* dib = ImageDib::Create(static_cast<long>(image.width), static_cast<long>(image.height));
    if (!dib) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGR;
    png_color black{ 0, 0, 0 };
    // A negative stride stores the top row last; the buffer is still given by its start.
    auto stride = static_cast<png_int_32>(ImageDib::Stride(dib->biWidth));
    if (!png_image_finish_read(&image, &black, ImageDib::Row(dib, 0), -stride, nullptr)) {
        png_image_free(&image);
        ImageDib::Free(dib);
        return nullptr;
    }
    return dib;
}
