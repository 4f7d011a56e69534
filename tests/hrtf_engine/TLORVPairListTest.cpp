/*
 * Checks a list that holds each pair twice: as a record the caller edits and as a voice the worker
 * plays. Add puts both in at once; changes and removals wait for Commit, and Apply then carries
 * them to the voices and gives a removed voice's renderer back through a callback. Between a
 * removal's commit and its apply the two sides differ in length, so a record's place no longer
 * matches its voice's place, and several tests work in that gap. The last test runs caller and
 * worker on two threads.
 */
#include "hrtf_engine/TLORVPairList.h"

#include "tests/hrtf_engine/PairTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using pair_testing::LevelsRecord;
using pair_testing::PairStateFixture;
using pair_testing::PassThroughRender;

namespace {

// A pair list whose voices have pass-through renderers; the renderers given back are recorded.
class PairListTest : public ::testing::Test {
protected:
    void AddPairs(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The fixture owns the renderers and the voices only borrow them, so a pointer given
            // back in released_ can still be compared after its voice is gone.
            renderers_.push_back(std::make_unique<PassThroughRender>());
            auto voice =
                std::make_unique<CTLORVPairVoice>(&fixture_.state, renderers_.back().get());
            auto data = std::make_unique<PairVoiceData>();
            data->dry.assign(16, 0);
            // The voice gets a plain pointer into the data's buffer. Moving the unique_ptr into
            // the list below does not move the buffer itself, so the pointer stays good as long as
            // the list keeps the data.
            voice->SetData(data->dry.data(), nullptr, 16);
            list_.Add(LevelsRecord(name, 0.0f, 1.0f), std::move(voice), std::move(data));
        }
    }
    // Changes the caller's record only, and leaves the pair selected; the voice follows after a
    // commit and an apply.
    void SetDryLevel(const char* name, float level) {
        list_.Select(name);
        ASSERT_NE(list_.Selected(), nullptr) << name;
        list_.Selected()->dryLevel = level;
    }
    // The names of the voices, in list order, with their dry levels.
    std::vector<std::string> Voices() {
        std::vector<std::string> names;
        list_.WithVoices([&](const CTLORVPairList::VoiceList& voices) {
            for (const auto& voice : voices) {
                const PairRecord& r = voice->GetRecord();
                // The level's text is cut after three characters, not rounded: 0.75 reads 0.7 and
                // 0.25 reads 0.2.
                names.push_back(std::string(r.name != nullptr ? r.name : "-") + "=" +
                                std::to_string(r.dryLevel).substr(0, 3));
            }
        });
        return names;
    }

    // The order of these members matters. They are destroyed from the last to the first, so list_
    // goes while the state, the renderers and released_ still exist; its destructor calls the
    // callback, which writes to released_.
    PairStateFixture fixture_;
    std::vector<std::unique_ptr<PassThroughRender>> renderers_;
    std::vector<COrvRender*> released_;
    CTLORVPairList list_{[this](COrvRender* r) { released_.push_back(r); }};
};

TEST_F(PairListTest, RemovedPairLeavesAtTheApplyAfterItsCommit) {
    AddPairs({"1", "2", "3"});
    // Remove only marks the record, so the count stays at 3 here.
    list_.Remove("2");
    EXPECT_EQ(list_.GetPairCount(), 3);
    list_.Commit();
    EXPECT_EQ(list_.GetPairCount(), 3) << "the voice goes only at the worker's apply";
    list_.Apply();
    EXPECT_EQ(list_.GetPairCount(), 2);
    EXPECT_EQ(Voices(), (std::vector<std::string>{"1=1.0", "3=1.0"}));
    EXPECT_EQ(released_, std::vector<COrvRender*>{renderers_[1].get()})
        << "the removed voice gives its renderer back";
}

TEST_F(PairListTest, TwoRemovalsCommittedBeforeOneApplyOrphanNoVoice) {
    AddPairs({"1", "2", "3"});
    list_.Remove("1");
    list_.Commit();
    list_.Remove("3");
    list_.Commit();
    // One apply has to carry out both commits. If the second removal replaced the first, voice 1
    // would stay in the list without a record.
    list_.Apply();
    EXPECT_EQ(Voices(), std::vector<std::string>{"2=1.0"})
        << "two removals committed before one apply each take their voice out";
    EXPECT_EQ(released_.size(), 2u);
}

TEST_F(PairListTest, ChangeBehindARemovedPairReachesItsVoiceAtTheNextApply) {
    AddPairs({"1", "2", "3"});
    list_.Remove("1");
    list_.Commit();
    // Record 3 is now second in the records, while its voice is still third. Matching by place
    // would give the level to voice 2.
    SetDryLevel("3", 0.5f);
    list_.Commit();
    list_.Apply();
    EXPECT_EQ(Voices(), (std::vector<std::string>{"2=1.0", "3=0.5"}));
}

TEST_F(PairListTest, PairAddedBetweenARemovalsCommitAndApplyKeepsItsPlace) {
    AddPairs({"1", "2"});
    list_.Remove("1");
    list_.Commit();
    // The records are now 2 and 4, the voices 1, 2 and 4. The apply must take out the first voice
    // and still bring each level to the voice of its own pair.
    AddPairs({"4"});
    SetDryLevel("4", 0.25f);
    SetDryLevel("2", 0.75f);
    list_.Commit();
    list_.Apply();
    EXPECT_EQ(Voices(), (std::vector<std::string>{"2=0.7", "4=0.2"}));
}

TEST_F(PairListTest, RemovalLeavesNoSelectionAndARemovedPairCannotBeSelected) {
    AddPairs({"1", "2"});
    list_.Select("2");
    ASSERT_NE(list_.Selected(), nullptr);
    list_.Remove("2");
    EXPECT_EQ(list_.Selected(), nullptr);
    list_.Select("2");
    EXPECT_EQ(list_.Selected(), nullptr) << "the marked record waits only for the commit";
    list_.Remove("2"); // a second removal of the same name finds nothing
    list_.Commit();
    list_.Apply();
    // Pair 1 is still there: the second Remove did not fall on another pair.
    EXPECT_EQ(list_.GetPairCount(), 1);
}

TEST_F(PairListTest, SelectionFindsTheFirstOfTwoEqualNamesAndNoneForAnUnknownName) {
    AddPairs({"a", "b", "a"});
    list_.Select("a");
    // Only the first a changes; the third entry keeps 1.0 in the check below.
    list_.Selected()->dryLevel = 0.5f;
    list_.Select("A");
    EXPECT_EQ(list_.Selected(), nullptr) << "names compare case-sensitively";
    list_.Remove("nothing");
    list_.Commit();
    list_.Apply();
    EXPECT_EQ(Voices(), (std::vector<std::string>{"a=0.5", "b=1.0", "a=1.0"}));
}

// Looking for 1 must pass over 10, which merely begins with it, and stop at the first of the two
// equal names. A name that is not there gives -1 from IndexOfName and null from FindPair.
TEST_F(PairListTest, IndexOfNameComparesWholeTexts) {
    CTLORVPairList::RecordList records;
    for (const char* name : {"10", "1", "1"}) {
        records.push_back(std::make_unique<PairRecord>(LevelsRecord(name, 0.0f, 0.0f)));
    }
    EXPECT_EQ(CTLORVPairList::IndexOfName("1", records), 1);
    EXPECT_EQ(CTLORVPairList::IndexOfName("10", records), 0);
    EXPECT_EQ(CTLORVPairList::IndexOfName("100", records), -1);
    EXPECT_EQ(CTLORVPairList::FindPair("2", records), nullptr);
    EXPECT_EQ(CTLORVPairList::FindPair("1", records), records[1].get());
}

TEST_F(PairListTest, DestroyedListGivesEveryRendererBack) {
    {
        CTLORVPairList list([this](COrvRender* r) { released_.push_back(r); });
        PassThroughRender a, b;
        list.Add(LevelsRecord("1", 0, 0), std::make_unique<CTLORVPairVoice>(&fixture_.state, &a),
                 std::make_unique<PairVoiceData>());
        list.Add(LevelsRecord("2", 0, 0), std::make_unique<CTLORVPairVoice>(&fixture_.state, &b),
                 std::make_unique<PairVoiceData>());
    }
    // Neither Commit nor Apply ran on this list, so the renderers came back through its destructor
    // alone.
    EXPECT_EQ(released_.size(), 2u);
}

// The caller adds, changes, removes and commits while a worker applies and walks the voices:
// the sanitizers see the pair lock at work, and every pair ends with its own voice.
TEST_F(PairListTest, CallerAndWorkerMeetOnlyUnderThePairLock) {
    static const char* const kNames[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done.load()) {
            list_.Apply();
            list_.WithVoices([](const CTLORVPairList::VoiceList& voices) {
                for (const auto& voice : voices) {
                    (void)voice->IsAudible();
                }
            });
        }
    });
    for (int round = 0; round < 300; ++round) {
        const char* name = kNames[round % 8];
        // A third of the 300 rounds add a pair, which makes the 100 that the checks at the end
        // count from. Names repeat after eight, so equal names occur, and a removal or selection
        // may find nothing.
        if (round % 3 == 0) {
            AddPairs({name});
        } else if (round % 3 == 1) {
            list_.Remove(kNames[(round + 3) % 8]);
        } else {
            list_.Select(name);
            if (PairRecord* record = list_.Selected()) {
                record->dryLevel = 0.5f;
            }
        }
        list_.Commit();
    }
    done.store(true);
    // After the join no other thread is left, so released_, which the callback fills during the
    // worker's Apply, can be read without a lock.
    worker.join();
    // The worker may have stopped before it applied the last commits, so one more round brings
    // records and voices level.
    list_.Commit();
    list_.Apply();
    std::vector<std::string> names;
    list_.WithVoices([&](const CTLORVPairList::VoiceList& voices) {
        for (const auto& voice : voices) {
            names.push_back(voice->GetRecord().name);
        }
    });
    // Each pair added is either still in the list or has given its renderer back exactly once; a
    // voice lost or released twice would upset the sum.
    EXPECT_EQ(static_cast<std::size_t>(list_.GetPairCount()), 100u - released_.size());
    EXPECT_EQ(names.size(), 100u - released_.size());
}

} // namespace
