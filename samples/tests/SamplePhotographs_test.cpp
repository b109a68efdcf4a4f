// The sample's last page with the photograph a user puts in its place: a bitmap of any depth the
// reader takes, up to what a picture holds, a wide panorama among them. Each run ends as the
// sample does, and the last page shows the photograph scaled and turned by the main program's
// chain, or says in its caption why it cannot. Large photographs are sparse files (black rows).
#include "SampleRunFixture.h"

#include "SampleFilterChain.h"
#include "SamplePictures.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"

#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A bitmap file: header, colour table or masks, then bottom-up rows of `bits` bits, each made by
// `row` (its bytes, unpadded); without `row` the rows are a hole of zeros.
struct BitmapFile {
    int width, height, bits;
    uint32_t compression = 0;
    std::vector<uint32_t> table; // colours 0x00RRGGBB, or the three masks with bit fields
    std::function<std::vector<uint8_t>(int y)> row;

    void Write(const std::string& path) const
    {
        const uint64_t stride = (uint64_t(bits) * uint32_t(width) + 31) / 32 * 4;
        const uint32_t offset = 14 + 40 + 4 * uint32_t(table.size());
        std::vector<uint8_t> head(offset, 0);
        auto put = [&](size_t at, uint32_t value, int bytes) {
            for (int k = 0; k < bytes; ++k)
                head[at + size_t(k)] = static_cast<uint8_t>(value >> (8 * k));
        };
        head[0] = 'B', head[1] = 'M';
        put(2, static_cast<uint32_t>(offset + stride * uint32_t(height)), 4);
        put(10, offset, 4);
        put(14, 40, 4);
        put(18, uint32_t(width), 4);
        put(22, uint32_t(height), 4);
        put(26, 1, 2);
        put(28, uint32_t(bits), 2);
        put(30, compression, 4);
        put(46, compression == BI_BITFIELDS ? 0 : uint32_t(table.size()), 4);
        for (size_t i = 0; i < table.size(); ++i)
            put(54 + 4 * i, table[i], 4);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        for (int y = 0; row && y < height; ++y) {
            std::vector<uint8_t> bytes = row(y);
            bytes.resize(size_t(stride), 0);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        out.close();
        std::filesystem::resize_file(path, offset + stride * uint32_t(height));
    }
};

std::vector<uint32_t> Greys(int count)
{
    std::vector<uint32_t> table;
    for (int i = 0; i < count; ++i) {
        uint32_t v = uint32_t(i * 255 / (count - 1));
        table.push_back(v << 16 | v << 8 | v);
    }
    return table;
}

// The sample's own photograph in one of the forms a user's may come in.
std::function<void(const std::string&)> Shipped(int bits, uint32_t compression = BI_RGB)
{
    return [=](const std::string& path) {
        ImageFiles::Pixels p = Sample::Photograph(Sample::kPhotographWidth, Sample::kPhotographHeight);
        auto grey = [&](int x, int y) {
            const uint8_t* px = p.At(x, p.height - 1 - y);
            return (px[0] + px[1] + px[2]) / 3;
        };
        auto pixels = [&](int y, int bytes, auto each) {
            std::vector<uint8_t> row(size_t(p.width * bytes));
            for (int x = 0; x < p.width; ++x)
                each(p.At(x, p.height - 1 - y), &row[size_t(x * bytes)]);
            return row;
        };
        BitmapFile file{ p.width, p.height, bits, compression, {}, {} };
        if (bits == 1 || bits == 4) {
            file.table = Greys(1 << bits);
            file.row = [=](int y) {
                std::vector<uint8_t> row(size_t((p.width * bits + 7) / 8));
                for (int x = 0; x < p.width; ++x) {
                    const int v = grey(x, y) * ((1 << bits) - 1) / 255, at = x * bits;
                    row[size_t(at / 8)] |= uint8_t(v << (8 - bits - at % 8));
                }
                return row;
            };
        } else if (bits == 16) {
            const bool wide = compression == BI_BITFIELDS;
            if (wide)
                file.table = { 0xF800, 0x07E0, 0x001F };
            file.row = [=](int y) {
                return pixels(y, 2, [&](const uint8_t* bgr, uint8_t* out) {
                    const uint16_t v = wide ? uint16_t((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | bgr[0] >> 3)
                                            : uint16_t((bgr[2] >> 3) << 10 | (bgr[1] >> 3) << 5 | bgr[0] >> 3);
                    out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
                });
            };
        } else if (bits == 32) {
            file.row = [=](int y) {
                return pixels(y, 4, [&](const uint8_t* bgr, uint8_t* out) { std::memcpy(out, bgr, 3); });
            };
        } else {
            file.row = [=](int y) {
                return pixels(y, 3, [&](const uint8_t* bgr, uint8_t* out) { std::memcpy(out, bgr, 3); });
            };
        }
        file.Write(path);
    };
}

std::function<void(const std::string&)> Bytes(std::function<std::vector<uint8_t>()> make)
{
    return [=](const std::string& path) {
        std::vector<uint8_t> bytes = make();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
}

// The sample's photograph in at most 216 colours, for a colour table.
ImageFiles::Pixels ShippedPixels()
{
    ImageFiles::Pixels p = Sample::Photograph(Sample::kPhotographWidth, Sample::kPhotographHeight);
    for (uint8_t& v : p.bgr)
        v = uint8_t(v / 51 * 51);
    return p;
}

// A black photograph of that size, 24 bits, on little disk.
std::function<void(const std::string&)> Sparse(int width, int height)
{
    return [=](const std::string& path) { BitmapFile{ width, height, 24, BI_RGB, {}, {} }.Write(path); };
}

struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    // The page shows it; else it says why not.
    bool shown;
    const char* firstPage = "Farewell";
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name;
}

// What the last page showed: once the worker has calculated its photograph (the tour holds the
// page until then), the filtered picture and its source; or the caption's words.
class PhotographTour : public SampleTour {
public:
    explicit PhotographTour(std::string archive) : SampleTour(std::move(archive), "", std::chrono::minutes(3)) { }
    BOOL OnIdle(LONG count) override
    {
        BOOL more = SampleTour::OnIdle(count);
        Page* page = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
        if (!page || inspected || std::strcmp(page->GetPageName(), "Farewell") != 0)
            return more;
        if (!looked)
            caption = page->GetText(Sample::kCaption).GetString();
        looked = true;
        auto* filtered = dynamic_cast<ComFilterPicture*>(
            page->GetProject()->Pic(Sample::kPhotographName, page->GetScreen(), 0));
        if (!filtered)
            return more;
        // Queued as the page's drawing queues it (a slow build may end the page before it draws),
        // the worker needs nothing of this thread.
        if (watch.calculated.load() == 0 && filtered->GetJobState() == 0)
            filtered->DetectChanges();
        const int state = filtered->GetJobState();
        if (watch.calculated.load() == 0 && state != 1 && state != 2)
            return more;
        for (int i = 0; i < 1800 && watch.calculated.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        inspected = true;
        if (watch.calculated.load() == 0)
            return more;
        ComFilterPicture::BlitLocker locked(filtered);
        width = filtered->GetXSize();
        height = filtered->GetYSize();
        if (Picture* source = filtered->GetSrcPicPtr()) {
            sourceWidth = source->GetXSize();
            sourceHeight = source->GetYSize();
        }
        if (width > 0 && height > 0) {
            corner = *filtered->GetMaskRow(0, 0);
            centre = *filtered->GetMaskRow(height / 2, width / 2);
        }
        return more;
    }

    PhotographWatch watch;
    bool looked = false;
    bool inspected = false;
    std::string caption;
    int width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
    int corner = -1, centre = -1;
};

class SamplePhotograph : public testing::TestWithParam<Row> {};

TEST_P(SamplePhotograph, IsShownTurnedOrRefusedInWords)
{
    const Row& row = GetParam();
    std::string home = std::getenv("VIVLET_HOME");
    ASSERT_TRUE(Sample::WriteSampleProject(home, 640, 480, row.firstPage));
    row.write(home + "/" + Sample::kPhotograph);
    PhotographTour tour(home + "/" + Sample::kArchiveName);
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), Sample::kLeftAloneResult) << "the run ends as the sample does";
    ASSERT_TRUE(tour.looked) << "the last page came";
    const bool refused = tour.caption.rfind("The photograph", 0) == 0;
    if (!row.shown) {
        EXPECT_TRUE(refused) << tour.caption;
        EXPECT_EQ(tour.watch.calculated.load(), 0);
        return;
    }
    EXPECT_FALSE(refused) << tour.caption;
    ASSERT_GT(tour.watch.calculated.load(), 0) << "the worker calculated the photograph";
    ASSERT_GT(tour.sourceWidth, 0);
    EXPECT_TRUE(PDibPicture::IsLegalSize(tour.sourceWidth, tour.sourceHeight));
    int turnedWidth = 0, turnedHeight = 0;
    ASSERT_TRUE(PicRotate::CanTurn(SampleFilterChain::ScaledSide(tour.sourceWidth),
        SampleFilterChain::ScaledSide(tour.sourceHeight), SampleFilterChain::kAngle, &turnedWidth, &turnedHeight));
    EXPECT_EQ(tour.width, turnedWidth) << "scaled and turned";
    EXPECT_EQ(tour.height, turnedHeight);
    EXPECT_EQ(tour.corner, 255) << "the turned box's corner lies outside the photograph";
    EXPECT_EQ(tour.centre, 0) << "its centre is the photograph";
}

// Every depth and form the reader takes; RLE4 the reader refuses, as documented, and so does it a
// photograph larger than a picture holds.
INSTANTIATE_TEST_SUITE_P(Depths, SamplePhotograph,
    testing::Values(Row{ "1bit", Shipped(1), true }, Row{ "4bit", Shipped(4), true },
        Row{ "8bit", Bytes([] { return ImageFiles::Bmp8(ShippedPixels(), false); }), true },
        Row{ "rle8", Bytes([] { return ImageFiles::Bmp8(ShippedPixels(), true); }), true },
        Row{ "16bit", Shipped(16), true }, Row{ "16bitFields", Shipped(16, BI_BITFIELDS), true },
        Row{ "24bit", Shipped(24), true }, Row{ "32bit", Shipped(32), true },
        Row{ "32bitFields", Bytes([] { return ImageFiles::Bmp32Bitfields(ShippedPixels()); }), true },
        Row{ "rle4", [](const std::string& path) { BitmapFile{ 64, 48, 4, 2, Greys(16), {} }.Write(path); }, false },
        Row{ "over67Megapixels", Sparse(8193, 8193), false }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The whole sample from its first page with a photograph of 50 to 67 megapixels, and with a
// panorama that the page makes smaller until the chain can turn it.
INSTANTIATE_TEST_SUITE_P(Large, SamplePhotograph,
    testing::Values(Row{ "wholeSample8000x6400", Sparse(8000, 6400), true, "Welcome" },
        Row{ "wholeSamplePanorama32768x2048", Sparse(32768, 2048), true, "Welcome" }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Run by hand (--gtest_also_run_disabled_tests): each takes longer than the suite may.
INSTANTIATE_TEST_SUITE_P(DISABLED_ByHand, SamplePhotograph,
    testing::Values(Row{ "size7000x7140", Sparse(7000, 7140), true, "Welcome" },
        Row{ "size9504x6336", Sparse(9504, 6336), true, "Welcome" },
        Row{ "panorama16000x3000", Sparse(16000, 3000), true, "Welcome" },
        Row{ "panorama18000x2400", Sparse(18000, 2400), true, "Welcome" }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
