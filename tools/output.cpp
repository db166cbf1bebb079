// The tool's standard output: every write of every subcommand goes through
// these functions, which check it. After the first write that fails (a full
// disk, a reader that closed the pipe while SIGPIPE is ignored, a standard
// output that was closed) every further write is refused, so a subcommand
// stops at once; FinishOutput reports "vostrel: write error: <reason>".
//
// Standard output stays buffered by stdio, so a failure shows at the write
// that fills the buffer, or at the final flush. std::cout (where the
// command-line parser writes help and the version) is routed through the
// same checked writes.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <iostream>
#include <streambuf>

#include "tools/tool.h"

namespace {

int g_writeError;  // errno of the first failed write; 0 while every write succeeded

// Keeps the first failure. False when stdout has failed.
bool Checked(bool done)
{
    if (!done && g_writeError == 0) g_writeError = errno != 0 ? errno : EIO;
    return g_writeError == 0;
}

// An unbuffered stream buffer over the checked writes, for std::cout.
class CheckedOutBuffer : public std::streambuf {
protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        char byte = (char)c;
        return WriteOut(&byte, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize n) override { return WriteOut(data, (size_t)n) ? n : 0; }
    int sync() override { return FlushOut() ? 0 : -1; }
};

}  // namespace

void InitOutput(void)
{
    // Each closed descriptor is the lowest free one, so open() gives it back.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    // Never destroyed: std::cout is flushed once more at exit.
    static CheckedOutBuffer* buffer = new CheckedOutBuffer;
    std::cout.rdbuf(buffer);
}

bool WriteOut(const char* data, size_t length)
{
    if (g_writeError != 0) return false;
    errno = 0;
    return Checked(length == 0 || fwrite(data, 1, length, stdout) == length);
}

bool WriteOut(const std::string& text) { return WriteOut(text.data(), text.size()); }

bool PrintOut(const char* format, ...)
{
    if (g_writeError != 0) return false;
    va_list args;
    va_start(args, format);
    errno = 0;
    int written = vfprintf(stdout, format, args);
    va_end(args);
    return Checked(written >= 0);
}

bool FlushOut(void)
{
    if (g_writeError != 0) return false;
    errno = 0;
    return Checked(fflush(stdout) == 0);
}

bool OutputFailed(void) { return g_writeError != 0 || ferror(stdout); }

bool FinishOutput(void)
{
    if (g_writeError == 0) {
        // A write that bypassed the functions above leaves its failure in the
        // stream's error flag only.
        bool failedBefore = ferror(stdout) != 0;
        errno = 0;
        Checked(fflush(stdout) == 0 && !failedBefore);
    }
    if (g_writeError == 0) {
        // The descriptor is closed here so that a delayed error (a file
        // system that reports failures at close) is seen; stdio has nothing
        // left to write at exit.
        errno = 0;
        Checked(close(STDOUT_FILENO) == 0);
    }
    if (g_writeError == 0) return true;
    fprintf(stderr, "vostrel: write error: %s\n", strerror(g_writeError));
    return false;
}
