// JPEG files through libjpeg's memory source, decoded straight to blue, green, red rows.
#include "ImageDib.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Large enough for any accepted image; bounds what a hostile file can make the decoder take.
constexpr long kMaxDecoderMemory = 512L << 20;

} // namespace

BITMAPINFOHEADER* ReadJpeg(const unsigned char* data, size_t size)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    // Written only before the jump target is set, so it keeps its value after a jump.
    BITMAPINFOHEADER* volatile dib = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        ImageDib::Free(dib);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_BGR;
    dib = ImageDib::Create(static_cast<long>(info.image_width), static_cast<long>(info.image_height));
    if (!dib) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = ImageDib::Row(dib, dib->biHeight - 1 - static_cast<long>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return dib;
}
