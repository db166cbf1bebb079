// The fast path's mode as the library reads it at attach: the DWORD "Exact"
// under the settings key, then the environment variable VOSTREL_FASTPATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/fastpath.h"
#include "core/state.h"
#include "support/library_fixture.h"

namespace {

// Sets the variable, or removes it (null), in the process environment the
// library reads.
void SetModeVariable(const char* value)
{
#ifdef _WIN32
    _putenv_s("VOSTREL_FASTPATH", value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv("VOSTREL_FASTPATH", value, 1);
    else
        unsetenv("VOSTREL_FASTPATH");
#endif
}

class FastPathMode : public LibraryTest {
protected:
    void SetUp() override
    {
        const char* mode = getenv("VOSTREL_FASTPATH");
        if (mode != nullptr) saved_ = mode, hadMode_ = true;
        SetModeVariable(nullptr);
    }
    void TearDown() override
    {
        LibraryTest::TearDown();
        SetModeVariable(hadMode_ ? saved_.c_str() : nullptr);
    }
    uint32_t ModeFor(const std::string& settings)
    {
        AttachText("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Vostrel]\n" + settings + "\n");
        return g_module.fastPathMode;
    }
    std::string saved_;
    bool hadMode_ = false;
};

TEST_F(FastPathMode, ExactDwordOfOneTurnsTheKernelsOff)
{
    EXPECT_EQ(ModeFor(""), kFastPathOn);
    EXPECT_EQ(ModeFor("\"Exact\"=dword:00000001"), kFastPathExact);
    EXPECT_EQ(ModeFor("\"Exact\"=dword:00000000"), kFastPathOn);
    EXPECT_EQ(ModeFor("\"Exact\"=dword:00000002"), kFastPathOn);
    EXPECT_EQ(ModeFor("\"Exact\"=\"1\""), kFastPathOn);  // a string is not the switch
}

TEST_F(FastPathMode, EnvironmentOverridesTheStore)
{
    SetModeVariable("never-decide");
    EXPECT_EQ(ModeFor(""), kFastPathNeverDecide);
    SetModeVariable("on");
    EXPECT_EQ(ModeFor("\"Exact\"=dword:00000001"), kFastPathOn);
    SetModeVariable("exact");
    EXPECT_EQ(ModeFor(""), kFastPathExact);
    SetModeVariable("sideways");  // unknown: the store decides
    EXPECT_EQ(ModeFor("\"Exact\"=dword:00000001"), kFastPathExact);
}

}  // namespace
