// Hostile configuration files, read from disk and attached as a process
// attach reads them: a key nested 120 000 levels deep, a value continued over
// 160 000 lines, a file larger than the store's limit (sparse), a directory,
// a missing file and, natively, a FIFO without a writer and /dev/zero. Each
// either loads (and then what it holds reads back) or is refused with a
// reason, and the library attaches either way: a refused file is an empty
// configuration. The files made here carry one valid relation, so that a
// file that loads shows it and a refused one does not.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/lifecycle.h"
#include "core/state.h"
#include "platform/platform.h"
#include "platform/posix/regstore.h"
#include "support/library_fixture.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kRelation[] = "REGEDIT4\r\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel\\Data\\T\\Krovak_FiLambda]\r\n"
                         "\"1\"=\"Special,Krovak_FiLambda\"\r\n";

const int kDepth = 120000;
const int kContinuedLines = 160000;

std::string WorkPath(const std::string& name) { return std::string(VOSTREL_TEST_WORK_DIR) + "/" + name; }

bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

// A key line [HKEY_LOCAL_MACHINE\a\a...] of kDepth levels and a value in it.
std::string DeepKeys()
{
    std::string text = std::string(kRelation) + "[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < kDepth; ++i) text += "\\a";
    return text + "]\r\n\"v\"=\"deep\"\r\n";
}

std::string DeepPath()
{
    std::string path = "a";
    for (int i = 1; i < kDepth; ++i) path += "\\a";
    return path;
}

// A hex value of kContinuedLines + 1 bytes 0x41, one byte a line.
std::string LongContinuation()
{
    std::string text = std::string(kRelation) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Long]\r\n\"c\"=hex:41,\\\r\n";
    for (int i = 1; i < kContinuedLines; ++i) text += "  41,\\\r\n";
    return text + "  41\r\n";
}

// The valid relation, then a hole up to one byte past the limit.
bool MakeOversized(const std::string& path)
{
    if (!WriteFile(path, kRelation)) return false;
#if defined(_WIN32)
    FILE* file = fopen(path.c_str(), "r+b");
    if (file == nullptr) return false;
    bool ok = _chsize_s(_fileno(file), (long long)kRegStoreMaxFileSize + 1) == 0;
    return fclose(file) == 0 && ok;
#else
    return truncate(path.c_str(), (off_t)kRegStoreMaxFileSize + 1) == 0;
#endif
}

struct Shape {
    const char* id;
    std::function<std::string()> make;  // the file's path, or "" when it could not be made
    const char* reason;                 // null: loads; else a part of the refusal's reason
    std::function<void(const RegStore*)> check;
};

class HostileFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        LibraryEntry(nullptr, 0, nullptr);
        PlatformUseRegStore(nullptr);
        RegStoreFree(store_);
        for (const std::string& path : made_) remove(path.c_str());
    }

    // Reads the file as the store does and attaches the library over it.
    void Attach(const std::string& path)
    {
        store_ = RegStoreLoadFile(path.c_str());
        ASSERT_NE(store_, nullptr);
        PlatformUseRegStore(store_);
        EXPECT_EQ(LibraryEntry(nullptr, 1, nullptr), 1);
    }

    std::string Made(const std::string& path)
    {
        made_.push_back(path);
        return path;
    }

    RegStore* store_ = nullptr;
    std::vector<std::string> made_;
};

TEST_F(HostileFile, LoadsOrIsRefusedCleanly)
{
    const Shape shapes[] = {
        {"deep keys", [&] { return WriteFile(Made(WorkPath("deep.reg")), DeepKeys()) ? WorkPath("deep.reg") : ""; },
         nullptr,
         [](const RegStore* store) {
             EXPECT_EQ(RegStoreKeyLine(store, DeepPath().c_str()), 4u);
             PlatformKey key;
             ASSERT_EQ(PlatformOpenKey(DeepPath().c_str(), &key), kStoreOk);
             uint8_t data[8];
             uint32_t length = sizeof data;
             EXPECT_EQ(PlatformQueryValue(key, "v", data, &length), kStoreOk);
             EXPECT_EQ(std::string((const char*)data, length), std::string("deep", 5));
             PlatformCloseKey(key);
         }},
        {"long continuation",
         [&] { return WriteFile(Made(WorkPath("long.reg")), LongContinuation()) ? WorkPath("long.reg") : ""; }, nullptr,
         [](const RegStore* store) {
             EXPECT_EQ(RegStoreValueLine(store, "SOFTWARE\\Long", "c"), 5u);
             PlatformKey key;
             ASSERT_EQ(PlatformOpenKey("SOFTWARE\\Long", &key), kStoreOk);
             std::vector<uint8_t> data(kContinuedLines + 2);
             uint32_t length = (uint32_t)data.size();
             EXPECT_EQ(PlatformQueryValue(key, "c", data.data(), &length), kStoreOk);
             data.resize(length);
             EXPECT_EQ(data, std::vector<uint8_t>(kContinuedLines + 1, 0x41));
             PlatformCloseKey(key);
             uint32_t first;
             EXPECT_EQ(RegStoreSkippedLines(store, &first), 0u);
         }},
        {"larger than the limit",
         [&] { return MakeOversized(Made(WorkPath("oversized.reg"))) ? WorkPath("oversized.reg") : ""; }, "256 MiB",
         nullptr},
        {"a directory", [] { return std::string(VOSTREL_TEST_WORK_DIR); }, "", nullptr},
        {"a missing file", [] { return WorkPath("missing.reg"); }, "", nullptr},
#if !defined(_WIN32)
        {"a FIFO without a writer",
         [&] {
             std::string path = Made(WorkPath("fifo.reg"));
             remove(path.c_str());
             return mkfifo(path.c_str(), 0600) == 0 ? path : "";
         },
         "not a regular file", nullptr},
        {"/dev/zero", [] { return std::string("/dev/zero"); }, "not a regular file", nullptr},
#endif
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.id);
        std::string path = shape.make();
        ASSERT_FALSE(path.empty()) << "cannot make the file";
        Attach(path);
        const char* problem = RegStoreProblem(store_);
        if (shape.reason == nullptr) {
            EXPECT_EQ(problem, nullptr) << problem;
            ASSERT_EQ(g_module.relationCount, 1u) << DumpRelations();
            EXPECT_STREQ(g_module.relations[0].contextName, "T");
            shape.check(store_);
        } else {
            ASSERT_NE(problem, nullptr);
            EXPECT_NE(strstr(problem, shape.reason), nullptr) << problem;
            EXPECT_EQ(g_module.relationCount, 0u);
            // An empty store: the root and nothing below it.
            PlatformKey key;
            ASSERT_EQ(PlatformOpenKey("", &key), kStoreOk);
            uint32_t subKeys = 1, values = 1;
            EXPECT_EQ(PlatformQueryInfoKey(key, &subKeys, &values), kStoreOk);
            EXPECT_EQ(subKeys + values, 0u);
            PlatformCloseKey(key);
        }
        TearDown();
        store_ = nullptr;
        made_.clear();
    }
}

}  // namespace
