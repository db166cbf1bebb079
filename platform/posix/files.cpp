// POSIX data files: a file read whole, and the directory of the
// configuration file as the default place of data files.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/backend.h"

// Opens without following a FIFO's wait (O_NONBLOCK) and refuses anything
// but a regular file, so that a path naming a device or a pipe never blocks
// the attach. A file that grows between the size and the read is read no
// further than its size: the caller sees the length it was told.
int32_t PosixReadFile(const char* path, void* buffer, size_t capacity, size_t* size)
{
    *size = 0;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? (int32_t)kStoreNotFound : (int32_t)kFileAccessDenied;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return kFileAccessDenied;
    }
    const uint64_t length = (uint64_t)status.st_size;
    if (length > SIZE_MAX) {
        close(fd);
        *size = SIZE_MAX;
        return kStoreMoreData;
    }
    *size = (size_t)length;
    if (length > capacity) {
        close(fd);
        return kStoreMoreData;
    }
    size_t got = 0;
    while (got < *size) {
        const ssize_t n = read(fd, (char*)buffer + got, *size - got < (1u << 30) ? *size - got : (1u << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // an error, or a file that shrank
            close(fd);
            return kFileReadFault;
        }
        got += (size_t)n;
    }
    close(fd);
    return kStoreOk;
}

uint32_t PosixDefaultDataDirectory(void* module, char* buffer, uint32_t size)
{
    const char* path = PosixConfigurationPath();
    const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
    if (slash == nullptr || size == 0) return 0;
    const size_t length = (size_t)(slash - path) + 1;
    if (length >= size) return 0;
    memcpy(buffer, path, length);
    buffer[length] = '\0';
    return (uint32_t)length;
}
