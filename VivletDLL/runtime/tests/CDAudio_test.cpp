/*
 * Checks the CD player against a simulated drive and clock: which track starts when, what pausing,
 * shuffling and repeating do, and how the player closes down after an error. The tests put in a
 * disc, start a list, let time pass and compare the plays the drive recorded. Asking for the new
 * plays also empties the record, so many calls serve only to clear it before the next step. Track
 * ends reach the player as window messages, so they take effect only once the messages are
 * delivered.
 */
#include "CDFixture.h"

#include "runtime/EngineRandom.h"

#include <algorithm>
#include <memory>

namespace {

// One disc and play list with the tracks expected in turn; data names the tracks that are not
// audio.
struct ListCase {
    const char* name;
    std::vector<DWORD> data;
    short flags;
    std::vector<DWORD> list; // with its 0, or empty for none
    std::vector<DWORD> order;
};

} // namespace

TEST_F(CDTest, TracksPlayInTheirOrderOneAfterAnother)
{
    const ListCase cases[] = {
        { "every audio track once", {}, 0, {}, { 1, 2, 3, 4, 5 } },
        { "a list", {}, 0, { 4, 2, 0 }, { 4, 2 } },
        { "repeat wraps", {}, CDAudio::Repeat, { 2, 3, 0 }, { 2, 3, 2, 3, 2 } },
        { "a data track is skipped", { 2 }, 0, { 1, 2, 3, 0 }, { 1, 3 } },
        { "a range without its data track", { 4 }, 0, {}, { 1, 2, 3, 5 } },
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        Insert({ 180, 180, 180, 180, 180 }, c.data);
        auto audio = std::make_unique<CDAudio>();
        ASSERT_FALSE(audio->IsClosed());
        // An empty list is passed as null, which asks for the audio tracks of the whole disc. A
        // real list must carry its closing 0.
        audio->PlayTracks(c.flags, 0, 0, c.list.empty() ? nullptr : c.list.data());
        for (DWORD track : c.order) {
            EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(track) });
            EXPECT_EQ(audio->GetTrack(), track);
            // Each track lasts 180 seconds, so this step ends the current one and starts the next,
            // which the following round checks.
            Advance(180000);
        }
        // A repeated list has no end to look for: its five expected plays are just the first
        // rounds of a two-track list.
        if (!(c.flags & CDAudio::Repeat)) {
            EXPECT_TRUE(NewPlays().empty());
            EXPECT_EQ(audio->GetTrack(), 0u);
        }
        audio.reset();
        // After the repeat case a further play has already been recorded; it is dropped here so
        // that the next case starts with an empty record.
        NewPlays();
    }
}

TEST_F(CDTest, TheEndOfATrackIsItsLastFrame)
{
    // A second has 75 frames, numbered 0 to 74. The last frame of 180 seconds is therefore
    // 2:59:74, and that of 60 seconds and 5 frames is 1:00:04.
    drive.Insert({ Seconds(180), Seconds(1), Seconds(60) + 5 });
    CDAudio audio;
    const std::pair<DWORD, DWORD> cases[] = {
        { 1, MCI_MAKE_TMSF(1, 2, 59, 74) },
        { 2, MCI_MAKE_TMSF(2, 0, 0, 74) },
        { 3, MCI_MAKE_TMSF(3, 1, 0, 4) },
    };
    for (const auto& [track, end] : cases)
        EXPECT_EQ(audio.EndPosition(track), end) << track;
}

TEST_F(CDTest, AnEarlyNoticeRestartsTheTrackWhereItWas)
{
    struct Case {
        DWORD elapsed;
        Played next;
    };
    // 62.5 s are 1:02 and 37 frames; within the last 5 s the next track starts.
    const Case cases[] = {
        { 62500, { 1, Seconds(62) + 37, Seconds(180) - 1 } },
        { 174999, { 1, Seconds(174) + 74, Seconds(180) - 1 } },
        { 175001, { 2, 0, Seconds(180) - 1 } },
    };
    Insert({ 180, 180 });
    for (const Case& c : cases) {
        CDAudio audio;
        audio.PlayTracks(0, 0, 0, nullptr);
        NewPlays();
        // Only the clock moves here, so the end notice comes from FinishNow alone and too early
        // for the track. The limit is 180 - 5 = 175 seconds: at 174.999 the track goes on from
        // frame 74 of second 174, at 175.001 the next one starts.
        clock.Advance(c.elapsed);
        drive.FinishNow();
        Deliver();
        EXPECT_EQ(NewPlays(), std::vector<Played> { c.next }) << c.elapsed;
    }
}

TEST_F(CDTest, NoContinueLeavesTheEndedTrackAlone)
{
    Insert({ 180, 180 });
    CDAudio audio;
    audio.PlayTracks(0, 0, 0, nullptr);
    NewPlays();
    // The end of track 1 is still noticed, but the next track is held back until Continue.
    audio.NoContinue();
    Advance(180000);
    EXPECT_TRUE(NewPlays().empty());
    audio.Continue();
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(2) });
}

TEST_F(CDTest, KeepPlayingLeavesThePlayingTrackOn)
{
    Insert({ 180, 180, 180 });
    CDAudio audio;
    audio.PlayTracks(0, 2, 2, nullptr);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(2) });
    Advance(30000);
    // The new list covers the whole disc, yet track 2 plays on without a restart. After the 30
    // seconds gone it needs 150 more, then 1 and 3 follow; track 2 is not played a second time.
    audio.PlayTracks(CDAudio::KeepPlaying, 0, 0, nullptr);
    EXPECT_TRUE(NewPlays().empty());
    EXPECT_EQ(audio.GetTrack(), 2u);
    Advance(150000);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(1) });
    Advance(180000);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(3) });
}

TEST_F(CDTest, PauseClosesTheDeviceAndResumePlaysOnFromThere)
{
    Insert({ 180, 180 });
    CDAudio audio;
    audio.PlayTracks(0, 0, 0, nullptr);
    NewPlays();
    Advance(10000);
    audio.Pause();
    EXPECT_FALSE(drive.IsOpen());
    // A second pause must not disturb the position kept by the first.
    audio.Pause();
    Advance(60000);
    EXPECT_TRUE(NewPlays().empty());
    audio.Resume();
    EXPECT_TRUE(drive.IsOpen());
    // The first opening came with the player, the second with Resume, since Pause had closed the
    // device.
    EXPECT_EQ(drive.Opens(), 2);
    EXPECT_EQ(NewPlays(), (std::vector<Played> { { 1, Seconds(10), Seconds(180) - 1 } }));
    // The paused minute does not count towards the track's time.
    Advance(170000);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(2) });
    // Without a pause before it, Resume must not restart the track that is playing.
    audio.Resume();
    EXPECT_TRUE(NewPlays().empty());
}

TEST_F(CDTest, AResumeThatCannotOpenClosesDown)
{
    // Counted by a handler without captures; every run of the test starts again from 0.
    static int closes;
    closes = 0;
    Insert({ 180 });
    CDAudio audio;
    audio.SetCloseNotifyHandler([] { ++closes; });
    audio.PlayTracks(0, 0, 0, nullptr);
    audio.Pause();
    // Pause has closed the device, so the failure meets the opening that Resume attempts.
    drive.FailNext(FakeCdDrive::Op::Open, MCIERR_HARDWARE);
    audio.Resume();
    EXPECT_TRUE(audio.IsClosed());
    EXPECT_EQ(closes, 1);
}

TEST_F(CDTest, ShuffleGivesTheSameOrderForTheSameSeed)
{
    Insert({ 180, 180, 180, 180, 180 });
    std::vector<std::vector<DWORD>> orders;
    for (int run = 0; run < 2; ++run) {
        CDAudio audio;
        // The seed has to be set before PlayTracks, where the shuffled order is drawn, and again
        // in each run.
        EngineSrand(7);
        audio.PlayTracks(CDAudio::Shuffle, 0, 0, nullptr);
        std::vector<DWORD> order;
        for (int i = 0; i < 5; ++i) {
            for (const Played& p : NewPlays())
                order.push_back(p.track);
            Advance(180000);
        }
        EXPECT_TRUE(NewPlays().empty());
        orders.push_back(order);
    }
    EXPECT_EQ(orders[0], orders[1]);
    // This holds for the chosen seed; one whose shuffle happened to give the plain order would
    // fail it. The sorted comparison below shows that no track is lost or played twice.
    EXPECT_NE(orders[0], (std::vector<DWORD> { 1, 2, 3, 4, 5 }));
    std::sort(orders[0].begin(), orders[0].end());
    EXPECT_EQ(orders[0], (std::vector<DWORD> { 1, 2, 3, 4, 5 }));
}

TEST_F(CDTest, ShufflingShortListsDoesNothing)
{
    Insert({ 180, 180 }, { 1, 2 });
    CDAudio audio;
    const DWORD none[] = { 1, 2, 0 };
    // With both tracks being data nothing is left to play, and Repeat must not search on for ever.
    audio.PlayTracks(CDAudio::Shuffle | CDAudio::Repeat, 0, 0, none);
    EXPECT_TRUE(NewPlays().empty());
    // The same player meets a new disc, so the list is checked against the tracks now in the drive
    // and keeps track 2.
    Insert({ 180, 180 }, { 1 });
    audio.PlayTracks(CDAudio::Shuffle, 0, 0, none);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(2) });
    EXPECT_FALSE(audio.IsClosed());
}

TEST_F(CDTest, AListLongerThanNinetyNineTracksIsCut)
{
    Insert({ 180, 180 });
    // 100 entries and no terminator: the last one is never read as a track.
    std::vector<DWORD> list(100, 2);
    // The differing last entry gives a wrong reading away: only 99 entries are taken, so the
    // hundredth play must be the first entry again, a 2. A 1 would mean that entry 100 was used.
    list.back() = 1;
    CDAudio audio;
    audio.PlayTracks(CDAudio::Repeat, 0, 0, list.data());
    std::vector<Played> plays;
    for (int i = 0; i < 100; ++i) {
        for (const Played& p : NewPlays())
            plays.push_back(p);
        Advance(180000);
    }
    EXPECT_EQ(plays, std::vector<Played>(100, Whole(2)));
}

TEST_F(CDTest, NoticesOfOtherPlaysOnlyLog)
{
    Insert({ 180, 180 });
    CDAudio audio;
    audio.PlayTracks(0, 0, 0, nullptr);
    NewPlays();
    for (WPARAM code : { MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED }) {
        // The notice is sent straight to the player's window with its own device id, so only the
        // code tells it from the end of a track.
        SendMessage(audio.GetHwnd(), MM_MCINOTIFY, code, audio.GetDeviceId());
        EXPECT_TRUE(NewPlays().empty());
        EXPECT_EQ(audio.GetTrack(), 1u);
    }
    audio.Stop();
    Deliver();
    EXPECT_TRUE(NewPlays().empty());
    EXPECT_EQ(audio.GetTrack(), 0u);
    EXPECT_FALSE(audio.IsClosed());
}

namespace {

// The close-notify handler ends the player it was set on.
CDAudio* doomed = nullptr;
int closeNotices = 0;
void DestroyDoomed()
{
    ++closeNotices;
    // The pointer is cleared before the destruction starts. A second notice during it would find
    // null, which CDAudioDestroy accepts, and would show in the count.
    CDAudioDestroy(std::exchange(doomed, nullptr));
}

} // namespace

TEST_F(CDTest, AFailureClosesDownAndTheHandlerMayEndThePlayer)
{
    struct Case {
        const char* name;
        void (*fail)(CDTest&, CDAudio*);
    };
    // Each function brings about one failure. The handler destroys the player inside that call, so
    // the pointer passed in must not be used after it. In the status case this even happens within
    // an entry point that still has to return.
    const Case cases[] = {
        { "device error notice", [](CDTest& t, CDAudio*) { t.drive.BreakDown(); t.Deliver(); } },
        { "WM_CLOSE", [](CDTest&, CDAudio* a) { SendMessage(a->GetHwnd(), WM_CLOSE, 0, 0); } },
        { "an error of the next play", [](CDTest& t, CDAudio*) {
             t.drive.FailNext(FakeCdDrive::Op::Play, MCIERR_HARDWARE);
             t.Advance(180000);
         } },
        { "an error of a status", [](CDTest& t, CDAudio* a) {
             t.drive.FailNext(FakeCdDrive::Op::Status, MCIERR_HARDWARE);
             CDAudioGetTrack(a);
         } },
        { "the window destroyed from outside", [](CDTest&, CDAudio* a) { DestroyWindow(a->GetHwnd()); } },
    };
    Insert({ 180, 180 });
    for (const Case& c : cases) {
        closeNotices = 0;
        doomed = CDAudioCreate();
        ASSERT_NE(doomed, nullptr);
        doomed->SetCloseNotifyHandler(DestroyDoomed);
        CDAudioPlayTracks(doomed, 0, 0, 0, nullptr);
        c.fail(*this, doomed);
        EXPECT_EQ(doomed, nullptr) << c.name;
        EXPECT_EQ(closeNotices, 1) << c.name;
        EXPECT_FALSE(drive.IsOpen()) << c.name;
        // Time runs on after the player is gone, so a track end or message still pending would
        // come up here and not in the next case.
        Advance(180000);
    }
}

// A stop that fails while the host ends the player (a disc taken out) calls no handler: the
// player is already on its way out, and a handler that ends it would end it twice.
TEST_F(CDTest, DestroyingThePlayerWhileTheDriveFailsCallsNoHandler)
{
    Insert({ 180, 180 });
    closeNotices = 0;
    doomed = CDAudioCreate();
    ASSERT_NE(doomed, nullptr);
    doomed->SetCloseNotifyHandler(DestroyDoomed);
    CDAudioPlayTracks(doomed, 0, 0, 0, nullptr);
    drive.FailNext(FakeCdDrive::Op::Stop, MCIERR_HARDWARE);
    CDAudioDestroy(doomed);
    // No handler ran to clear the pointer, so it is done by hand and does not dangle into later
    // tests.
    doomed = nullptr;
    EXPECT_EQ(closeNotices, 0);
    EXPECT_FALSE(drive.IsOpen());
}

TEST_F(CDTest, AClosedPlayerStaysClosed)
{
    // Counted by a handler without captures; every run of the test starts again from 0.
    static int closes;
    closes = 0;
    Insert({ 180, 180 });
    CDAudio audio;
    audio.SetCloseNotifyHandler([] { ++closes; });
    audio.PlayTracks(0, 0, 0, nullptr);
    NewPlays();
    drive.BreakDown();
    Deliver();
    ASSERT_TRUE(audio.IsClosed());
    // The player is already closed, so this second close must not call the handler again; the
    // count stays at 1. The three calls after it must neither play nor reopen the device.
    SendMessage(audio.GetHwnd(), WM_CLOSE, 0, 0);
    audio.PlayTracks(0, 0, 0, nullptr);
    audio.Resume();
    audio.Continue();
    EXPECT_TRUE(NewPlays().empty());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(audio.GetDeviceId(), Mci::kNoDevice);
}
