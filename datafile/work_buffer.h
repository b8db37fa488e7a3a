// A fixed working buffer from the allocator hooks, released on scope exit:
// what the writers convert and write through, so that their memory does not
// grow with the data.
#pragma once

#include <cstddef>

#include "util/memhooks.h"

namespace kelm::datafile {

template <size_t Bytes>
class WorkBuffer {
public:
    static constexpr size_t kBytes = Bytes;
    WorkBuffer() : data_(gl_mem_alloc(Bytes)) {}
    ~WorkBuffer() {
        if (data_ != nullptr) gl_mem_free(data_);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    void* get() const { return data_; }

private:
    void* data_;
};

}  // namespace kelm::datafile
