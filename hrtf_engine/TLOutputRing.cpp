/*
 * Streams rendered stereo blocks into a looping output buffer, keeping the write position both as
 * a byte offset that wraps at the ring's size and as a running count that does not. The caller
 * pairs BeginBlock with EndBlock; the first catches up after an underrun before it hands out
 * memory, the second moves both positions on. For a one-shot, MarkEnd follows the block that held
 * the end, and PlayCursorPassedEnd then tests the play cursor against it.
 */
#include "hrtf_engine/TLOutputRing.h"

#include "tessaline/TLBuffer.h"
#include "tessaline/Tessaline.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kNoTimeLeft = 1e10;

} // namespace

CTLOutputRing::CTLOutputRing(CTessaline* engine, int ringBytes, int rateHz, int blockFrames)
    : blockFrames_(std::max(blockFrames, 1)),
      blockBytes_(static_cast<std::uint32_t>(blockFrames_) * kBytesPerFrame),
      scratch_(static_cast<std::size_t>(blockFrames_) * 2) {
    output_ = engine->CreatePCMBuffer(static_cast<std::uint32_t>(ringBytes), rateHz, 16, 2);
    if (output_ == nullptr) {
        return;
    }
    output_->SetVolume(1.0f);
    memory_ = static_cast<std::uint8_t*>(output_->Lock());
    // Offsets wrap at the size the output reports, which need not equal ringBytes. A size of 0
    // clears memory_, so HasOutput answers false.
    sizeBytes_ = output_->GetSize();
    if (sizeBytes_ == 0) {
        memory_ = nullptr;
    }
    // The two counts are thrown away here; only the answer matters, as it decides once whether
    // underruns are looked for and audible ends reported.
    std::uint64_t played = 0;
    std::uint64_t mixed = 0;
    countsProgress_ = output_->GetPlayedBytes(&played, &mixed);
}

CTLOutputRing::~CTLOutputRing() {
    if (output_ != nullptr) {
        output_->MarkForDelete();
    }
}

std::int16_t* CTLOutputRing::BeginBlock() {
    RecoverFromUnderrun();
    // Tested after the recovery, which may move writePosition_. With a ring of 1000 bytes and
    // blocks of 256, a block at 744 ends exactly at 1000 and is written in place, while one at 768
    // would reach 1024 and goes to scratch_.
    blockAside_ = writePosition_ + blockBytes_ > sizeBytes_;
    if (blockAside_) {
        return scratch_.data();
    }
    return reinterpret_cast<std::int16_t*>(memory_ + writePosition_);
}

void CTLOutputRing::EndBlock() {
    if (blockAside_) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(scratch_.data());
        std::size_t done = 0;
        std::size_t at = static_cast<std::size_t>(writePosition_);
        // The block at 768 is copied as 232 bytes up to the ring's end and 24 bytes from offset 0,
        // leaving the write position at 24.
        while (done < blockBytes_) {
            const std::size_t chunk = std::min<std::size_t>(blockBytes_ - done, sizeBytes_ - at);
            std::memcpy(memory_ + at, from + done, chunk);
            done += chunk;
            at = (at + chunk) % sizeBytes_;
        }
        blockAside_ = false;
    }
    writePosition_ = static_cast<std::int32_t>((writePosition_ + blockBytes_) % sizeBytes_);
    writtenBytes_ += blockBytes_;
    if (countsProgress_) {
        output_->SetAudibleEnd(writtenBytes_);
    }
}

void CTLOutputRing::WriteSilentBlock() {
    if (!HasOutput()) {
        return;
    }
    std::int16_t* block = BeginBlock();
    std::fill_n(block, static_cast<std::size_t>(blockFrames_) * 2, std::int16_t{0});
    EndBlock();
}

void CTLOutputRing::MarkEnd(std::int32_t tailBytes) {
    tail_ = tailBytes;
    // Counts back from the write position, so EndBlock must have run for the ending block. The
    // clamp keeps the end inside that block, though tail_ keeps the value as given. In a ring of
    // 1000, write position 24 and a tail of 100 give -76, which wraps to 924.
    endPosition_ =
        writePosition_ - std::clamp(tailBytes, 0, static_cast<std::int32_t>(blockBytes_));
    if (endPosition_ < 0) {
        endPosition_ += static_cast<std::int32_t>(sizeBytes_);
    }
    // The filters keep sounding for a few frames after their input ends. Were the ring stopped as
    // soon as the cursor passed the end itself, whether that ring-out is heard would hang on when
    // the worker looks (the cursor moves in the output's chunks): sometimes whole, sometimes cut.
    heardEndPosition_ = endPosition_;
    if (memory_ == nullptr) {
        return;
    }
    const auto ring = static_cast<std::int64_t>(sizeBytes_);
    const std::int64_t tail = ((writePosition_ - endPosition_) % ring + ring) % ring;
    // Searches backwards from the last written frame, so the first non-zero frame met is the last
    // one that sounds. With the end at 924 and that frame at offset 40, the heard end is 968.
    for (std::int64_t offset = tail - kBytesPerFrame; offset >= 0; offset -= kBytesPerFrame) {
        const std::int64_t at = (endPosition_ + offset) % ring;
        std::int16_t frame[2];
        std::memcpy(frame, memory_ + at, sizeof frame);
        if (frame[0] != 0 || frame[1] != 0) {
            heardEndPosition_ = static_cast<std::int32_t>((at + kBytesPerFrame) % ring);
            return;
        }
    }
}

bool CTLOutputRing::HasPassedEnd(std::int64_t playBytes, std::int64_t endBytes,
                                 std::int64_t writeBytes, std::int64_t ringBytes) {
    // Adding the ring before the second modulo turns a negative difference into a forward
    // distance. In a ring of 1000 with end 100 and write position 200, a cursor at 900 has 200 to
    // the end and 300 rendered, so the end is still to come; at 150 it has 950 against 50, so it
    // has passed.
    const std::int64_t toEnd = ((endBytes - playBytes) % ringBytes + ringBytes) % ringBytes;
    const std::int64_t ahead = ((writeBytes - playBytes) % ringBytes + ringBytes) % ringBytes;
    return toEnd == 0 || toEnd > ahead;
}

bool CTLOutputRing::PlayCursorPassedEnd() {
    if (!HasOutput()) {
        return true;
    }
    // A write position left behind the cursor would make almost the whole ring look rendered, and
    // an end already played would seem still to come.
    RecoverFromUnderrun();
    return HasPassedEnd(output_->GetPlayCursor(), heardEndPosition_, writePosition_, sizeBytes_);
}

bool CTLOutputRing::RecoverFromUnderrun() {
    std::uint64_t mixed = 0;
    return RecoverFromUnderrun(&mixed);
}

bool CTLOutputRing::RecoverFromUnderrun(std::uint64_t* mixedBytes) {
    std::uint64_t played = 0;
    // Equal counts are no underrun, as nothing unwritten has been read yet. When the output cannot
    // count, the caller's mixedBytes is left untouched.
    if (!countsProgress_ || !HasOutput() || !output_->GetPlayedBytes(&played, mixedBytes) ||
        *mixedBytes <= writtenBytes_) {
        return false;
    }
    // The counts are whole frames and start with the ring's position at 0, so the mixer's read
    // position in the ring is the count modulo the ring.
    writtenBytes_ = *mixedBytes;
    writePosition_ = static_cast<std::int32_t>(*mixedBytes % sizeBytes_);
    output_->SetAudibleEnd(writtenBytes_);
    ++underruns_;
    return true;
}

double CTLOutputRing::GetTimeLeft() {
    if (!HasOutput()) {
        return kNoTimeLeft;
    }
    const double bytesPerSecond =
        static_cast<double>(output_->GetFrequency()) * output_->GetBytesPerFrame();
    if (countsProgress_) {
        std::uint64_t mixed = 0;
        RecoverFromUnderrun(&mixed);
        const std::uint64_t ahead = writtenBytes_ > mixed ? writtenBytes_ - mixed : 0;
        return static_cast<double>(ahead) / bytesPerSecond;
    }
    // Without counts only the cursors are left: a write cursor at 900 and a write position at 100
    // in a ring of 1000 give 200 bytes.
    const std::uint32_t a = output_->GetWriteCursor();
    const auto b = static_cast<std::uint32_t>(writePosition_);
    if (a < b) {
        return (static_cast<double>(b) - a) / bytesPerSecond;
    }
    return (static_cast<double>(b) - a + sizeBytes_) / bytesPerSecond;
}

void CTLOutputRing::Play() {
    if (output_ != nullptr) {
        output_->Play(true);
        output_->Commit();
    }
}

void CTLOutputRing::Stop() {
    if (output_ != nullptr) {
        output_->Stop();
        output_->Commit();
    }
}

void CTLOutputRing::SetVolume(float gain, bool commitNow) {
    if (output_ == nullptr) {
        return;
    }
    output_->SetVolume(gain);
    if (commitNow) {
        output_->Commit();
    }
}

bool CTLOutputRing::IsPlaying() const {
    return output_ != nullptr && output_->IsPlaying();
}
