// Filtered pictures driven on the test's thread: the worker is held by LockThread, so every
// calculation here is a SyncBlit of the test's own.
#include "FilterPictureFixtures.h"
#include "AddressSpace.h"
#include "ForkedProcesses.h"

#include "commonobject/GiType.h"
#include "mfc/CException.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// These tests call a filtered picture directly and check what it holds, draws and reports. The
// worker is locked before each test body, so a picture queued by DetectChanges stays in job state
// 1 and its pixels come from the SyncBlit or ForceCalc the test calls. The host fixture stands at
// the other end of the events: it counts requests for a missing source, answers them through
// `deliver` and records size changes. The link symbol and the worker's lock are static state
// shared by all pictures, so the teardown must reset both.
class ComFilterPictureTest : public testing::Test {
protected:
    void SetUp() override { ComFilterPicture::LockThread(); }
    void TearDown() override
    {
        // The link symbol is set through a static call and would outlast the test that set it.
        // WithoutALinkSymbolNoSymbolIsDrawn depends on none being left over.
        ComFilterPicture::DeleteLinkPic();
        // Pairs with the lock in SetUp; a missed unlock would keep the worker idle for later tests
        // in the same process.
        ComFilterPicture::UnlockThread();
    }

    CommonObjectEventManager manager { nullptr };
    FakeHost host;
};

// Linked means that GetPDibPicture answers the source itself and the picture has no pixels of its
// own. Ignoring the scale filter lets a chain of one link just as an empty chain does, while a
// chain of two still leaves a filter and so copies.
TEST_F(ComFilterPictureTest, AChainWithoutFiltersLinksThePictureToItsSourceAndOneWithFiltersCopiesIt)
{
    struct Case {
        int count;
        bool ignoreScale;
        bool linked;
    } cases[] = { { 0, false, true }, { 1, false, false }, { 1, true, true }, { 2, true, false } };
    for (const Case& c : cases) {
        auto source = Painted(6, 4);
        source->SetHotspot(2, 1);
        // The raw pointer is taken before release() hands the source over. It serves to tell a
        // link from a copy and to compare pixels, and is good as long as the picture holds that
        // source.
        PDibPicture* shown = source.get();
        auto picture = FilteredPicture(source.release());
        FakeChain chain(c.count);
        picture->SetFilterChain(&chain);
        picture->IgnoreScaleFilter(c.ignoreScale);
        picture->DetectChanges();
        picture->SyncBlit();
        SCOPED_TRACE(testing::Message() << "filters " << c.count << " ignoring scale " << c.ignoreScale);
        EXPECT_EQ(picture->IsAllocated(), !c.linked);
        EXPECT_EQ(picture->GetPDibPicture() == shown, c.linked);
        EXPECT_EQ(picture->GetXSize(), 6);
        EXPECT_EQ(picture->GetYSize(), 4);
        EXPECT_EQ(picture->GetHotX(), 2);
        EXPECT_EQ(picture->GetHotY(), 1);
        // The picture is drawn at its own hot spot, so its corner lands at 2 - 2 = 0 and 1 - 1 = 0
        // and the comparison can start at 0, 0 on both sides.
        auto drawn = Drawn(*picture, 6, 4, 2, 1);
        EXPECT_TRUE(SamePixels(*drawn, 0, 0, *shown, 6, 4));
    }
}

TEST_F(ComFilterPictureTest, ALinkedPictureThatGetsFiltersAgainHoldsACopyOfItsSource)
{
    auto owned = Painted(5, 3);
    owned->SetHotspot(1, 1);
    PDibPicture* source = owned.get();
    auto picture = FilteredPicture(owned.release());
    FakeChain chain(0);
    picture->SetFilterChain(&chain);
    picture->DetectChanges();
    ASSERT_FALSE(picture->IsAllocated());

    chain.count = 3;
    // Gives the next DetectChanges a change to find. That call alone replaces the link with a
    // copy, pixels included; no SyncBlit follows before they are compared.
    source->SetChanged();
    picture->DetectChanges();
    EXPECT_TRUE(picture->IsAllocated());
    // With its own pixels the picture answers itself here, where a linked one answers its source.
    EXPECT_EQ(picture->GetPDibPicture(), picture.get());
    ASSERT_EQ(picture->GetXSize(), 5);
    EXPECT_TRUE(SamePixels(*picture, 0, 0, *source, 5, 3)) << "the whole source, its hot spot aside";
}

TEST_F(ComFilterPictureTest, SetSrcPicWithoutChecksLinksAndTakesTheSourcesGeometry)
{
    auto owned = Painted(4, 4, 3);
    PDibPicture* source = owned.get();
    auto picture = FilteredPicture(nullptr);
    // The link and the size are in place when the call returns, with neither DetectChanges nor
    // SyncBlit in between.
    picture->SetSrcPic(owned.release(), false);
    EXPECT_FALSE(picture->IsAllocated());
    EXPECT_EQ(picture->GetXSize(), 4);
    auto drawn = Drawn(*picture, 4, 4);
    EXPECT_TRUE(SamePixels(*drawn, 0, 0, *source, 4, 4));
    picture->SetSrcPic(nullptr, true);
    EXPECT_EQ(picture->GetSrcPicPtr(), source) << "a null source changes nothing";
}

// The path goes from a good calculation through release, refused request and silence to a new
// request. A refusal is remembered, so neither SyncBlit nor DetectChanges bothers the host again
// until ReloadPicOnNextBlit lifts it.
TEST_F(ComFilterPictureTest, AReleasedSourceIsAskedForOnceAndARefusalDrawsNothingUntilATrigger)
{
    auto picture = FilteredPicture(Painted(4, 4).release(), "released", &host);
    ASSERT_EQ(picture->ForceCalc(), 1);
    // Mask 0 is a drawn pixel. Checking it first gives the later 255 its meaning: the pixels
    // existed and are gone from the drawing.
    ASSERT_EQ(PixelAt(*picture, 1, 1).mask, 0);
    EXPECT_EQ(host.Reloads(), 0u);

    picture->ReleasePicture();
    EXPECT_EQ(picture->GetSrcPicPtr(), nullptr);
    // `deliver` is not set yet, so the host has no picture to give and the render fails with a
    // nonzero answer.
    EXPECT_NE(picture->SyncBlit(), 0);
    ASSERT_EQ(host.Reloads(), 1u);
    EXPECT_EQ(host.reloads[0].width, 4) << "the remembered size of the released source";
    EXPECT_EQ(host.reloadNames[0], "released");
    EXPECT_EQ(host.reloads[0].userParm, &host);
    EXPECT_TRUE(picture->IsInReload());
    auto drawn = Drawn(*picture, 4, 4);
    EXPECT_EQ(PixelAt(*drawn, 1, 1).mask, 255) << "nothing is drawn while the source is missing";

    EXPECT_NE(picture->SyncBlit(), 0);
    picture->DetectChanges();
    EXPECT_EQ(picture->GetJobState(), 0) << "a refused source is no change";
    EXPECT_EQ(host.Reloads(), 1u) << "a refused source is not asked for again by itself";

    auto delivered = Painted(3, 3, 9);
    // Taken before the lambda runs, because the lambda empties `delivered`. A second request would
    // get null from it.
    PDibPicture* answer = delivered.get();
    host.deliver = [&] { return delivered.release(); };
    picture->ReloadPicOnNextBlit();
    EXPECT_EQ(picture->SyncBlit(), 0);
    EXPECT_EQ(host.Reloads(), 2u);
    EXPECT_EQ(picture->GetSrcPicPtr(), answer);
    EXPECT_EQ(picture->GetLastSrcPicPtr(), answer);
    EXPECT_FALSE(picture->IsInReload());
}

TEST_F(ComFilterPictureTest, ADeliveredPictureIsOwnedEvenWhenTheOldSourceWasKept)
{
    auto kept = Painted(4, 4);
    // Passed with get(), so the test stays the owner. KeepSrc (true) must come before the source
    // is replaced or the picture dies, or the source would be deleted twice.
    auto picture = FilteredPicture(kept.get());
    picture->KeepSrc(true);
    picture->ReloadPicOnNextBlit();
    host.deliver = [] { return Painted(2, 2).release(); };
    ASSERT_EQ(picture->SyncBlit(), 0);
    // The flag belongs to the source it was set for. Had it stayed set after the exchange, nobody
    // would delete the delivered picture.
    EXPECT_FALSE(picture->GetKeepSrc()) << "the delivered picture goes with the filtered one";
    EXPECT_EQ(kept->GetXSize(), 4) << "the kept source lives on";
}

TEST_F(ComFilterPictureTest, SavingMemoryAsksForTheSourceAtTheNextRender)
{
    auto picture = FilteredPicture(Painted(4, 4).release());
    picture->SaveMemory(true);
    EXPECT_EQ(picture->GetSrcPicPtr(), nullptr);
    EXPECT_FALSE(picture->ForceIsChanged()) << "a saved picture does not count as changed";
    host.deliver = [] { return Painted(4, 4).release(); };
    EXPECT_EQ(picture->SyncBlit(), 0);
    // The second render finds the source the first one fetched, so the count of requests stays at
    // 1.
    EXPECT_EQ(picture->SyncBlit(), 0);
    EXPECT_EQ(host.Reloads(), 1u);
}

TEST_F(ComFilterPictureTest, AQueuedPictureKeepsItsSourceWhenReleased)
{
    auto picture = FilteredPicture(Painted(4, 4).release());
    picture->DetectChanges();
    // Being queued is what defers the release: on an idle picture ReleasePicture drops the source
    // at once. The overload with sizes is deferred in the same way.
    ASSERT_EQ(picture->GetJobState(), 1);
    picture->ReleasePicture();
    EXPECT_NE(picture->GetSrcPicPtr(), nullptr) << "applied after the calculation";
    picture->ReleasePicture(8, 8, 8, 8, 0, 0);
    EXPECT_NE(picture->GetSrcPicPtr(), nullptr);
}

TEST_F(ComFilterPictureTest, SizeChangesAreReportedOnceWithTheNameCutTo255Characters)
{
    std::string longName(300, 'n');
    auto picture = FilteredPicture(nullptr, longName.c_str());
    int marker = 0;
    picture->SetSizeChangedCallback(kSizeChangedEvent, &marker);
    // A picture made without a source is 1 x 1, so this asks for no change and sends no event.
    picture->SetSize(1, 1);
    int version = picture->GetCurrentVersion();
    EXPECT_TRUE(host.sizes.empty()) << "the size it already has";
    EXPECT_EQ(picture->GetCurrentVersion(), version);

    picture->SetSize(12, 5);
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes[0].picture, picture.get());
    EXPECT_EQ(host.sizes[0].param, &marker);
    // The name is read up to its terminator, so equality shows both the cut at 255 characters and
    // the zero that ends them.
    EXPECT_EQ(std::string(host.sizes[0].name), longName.substr(0, 255));
    EXPECT_EQ(picture->GetXSize(), 12);
    EXPECT_NE(picture->GetCurrentVersion(), version);

    // A change of the original size is reported through the same callback, as a second event.
    static_cast<IAnimFilterPicture*>(picture.get())->SetOrigSize(20, 10);
    EXPECT_EQ(host.sizes.size(), 2u);
    EXPECT_EQ(picture->GetOrigXSize(), 20);
}

TEST_F(ComFilterPictureTest, QuickScaleOnResizeKeepsTheScaledPixels)
{
    for (bool quick : { true, false }) {
        auto owned = Painted(4, 4);
        // The picture owns the first painting, so the test compares with a twin; the same
        // arguments to Painted give the same pixels.
        auto source = Painted(4, 4);
        auto picture = FilteredPicture(owned.release());
        picture->SetSize(4, 4);
        ASSERT_EQ(picture->SyncBlit(), 0);
        picture->QuickScaleOnResize(quick);
        picture->SetSize(8, 8);
        ASSERT_EQ(picture->GetXSize(), 8);
        SCOPED_TRACE(quick);
        // Going from 4 to 8 doubles each coordinate, so target pixel 6, 2 comes from source pixel
        // 3, 1. Without the quick scaling the resized picture is empty until it is calculated,
        // hence mask 255.
        EXPECT_EQ(PixelAt(*picture, 6, 2) == PixelAt(*source, 3, 1), quick);
        EXPECT_EQ(PixelAt(*picture, 6, 2).mask, quick ? 0 : 255);
    }
}

TEST_F(ComFilterPictureTest, SymbolsEnlargeASmallPictureAndNeverTouchALinkedSource)
{
    auto symbol = Painted(16, 16, 50);
    ComFilterPicture::SetLinkPic(symbol.get());
    auto content = Painted(10, 10);
    auto picture = FilteredPicture(Painted(10, 10).release());
    picture->SetSize(10, 10);
    picture->SetSymbols(true, false, false);
    ASSERT_EQ(picture->SyncBlit(), 0);
    // The picture grows from 10 to 32 a side to make room. The content moves to the corner
    // opposite the symbol, from 32 - 10 = 22 on, and the symbol takes 0 to 15, so the two do not
    // overlap.
    ASSERT_EQ(picture->GetXSize(), 32);
    ASSERT_EQ(picture->GetYSize(), 32);
    EXPECT_TRUE(SamePixels(*picture, 22, 22, *content, 10, 10));
    EXPECT_TRUE(SamePixels(*picture, 0, 0, *symbol, 16, 16));

    // A linked picture shows the source's own pixels, so a symbol drawn into it would spoil a
    // picture that belongs to someone else. The twin `before` shows that neither pixels nor size
    // changed.
    auto host_source = Painted(10, 10, 4);
    auto before = Painted(10, 10, 4);
    auto linked = FilteredPicture(nullptr);
    linked->SetSrcPic(host_source.get(), false);
    linked->KeepSrc(true);
    linked->SetSymbols(true, true, true);
    linked->SyncBlit();
    Drawn(*linked, 10, 10);
    EXPECT_TRUE(SamePixels(*host_source, 0, 0, *before, 10, 10));
    EXPECT_EQ(host_source->GetXSize(), 10);
}

TEST_F(ComFilterPictureTest, WithoutALinkSymbolNoSymbolIsDrawn)
{
    auto copySymbol = Painted(4, 4, 70);
    ComFilterPicture::SetCopyPic(copySymbol.get());
    auto content = Painted(6, 6);
    auto picture = FilteredPicture(Painted(6, 6).release());
    picture->SetSize(6, 6);
    // The copy symbol is set and asked for, yet without a link symbol the picture neither grows
    // nor changes.
    picture->SetSymbols(false, true, false);
    ASSERT_EQ(picture->SyncBlit(), 0);
    EXPECT_EQ(picture->GetXSize(), 6);
    EXPECT_TRUE(SamePixels(*picture, 0, 0, *content, 6, 6));
}

TEST_F(ComFilterPictureTest, RenderRegionCopiesOnlyWhatLiesInsideTheSource)
{
    auto picture = FilteredPicture(Painted(4, 4).release());
    auto source = Painted(4, 4);
    PDibPicture rows(24, 6, 6, 1, 1);
    uint8_t** data = rows.GetDataRowTable();
    uint8_t** mask = rows.GetMaskRowTable();
    // Asks for 5 x 5 pixels from source 2, 2 of a 4 x 4 picture, so just columns and rows 2 and 3
    // exist. They land at 1 and 2; target 3, 3 would need source 4, 4 and stays empty.
    EXPECT_EQ(picture->RenderRegion(1, 1, 2, 2, 5, 5, data, mask), 0);
    EXPECT_EQ(PixelAt(rows, 1, 1), PixelAt(*source, 2, 2));
    EXPECT_EQ(PixelAt(rows, 2, 2), PixelAt(*source, 3, 3));
    EXPECT_EQ(PixelAt(rows, 3, 3).mask, 255) << "beyond the source nothing is copied";

    rows.BitmapPicture::Clear(1, 2, 3, 0);
    // This call and the next two have nothing to copy or nowhere to put it: source column 9 of 4,
    // a width of 0, no row tables. All answer 0, as success.
    EXPECT_EQ(picture->RenderRegion(0, 0, 9, 0, 4, 4, data, mask), 0);
    EXPECT_EQ(picture->RenderRegion(0, 0, 0, 0, 0, 4, data, mask), 0);
    EXPECT_EQ(picture->RenderRegion(0, 0, 0, 0, 4, 4, nullptr, nullptr), 0);
}

TEST_F(ComFilterPictureTest, EventRecordsOfTheGallery)
{
    RecordingObject gallery;
    gallery.Request("GalleryPage");
    std::vector<ComFilterGalleryNotice> notices;
    gallery.handler = [&](COEvent* e) {
        // The record is copied inside the handler, so the checks do not depend on the sender's
        // record outliving the event.
        notices.push_back(*static_cast<ComFilterGalleryNotice*>(e->Pointer()));
        return true;
    };
    auto plain = FilteredPicture(nullptr, "plain");
    ComFilterPicture withGallery(7, nullptr, "gallery", kHost, kReloadEvent, kCalculatedEvent, nullptr, 42);
    plain->NotifyGallery(3, 4);
    withGallery.NotifyGallery(5, 6);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].id, 7) << "the image id when there is no gallery id";
    EXPECT_STREQ(notices[0].name, "plain");
    EXPECT_EQ(notices[0].a, 3);
    EXPECT_EQ(notices[0].b, 4);
    EXPECT_EQ(notices[1].id, 42);
    EXPECT_EQ(sizeof(ComFilterSizeChanged::name), 256u);
}

// The picture has two interface bases at different addresses. COM identity requires that asking
// for IUnknown gives the same pointer from either face, here the picture face.
TEST_F(ComFilterPictureTest, QueryInterfaceOfBothFaces)
{
    auto picture = FilteredPicture(nullptr);
    IAnimFilterPicture* pictureFace = picture.get();
    IAnimFilterSource* sourceFace = picture.get();
    const IID other = IID_IAnimFilterChain;
    struct Case {
        IUnknown* face;
        const IID* iid;
        void* expected;
    } cases[] = {
        { pictureFace, &IID_IUnknown, pictureFace },
        { pictureFace, &IID_IAnimFilterPicture, pictureFace },
        { pictureFace, &IID_IAnimFilterSource, sourceFace },
        { pictureFace, &other, nullptr },
        { sourceFace, &IID_IUnknown, pictureFace },
        { sourceFace, &IID_IAnimFilterPicture, pictureFace },
        { sourceFace, &IID_IAnimFilterSource, sourceFace },
        { sourceFace, &other, nullptr },
    };
    for (const Case& c : cases) {
        // Starts as a pointer that is not null, so a refused query passes only if QueryInterface
        // itself writes null.
        void* out = this;
        HRESULT hr = c.face->QueryInterface(*c.iid, &out);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(hr, c.expected ? S_OK : E_NOINTERFACE);
    }
    // Both answer 0 and the Release deletes nothing: the unique_ptr alone decides how long the
    // picture lives.
    EXPECT_EQ(pictureFace->AddRef(), 0u);
    EXPECT_EQ(sourceFace->Release(), 0u);
}

TEST_F(ComFilterPictureTest, DispatchersAreRequestedOnceAndEventsReachTheSourceStage)
{
    FakeStage stage;
    auto picture = FilteredPicture(nullptr);
    picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
    picture->RequestDispatcher("Filters");
    picture->RequestDispatcher("Filters");
    CommonObjectEventManager::staticSendEvent(0, "Filters", 0x5201, nullptr, 0, CO_ROUTE_ALL);
    EXPECT_EQ(stage.events, std::vector<unsigned> { 0x5201 });
    // One call ends the listening although it was requested twice, so requests for the same name
    // are not counted.
    picture->UnrequestDispatcher("Filters");
    CommonObjectEventManager::staticSendEvent(0, "Filters", 0x5202, nullptr, 0, CO_ROUTE_ALL);
    EXPECT_EQ(stage.events.size(), 1u);

    ColorRGBA colour = 0x80102030;
    picture->TransformColorThroughChain(colour);
    // The three low bytes come back inverted (0x10 to 0xEF, 0x20 to 0xDF, 0x30 to 0xCF) and the
    // top byte 0x80 is kept.
    EXPECT_EQ(colour, 0x80EFDFCFu);
}

TEST_F(ComFilterPictureTest, ChainParametersAreStoredAndForwarded)
{
    FakeStage next;
    auto picture = FilteredPicture(Painted(3, 3).release());
    picture->SetTarget(static_cast<IAnimFilterPicture*>(&next));
    picture->ForwardChainParamA(1, 2);
    picture->ForwardChainParamB(3, 4);
    picture->ForwardChainFactor(1.5);
    int a = 0, b = 0;
    picture->ForwardGetChainParamC(&a, &b);
    EXPECT_EQ(next.paramA, std::make_pair(1, 2));
    EXPECT_EQ(next.paramB, std::make_pair(3, 4));
    EXPECT_EQ(next.factor, 1.5);
    EXPECT_EQ(a, 31);
    picture->GetChainParamC(&a, &b);
    // The forwarded question was answered by the next stage with 31. The picture's own value is
    // still 0, so the answer was not stored on the way.
    EXPECT_EQ(a, 0);

    picture->SetForceSize(40, 30);
    int width = 0, height = 0;
    picture->GetForceSize(&width, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);

    int info[6] = {};
    picture->GetSourceInfo(&info[0], &info[1], &info[2], &info[3], &info[4], &info[5]);
    EXPECT_EQ(info[0], 3);
    // The hot spot is set on the source behind the picture's back; GetSourceInfo sees it because
    // it reads the source at each call.
    picture->GetSrcPicPtr()->SetHotspot(1, 2);
    picture->GetSourceInfo(&info[0], &info[1], &info[2], &info[3], &info[4], &info[5]);
    EXPECT_EQ(info[2], 1);
    EXPECT_EQ(info[3], 2);
}

TEST_F(ComFilterPictureTest, ConstructionAndSmallSetters)
{
    ComFilterPicture sized(3, 20, 10, "sized", kHost, kReloadEvent, kCalculatedEvent, 0, 0, 2, 3, nullptr);
    int info[6] = {};
    sized.GetSourceInfo(&info[0], &info[1], &info[2], &info[3], &info[4], &info[5]);
    EXPECT_EQ(std::vector<int>(info, info + 6), (std::vector<int> { 20, 10, 2, 3, 20, 10 }));
    EXPECT_EQ(sized.GetFlags() & Picture::kFiltered, Picture::kFiltered);
    EXPECT_STREQ(sized.GetName(), "sized");

    for (bool changed : { true, false }) {
        sized.SetVersionNr(5);
        sized.SetImageBankSrcChanged(changed);
        // Either value of the flag resets the version number, here from 5 to 0.
        EXPECT_EQ(sized.GetVersionNr(), 0);
    }

    DummyComFilterPicture dummy(3, 20, 10, "dummy", kHost, kReloadEvent, kCalculatedEvent, 0, 0, 0, 0, nullptr);
    dummy.SetSize(30, 40);
    EXPECT_EQ(dummy.GetXSize(), 30);
    auto drawn = Drawn(dummy, 30, 40);
    EXPECT_EQ(PixelAt(*drawn, 5, 5).mask, 255) << "a dummy keeps its pixels and draws only what it has";

    GiType type;
    type.GetTypeInfo()->name = "kind";
    type.GetTypeInfo()->c = 3;
    GiTypeInfo copy = *type.GetTypeInfo();
    EXPECT_STREQ(copy.name, "kind");
    EXPECT_EQ(copy.c, 3);
}

// ForceCalc answers whether the picture now holds a calculation: a chain that fails or throws
// answers 0 (the throw goes no further), a cancelled one too.
TEST_F(ComFilterPictureTest, AForcedCalculationAnswersOneOnlyForARenderThatWorked)
{
    enum class Render { Works, Fails, ThrowsStd, ThrowsCException, Cancelled };
    struct Case {
        Render render;
        int answer;
    } cases[] = { { Render::Works, 1 }, { Render::Fails, 0 }, { Render::ThrowsStd, 0 },
        { Render::ThrowsCException, 0 }, { Render::Cancelled, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.render));
        StagedPicture p("forced");
        ComFilterPicture* picture = p.picture.get();
        p.stage.render = [&](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            switch (c.render) {
            case Render::Fails:
                // 1 is S_FALSE, which COM's SUCCEEDED would accept; a render counts as done only
                // when it answers 0.
                return 1;
            case Render::ThrowsStd:
                throw std::runtime_error("chain broke");
            case Render::ThrowsCException:
                // Does not return, so nothing falls into the next case. An MFC exception is not a
                // std::exception, hence a case of its own.
                AfxThrowMemoryException();
            case Render::Cancelled:
                // The render goes on, fills its buffer and answers 0, yet the calculation must not
                // count: the cancel outweighs the stage's success.
                picture->CancelBlit();
                break;
            case Render::Works:
                break;
            }
            FakeStage::Fill(width, height, data, mask, 0x21);
            return 0;
        };
        EXPECT_EQ(picture->ForceCalc(), c.answer);
    }
}

// A chain that resizes its picture again and again while it renders: each size in between is
// given up at once, and only the buffer the chain was handed waits for the render's end. Were
// every buffer kept, 32 sizes of 16 MB would not fit the address space the child is held to.
TEST_F(ComFilterPictureTest, AResizedRenderKeepsOnlyTheBufferItWasHanded)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    // The limit on address space holds for a whole process, so it is set in a child. The child's
    // answers 1, 2 and 3 tell which step failed.
    EXPECT_TRUE(RunInChildren(1, [](int) {
        StagedPicture p("resized");
        IAnimFilterPicture* face = p.picture.get();
        p.stage.render = [face](int, int, uint8_t**, uint8_t**) -> HRESULT {
            // The width alternates between 2048 and 2049 because setting the size a picture
            // already has does nothing. The last round, i = 31, leaves 2049, which the final check
            // expects.
            for (int i = 0; i < 32; ++i)
                face->SetSize(2048 + i % 2, 2048);
            return 0;
        };
        // Set once the picture exists, so the 160 MB are what the render may add: room for about
        // ten buffers, far from 32.
        if (!LimitAddressSpaceToHeldAnd(rlim_t(160) << 20))
            return 1;
        if (p.picture->SyncBlit() != 0)
            return 2;
        return p.picture->GetXSize() == 2049 && p.picture->GetYSize() == 2048 ? 0 : 3;
    }));
}

// A stage whose abort deletes the picture, told by CancelBlit: the picture is not touched after it.
TEST_F(ComFilterPictureTest, AStageThatDeletesThePictureWhenCancelledLeavesItUntouched)
{
    struct DeletingStage : FakeStage {
        HRESULT Abort(bool abort) override
        {
            FakeStage::Abort(abort);
            if (abort && owner)
                owner->reset();
            return 0;
        }
        std::unique_ptr<ComFilterPicture>* owner = nullptr;
    };
    // Declared before the picture so that it outlives it; the abort count is read after the
    // picture is gone.
    DeletingStage stage;
    std::unique_ptr<ComFilterPicture> picture = FilteredPicture(Painted(4, 4).release(), "cancelled");
    picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
    stage.owner = &picture;
    picture->CancelBlit();
    EXPECT_EQ(picture, nullptr);
    EXPECT_GE(stage.aborts, 1);
}

// The same with a stage whose last reference the picture holds: the stage lives until its Abort
// returns, and goes after it.
TEST_F(ComFilterPictureTest, AStageThatDeletesThePictureWhenCancelledLivesUntilItsAbortReturns)
{
    struct CountedStage final : FakeStage {
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            HRESULT result = FakeStage::QueryInterface(iid, object);
            if (result == S_OK)
                AddRef();
            return result;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override
        {
            ULONG left = --refs;
            if (left == 0)
                delete this;
            return left;
        }
        HRESULT Abort(bool abort) override
        {
            if (abort && owner)
                owner->reset();
            // Runs after the picture has dropped its reference, and still uses this object.
            // CancelBlit must therefore hold a reference of its own across the call.
            return FakeStage::Abort(abort);
        }
        ~CountedStage() { *gone = true; }
        ULONG refs = 1;
        std::unique_ptr<ComFilterPicture>* owner = nullptr;
        bool* gone = nullptr;
    };
    bool gone = false;
    auto* stage = new CountedStage;
    stage->gone = &gone;
    std::unique_ptr<ComFilterPicture> picture = FilteredPicture(Painted(4, 4).release(), "cancelled");
    picture->SetSource(static_cast<IAnimFilterSource*>(stage));
    stage->owner = &picture;
    // Gives up the reference the stage was created with. The picture's is now the last one, so the
    // stage's end is up to the picture.
    stage->Release();
    picture->CancelBlit();
    EXPECT_EQ(picture, nullptr);
    // The flag lies outside the stage, so it can be read after the stage has deleted itself. It is
    // set by the time CancelBlit returns.
    EXPECT_TRUE(gone);
}

} // namespace
