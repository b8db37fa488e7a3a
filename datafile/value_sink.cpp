#include "datafile/value_sink.h"

#include <cerrno>

#include "platform/positioned_write.h"

namespace kelm::datafile {

namespace {

// Written data is sent on to the disk in steps of this size, so that the
// final fsync does not wait for all of it.
constexpr uint64_t kWritebackStep = uint64_t{1} << 20;

}  // namespace

void Sink::write(const void* data, size_t bytes) {
    if (status->failed()) return;
    if (descriptor >= 0) {
        if (const int reason = plat::write_at(descriptor, data, bytes, offset); reason != 0)
            status->fail(ERR_CANT_WRITE_FILE, reason);
        if (written_back == 0) written_back = offset;
        if (offset + bytes - written_back >= kWritebackStep) {
            plat::start_writeback(descriptor, written_back, offset + bytes - written_back);
            written_back = offset + bytes;
        }
    } else if (out != nullptr) {
        errno = 0;
        if (std::fwrite(data, 1, bytes, out) != bytes) status->fail(ERR_CANT_WRITE_FILE, errno);
    }
    offset += bytes;
}

void Sink::send_rest_to_disk() {
    if (descriptor < 0 || status->failed() || written_back == 0 || offset <= written_back) return;
    plat::start_writeback(descriptor, written_back, offset - written_back);
    written_back = offset;
}

}  // namespace kelm::datafile
