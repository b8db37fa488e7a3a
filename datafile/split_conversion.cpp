#include "datafile/split_conversion.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>

#include "datafile/text_source.h"
#include "datafile/value_parser.h"
#include "datafile/value_sink.h"
#include "errors/err_codes.h"
#include "platform/alongside_thread.h"

namespace kelm::datafile {

namespace {

// The share of the gap a piece takes, in percent: well under half, as its
// numbers are counted before they are read, so the taking thread is usually
// done first and takes another, smaller piece; the last pieces are short
// and the threads end close together.
constexpr size_t kPiecePercent = 30;

// The last `c` in [first, end), or null: the C library's vector search
// where it has one.
const char* find_last(const char* first, const char* end, char c) {
#ifdef __GLIBC__
    return static_cast<const char*>(::memrchr(first, c, static_cast<size_t>(end - first)));
#else
    for (const char* p = end; p > first; --p)
        if (p[-1] == c) return p - 1;
    return nullptr;
#endif
}

// The end of the values: before the whitespace at the end of the text and a
// last line that starts with '#'.
const char* values_end(const char* first, const char* end) {
    const auto skip_space_back = [first](const char* e) {
        while (e > first && is_value_space(e[-1])) --e;
        return e;
    };
    const char* e = skip_space_back(end);
    const char* line = e;
    while (line > first && line[-1] != '\n') --line;
    return line < e && *line == '#' ? skip_space_back(line) : e;
}

// The start of the first number at or after `p` that begins before `limit`
// (`p` follows the start of the text); `limit` when there is none.
const char* next_number(const char* p, const char* limit) {
    while (p < limit && !is_value_space(p[-1])) ++p;
    p = skip_value_space(p);
    return std::min(p, limit);
}

// The bytes per value of the plain text in [p, limit), moved to whole
// numbers; 0 when that text is not plain or holds no number.
double bytes_per_value(const char* p, const char* limit) {
    p = next_number(p, limit);
    while (limit > p && !is_value_space(*limit)) --limit;  // not into a number
    uint64_t values = 0;
    if (!count_plain_values(p, limit, values) || values == 0) return 0;
    return static_cast<double>(limit - p) / static_cast<double>(values);
}

// A `c` in [first, end) near `guess`, searched for outwards from it; null
// when there is none.
const char* find_near(const char* first, const char* end, const char* guess, char c) {
    const char* low = guess;  // [low, high) has been searched
    const char* high = guess;
    for (size_t step = 64 * 1024; low > first || high < end; step *= 2) {
        const char* below = low - std::min(step, static_cast<size_t>(low - first));
        if (const char* found = find_last(below, low, c)) return found;
        const char* above = high + std::min(step, static_cast<size_t>(end - high));
        if (const void* found = std::memchr(high, c, static_cast<size_t>(above - high)))
            return static_cast<const char*>(found);
        low = below;
        high = above;
    }
    return nullptr;
}

// The separator line before the phase values, the only '#' among the values
// of a well-formed file: looked for where the value counts place it, from
// the value widths at the start and at the end of the text, so that the
// text is not searched through. Another '#' may be found in a file that is
// not well-formed: then the parts do not meet.
const char* find_separator(const char* first, const char* end, const ValueBlocks& blocks) {
    const auto text = static_cast<size_t>(end - first);
    const size_t sample = std::min<size_t>(64 * 1024, text / 16);
    const double intens_width = sample < 64 ? 0 : bytes_per_value(first + 1, first + sample);
    const double phase_width = sample < 64 ? 0 : bytes_per_value(end - sample, end - 1);
    if (intens_width == 0 || phase_width == 0) return find_last(first, end, '#');
    const double intens_text = intens_width * static_cast<double>(blocks.intens_count);
    const double phase_text = phase_width * static_cast<double>(blocks.phase_count);
    const auto offset = static_cast<size_t>(static_cast<double>(text) * intens_text / (intens_text + phase_text));
    return find_near(first, end, first + std::min(offset, text), '#');
}

// One value block read from both ends: its reader takes on values from the
// front chunk by chunk; the other thread, once done with its own block,
// takes pieces from the back.
class SharedBlock {
public:
    struct Piece {
        const char* start;
        const char* end;  // where the piece's text ends: the start of the one above it
        uint64_t first;   // index of its first value
        uint64_t count;
    };

    SharedBlock(uint64_t count, uint64_t offset, size_t value_size, const SplitOptions& options)
        : count_(count), offset_(offset), value_size_(value_size), options_(options), back_(count) {}

    // Where its values start: before the block is shared.
    void start_at(const char* front) { front_at_ = front; }

    // Where its values end, and whether the text after the last one is
    // another part's (then the reader must end exactly there): before any
    // piece is taken from the back, seen by the thread that takes them.
    void end_at(const char* end, bool closed_end) {
        back_start_ = end;
        closed_end_ = closed_end;
    }

    uint64_t offset_of(uint64_t index) const { return offset_ + index * value_size_; }

    // The reader, whose values read so far end at `at`: the next values to
    // read, at most `most` (or fewer as the options say); 0 when the rest
    // was taken from the back.
    uint64_t claim(const char* at, uint64_t most) {
        if (options_.claim_values > 0) most = std::min<uint64_t>(most, options_.claim_values);
        const std::lock_guard<std::mutex> hold(lock_);
        front_at_ = at;
        const uint64_t n = std::min(most, back_ - claimed_);
        claimed_ += n;
        return n;
    }

    // The reader failed: nothing more is taken from the back.
    void stop() {
        const std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }

    // The other thread: a piece from the back, counted and claimed; none
    // when the gap is small, the text is not plain or the reader has taken
    // those values on.
    std::optional<Piece> take_piece() {
        const char* front = nullptr;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (stopped_) return std::nullopt;
            front = front_at_;
        }
        const char* upper = back_start_;  // only this thread changes it
        if (front == nullptr || upper - front < static_cast<ptrdiff_t>(options_.least_gap)) return std::nullopt;
        const char* start = next_number(upper - static_cast<size_t>(upper - front) / 100 * kPiecePercent, upper);
        uint64_t values = 0;
        if (start >= upper || !count_plain_values(start, upper, values) || values == 0) return std::nullopt;
        const std::lock_guard<std::mutex> hold(lock_);
        if (stopped_ || values > back_ - claimed_) return std::nullopt;
        back_ -= values;
        back_start_ = start;
        return Piece{start, upper, back_, values};
    }

    // After both threads: the reader, which ended at `reader_end`, stopped
    // where the pieces from the back start.
    bool met(const char* reader_end) const {
        if (back_ == count_ && !closed_end_) return true;
        return reader_end == skip_value_space(back_start_);
    }

private:
    const uint64_t count_;
    const uint64_t offset_;  // of the first value in the binary file
    const size_t value_size_;
    const SplitOptions options_;
    // The thread taking pieces: where they start, and how the block ends.
    const char* back_start_ = nullptr;
    bool closed_end_ = false;

    std::mutex lock_;  // guards what follows
    uint64_t back_;                   // the first value taken from the back (count_: none)
    uint64_t claimed_ = 0;            // values the reader has taken on
    const char* front_at_ = nullptr;  // where the reader's values read so far end
    bool stopped_ = false;
};

// The reader of a block: reads its values from the front of `text` until
// the rest is taken from the back.
template <typename T>
int32_t read_front(TextSource& text, SharedBlock& block, ChunkBuffer& buffer, int descriptor, WriteStatus& written) {
    Sink sink{nullptr, descriptor, block.offset_of(0), &written};
    for (uint64_t n; (n = block.claim(text.position(), ChunkBuffer::kBytes / sizeof(T))) > 0;) {
        if (const int32_t err = stream_block<T>(text, n, buffer, sink); err != NO_ERROR) {
            block.stop();
            return err;
        }
    }
    sink.send_rest_to_disk();
    return NO_ERROR;
}

// The other thread: reads pieces from the back of the block while there are
// any to take, counting them. False when a piece fails or does not end
// where the piece above it starts.
template <typename T>
bool read_back(const char* text_end, SharedBlock& block, ChunkBuffer& buffer, int descriptor, WriteStatus& written,
               uint32_t& pieces) {
    while (const std::optional<SharedBlock::Piece> piece = block.take_piece()) {
        ++pieces;
        TextSource text(piece->start, static_cast<size_t>(text_end - piece->start));
        Sink sink{nullptr, descriptor, block.offset_of(piece->first), &written};
        if (stream_block<T>(text, piece->count, buffer, sink) != NO_ERROR ||
            text.position() != skip_value_space(piece->end))
            return false;
        sink.send_rest_to_disk();
    }
    return true;
}

// Lets a thread that was asked to wait go on when it leaves scope, however
// it leaves.
class GoOnAtExit {
public:
    explicit GoOnAtExit(std::promise<void>& go) : go_(go) {}
    ~GoOnAtExit() { go_.set_value(); }
    GoOnAtExit(const GoOnAtExit&) = delete;
    GoOnAtExit& operator=(const GoOnAtExit&) = delete;

private:
    std::promise<void>& go_;
};

}  // namespace

bool convert_in_two(const char* first, const char* text_end, const ValueBlocks& blocks, const SplitOptions& options,
                    int descriptor, int32_t& read_error, WriteStatus& written, SplitPieces& pieces) {
    SharedBlock intens(blocks.intens_count, blocks.header_size, sizeof(uint16_t), options);
    SharedBlock phases(blocks.phase_count, blocks.header_size + blocks.intens_count * sizeof(uint16_t),
                       sizeof(int32_t), options);
    intens.start_at(first);     // its end is the second thread's to find
    std::promise<bool> placed;  // false: no second part, one thread reads it all
    std::future<bool> second_part = placed.get_future();
    // Each thread's pieces of the other block taken (or none to take): what
    // the other waits for when it is not to get ahead.
    std::promise<void> first_went;
    std::promise<void> second_went;
    std::future<void> first_gone = first_went.get_future();
    std::future<void> second_gone = second_went.get_future();

    int32_t first_read = NO_ERROR;
    WriteStatus first_write;
    const char* first_end = nullptr;  // where the intensity values read from the front ended
    bool first_pieces = true;
    uint32_t first_taken = 0;
    bool alone = false;
    const auto read_first_part = [&] {
        const GoOnAtExit go(first_went);
        if (options.ahead == SplitOptions::Ahead::Second) second_gone.wait();
        ChunkBuffer buffer;
        TextSource text(first, static_cast<size_t>(text_end - first));
        first_read = read_front<uint16_t>(text, intens, buffer, descriptor, first_write);
        first_end = text.position();
        if (first_read != NO_ERROR) return;
        alone = !second_part.get();
        if (!alone) {
            first_pieces = read_back<int32_t>(text_end, phases, buffer, descriptor, first_write, first_taken);
        } else {
            text.skip_short_line(2);
            Sink sink{nullptr, descriptor, phases.offset_of(0), &first_write};
            first_read = stream_block<int32_t>(text, blocks.phase_count, buffer, sink);
            sink.send_rest_to_disk();
        }
    };

    int32_t second_read = NO_ERROR;
    WriteStatus second_write;
    const char* second_end = nullptr;  // where the phase values read from the front ended
    bool second_pieces = true;
    uint32_t second_taken = 0;
    const auto read_second_part = [&] {
        const GoOnAtExit go(second_went);
        const char* end = values_end(first, text_end);
        const char* separator = end;
        if (blocks.phase_count > 0) separator = end > first ? find_separator(first, end, blocks) : nullptr;
        if (separator == nullptr) {
            placed.set_value(false);
            return;
        }
        intens.end_at(separator, true);
        TextSource text(separator, static_cast<size_t>(text_end - separator));
        text.skip_short_line(2);
        phases.start_at(text.position());
        phases.end_at(end, false);
        placed.set_value(true);
        if (options.ahead == SplitOptions::Ahead::First) first_gone.wait();
        ChunkBuffer buffer;
        second_read = read_front<int32_t>(text, phases, buffer, descriptor, second_write);
        second_end = text.position();
        if (second_read == NO_ERROR)
            second_pieces = read_back<uint16_t>(text_end, intens, buffer, descriptor, second_write, second_taken);
    };

    // The first part goes to the new thread: it needs nothing to start, and
    // a thread can be slow to get a core; it starts on the other one.
    plat::AlongsideThread first_thread;
    if (!first_thread.start(read_first_part)) return false;  // no second thread: one reads it all
    read_second_part();
    first_thread.join();
    pieces = SplitPieces{second_taken, first_taken};

    // An error in the first values read from the start is the reader's own.
    if (first_read != NO_ERROR || alone) {
        read_error = first_read;
    } else {
        // The parts must meet where one reader would be after the same
        // values; an error elsewhere is judged by one reader.
        if (second_read != NO_ERROR || !first_pieces || !second_pieces || !intens.met(first_end) ||
            !phases.met(second_end))
            return false;
        read_error = NO_ERROR;
    }
    // An earlier error (the header's write) stays the error.
    if (!written.failed()) written = first_write.failed() ? first_write : second_write;
    return true;
}

}  // namespace kelm::datafile
