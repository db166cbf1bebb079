// The built shared library loaded by a host whose VOSTREL_REGISTRY names a
// hostile file (POSIX only: the Win32 library reads the registry; the unit
// tests read the same shapes from files on both builds). Each load runs in a
// child process, because the library reads its configuration while it is
// being loaded and a fault there kills the host: a key nested 120 000 levels
// deep (a file of 240 KB), a value continued over 160 000 lines, a file
// larger than 256 MiB (sparse), /dev/zero, a FIFO without a writer and a
// directory. The library must load every time, with the relation of the
// file when the file is read and with none when it is refused.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "vostrel.h"

namespace {

const char kRelation[] = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\n"
                         "\"1\"=\"Special,Krovak_FiLambda\"\n";

typedef int32_t(VOSTREL_CALL* IsRelationFn)(const char*, uint32_t);

std::string WorkPath(const char* name) { return std::string(VOSTREL_TEST_WORK_DIR) + "/" + name; }

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

// Loads the library in a child whose configuration is the path; the
// child's exit status: 0 and 1 the relation count seen through IsRelation
// (1: the relation T Krovak_FiLambda is there), 2 the library did not load,
// and a signal when the load crashed.
int LoadInChild(const std::string& path)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        alarm(60);
        setenv("VOSTREL_REGISTRY", path.c_str(), 1);
        void* library = dlopen(VOSTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) _exit(2);
        auto isRelation = (IsRelationFn)dlsym(library, "IsRelation");
        _exit(isRelation != nullptr && isRelation("T", 0xC00002) != 0 ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostileConfiguration, TheLibraryLoadsOrRefusesTheFileCleanly)
{
    std::string deep = std::string(kRelation) + "[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 120000; ++i) deep += "\\a";
    deep += "]\n";
    std::string continued = std::string(kRelation) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Long]\n\"c\"=hex:41,\\\n";
    for (int i = 1; i < 160000; ++i) continued += "  41,\\\n";
    continued += "  41\n";
    ASSERT_TRUE(WriteFile(WorkPath("dll_deep.reg"), deep));
    ASSERT_TRUE(WriteFile(WorkPath("dll_long.reg"), continued));
    ASSERT_TRUE(WriteFile(WorkPath("dll_oversized.reg"), kRelation));
    ASSERT_EQ(truncate(WorkPath("dll_oversized.reg").c_str(), (off_t)(256 << 20) + 1), 0);
    remove(WorkPath("dll_fifo.reg").c_str());
    ASSERT_EQ(mkfifo(WorkPath("dll_fifo.reg").c_str(), 0600), 0);

    const struct {
        const char* id;
        std::string path;
        int expected;  // LoadInChild's status
    } shapes[] = {
        {"deep keys", WorkPath("dll_deep.reg"), 1},
        {"long continuation", WorkPath("dll_long.reg"), 1},
        {"larger than the limit", WorkPath("dll_oversized.reg"), 0},
        {"/dev/zero", "/dev/zero", 0},
        {"a FIFO without a writer", WorkPath("dll_fifo.reg"), 0},
        {"a directory", VOSTREL_TEST_WORK_DIR, 0},
    };
    for (const auto& shape : shapes) EXPECT_EQ(LoadInChild(shape.path), shape.expected) << shape.id;
    for (const char* name : {"dll_deep.reg", "dll_long.reg", "dll_oversized.reg", "dll_fifo.reg"})
        remove(WorkPath(name).c_str());
}

}  // namespace
#endif
