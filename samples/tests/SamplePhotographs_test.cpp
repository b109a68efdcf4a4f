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
#include "text/TextObject.h"

#include "AddressSpace.h"
#include "ForkedProcesses.h"
#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the page says when it cannot show the photograph: not a bitmap it reads, a file cut
// short, more pixels than a picture holds, too large for the memory.
constexpr const char* kWords[] = { "The photograph is no bitmap this page reads", "The photograph's file is cut short",
    "The photograph has over 67 million pixels", "The photograph is too large for the memory" };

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

// The colour (blue, green, red) a bitmap file holds at a column and a row from the bottom.
using Colour = std::array<uint8_t, 3>;
using ColourAt = std::function<Colour(int x, int y)>;

// The colours of the sample's photograph as a file of that depth and compression holds them: grey
// levels for 1 and 4 bits, 5 bits a channel for 16 bits (6 for green with bit fields), the
// photograph itself for 24 and 32 bits.
ColourAt ShippedColours(int bits, uint32_t compression = BI_RGB)
{
    auto p = std::make_shared<ImageFiles::Pixels>(Sample::Photograph(Sample::kPhotographWidth, Sample::kPhotographHeight));
    return [=](int x, int y) {
        const uint8_t* px = p->At(x, p->height - 1 - y);
        if (bits == 1 || bits == 4) {
            const int levels = (1 << bits) - 1, v = (px[0] + px[1] + px[2]) / 3 * levels / 255 * 255 / levels;
            return Colour { uint8_t(v), uint8_t(v), uint8_t(v) };
        }
        if (bits == 16 && compression == BI_BITFIELDS)
            return Colour { uint8_t((px[0] >> 3) << 3 | px[0] >> 5), uint8_t((px[1] >> 2) << 2 | px[1] >> 6),
                uint8_t((px[2] >> 3) << 3 | px[2] >> 5) };
        if (bits == 16)
            return Colour { uint8_t((px[0] >> 3) * 255 / 31), uint8_t((px[1] >> 3) * 255 / 31),
                uint8_t((px[2] >> 3) * 255 / 31) };
        return Colour { px[0], px[1], px[2] };
    };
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

ColourAt ShippedPixelColours()
{
    auto p = std::make_shared<ImageFiles::Pixels>(ShippedPixels());
    return [=](int x, int y) {
        const uint8_t* px = p->At(x, p->height - 1 - y);
        return Colour { px[0], px[1], px[2] };
    };
}

// A black photograph of that size, 24 bits, on little disk.
std::function<void(const std::string&)> Sparse(int width, int height)
{
    return [=](const std::string& path) { BitmapFile{ width, height, 24, BI_RGB, {}, {} }.Write(path); };
}

struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    // The page shows it; else it says why not, in these words.
    bool shown;
    const char* firstPage = "Farewell";
    const char* refusal = nullptr;
    // The colours the file holds, which the photograph the page made must show.
    ColourAt colours = nullptr;
    // Run while busy processes load every core twice over.
    bool loaded = false;
    // The most pixels its turned picture may have, where its file holds far fewer (0: any).
    int64_t turnedAtMost = 0;
    // The photograph's own size, at which the page must show it (0: any the chain can turn).
    int ownWidth = 0, ownHeight = 0;
};

// A line a pixel thin turns into a box of millions of pixels, nearly all empty: the page keeps
// its turned picture within a few megapixels.
constexpr int64_t kStripTurnedAtMost = int64_t(1) << 22;

// The cores this process may run on: those of the machine unless it was given fewer (taskset, a
// container's share), where busy processes counted by the machine's cores would take the run's
// cores many times over rather than load them.
unsigned CoresOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Processes that keep the cores busy for as long as it lives; each ends with the test program.
class BusyMachine {
public:
    explicit BusyMachine(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyMachine()
    {
        for (pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<pid_t> m_children;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name;
}

// What the last page showed: once the worker has calculated its photograph (the tour holds the
// page until then), the filtered picture and its source; or the caption's words.
class PhotographTour : public SampleTour {
public:
    // The sample ends by itself; the limit only ends a run that hangs, past any load's pace (a run
    // beside a busy machine took nearly four minutes on a loaded one) and past ctest's own limit.
    explicit PhotographTour(std::string archive) : SampleTour(std::move(archive), "", std::chrono::minutes(10)) { }
    BOOL OnIdle(LONG count) override
    {
        BOOL more = SampleTour::OnIdle(count);
        Page* page = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
        if (!page || std::strcmp(page->GetPageName(), "Farewell") != 0)
            return more;
        // The words the page said last: a calculation that fails is said after the page began.
        caption = page->GetText(Sample::kCaption).GetString();
        looked = true;
        if (inspected)
            return more;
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
        for (int i = 0; i < 1800 && watch.calculated.load() == 0 && filtered->GetFailure() == ComFilterPicture::Failure::None; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        inspected = true;
        failure = filtered->GetFailure();
        if (watch.calculated.load() == 0)
            return more;
        ComFilterPicture::BlitLocker locked(filtered);
        width = filtered->GetXSize();
        height = filtered->GetYSize();
        if (auto* source = dynamic_cast<PDibPicture*>(filtered->GetSrcPicPtr())) {
            sourceWidth = source->GetXSize();
            sourceHeight = source->GetYSize();
            if (colours && sourceWidth == Sample::kPhotographWidth && sourceHeight == Sample::kPhotographHeight)
                CompareColours(*source, *filtered);
        }
        if (width > 0 && height > 0) {
            corner = *filtered->GetMaskRow(0, 0);
            centre = *filtered->GetMaskRow(height / 2, width / 2);
        }
        return more;
    }

    // A few pixels of the photograph the page made against the file's, and the turned picture's
    // opaque pixels against the photograph: the same colours on average, channel for channel.
    void CompareColours(PDibPicture& source, PDibPicture& turned)
    {
        for (auto [x, y] : { std::pair { 60, 110 }, { 45, 30 }, { 150, 120 }, { 100, 90 }, { 20, 60 } }) {
            const uint8_t* px = source.GetDataRow(y, x);
            if (Colour { px[0], px[1], px[2] } != colours(x, y))
                ++wrongPixels;
        }
        auto mean = [](PDibPicture& p) {
            std::array<double, 3> sums {};
            double count = 0;
            for (int y = 0; y < p.GetYSize(); ++y)
                for (int x = 0; x < p.GetXSize(); ++x)
                    if (*p.GetMaskRow(y, x) == 0) {
                        for (int c = 0; c < 3; ++c)
                            sums[size_t(c)] += p.GetDataRow(y, x)[c];
                        ++count;
                    }
            for (double& sum : sums)
                sum /= std::max(count, 1.0);
            return sums;
        };
        const auto made = mean(source), shown = mean(turned);
        for (size_t c = 0; c < 3; ++c)
            worstShown = std::max(worstShown, int(std::lround(std::fabs(made[c] - shown[c]))));
    }

    ColourAt colours;
    int wrongPixels = 0;
    int worstShown = 0;

    PhotographWatch watch;
    ComFilterPicture::Failure failure = ComFilterPicture::Failure::None;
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
    std::optional<BusyMachine> busy;
    if (row.loaded)
        busy.emplace(2 * CoresOfThisProcess());
    PhotographTour tour(home + "/" + Sample::kArchiveName);
    tour.colours = row.colours;
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), Sample::kLeftAloneResult) << "the run ends as the sample does";
    ASSERT_TRUE(tour.looked) << "the last page came";
    const bool refused = tour.caption.rfind("The photograph", 0) == 0;
    if (!row.shown) {
        EXPECT_TRUE(refused) << tour.caption;
        if (row.refusal) {
            EXPECT_EQ(tour.caption, row.refusal);
        }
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
    if (row.ownWidth) {
        EXPECT_EQ(tour.sourceWidth, row.ownWidth) << "shown at its own size";
        EXPECT_EQ(tour.sourceHeight, row.ownHeight);
    }
    if (row.turnedAtMost) {
        EXPECT_LE(int64_t(tour.width) * tour.height, row.turnedAtMost) << tour.width << " x " << tour.height;
        EXPECT_GT(int64_t(tour.width) * tour.height, row.turnedAtMost / 2) << "as large as it may be";
    }
    // A line a pixel thin is all edge once turned.
    if (tour.sourceWidth > 2 && tour.sourceHeight > 2) {
        EXPECT_EQ(tour.centre, 0) << "its centre is the photograph";
    }
    if (row.colours) {
        EXPECT_EQ(tour.wrongPixels, 0) << "the photograph shows the file's colours";
        EXPECT_LE(tour.worstShown, 6) << "the turned picture shows the photograph's colours";
    }
}

// A photograph the memory cannot hold is refused in words, and the presentation goes on to its
// end: whether the page cannot make its picture, or the worker cannot calculate the turned one.
TEST(SamplePhotographMemory, APhotographTheMemoryCannotHoldIsSaidTooLarge)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    std::string home = std::getenv("VIVLET_HOME");
    ASSERT_TRUE(Sample::WriteSampleProject(home, 640, 480, "Farewell"));
    Sparse(8192, 8192)(home + "/" + Sample::kPhotograph);
    // Room for the file's pixels (192 MB) but not for the picture made of them besides; then room
    // for the page's picture (256 MB) but not for the chain's copy of it and the turned picture.
    const struct {
        rlim_t room;
        bool onTheWorker;
    } rooms[] = { { rlim_t(120) << 20, false }, { rlim_t(300) << 20, false }, { rlim_t(550) << 20, true },
        { rlim_t(650) << 20, true } };
    for (const auto& row : rooms) {
        const rlim_t room = row.room;
        const bool onTheWorker = row.onTheWorker;
        EXPECT_TRUE(RunInChildren(1, [&](int) {
            PhotographTour tour(home + "/" + Sample::kArchiveName);
            if (!tour.InitInstance() || !LimitAddressSpaceToHeldAnd(room))
                return 1;
            if (tour.Run() != Sample::kLeftAloneResult)
                return 2;
            if (tour.caption != kWords[3])
                return 3;
            const bool failedOnTheWorker = tour.failure == ComFilterPicture::Failure::NoMemory;
            return failedOnTheWorker == onTheWorker && tour.watch.calculated.load() == 0 ? 0 : 4;
        })) << (room >> 20) << " MB";
    }
}

// A strip of a pixel's thickness costs little: it is shown turned in an address space that holds
// the program and little more, where a turned picture of its length would not fit.
TEST(SamplePhotographMemory, AThinStripIsShownTurnedInLittleMemory)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    std::string home = std::getenv("VIVLET_HOME");
    ASSERT_TRUE(Sample::WriteSampleProject(home, 640, 480, "Farewell"));
    for (auto [width, height] : { std::pair { 65536, 1 }, { 1, 65536 } }) {
        Sparse(width, height)(home + "/" + Sample::kPhotograph);
        EXPECT_TRUE(RunInChildren(1, [&](int) {
            PhotographTour tour(home + "/" + Sample::kArchiveName);
            if (!tour.InitInstance() || !LimitAddressSpaceToHeldAnd(rlim_t(300) << 20))
                return 1;
            if (tour.Run() != Sample::kLeftAloneResult)
                return 2;
            if (tour.caption.rfind("The photograph", 0) == 0 || tour.watch.calculated.load() == 0)
                return 3;
            return tour.width > 0 && int64_t(tour.width) * tour.height <= kStripTurnedAtMost ? 0 : 4;
        })) << width << " x " << height;
    }
}

// The words of every refusal fit the caption line of the 640-pixel page, whole.
TEST(SamplePhotographWords, FitThePage)
{
    std::string home = std::getenv("VIVLET_HOME");
    ASSERT_TRUE(Sample::WriteSampleProject(home, 640, 480, "Farewell"));
    Bytes([] { return std::vector<uint8_t>(100, 'x'); })(home + "/" + Sample::kPhotograph);
    struct Measuring : PhotographTour {
        using PhotographTour::PhotographTour;
        BOOL OnIdle(LONG count) override
        {
            BOOL more = PhotographTour::OnIdle(count);
            Page* page = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
            if (page && !measured && std::strcmp(page->GetPageName(), "Farewell") == 0)
                if (TextObject* caption = page->FindTextA(Sample::kCaption)) {
                    measured = true;
                    for (const char* words : kWords)
                        widest = std::max(widest, caption->GetLength(words));
                }
            return more;
        }
        bool measured = false;
        int widest = 0;
    } tour(home + "/" + Sample::kArchiveName);
    ASSERT_TRUE(tour.InitInstance());
    tour.Run();
    ASSERT_TRUE(tour.measured);
    EXPECT_GT(tour.widest, 100);
    EXPECT_LE(tour.widest, 600) << "with a margin on either side";
}

// Every depth and form the reader takes; RLE4 the reader refuses, as documented, and so does it a
// photograph larger than a picture holds.
INSTANTIATE_TEST_SUITE_P(Depths, SamplePhotograph,
    testing::Values(Row{ "1bit", Shipped(1), true, "Farewell", nullptr, ShippedColours(1) },
        Row{ "4bit", Shipped(4), true, "Farewell", nullptr, ShippedColours(4) },
        Row{ "8bit", Bytes([] { return ImageFiles::Bmp8(ShippedPixels(), false); }), true, "Farewell", nullptr,
            ShippedPixelColours() },
        Row{ "rle8", Bytes([] { return ImageFiles::Bmp8(ShippedPixels(), true); }), true, "Farewell", nullptr,
            ShippedPixelColours() },
        Row{ "16bit", Shipped(16), true, "Farewell", nullptr, ShippedColours(16) },
        Row{ "16bitFields", Shipped(16, BI_BITFIELDS), true, "Farewell", nullptr, ShippedColours(16, BI_BITFIELDS) },
        Row{ "24bit", Shipped(24), true, "Farewell", nullptr, ShippedColours(24) },
        Row{ "32bit", Shipped(32), true, "Farewell", nullptr, ShippedColours(32) },
        Row{ "32bitFields", Bytes([] { return ImageFiles::Bmp32Bitfields(ShippedPixels()); }), true, "Farewell",
            nullptr, ShippedPixelColours() },
        Row{ "rle4", [](const std::string& path) { BitmapFile{ 64, 48, 4, 2, Greys(16), {} }.Write(path); }, false,
            "Farewell", kWords[0] },
        Row{ "text", Bytes([] { return std::vector<uint8_t>(100, 'x'); }), false, "Farewell", kWords[0] },
        Row{ "cutShort", [](const std::string& path) {
                Shipped(24)(path);
                std::filesystem::resize_file(path, std::filesystem::file_size(path) - 7);
            }, false, "Farewell", kWords[1] },
        Row{ "over67Megapixels", Sparse(8193, 8193), false, "Farewell", kWords[2] },
        Row{ "strip65536x1025", Sparse(65536, 1025), false, "Farewell", kWords[2] },
        Row{ "strip65536x1", Sparse(65536, 1), true, "Farewell", nullptr, nullptr, false, kStripTurnedAtMost },
        Row{ "column1x65536", Sparse(1, 65536), true, "Farewell", nullptr, nullptr, false, kStripTurnedAtMost }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The whole sample from its first page with a photograph of 50 to 67 megapixels, and with a
// panorama that the page makes smaller until the chain can turn it.
INSTANTIATE_TEST_SUITE_P(Large, SamplePhotograph,
    testing::Values(Row{ "wholeSample8000x6400", Sparse(8000, 6400), true, "Welcome", nullptr, nullptr, false, 0, 8000,
                     6400 },
        Row{ "wholeSamplePanorama32768x2048", Sparse(32768, 2048), true, "Welcome" },
        Row{ "wholeSamplePanorama40000x1600", Sparse(40000, 1600), true, "Welcome" },
        Row{ "wholeSampleStrip65536x1", Sparse(65536, 1), true, "Welcome", nullptr, nullptr, false,
            kStripTurnedAtMost },
        Row{ "panorama32768x2048OnALoadedMachine", Sparse(32768, 2048), true, "Farewell", nullptr, nullptr, true }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Run by hand (--gtest_also_run_disabled_tests): each takes longer than the suite may.
INSTANTIATE_TEST_SUITE_P(DISABLED_ByHand, SamplePhotograph,
    testing::Values(Row{ "size7000x7140", Sparse(7000, 7140), true, "Welcome" },
        Row{ "size9504x6336", Sparse(9504, 6336), true, "Welcome" },
        Row{ "panorama16000x3000", Sparse(16000, 3000), true, "Welcome" },
        Row{ "panorama18000x2400", Sparse(18000, 2400), true, "Welcome" }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
