/*
 * Reads a compressed screen data file into a palette, a block of sprite pixels and two
 * translucency tables, and gives the sprite sets their places in that block. Activate takes the
 * fields strictly in file order, with LoadSprites reading everything after the background byte,
 * and loads the sets only when the whole file has been read. The picture holds a pointer to this
 * screen's tables, so it has to be set anew whenever a picture is made or changes screens. Data
 * that end too early leave by an exception, a missing or damaged file by the result -1.
 */
#include "runtime/LiveScreen256.h"

#include "runtime/BaseObject.h"
#include "core/BfxMessageBox.h"
#include "runtime/Project.h"
#include "runtime/WaveMixer.h"

#include "QXDebugMonitor.h"
#include "core/KwInflateCFile.h"
#include "core/KwStreamException.h"
#include "core/KwWin32File.h"
#include "imaging/WinGPicture256.h"
#include "mfc/CException.h"
#include "win32/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <zlib.h>

namespace {

// A short read: the line on the error channel, the message box, the user exception.
[[noreturn]] void PrematureEof(const char* monitor, const char* box)
{
    QXDebugMonitor("VivletDLL_Error", "%s", monitor);
    BfxMessageBox(box, MB_OK, 0);
    AfxThrowUserException();
}

// Returns only with all count bytes read; a short read throws, so callers need no check of their
// own.
void ReadExact(CFile* stream, void* to, UINT count, const char* text, bool newline)
{
    if (stream->Read(to, count) == count)
        return;
    CString box = text;
    if (newline)
        box += "\n";
    PrematureEof(text, box);
}

uint32_t ReadU32(CFile* stream, const char* text, bool newline)
{
    unsigned char b[4];
    ReadExact(stream, b, 4, text, newline);
    // The lowest byte comes first: 10 27 00 00 (hex) gives 0x2710, that is 10000. The cast keeps a
    // high top byte from being shifted into the sign bit of an int.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Reads count bytes in pieces, so a length that lies allocates no more than the data that follow.
bool ReadBlock(CFile* stream, std::vector<uint8_t>& out, size_t count)
{
    out.clear();
    while (out.size() < count) {
        size_t at = out.size();
        // A count of 150000 is read as 65536, 65536 and 18928 bytes. After a short read, out holds
        // just the bytes that arrived.
        size_t chunk = std::min<size_t>(count - at, 1 << 16);
        out.resize(at + chunk);
        UINT got = stream->Read(out.data() + at, static_cast<UINT>(chunk));
        out.resize(at + got);
        if (got < chunk)
            return false;
    }
    return true;
}

} // namespace

LiveScreen256::LiveScreen256(Project* project, int width, int height, Page* page)
    : LiveScreen(project, width, height, page)
{
}

LiveScreen256::~LiveScreen256()
{
    DeleteAlphaTables();
}

namespace {

// The two code sets share literals (0x00-0x7F) and differ in their runs: `run` gives the count
// of a run code and whether it counts up.
template <class Run> std::vector<uint8_t> DecodeTable(const uint8_t* input, size_t length, size_t size, Run run)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t at = 0;
    while (at < length && out.size() < size) {
        unsigned c = input[at++];
        if (c < 0x80) {
            // A literal code c is followed by c + 1 plain bytes: 02 0A 0B 0C puts out 0A 0B 0C.
            for (unsigned i = 0; i <= c && at < length && out.size() < size; ++i)
                out.push_back(input[at++]);
            continue;
        }
        if (at >= length)
            break;
        uint8_t value = input[at++];
        auto [n, counting] = run(c);
        for (unsigned i = 0; i < n && out.size() < size; ++i)
            out.push_back(counting ? static_cast<uint8_t>(value + i) : value);
    }
    // Input that ends early leaves the rest of the table zero, so the result has exactly `size`
    // bytes and can be indexed without further checks.
    out.resize(size);
    return out;
}

} // namespace

// Codes 0x80 to 0xBF repeat the next byte 3 to 66 times, codes 0xC0 to 0xFF count up from it over
// as many bytes: C2 10 gives 10 11 12 13 14 (hex). Counting wraps from 255 to 0.
std::vector<uint8_t> LiveScreen256::DecodeAlphaIndex(const uint8_t* input, size_t length, size_t size)
{
    return DecodeTable(input, length, size, [](unsigned c) { return std::pair<unsigned, bool>((c & 0x3F) + 3, c >= 0xC0); });
}

// Has no counting runs, so seven bits are left for the length, 3 to 130: 85 07 gives eight bytes
// of 07.
std::vector<uint8_t> LiveScreen256::DecodeAlphaAlpha(const uint8_t* input, size_t length, size_t size)
{
    return DecodeTable(input, length, size, [](unsigned c) { return std::pair<unsigned, bool>((c & 0x7F) + 3, false); });
}

// An 8-bit picture that is already there, such as one taken over, is kept and gets the new
// palette. Its size is not looked at, so the caller has to see to it that it fits.
void LiveScreen256::CreatePicture()
{
    if (auto* picture = dynamic_cast<WinGPicture256*>(m_picture)) {
        picture->SetPalette(m_palette.GetColors());
    } else {
        delete m_picture;
        m_picture = new WinGPicture256(m_width, m_height, m_palette.GetColors());
    }
    m_picture->SetPaletteScreen(&m_alphaTables);
    m_picture->SetChanged();
}

int LiveScreen256::Activate(CObList* baseObjects, const char* dataName, SoundServer* server)
{
    LoadStrategyScope loading;
    CString path;
    CString file = CString(dataName ? dataName : "") + ".KWA";
    if (!m_project || m_project->SearchFile(file, path) != 0)
        return -1;
    {
        KwWin32File in(path, 0x40);
        KwInflateCFile stream(&in);
        m_palette.Load(&stream);
        unsigned char background;
        ReadExact(&stream, &background, 1, "LiveScreen256::Activate - m_BackgroundColorIdx - premature EOF", false);
        CreatePicture();
        LoadSprites(&stream);
        // The inflater's state is asked for after the last read. A damaged file ends here, before
        // LiveScreen::Activate is given the sprite sets.
        if (stream.GetInflateResult() != Z_OK && stream.GetInflateResult() != Z_STREAM_END) {
            QXDebugMonitor("VivletDLL_Error", "LiveScreen256::Activate - %s is damaged (zlib %d)",
                static_cast<const char*>(path), stream.GetInflateResult());
            return -1;
        }
    }
    LiveScreen::Activate(baseObjects, dataName, server);
    // One cursor serves all the sets: each gets it as the set before left it, so the order of the
    // list decides which pixels a set finds.
    unsigned char* position = m_spriteData;
    for (POSITION pos = m_baseObjects.GetHeadPosition(); pos;) {
        auto* object = static_cast<BaseObject*>(m_baseObjects.GetNext(pos));
        object->LoadData(this, 0, &position);
        if (server)
            object->RegisterSounds(server);
    }
    return 0;
}

void LiveScreen256::LoadSprites(CFile* stream)
{
    uint32_t length = ReadU32(stream, "LiveScreen256::LoadSprites - Sprite data length - premature EOF", true);
    std::vector<uint8_t> block;
    if (length > kMaxSpriteData || !ReadBlock(stream, block, length))
        PrematureEof("LiveScreen256::LoadSprites - Sprite data - premature EOF",
            "LiveScreen256::LoadSprites - Sprite data - premature EOF\n");
    if (m_project) {
        // At least one byte is asked for, so m_spriteData is not made null by an empty block. The
        // data were read in full into `block` first, so a short file does not touch this buffer.
        m_spriteData = static_cast<unsigned char*>(m_project->GetScratchBuffer(std::max<size_t>(length, 1)));
    } else {
        m_ownSpriteData.resize(std::max<size_t>(length, 1));
        m_spriteData = m_ownSpriteData.data();
    }
    if (length)
        std::memcpy(m_spriteData, block.data(), length);
    m_spriteLength = length;

    uint32_t indexLength = ReadU32(stream, "LiveScreen256::LoadSprites - Alpha index length - premature EOF", true);
    uint16_t levels;
    ReadExact(stream, &levels, 2, "LiveScreen256::LoadSprites - number of Alpha indices - premature EOF", true);
    // The index length includes the two bytes of the level count, so below 3 there is no index.
    // The tables then stay as they were and the rest of the stream is not read.
    if (indexLength < 3)
        return;
    if (levels > kMaxAlphaLevels) {
        QXDebugMonitor("VivletDLL_Error", "LiveScreen256::LoadSprites - %u Alpha indices refused", levels);
        return;
    }
    size_t indexSize = static_cast<size_t>(levels) * 256;
    // Nothing in the file marks a table as compressed; a stored length equal to the decoded one
    // means raw. With 16 levels the index takes 16 * 256 = 4096 bytes, so an index length of 4098
    // is raw and any other is decoded.
    bool raw = indexLength - 2 == indexSize;
    if (!ReadBlock(stream, block, indexLength - 2)) {
        if (raw)
            PrematureEof("LiveScreen256::LoadSprites - Alpha index - premature EOF",
                "LiveScreen256::LoadSprites - Alpha index - premature EOF\n");
        PrematureEof("LiveScreen256::LoadSprites - compressed Alpha index - premature EOF",
            "LiveScreen256::LoadSprites - compressed Alpha index - premature EOF");
    }
    std::vector<uint8_t> index = raw ? block : DecodeAlphaIndex(block.data(), block.size(), indexSize);

    uint32_t alphaLength = ReadU32(stream, "LiveScreen256::LoadSprites - Alpha Alpha Tab length - premature EOF", false);
    // One entry for each unordered pair of levels, a level with itself included: 16 levels give 16
    // * 17 / 2 = 136.
    size_t alphaSize = static_cast<size_t>(levels) * (levels + 1) / 2;
    raw = alphaLength == alphaSize;
    if (!ReadBlock(stream, block, alphaLength)) {
        if (raw)
            PrematureEof("LiveScreen256::LoadSprites - Alpha Alpha Tab - premature EOF\n",
                "LiveScreen256::LoadSprites - Alpha Alpha Tab - premature EOF\n");
        PrematureEof("LiveScreen256::LoadSprites - compressed Alpha Alpha Tab - premature EOF",
            "LiveScreen256::LoadSprites - compressed Alpha Alpha Tab - premature EOF");
    }
    std::vector<uint8_t> alpha = raw ? block : DecodeAlphaAlpha(block.data(), block.size(), alphaSize);
    // Both tables are replaced together and only here, so an exception in between leaves the
    // former pair whole.
    m_alphaTables.Assign(levels, std::move(index), std::move(alpha));
}

void LiveScreen256::UnparkBaseObjects(SoundServer* server, LiveScreen* previous)
{
    if (previous) {
        previous->ParkBaseObjects(server);
        if (previous->GetBitsPerPixel() == 8 && previous->GetSizeX() == m_width && previous->GetSizeY() == m_height)
            TakeOverPicture(previous);
        else
            previous->FreePicture();
    }
    // The sets move to a local list first, so they are no longer parked when Activate takes them.
    // Activate reads the data file again and puts this screen's palette into a picture taken over
    // above.
    CObList parked;
    parked.AddTail(&m_parkedBaseObjects);
    m_parkedBaseObjects.RemoveAll();
    Activate(&parked, m_dataName, server);
}

void LiveScreen256::TakeOverPicture(LiveScreen* previous)
{
    LiveScreen::TakeOverPicture(previous);
    // The picture may still point to the previous screen's tables, which are emptied here; without
    // the new pointer below it would depend on a screen that may go before it.
    if (auto* palette = dynamic_cast<LiveScreen256*>(previous))
        palette->DeleteAlphaTables();
    if (m_picture)
        m_picture->SetPaletteScreen(&m_alphaTables);
}

void LiveScreen256::FreePicture()
{
    LiveScreen::FreePicture();
    DeleteAlphaTables();
}

void LiveScreen256::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // CreatePicture would keep the old picture with its old size.
    delete m_picture;
    m_picture = nullptr;
    CreatePicture();
}
