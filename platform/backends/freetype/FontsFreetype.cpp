// Fonts from fontconfig, drawn by FreeType with light hinting. A family is installed when
// fontconfig lists it, or one of its metric-compatible aliases (the families fontconfig's
// configuration binds as strongly as the name itself); such a face answers to the requested name.
#include "backends/FontBackend.h"

#include "win32/LogSink.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <unordered_map>

namespace vivlet {

namespace {

// The bytes the rendered glyphs of all faces may hold together; the glyph just made stays
// whatever its size, since the caller reads it.
constexpr size_t glyphCacheBytes = size_t(32) << 20;
// What one entry costs beside its pixels: list node, index node and the record.
constexpr size_t glyphEntryBytes = 128;
// Up to this em size in pixels a measured glyph is drawn and kept at once.
constexpr int drawnAdvanceLimit = 128;
// Advances share the cache under keys of their own.
constexpr unsigned advanceKey = 0x80000000u;
// The faces the backend keeps for the requests that asked for them last, so that a request asked
// again is answered without matching and opening the face again.
constexpr size_t keptFaces = 256;

// Folds case byte by byte, to make one key of the spellings of a family name. The cast matters
// because tolower is undefined for negative values, which bytes of UTF-8 can be as plain char.
std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Turns font units into pixels, rounded to the nearest. Negative values are rounded as their
// positive mirror, since integer division cuts towards zero: at 16 pixels and 2048 units, 434
// gives 3 (from 3.39) and -217 gives -2 (from -1.70).
int Scale(long value, int ppem, int unitsPerEm)
{
    long n = value * ppem;
    return static_cast<int>(n >= 0 ? (n + unitsPerEm / 2) / unitsPerEm : -((-n + unitsPerEm / 2) / unitsPerEm));
}

// Like Scale but rounding up, for values of zero or more, so that ascent and descent cover a
// partly used row: 1854 units at 16 pixels and 2048 units is 14.48 and gives 15.
int ScaleUp(long value, int ppem, int unitsPerEm)
{
    return static_cast<int>((value * ppem + unitsPerEm - 1) / unitsPerEm);
}

// The first value of a property, or empty when the pattern has none. The text belongs to the
// pattern, so it is copied here and may outlive it.
std::string FcString(FcPattern* p, const char* object)
{
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<const char*>(s) : "";
}

// Rendered glyphs by face instance and glyph index, least recently used first out.
class GlyphCache {
public:
    using Key = std::pair<uint64_t, unsigned>;
    // A hit moves the entry to the front, away from eviction. Splicing relinks the list node
    // without moving it, so the iterators in index_ and the pointer returned stay good until the
    // entry is evicted or the cache cleared.
    const GlyphImage* Find(const Key& key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }
    // The key must not be in the cache yet: a second entry would take over the index while the
    // first stayed in the list. Callers therefore try Find before they add. The reference returned
    // can end with a later Add or a Clear.
    const GlyphImage& Add(const Key& key, GlyphImage image)
    {
        // Cost counts capacity, when an entry comes and when it goes. Trimming first keeps spare
        // room from being charged to the budget.
        image.coverage.shrink_to_fit();
        bytes_ += Cost(image);
        entries_.emplace_front(key, std::move(image));
        index_[key] = entries_.begin();
        // Entries leave from the back, the least recently used. Images without pixels still cost
        // 128 bytes each, so the 32 MiB budget holds at most 262,144 entries however blank they
        // are.
        while (bytes_ > glyphCacheBytes && entries_.size() > 1) {
            bytes_ -= Cost(entries_.back().second);
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        return entries_.front().second;
    }
    // Ends every reference handed out so far. The drawn count stays, as it is a running total and
    // not a measure of what is held.
    void Clear()
    {
        index_.clear();
        entries_.clear();
        bytes_ = 0;
    }
    size_t Bytes() const { return bytes_; }
    void NoteDrawn() { ++drawn_; }
    uint64_t Drawn() const { return drawn_; }

private:
    struct Hash {
        // Serials are small consecutive numbers; the multiplication spreads them over the whole
        // word before the glyph index is mixed in.
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second); }
    };
    static size_t Cost(const GlyphImage& image) { return image.coverage.capacity() + glyphEntryBytes; }

    std::list<std::pair<Key, GlyphImage>> entries_;
    std::unordered_map<Key, std::list<std::pair<Key, GlyphImage>>::iterator, Hash> index_;
    size_t bytes_ = 0;
    uint64_t drawn_ = 0;
};

// Owns one opened font file. Faces of many sizes and styles share it, and it closes with its last
// holder, which must happen before the library is shut down.
struct FtFile {
    FT_Face face = nullptr;
    ~FtFile()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// One size and style of a shared font file. The FT_Face beneath has a single active size,
// character map and glyph slot for all faces of the file, so Index and Load set what they need
// each time. What Load leaves in the slot must be read before any face of the same file loads
// again.
class FtFace : public FontFace {
public:
    // Takes over `size`, which must belong to the file's face. The serial must be new, as it is
    // what separates this face's images from others in the shared cache.
    FtFace(std::shared_ptr<FtFile> file, FT_Size size, FaceMetrics metrics, bool embolden, bool oblique,
        GlyphCache& cache, uint64_t serial)
        : file_(std::move(file)), size_(size), metrics_(std::move(metrics)), embolden_(embolden), oblique_(oblique),
          cache_(cache), serial_(serial)
    {
        FT_Face f = file_->face;
        for (int i = 0; i < f->num_charmaps; ++i) {
            if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
                symbolMap_ = f->charmaps[i];
            // The first Unicode map found is the one kept.
            if (f->charmaps[i]->encoding == FT_ENCODING_UNICODE && !unicodeMap_)
                unicodeMap_ = f->charmaps[i];
        }
    }
    // The body runs before file_ is released, so the size is freed while the face it belongs to is
    // still open.
    ~FtFace() override { FT_Done_Size(size_); }

    const FaceMetrics& Metrics() const override { return metrics_; }

    unsigned GlyphIndex(char32_t ch) override { return Index(ch); }

    // Gives the drawn glyph from the cache, or loads, renders and adds it. A glyph that cannot be
    // loaded is cached as an empty image, so it is not tried again at each use. The reference
    // lasts until the cache drops the entry.
    const GlyphImage& Glyph(char32_t ch) override
    {
        unsigned gi = Index(ch);
        if (auto* cached = cache_.Find({ serial_, gi }))
            return *cached;
        GlyphImage made;
        if (!Load(gi))
            return cache_.Add({ serial_, gi }, std::move(made));
        FT_GlyphSlot slot = file_->face->glyph;
        // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 615 (9.61 pixels)
        // gives 10. It is set before rendering, so a glyph whose rendering fails keeps its advance
        // and has no pixels.
        made.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        cache_.NoteDrawn();
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& b = slot->bitmap;
            made.left = slot->bitmap_left;
            made.top = slot->bitmap_top;
            made.width = static_cast<int>(b.width);
            made.height = static_cast<int>(b.rows);
            made.coverage.resize(static_cast<size_t>(made.width) * made.height);
            // Rows in the bitmap are `pitch` bytes apart, which can be more than the width.
            // Copying row by row packs them without the padding.
            for (int y = 0; y < made.height; ++y)
                std::copy_n(b.buffer + static_cast<ptrdiff_t>(y) * b.pitch, made.width,
                    made.coverage.begin() + static_cast<ptrdiff_t>(y) * made.width);
        }
        return cache_.Add({ serial_, gi }, std::move(made));
    }

    int Advance(char32_t ch) override { return Measured(ch).advance; }

    // The same measurement as Advance, so asking for both costs one load at most while the entry
    // stays cached.
    GlyphBox Box(char32_t ch) override
    {
        const GlyphImage& m = Measured(ch);
        return { m.left, m.top, m.width, m.height, m.advance };
    }

    // Gives the contours in 16.16 pixels with the y axis up, straight from the hinted and
    // synthesised outline. A bitmap face or a failed load gives false; a blank glyph such as the
    // space gives true with no contours.
    bool Outline(char32_t ch, GlyphOutline& outline) override
    {
        outline.contours.clear();
        if (!metrics_.scalable || !Load(Index(ch)))
            return false;
        const FT_Outline& o = file_->face->glyph->outline;
        int start = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            std::vector<GlyphOutline::Point> contour;
            // FreeType stores the index of each contour's last point, hence the inclusive end:
            // ends 3 and 7 mean points 0 to 3 and 4 to 7.
            for (int i = start; i <= o.contours[c]; ++i) {
                auto tag = FT_CURVE_TAG(o.tags[i]);
                auto kind = tag == FT_CURVE_TAG_ON ? GlyphOutline::On
                    : tag == FT_CURVE_TAG_CONIC    ? GlyphOutline::Conic
                                                   : GlyphOutline::Cubic;
                // From 26.6 to 16.16 fixed point: one pixel is 64 before and 65536 after, a factor
                // of 1024.
                contour.push_back({ static_cast<int32_t>(o.points[i].x * 1024),
                    static_cast<int32_t>(o.points[i].y * 1024), kind });
            }
            start = o.contours[c] + 1;
            outline.contours.push_back(std::move(contour));
        }
        return true;
    }

    // The first call, with no buffer and length 0, asks for the table's size; the second fills the
    // buffer. `data` counts only when the result is true.
    bool Table(uint32_t tag, std::vector<uint8_t>& data) override
    {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(file_->face, tag, 0, nullptr, &length) != 0)
            return false;
        data.resize(length);
        return FT_Load_Sfnt_Table(file_->face, tag, 0, data.data(), &length) == 0;
    }

private:
    // The glyph's image with its box and advance. Text of ordinary sizes is drawn once measured,
    // so its glyphs are made whole at once; larger ones are measured from the loaded outline
    // alone (kept without pixels, under keys of their own), without drawing a glyph that may
    // never be shown.
    const GlyphImage& Measured(char32_t ch)
    {
        if (metrics_.ppem <= drawnAdvanceLimit)
            return Glyph(ch);
        unsigned gi = Index(ch);
        // An image already drawn, under the plain key, has the same box and advance, so it is
        // tried before the entry that holds measures alone.
        if (auto* cached = cache_.Find({ serial_, gi }))
            return *cached;
        if (auto* cached = cache_.Find({ serial_, gi | advanceKey }))
            return *cached;
        GlyphImage made;
        // As in Glyph, a glyph that does not load is remembered with zero measures.
        if (Load(gi)) {
            FT_GlyphSlot slot = file_->face->glyph;
            made.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            // The box the smooth rasteriser gives the image: the outline's, out to whole pixels;
            // one it cannot draw has none.
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // The low edges round down and the high edges up: xMin -10 and xMax 610, in 64ths,
            // become -1 and 10, a box 11 pixels wide.
            long left = box.xMin >> 6, bottom = box.yMin >> 6;
            long right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
            // An outline without area, or one over 32,767 pixels on a side, keeps a zero box
            // beside its true advance.
            if (right > left && top > bottom && right - left <= 0x7FFF && top - bottom <= 0x7FFF) {
                made.left = static_cast<int>(left);
                made.top = static_cast<int>(top);
                made.width = static_cast<int>(right - left);
                made.height = static_cast<int>(top - bottom);
            }
        }
        return cache_.Add({ serial_, gi | advanceKey }, std::move(made));
    }

    // The faces of one file share its character map: each chooses its own where another chose
    // another (choosing costs more than the lookup).
    unsigned Index(char32_t ch)
    {
        FT_Face f = file_->face;
        if (metrics_.symbol && symbolMap_) {
            if (f->charmap != symbolMap_)
                FT_Set_Charmap(f, symbolMap_);
            // Symbol fonts usually place their characters from 0xF000 up, so 'A' (0x41) is looked
            // for at 0xF041 first and at its own code after that. Index 0 means the font has no
            // such character.
            if (unsigned gi = FT_Get_Char_Index(f, 0xF000 + ch))
                return gi;
            return FT_Get_Char_Index(f, ch);
        }
        if (unicodeMap_ && f->charmap != unicodeMap_)
            FT_Set_Charmap(f, unicodeMap_);
        return FT_Get_Char_Index(f, ch);
    }

    // Puts the glyph in the file's shared slot as an outline, slanted and thickened where this
    // face asks for it. False means the slot holds nothing usable, either because loading failed
    // or because the glyph is no outline.
    bool Load(unsigned gi)
    {
        // Another face of the same file may have left its own size active; without this the glyph
        // would come at that size.
        FT_Activate_Size(size_);
        FT_Face f = file_->face;
        if (FT_Load_Glyph(f, gi, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        if (oblique_)
            FT_GlyphSlot_Oblique(f->glyph);
        if (embolden_) {
            FT_GlyphSlot_Embolden(f->glyph);
            // Thickening changes the advance by a fraction of a pixel, so it is rounded to whole
            // pixels again: 650 (10.16 pixels) becomes 640, which is 10.
            f->glyph->advance.x = (f->glyph->advance.x + 32) & ~63;
        }
        return true;
    }

    std::shared_ptr<FtFile> file_;
    FT_Size size_;
    FaceMetrics metrics_;
    bool embolden_;
    bool oblique_;
    GlyphCache& cache_;
    // Unique among the faces of one backend and not used again, so a face made later cannot hit
    // images left in the cache by one that is gone.
    uint64_t serial_;
    FT_CharMap symbolMap_ = nullptr;
    FT_CharMap unicodeMap_ = nullptr;
};

// Answers a font request through a chain of caches. Open looks among the recent requests; on a
// miss Match has Resolve settle what the family name stands for and Find choose the file, which
// OpenFile opens once. MakeFace then builds the sized face. Requests that lead to the same file,
// size and style share one face, and all faces share one glyph cache.
class FreetypeFonts : public FontBackend {
public:
    FreetypeFonts()
    {
        // Fontconfig's configuration belongs to the process, so it is set up once however many
        // backends are made, while each backend has its own FreeType library.
        static std::once_flag once;
        std::call_once(once, [] { FcInit(); });
        // Without a library no file opens, and Open then returns null for every request.
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }

    // The faces go with their files and the files with the library, unless a caller still holds
    // a face: then the library stays for it.
    ~FreetypeFonts() override
    {
        kept_.clear();
        requests_.clear();
        faces_.clear();
        cache_.Clear();
        // The backend's own holds on the faces ended above, so a file counted more than once here
        // belongs to a face someone outside still has.
        for (const auto& [key, file] : files_)
            if (file.use_count() > 1)
                return;
        files_.clear();
        if (library_)
            FT_Done_FreeType(library_);
    }

    const char* Name() const override { return "freetype"; }

    // The strong pointers in kept_ keep the most recent faces alive between uses. A null result is
    // not kept, so a request that failed is matched anew the next time.
    std::shared_ptr<FontFace> Open(const FontSpec& spec) override
    {
        // Every field read from the request must be part of this key, or two different requests
        // would get the same face. The line breaks keep neighbouring numbers apart: height 1 with
        // weight 24 must not read like height 12 with weight 4.
        const std::string request = spec.face + '\n' + std::to_string(spec.height) + '\n' + std::to_string(spec.weight)
            + '\n' + std::to_string(spec.italic) + std::to_string(spec.symbolCharSet) + '\n'
            + std::to_string(spec.charSet);
        if (auto it = requests_.find(request); it != requests_.end()) {
            kept_.splice(kept_.begin(), kept_, it->second);
            return it->second->face;
        }
        // Counts requests not found among the kept ones, also where Match then finds a live face
        // and opens nothing.
        ++opened_;
        std::string faceKey;
        auto face = Match(spec, faceKey);
        if (!face)
            return face;
        kept_.push_front({ request, faceKey, face });
        requests_[request] = kept_.begin();
        while (kept_.size() > keptFaces) {
            Kept& last = kept_.back();
            requests_.erase(last.request);
            // The key is copied because pop_back destroys the record that `last` refers to. The
            // pop must come before the test: it may release the last hold on the face, and only
            // then has the weak pointer expired. A face still held elsewhere keeps its entry, so
            // Match can find it again.
            const std::string key = last.faceKey;
            kept_.pop_back();
            if (auto it = faces_.find(key); it != faces_.end() && it->second.expired())
                faces_.erase(it);
        }
        return face;
    }

    void FlushGlyphs() override { cache_.Clear(); }
    uint64_t GlyphsDrawn() const override { return cache_.Drawn(); }
    uint64_t FacesOpened() const override { return opened_; }
    uint64_t FontMatches() const override { return matches_; }

    // Asked again for every device context that selects a font of the family's name.
    bool Family(const std::string& name, FamilyInfo& info) override
    {
        // Keyed by the exact spelling, unlike families_, because the answer carries the name as it
        // was asked.
        if (auto it = familyInfos_.find(name); it != familyInfos_.end()) {
            info = it->second;
            return true;
        }
        FamilyMatch match = Resolve(name);
        if (!match.installed)
            return false;
        info = {};
        info.name = name;
        FcPattern* pattern = FcPatternCreate();
        // The styles are those of the family that really answers, which for an alias is not the
        // name asked for.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(match.actual.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            FamilyStyle style { FcWeightToOpenType(weight), slant != FC_SLANT_ROMAN, FcString(set->fonts[i], FC_STYLE) };
            // One style per weight and slant: of an italic and an oblique of the same weight, the
            // first listed stays, as both count as italic here.
            bool seen = std::any_of(info.styles.begin(), info.styles.end(),
                [&](const FamilyStyle& s) { return s.weight == style.weight && s.italic == style.italic; });
            if (!seen)
                info.styles.push_back(style);
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // The regular style first, as the enumeration gives it.
        std::stable_sort(info.styles.begin(), info.styles.end(), [](const FamilyStyle& a, const FamilyStyle& b) {
            // The upright styles sort by distance from 400 and the italics a thousand behind:
            // regular is 0, bold 300, italic 1000 and bold italic 1300.
            return std::abs(a.weight - 400) + a.italic * 1000 < std::abs(b.weight - 400) + b.italic * 1000;
        });
        FontSpec spec;
        spec.face = name;
        // Scalability, symbol set and pitch come from a real face of the family. If none opens,
        // those fields keep their defaults and the answer is remembered all the same.
        if (auto face = Open(spec)) {
            const auto& m = face->Metrics();
            info.scalable = m.scalable;
            info.symbol = m.symbol;
            info.pitchAndFamily = static_cast<uint8_t>((m.fixedPitch ? 1 : 2) | m.family4);
        }
        familyInfos_[name] = info;
        return true;
    }

    std::vector<std::string> Families() override
    {
        std::vector<std::string> names;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i)
            names.push_back(FcString(set->fonts[i], FC_FAMILY));
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // The same family comes once for each of its differing entries, and unique removes
        // neighbours alone, so the names must be sorted first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

private:
    // One remembered request. Several can hold the same face, which lives until the last of them
    // is dropped and no caller has it.
    struct Kept {
        std::string request;
        std::string faceKey; // where faces_ finds the face
        std::shared_ptr<FontFace> face;
    };

    struct FamilyMatch {
        bool installed = false;
        std::string actual; // the family fontconfig lists
        size_t fallback = 0; // of a family not installed: which list of families its configuration adds
    };

    // The face fontconfig matches to the request, opened; the same face as another request's
    // where both come to the same file, size and synthesis.
    std::shared_ptr<FontFace> Match(const FontSpec& spec, std::string& faceKey)
    {
        std::string requested = spec.face.empty() ? "sans-serif" : spec.face;
        FamilyMatch match = Resolve(requested);
        // A weight of zero or less means normal, and the top is 1000. The value is then converted,
        // since fontconfig counts weights on a scale of its own, where 400 is 80.
        const int weight = FcWeightFromOpenType(spec.weight <= 0 ? 400 : std::min(spec.weight, 1000));
        const int slant = spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
        std::shared_ptr<FtFile> file;
        const Found& found = Find(match, weight, slant, file);
        if (!file)
            return nullptr;
        // Boldness is drawn in when 600 or more was asked and the matched font is lighter than
        // demibold, as with a family that has a regular file alone. The slant is likewise added
        // when an upright font has to stand for an italic.
        bool embolden = spec.weight >= 600 && found.weight < FC_WEIGHT_DEMIBOLD;
        bool oblique = spec.italic && found.slant == FC_SLANT_ROMAN;

        // A family that is not installed takes the name of the font found, so requests for
        // different missing names can end at one shared face.
        std::string name = match.installed ? requested : found.family;
        // Whatever MakeFace reads from its arguments has to be in this key. The weight is there
        // beside the embolden flag because it goes into the metrics of a thickened face.
        std::string key = found.path + '\n' + std::to_string(found.index) + '\n' + std::to_string(spec.height) + '\n'
            + std::to_string(embolden) + std::to_string(oblique) + std::to_string(spec.weight) + '\n'
            + std::to_string(spec.symbolCharSet) + std::to_string(spec.charSet) + '\n' + name;
        faceKey = key;
        // faces_ holds weak pointers, so an entry can outlast its face. When the lock fails, a new
        // face is made and takes the entry over.
        if (auto it = faces_.find(key); it != faces_.end())
            if (auto face = it->second.lock())
                return face;
        auto face = MakeFace(file, spec, name, embolden, oblique);
        if (face)
            faces_[key] = face;
        return face;
    }

    // What fontconfig matched to a family and style, and opened.
    struct Found {
        std::string path;
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        std::string family;
    };

    // Copies everything out, since the callers destroy the pattern soon after. A missing number
    // keeps the default from Found.
    static Found Read(FcPattern* p)
    {
        Found f;
        f.path = FcString(p, FC_FILE);
        FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
        FcPatternGetInteger(p, FC_WEIGHT, 0, &f.weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &f.slant);
        f.family = FcString(p, FC_FAMILY);
        return f;
    }

    // The file of a family and style, asked of fontconfig once: every size of it, and a request
    // that comes back after the kept faces let it go, takes the answer kept. A family fontconfig
    // does not list ends where the families its configuration adds lead, as every other such
    // family with the same additions does: they share one answer, so that a document naming
    // thousands of faces not installed asks once. Where the matched file cannot be opened (a font
    // uninstalled while the program runs), the next match that opens is the answer. `file` is
    // null when none opens.
    const Found& Find(const FamilyMatch& match, int weight, int slant, std::shared_ptr<FtFile>& file)
    {
        const std::string& family = match.actual;
        // A missing family's key starts with a line break and the number of its fallback list,
        // which keeps it apart from the key of an installed family.
        const std::string key = (match.installed ? family : "\n" + std::to_string(match.fallback)) + '\n'
            + std::to_string(weight) + '\n' + std::to_string(slant);
        // An answer enters found_ after its file has opened, and files_ keeps files for the life
        // of the backend. A hit therefore asks neither fontconfig nor the disk. References into a
        // std::map survive later insertions, so the one returned stays valid.
        if (auto it = found_.find(key); it != found_.end()) {
            file = OpenFile(it->second.path, it->second.index);
            return it->second;
        }
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcPatternAddInteger(pattern, FC_SLANT, slant);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig requires both substitutions before a match, the configuration's rules first
        // and then the defaults for what is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        ++matches_;
        FcResult result;
        Found found;
        if (FcPattern* best = FcFontMatch(nullptr, pattern, &result)) {
            found = Read(best);
            FcPatternDestroy(best);
            file = OpenFile(found.path, found.index);
        }
        if (!file) {
            const std::string gone = found.path;
            // The candidates come nearest first. Each is merged with the request by
            // FcFontRenderPrepare, as FcFontMatch does for its own result, and the path that has
            // just failed is passed over.
            FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
            for (int i = 0; sorted && i < sorted->nfont && !file; ++i) {
                FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
                found = Read(prepared ? prepared : sorted->fonts[i]);
                if (prepared)
                    FcPatternDestroy(prepared);
                if (found.path != gone)
                    file = OpenFile(found.path, found.index);
            }
            if (sorted)
                FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
        if (!file) {
            // Gives the caller something to refer to. Nothing goes into found_, so the next
            // request asks again and can succeed once a font is there.
            static const Found none;
            return none;
        }
        return found_[key] = found;
    }

    // Whether fontconfig lists a font under this very name. Listing applies no substitution, so a
    // missing family is not hidden by its replacement.
    static bool Listed(const std::string& family)
    {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        bool listed = set && set->nfont > 0;
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return listed;
    }

    // Decides once per name, whatever its case, whether it counts as installed and which listed
    // family answers. The result is a copy of the entry in families_.
    FamilyMatch Resolve(const std::string& name)
    {
        std::string key = Lower(name);
        if (auto it = families_.find(key); it != families_.end())
            return it->second;
        FamilyMatch match { false, name };
        if (Listed(name)) {
            match.installed = true;
        } else {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcValue value;
            FcValueBinding binding;
            bool aliases = true;
            std::string added; // the families with their bindings
            // Value 0 is the name asked for, so the added families start at 1. The first weak
            // binding ends the aliases: families after it are default fallbacks and can no longer
            // make the name installed, but they still go into `added`.
            for (int i = 1; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
                const std::string family = reinterpret_cast<const char*>(value.u.s);
                added += family + '\t' + std::to_string(binding) + '\n';
                aliases = aliases && (binding == FcValueBindingStrong || binding == FcValueBindingSame);
                if (aliases && Listed(family)) {
                    match.installed = true;
                    match.actual = family;
                    break;
                }
            }
            // Equal lists get the same number: emplace leaves an existing entry alone and returns
            // it, while a new list takes the current count, so the numbers run 0, 1, 2.
            if (!match.installed)
                match.fallback = fallbacks_.emplace(added, fallbacks_.size()).first->second;
            FcPatternDestroy(pattern);
        }
        families_[key] = match;
        return match;
    }

    // One file can hold several faces, so the index is part of the key. A failure is logged and
    // not remembered; a later request tries the disk again.
    std::shared_ptr<FtFile> OpenFile(const std::string& path, int index)
    {
        std::string key = path + '\n' + std::to_string(index);
        if (auto it = files_.find(key); it != files_.end())
            return it->second;
        auto file = std::make_shared<FtFile>();
        if (!library_ || FT_New_Face(library_, path.c_str(), index, &file->face) != 0) {
            file->face = nullptr;
            LayerLog(LayerLogLevel::Warning, "fonts: cannot open %s", path.c_str());
            return nullptr;
        }
        files_[key] = file;
        return file;
    }

    std::shared_ptr<FontFace> MakeFace(std::shared_ptr<FtFile> file, const FontSpec& spec, const std::string& name,
        bool embolden, bool oblique)
    {
        FT_Face f = file->face;
        int upem = f->units_per_EM ? f->units_per_EM : 1000;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        // The Windows ascent and descent are preferred. An OS/2 version of 0xFFFF is FreeType's
        // mark for a missing table, and then, or where a value is zero, the general ones serve.
        // The descender lies below the base line as a negative number, hence the change of sign.
        long winAscent = os2 && os2->version != 0xFFFF && os2->usWinAscent ? os2->usWinAscent : f->ascender;
        long winDescent = os2 && os2->version != 0xFFFF && os2->usWinDescent ? os2->usWinDescent : -f->descender;
        if (winAscent + winDescent <= 0) {
            winAscent = f->bbox.yMax;
            winDescent = -f->bbox.yMin;
        }
        // Any size beyond the largest drawn is that size, also the extremes of an int.
        int height = std::clamp(spec.height == 0 ? -16 : spec.height, -(1 << 20), 1 << 20);
        // A negative height is the em size itself, a positive one the whole cell of ascent and
        // descent. With 2048 units and a cell of 1854 + 434 = 2288, height 16 gives 16 × 2048 /
        // 2288, so 14 pixels.
        int ppem = height < 0 ? -height : Scale(height, upem, static_cast<int>(std::max(1L, winAscent + winDescent)));
        ppem = std::clamp(ppem, 1, 4096);

        FT_Size size = nullptr;
        // Each face gets a size object of its own, so faces of one file do not rescale each other.
        // It must be active before the pixel size is set, since that call changes the active size.
        // Until an FtFace takes it over, a failure has to free it here.
        if (FT_New_Size(f, &size) != 0)
            return nullptr;
        FT_Activate_Size(size);
        if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(ppem)) != 0) {
            FT_Done_Size(size);
            return nullptr;
        }

        FaceMetrics m;
        m.family = name;
        m.style = f->style_name ? f->style_name : "";
        m.fullName = m.family + (m.style.empty() || m.style == "Regular" ? "" : " " + m.style);
        m.scalable = FT_IS_SCALABLE(f);
        m.fixedPitch = FT_IS_FIXED_WIDTH(f);
        bool msSymbol = false;
        for (int i = 0; i < f->num_charmaps; ++i)
            msSymbol = msSymbol || f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;
        bool symbolClass = os2 && os2->version != 0xFFFF && ((os2->sFamilyClass >> 8) == 12 || os2->panose[0] == 5);
        // One sign is enough: the request's character set, a symbol character map or the font's
        // own classification.
        m.symbol = spec.symbolCharSet || msSymbol || symbolClass;
        m.charSet = spec.charSet;
        int serif = os2 && os2->version != 0xFFFF ? os2->panose[1] : 0;
        // The first case that fits decides, so a symbol font with a fixed pitch still gets 0x50.
        m.family4 = m.symbol ? 0x50 : m.fixedPitch ? 0x30 : (serif >= 11 && serif <= 13) ? 0x20 : 0x10;
        m.ppem = ppem;
        m.unitsPerEm = upem;
        m.ascent = ScaleUp(winAscent, ppem, upem);
        m.descent = ScaleUp(winDescent, ppem, upem);
        if (hhea) {
            // The line gap counts less whatever the Windows cell already adds over the hhea
            // height. With equal heights a gap of 67 units at 16 pixels and 2048 units gives 1
            // pixel; a cell taller by more than the gap gives a negative number, which becomes 0.
            long gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
            m.externalLeading = std::max(0, Scale(gap, ppem, upem));
            m.lineGap = hhea->Line_Gap;
        }
        m.aveCharWidth = os2 && os2->version != 0xFFFF ? Scale(os2->xAvgCharWidth, ppem, upem) : ppem / 2;
        m.maxCharWidth = Scale(f->max_advance_width, ppem, upem);
        m.weight = os2 && os2->version != 0xFFFF ? os2->usWeightClass : 400;
        // A thickened face reports at least 700, or the heavier weight asked for, in place of the
        // file's own.
        if (embolden)
            m.weight = std::max(spec.weight, 700);
        m.italic = spec.italic;
        m.underscorePosition = Scale(f->underline_position, ppem, upem);
        // Thin lines at small sizes would round to nothing, so one pixel is the least.
        m.underscoreSize = std::max(1, Scale(f->underline_thickness, ppem, upem));
        if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            m.strikeoutPosition = Scale(os2->yStrikeoutPosition, ppem, upem);
            m.strikeoutSize = std::max(1, Scale(os2->yStrikeoutSize, ppem, upem));
        } else {
            m.strikeoutPosition = m.ascent / 3;
            m.strikeoutSize = m.underscoreSize;
        }
        if (os2 && os2->version != 0xFFFF) {
            // These two heights joined the OS/2 table in version 2; for older tables they are
            // given as 0.
            m.capHeight = os2->version >= 2 ? os2->sCapHeight : 0;
            m.xHeight = os2->version >= 2 ? os2->sxHeight : 0;
            std::copy_n(os2->panose, 10, m.panose);
            m.fsSelection = os2->fsSelection;
            m.fsType = os2->fsType;
        }
        m.boxLeft = static_cast<int>(f->bbox.xMin);
        m.boxTop = static_cast<int>(f->bbox.yMax);
        m.boxRight = static_cast<int>(f->bbox.xMax);
        m.boxBottom = static_cast<int>(f->bbox.yMin);
        // The angle is 16.16 degrees and is stored in tenths from its whole part, so -12 degrees
        // becomes -120.
        if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
            m.italicAngle = static_cast<int>((post->italicAngle >> 16) * 10);
        // The size passes to the new face, whose destructor frees it. The serial is raised first,
        // so the first face gets 1.
        return std::make_shared<FtFace>(std::move(file), size, std::move(m), embolden, oblique, cache_, ++serial_);
    }

    FT_Library library_ = nullptr;
    GlyphCache cache_;
    uint64_t serial_ = 0;
    std::map<std::string, FamilyMatch> families_;
    std::map<std::string, FamilyInfo> familyInfos_;
    std::map<std::string, std::shared_ptr<FtFile>> files_;
    // Weak, so this index alone keeps no face alive; kept_ and the callers do.
    std::map<std::string, std::weak_ptr<FontFace>> faces_;
    std::map<std::string, Found> found_; // by family, weight and slant
    std::map<std::string, size_t> fallbacks_; // the lists of families added to families not installed
    std::list<Kept> kept_; // most recently asked first
    // Points into kept_. An entry must be erased here before its list node is popped, or the
    // iterator would dangle.
    std::unordered_map<std::string, std::list<Kept>::iterator> requests_;
    uint64_t opened_ = 0;
    uint64_t matches_ = 0;
};

} // namespace

// A FreeType that fails to start does not show here: the backend is made all the same, and its
// Open gives null.
std::unique_ptr<FontBackend> MakeFreetypeFonts()
{
    return std::make_unique<FreetypeFonts>();
}

} // namespace vivlet
