/*
 * Wraps the platform board driver for opening, closing and register access. Each read or write is
 * packed by rtio_pack into a block carrying an op code for its direction and width, then sent
 * through board_request; a read's answer is cut back to its width. Driver failures are printed
 * with their error number and mapped to library codes. The typed read and write helpers only fix
 * the width (1, 2 or 4 bytes) and the value type.
 */
#include "boardio/rtio.h"

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/board_driver.h"

namespace {

// Prints the driver error and hands back the library code, so callers can return the call
// directly.
int32_t report(const char* operation, int error, int32_t code) {
    gl_msg_print("%s failed: win_err = %d\n", operation, error);
    return code;
}

template <typename T>
int32_t read_as(int32_t handle, uint32_t offset, T* value) {
    if (value == nullptr) return ERR_INVALID_PARAM;
    uint32_t v = 0;
    // The width comes from the target type: rtio_read16 reads 2 bytes.
    const int32_t err = rtio_in_out(RTIO_READ, handle, offset, &v, static_cast<int32_t>(sizeof(T)));
    // On failure, the caller's value is left untouched.
    if (err == NO_ERROR) *value = static_cast<T>(v);
    return err;
}

int32_t write_as(int32_t handle, uint32_t offset, uint32_t value, int32_t width) {
    // The value goes through rtio_cut for its width before the request is packed.
    uint32_t v = rtio_cut(value, width);
    return rtio_in_out(RTIO_WRITE, handle, offset, &v, width);
}

}  // namespace

int32_t rtio_open(int32_t number, int32_t* handle) {
    if (handle == nullptr) return ERR_INVALID_PARAM;
    *handle = plat::BOARD_CLOSED;
    const int error = plat::board_open(number, *handle);
    if (error != 0) return report("rtio_open", error, ERR_CANT_OPEN_FILE);
    return NO_ERROR;
}

int32_t rtio_close(int32_t* handle) {
    // Closing a handle that is already closed is a parameter error, not a no-op.
    if (handle == nullptr || *handle == plat::BOARD_CLOSED) return ERR_INVALID_PARAM;
    // The driver gets a copy, and the caller's handle is set closed only when the close succeeds.
    int32_t closing = *handle;
    const int error = plat::board_close(closing);
    if (error != 0) return report("rtio_close", error, ERR_CANT_CLOSE_DEVICE);
    *handle = plat::BOARD_CLOSED;
    return NO_ERROR;
}

int32_t rtio_in_out(int32_t direction, int32_t handle, uint32_t offset, uint32_t* value, int32_t width) {
    const uint32_t op = rtio_op_code(direction, width);
    // A zero op code, a closed handle or a null value is refused before any driver call.
    if (handle == plat::BOARD_CLOSED || op == 0 || value == nullptr) return ERR_INVALID_PARAM;
    // A read sends 0 as its value; the driver's answer comes back in the same block.
    rtio_block block = rtio_pack({op, offset, direction == RTIO_WRITE ? *value : 0u});
    const int error = plat::board_request(handle, RTIO_CONTROL_CODE, block);
    if (error != 0) return report("rtio_in_out", error, ERR_RTIO);
    if (direction == RTIO_READ) *value = rtio_cut(rtio_unpack(block).value, width);
    return NO_ERROR;
}

int32_t rtio_write8(int32_t handle, uint32_t offset, uint32_t value) { return write_as(handle, offset, value, 1); }
int32_t rtio_write16(int32_t handle, uint32_t offset, uint32_t value) { return write_as(handle, offset, value, 2); }
int32_t rtio_write32(int32_t handle, uint32_t offset, uint32_t value) { return write_as(handle, offset, value, 4); }

int32_t rtio_read8(int32_t handle, uint32_t offset, uint8_t* value) { return read_as(handle, offset, value); }
int32_t rtio_read16(int32_t handle, uint32_t offset, uint16_t* value) { return read_as(handle, offset, value); }
int32_t rtio_read32(int32_t handle, uint32_t offset, uint32_t* value) { return read_as(handle, offset, value); }
