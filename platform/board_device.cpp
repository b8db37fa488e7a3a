// Boards as character devices of their kernel driver.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/board_driver.h"

namespace plat {

std::string CharacterDeviceBoards::device_path(int32_t number) const {
    return folder_ + "/wrtdev" + std::to_string(number);
}

int CharacterDeviceBoards::open(int32_t number, intptr_t& token) {
    const std::string path = device_path(number);
    // An existing device only: nothing is created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    // Without sharing: another process holding the board makes this fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return error;
    }
    token = fd;
    return 0;
}

int CharacterDeviceBoards::close(intptr_t token) {
    return ::close(static_cast<int>(token)) == 0 ? 0 : errno;
}

int CharacterDeviceBoards::request(intptr_t token, uint32_t control_code, std::span<uint8_t, BOARD_BLOCK_SIZE> block) {
    // The driver takes the control code as its request number and answers
    // in the block it was given.
    return ::ioctl(static_cast<int>(token), static_cast<unsigned long>(control_code), block.data()) == 0 ? 0 : errno;
}

}  // namespace plat
